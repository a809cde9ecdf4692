// Module resources: string tables, bitmaps and version information.
#pragma once

#include "platform/win32_types.h"
