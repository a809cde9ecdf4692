// Pictures the host writes for people to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Encodes 0x00RRGGBB pixels (rows top-down) as an RGB PNG and writes it as a
// whole file, so that a failure leaves no half-written picture. False with the
// last error set.
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

}  // namespace host
