// The profile (INI) functions, W and A forms.
#pragma once

#include "platform/win32_types.h"
