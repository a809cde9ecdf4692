// Pictures the host writes for people to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

// Encodes 0x00RRGGBB pixels (rows top-down) as an RGB PNG and writes it as a
// whole file, so that a failure leaves no half-written picture. False with the
// last error set.
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

// The pixels of a window as 0x00RRGGBB, as a person sees it on the screen: the
// window and its children repainted, the paints they asked for meanwhile done, then
// the window's pixels copied into a memory device context (GetDIBits); false when
// it cannot.
bool WindowPixels(HWND window, std::vector<uint32_t>* pixels, int* width, int* height);

}  // namespace host
