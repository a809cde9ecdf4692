// The old file calls: _lopen, _lread, _llseek, _lclose and their kin.
#pragma once

#include "platform/win32_types.h"
