// Fuzz target: arbitrary bytes as a .bmp file a user chose for a stamp, overlay or
// background: checked, then made into a bitmap from what the check let through.
#include <cstddef>
#include <cstdint>

#include "ui/engine/ui_bitmap_file.h"

namespace {
volatile unsigned g_sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    UiBitmapLayout layout;
    if (UiCheckBitmapHead(data, size, size, &layout) != UI_BMP_OK) return 0;
    // The sizes the check gives stay inside the input.
    if (uint64_t(layout.bitsOffset) + layout.imageBytes > size ||
        uint64_t(kUiBitmapFileHeaderBytes) + layout.headerBytes > layout.bitsOffset)
        __builtin_trap();
    HBITMAP bitmap = UiCreateBitmapFromParts(layout, data + kUiBitmapFileHeaderBytes, data + layout.bitsOffset);
    if (bitmap) {
        BITMAP info{};
        GetObjectW(bitmap, sizeof info, &info);
        g_sink = g_sink + unsigned(info.bmWidth);
        DeleteObject(bitmap);
    }
    // The packed form of a resource, read from the info header on.
    if (size > kUiBitmapFileHeaderBytes &&
        UiCheckPackedBitmap(data + kUiBitmapFileHeaderBytes, size - kUiBitmapFileHeaderBytes, &layout) == UI_BMP_OK &&
        uint64_t(layout.bitsOffset) + layout.imageBytes > size - kUiBitmapFileHeaderBytes)
        __builtin_trap();
    return 0;
}
