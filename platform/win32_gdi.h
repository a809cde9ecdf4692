// GDI objects the modules use: bitmaps, DeleteObject, GetObject.
#pragma once

#include "platform/win32_types.h"
