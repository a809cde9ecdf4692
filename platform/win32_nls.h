// Code pages, locales and character conversion.
#pragma once

#include "platform/win32_types.h"
