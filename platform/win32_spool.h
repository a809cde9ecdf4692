// The print spooler: drivers, printers, printer data and forms; DEVMODEW.
#pragma once

#include "platform/win32_types.h"
