// Fuzz target: arbitrary chapter texts and chapter sections of settings files. The
// first two bytes set the list's limit (item 994) and count (item 996); the rest up
// to the first zero byte is the text of a chapter section as a settings file holds it
// (read into the list), and the lines behind it are chapter texts ("5", "3-9", ...)
// merged into the list one line a page, then added and deleted through the driver
// API's operations. After every step the list stays inside its array. No file is
// touched; input is capped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/settings/settings.h"
#include "fuzz/fuzz_root.h"

namespace {

constexpr size_t kMaxInput = 8 * 1024;
constexpr size_t kMaxPages = 8;

ApiHandleRecord g_handle{};

SettingsContext* Context() {
    static SettingsContext* ctx = [] {
        HANDLE printer = fuzzroot::AddDemoPrinter();
        SettingsContext* made = StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        if (!made || !made->state) abort();
        made->state->apiHandle = &g_handle;
        return made;
    }();
    return ctx;
}

uint64_t Get(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

// The list never claims more than its array holds.
void CheckBounds(SettingsContext* ctx) {
    const SettingsState* state = ctx->state;
    uint64_t max = Get(ctx, 994), used = Get(ctx, 996);
    if (!state->chapters) return;
    if (used > max || int64_t(max) >= state->chapterCount) __builtin_trap();
    for (int n = 0; n < int(used); ++n) {
        const ChapterEntry* entry = ExtGetChapterEntry(ctx, n);
        if (!entry || entry->range[EXT_CHAPTER_RANGE_CCH - 1] != 0) __builtin_trap();
    }
    if (ExtGetChapterEntry(ctx, int(used))) __builtin_trap();
}

DWORD LeadingNumber(const std::string& line) {
    DWORD value = 0;
    for (char c : line) {
        if (c < '0' || c > '9') break;
        value = value * 10 + DWORD(c - '0');
        if (value > 0x1ffff) break;
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Context();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > kMaxInput) return 0;
    SettingsContext* ctx = Context();
    StgSetItemValue(ctx, 994, data[0] % 64);
    StgSetItemValue(ctx, 995, data[1] % 9);
    StgSetItemValue(ctx, 996, uint64_t(data[1]) * 3);
    StgSetItemValue(ctx, 1002, data[2] % 4);
    StgSetItemValue(ctx, 1003, (data[2] >> 2) % 4);
    StgSetItemValue(ctx, 1004, (data[2] >> 4) % 3);

    // The section text: a zero-terminated copy, read as a settings file's section.
    const char* rest = reinterpret_cast<const char*>(data + 3);
    size_t left = size - 3;
    size_t sectionLength = strnlen(rest, left);
    std::string section(rest, sectionLength);
    ExtReadChaptersSection(ctx, section.c_str());
    CheckBounds(ctx);

    // Chapter texts, one a line, merged together and then one by one.
    std::vector<std::string> lines;
    std::string texts = sectionLength < left ? std::string(rest + sectionLength + 1, left - sectionLength - 1) : "";
    size_t start = 0;
    while (start <= texts.size() && lines.size() < kMaxPages) {
        size_t end = texts.find('\n', start);
        if (end == std::string::npos) end = texts.size();
        lines.push_back(texts.substr(start, end - start));
        start = end + 1;
    }
    std::vector<DWORD> pages;
    std::vector<WCHAR> ranges;
    for (const std::string& line : lines) {
        DWORD page = LeadingNumber(line);
        if (!page) continue;
        pages.push_back(page);
        // The range text as it comes: up to 16 characters, not always terminated.
        for (size_t k = 0; k < EXT_CHAPTER_RANGE_CCH; ++k) ranges.push_back(k < line.size() ? WCHAR(BYTE(line[k])) : 0);
    }
    pages.push_back(0);
    ranges.resize(ranges.size() + EXT_CHAPTER_RANGE_CCH);
    ExtMergeChapterPages(ctx, nullptr, pages.data(), 0, ranges.data());
    CheckBounds(ctx);
    ExtMergeChapterPages(ctx, nullptr, pages.data(), 0, nullptr);
    CheckBounds(ctx);
    for (size_t k = 0; k + 1 < pages.size(); ++k) {
        DWORD record[6] = {pages[k], 0, k + 1 < lines.size() ? LeadingNumber(lines[k + 1]) : 0, 0, 0, 0};
        ExtModuleOperation(ctx, 2, record);
        CheckBounds(ctx);
    }
    for (size_t k = 0; k < 3; ++k) {
        DWORD record[6] = {DWORD(data[k]) % 70, 0, 0, 0, 0, 0};
        ExtModuleOperation(ctx, 3, record);
        CheckBounds(ctx);
    }
    ExtRevalidateChapterTrays(ctx);
    CheckBounds(ctx);
    return 0;
}
