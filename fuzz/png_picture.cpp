// Fuzz target: arbitrary bytes as a PNG file handed to the printing host, read
// as a picture to print.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/print/print_dc.h"

namespace {
volatile unsigned g_sink;  // what was decoded goes here, so that every byte is touched
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::print::Image picture;
    std::string why;
    if (!host::print::DecodePng(data, size, &picture, &why)) return 0;
    for (BYTE b : picture.bits) g_sink = g_sink + b;
    for (const RGBQUAD& q : picture.colours) g_sink = g_sink + q.rgbRed;
    return 0;
}
