// Critical sections, mutexes, events and waits.
#pragma once

#include "platform/win32_types.h"
