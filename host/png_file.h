// Pictures the host writes for people to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Writes 0x00RRGGBB pixels (rows top-down) as an RGB PNG, through a temporary
// file, so that a failure leaves no half-written picture; false on failure
// (errno says why).
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

}  // namespace host
