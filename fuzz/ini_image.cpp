// Fuzz target: arbitrary bytes as INI text. The first byte picks the system ANSI
// code page (1252, or 932 with double-byte characters); then come a list of names
// (up to the first zero byte, one per line) and the text of a file; every name is
// looked for as a section and as a key of every section found, with the search
// positions the reads leave and a few outside them, and every name is written as a
// section and a key into section text. Input is capped; no file is touched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "fuzz/fuzz_root.h"
#include "platform/internal.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr size_t kMaxNames = 8;

// The names of the first part, each byte widened (so that every byte value and
// the line-break bytes reach the conversions).
std::vector<std::u16string> Names(const uint8_t* data, size_t size) {
    std::vector<std::u16string> names;
    std::u16string name;
    for (size_t i = 0; i < size && names.size() < kMaxNames; ++i) {
        if (data[i] == '\n') {
            names.push_back(name);
            name.clear();
        } else {
            name += char16_t(data[i]);
        }
    }
    if (names.size() < kMaxNames) names.push_back(name);
    return names;
}

// The text as CmnLoadIniImage makes it: the bytes and one zero behind them.
LPSTR Image(const uint8_t* data, size_t size) {
    auto image = static_cast<LPSTR>(GlobalAlloc(GMEM_ZEROINIT, size + 1));
    if (image && size) std::memcpy(image, data, size);
    return image;
}

void ReadSection(LPCSTR section, const std::vector<std::u16string>& names, DWORD outside) {
    WCHAR value[80];
    DWORD position = 0;
    for (const std::u16string& key : names) {
        for (DWORD capacity : {DWORD(0), DWORD(1), DWORD(5), DWORD(80)}) {
            CmnIniImageGetString(key.c_str(), u"default", capacity ? value : nullptr, capacity, section, &position);
        }
        CmnIniImageGetInt(key.c_str(), -1, section, &position);
        DWORD odd = outside;
        CmnIniImageGetString(key.c_str(), u"", value, 80, section, &odd);
        odd = position + 1;
        CmnIniImageGetString(key.c_str(), u"", value, 80, section, &odd);
    }
}

void WriteSection(const std::vector<std::u16string>& names) {
    CmnIniText text{};
    if (!CmnIniTextInit(&text)) return;
    DWORD position = 0;
    for (const std::u16string& name : names) {
        CmnIniImageAddSection(&position, name.c_str(), &text);
        CmnIniImageAddKey(&position, name.c_str(), name.c_str(), &text);
        if (strlen(text.bytes) != position) __builtin_trap();
    }
    // What was written reads back without a fault.
    LPCSTR section = names.empty() ? nullptr : CmnIniImageFindSection(names[0].c_str(), text.bytes);
    ReadSection(section ? section : text.bytes, names, 0);
    CmnIniTextFree(&text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzroot::Make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    fuzzroot::Make();
    plattest::Profile().acp = (data[0] & 1) ? 932 : 1252;
    ++data;
    --size;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t nameBytes = split ? size_t(split - data) : 0;
    const uint8_t* text = split ? split + 1 : data;
    size_t textBytes = size - (split ? nameBytes + 1 : 0);
    std::vector<std::u16string> names = Names(data, nameBytes);

    LPSTR image = Image(text, textBytes);
    if (!image) return 0;
    DWORD outside = textBytes > 0 ? DWORD(text[textBytes - 1]) * 257 : 0;
    for (const std::u16string& name : names) {
        LPCSTR section = CmnIniImageFindSection(name.c_str(), image);
        if (section) ReadSection(section, names, outside);
        DWORD begin = 0, end = 0;
        if (CmnIniLocateSection(reinterpret_cast<LPCSTR>(text), DWORD(textBytes), name.c_str(), &begin, &end) &&
            (begin > end || end > textBytes)) {
            __builtin_trap();
        }
    }
    ReadSection(image, names, outside);
    GlobalFree(image);
    WriteSection(names);
    return 0;
}
