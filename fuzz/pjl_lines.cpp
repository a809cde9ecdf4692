// Fuzz target: arbitrary text as the "@PJL SET" lines of the conflict API, on
// handles of the demo printer. The first byte picks the road: the text as a job's
// base, or each line of the text as an update of a job that has its base already.
// Whatever the driver answers, the texts it keeps must be whole, NUL-terminated and
// as long as it says. Input is capped.
//
// A base always starts from a fresh settings context, which is the costly part of
// the API: the base road opens one per input, the update road none. Its handle takes
// a good base once; after each input its settings, its records and its texts are put
// back as they were, so that every input starts from the same job.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_root.h"
#include "settingsapi/exc.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;

const char kGoodBase[] =
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET APLPAGESIZE = A4 \r\n@PJL SET TRAY = TRAY1 \r\n"
    "@PJL SET PAPER = A4 \r\n@PJL SET OUTBIN = UPPER \r\n@PJL SET DUPLEX = OFF \r\n@PJL SET BINDING = LEFT \r\n"
    "@PJL SET COLLATE = OFF \r\n@PJL SET STAPLE = OFF \r\n@PJL SET PUNCH = OFF \r\n@PJL SET BOOKLET = OFF \r\n"
    "@PJL SET FORCEFEED = ALL \r\n@PJL SET NUP = OFF \r\n@PJL SET COPIES = 1 \r\n@PJL SET SCALETYPE = OFF \r\n";

// A text the handle keeps must match its length.
void CheckKept(const char* text, int32_t length) {
    if ((text == nullptr) != (length == 0)) __builtin_trap();
    if (text && std::strlen(text) + 1 != size_t(length)) __builtin_trap();
}

// A handle on the demo printer with its real model.
ExcHandle* OpenHandle() {
    static const bool printer = [] {
        fuzzroot::AddDemoPrinter();
        std::ifstream model(std::string(VDLX_SOURCE_DIR) + "/models/VDLXDEMO.VDM", std::ios::binary);
        std::stringstream bytes;
        bytes << model.rdbuf();
        std::ofstream(std::filesystem::path(fuzzroot::Path()) /
                      "drive_c/Windows/system32/spool/drivers/x64/3/VDLXDEMO.VDM", std::ios::binary)
            << bytes.str();
        return true;
    }();
    (void)printer;
    ExcHandle* made = ExcApiGetExclusive("Fuzz");
    if (!made) abort();
    return made;
}

ExcHandle* BaseHandle() {
    static ExcHandle* handle = OpenHandle();
    return handle;
}

// Replaces a text of the handle by a copy of `text` (none for an empty one).
void PutText(char** at, int32_t* length, const std::string& text) {
    StgFree(*at);
    *at = nullptr;
    *length = 0;
    if (text.empty()) return;
    *at = static_cast<char*>(StgAllocZero(uint32_t(text.size() + 1)));
    if (!*at) __builtin_trap();
    std::memcpy(*at, text.c_str(), text.size() + 1);
    *length = int32_t(text.size() + 1);
}

// The update road's handle with the good base, and what it holds after that base.
struct Based {
    ExcHandle* handle = nullptr;
    std::vector<BYTE> recorded;
    std::vector<int32_t> values;
    std::string base;
};

Based& UpdateHandle() {
    static Based based = [] {
        Based b;
        b.handle = OpenHandle();
        LONG length = 0;
        if (ExcApiSetCommandBase(b.handle, kGoodBase, &length) < 0 || !b.handle->base) __builtin_trap();
        // The change text of the base is not needed.
        PutText(&b.handle->change, &b.handle->changeLength, std::string());
        const size_t n = size_t(b.handle->recordedCount);
        b.recorded.assign(b.handle->recorded, b.handle->recorded + n);
        b.values.assign(b.handle->values, b.handle->values + n);
        b.base = b.handle->base;
        return b;
    }();
    return based;
}

void UpdateEachLine(const std::string& text) {
    Based& b = UpdateHandle();
    ExcHandle* h = b.handle;
    StgPushHistory(h->context);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        LONG length = 0;
        const LONG r = ExcApiUpdateCommand(h, text.substr(at, end - at).c_str(), &length);
        if (r < -1 || r > 1 || (r == 1) != (length > 0)) __builtin_trap();
        CheckKept(h->change, h->changeLength);
        CheckKept(h->base, h->baseLength);
        at = end;
    }
    // Back to the job as the good base left it.
    StgPopHistory(h->context, 1);
    std::memcpy(h->recorded, b.recorded.data(), b.recorded.size());
    std::memcpy(h->values, b.values.data(), b.values.size() * sizeof(int32_t));
    PutText(&h->base, &h->baseLength, b.base);
    PutText(&h->change, &h->changeLength, std::string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BaseHandle();
    UpdateHandle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        ExcHandle* h = BaseHandle();
        LONG length = 0;
        const LONG r = ExcApiSetCommandBase(h, text.c_str(), &length);
        if (r < -2 || r > 1 || (r == 1) != (length > 0)) __builtin_trap();
        CheckKept(h->base, h->baseLength);
        CheckKept(h->change, h->changeLength);
    } else {
        UpdateEachLine(text);
    }
    return 0;
}
