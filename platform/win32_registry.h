// The registry (HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER).
#pragma once

#include "platform/win32_types.h"
