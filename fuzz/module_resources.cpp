// Fuzz target: arbitrary bytes as the resources of a loaded module, read as the
// driver and the status library read theirs. The first byte picks what the rest
// is: 0 a bitmap (LoadBitmapW/A, then the bitmap's record and bits), 1 a block of
// a string table (LoadStringW/A), 2 the module's whole resource image (the
// directory, then every kind of lookup).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

volatile unsigned g_sink;  // what was read goes here, so that every byte is touched

// The image is placed at the end of a block of the program's own data, where a
// module's images live, so that a read beyond it reaches the sanitizer's red zone.
constexpr size_t kArea = 1 << 20;
alignas(8) unsigned char g_area[kArea];

void ReadBitmap(HMODULE self, WORD id) {
    for (int form = 0; form < 2; ++form) {
        HBITMAP bitmap = form ? LoadBitmapA(self, MAKEINTRESOURCEA(id)) : LoadBitmapW(self, MAKEINTRESOURCEW(id));
        if (!bitmap) continue;
        BITMAP record;
        if (GetObjectW(bitmap, sizeof record, &record) == int(sizeof record)) {
            LONG total = GetBitmapBits(bitmap, 0, nullptr);
            std::unique_ptr<BYTE[]> bits(new BYTE[size_t(total) + 1]);
            GetBitmapBits(bitmap, total, bits.get());
            GetBitmapBits(bitmap, total / 2 + 1, bits.get());
        }
        DeleteObject(bitmap);
    }
}

void ReadStrings(HMODULE self, UINT first, UINT count) {
    for (UINT id = first; id < first + count; ++id) {
        const WCHAR* text = nullptr;
        int length = LoadStringW(self, id, reinterpret_cast<LPWSTR>(&text), 0);
        for (int i = 0; text && i < length; ++i) g_sink = g_sink + text[i];
        for (int cap : {1, 8, 300}) {
            std::unique_ptr<WCHAR[]> wide(new WCHAR[size_t(cap)]);
            LoadStringW(self, id, wide.get(), cap);
            std::unique_ptr<char[]> ansi(new char[size_t(cap)]);
            LoadStringA(self, id, ansi.get(), cap);
        }
    }
}

void ReadAnything(HMODULE self) {
    for (WORD type : {2, 6, 16, 10}) {
        for (WORD name = 1; name < 4; ++name) {
            HRSRC res = FindResourceExW(self, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(name), 0);
            if (!res) continue;
            const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(self, res)));
            DWORD size = SizeofResource(self, res);
            for (DWORD i = 0; bytes && i < size; ++i) g_sink = g_sink + bytes[i];
        }
    }
    FindResourceW(self, u"NAMED", MAKEINTRESOURCEW(2));
    ReadBitmap(self, 1);
    ReadStrings(self, 0, 40);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 3;
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string image = mode == 0   ? plattest::ResourceImage({{2, 1, 0x0409, body}})
                        : mode == 1 ? plattest::ResourceImage({{6, 1, 0x0409, body}})
                                    : body;
    if (image.size() > kArea) return 0;
    unsigned char* at = g_area + ((kArea - image.size()) & ~size_t(7));  // images are 8-byte aligned
    std::memcpy(at, image.data(), image.size());
    PlatRegisterResources(at, image.size());
    HMODULE self = GetModuleHandleW(nullptr);
    if (mode == 0) ReadBitmap(self, 1);
    if (mode == 1) ReadStrings(self, 0, 16);
    if (mode == 2) ReadAnything(self);
    PlatUnregisterResources(at);
    return 0;
}
