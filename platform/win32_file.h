// Files, folders, file mapping and the old _l* file calls.
#pragma once

#include "platform/win32_types.h"
