// Fuzz target: arbitrary text as the "@PJL SET" lines of the conflict API, on a
// handle of the demo printer. The first byte picks the road: the text as a job's
// base, or a good base and then each line of the text as an update. Whatever the
// driver answers, the texts it keeps must be whole, NUL-terminated and as long as
// it says, and a good base must set afterwards. Input is capped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_root.h"
#include "settingsapi/exc.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;

const char kGoodBase[] =
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET APLPAGESIZE = A4 \r\n@PJL SET TRAY = TRAY1 \r\n"
    "@PJL SET PAPER = A4 \r\n@PJL SET OUTBIN = UPPER \r\n@PJL SET DUPLEX = OFF \r\n@PJL SET BINDING = LEFT \r\n"
    "@PJL SET COLLATE = OFF \r\n@PJL SET STAPLE = OFF \r\n@PJL SET PUNCH = OFF \r\n@PJL SET BOOKLET = OFF \r\n"
    "@PJL SET FORCEFEED = ALL \r\n@PJL SET NUP = OFF \r\n";

// One handle for the whole run, on a printer of the demo driver with its real model.
ExcHandle* Handle() {
    static ExcHandle* handle = [] {
        fuzzroot::AddDemoPrinter();
        std::ifstream model(std::string(VDLX_SOURCE_DIR) + "/models/VDLXDEMO.VDM", std::ios::binary);
        std::stringstream bytes;
        bytes << model.rdbuf();
        std::ofstream(std::filesystem::path(fuzzroot::Path()) /
                      "drive_c/Windows/system32/spool/drivers/x64/3/VDLXDEMO.VDM", std::ios::binary)
            << bytes.str();
        ExcHandle* made = ExcApiGetExclusive("Fuzz");
        if (!made) abort();
        return made;
    }();
    return handle;
}

// A text the handle keeps must match its length.
void CheckKept(const char* text, int32_t length) {
    if ((text == nullptr) != (length == 0)) __builtin_trap();
    if (text && std::strlen(text) + 1 != size_t(length)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Handle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    ExcHandle* h = Handle();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    LONG length = 0;
    if (data[0] & 1) {
        const LONG r = ExcApiSetCommandBase(h, text.c_str(), &length);
        if (r < -2 || r > 1 || (r == 1) != (length > 0)) __builtin_trap();
    } else {
        if (ExcApiSetCommandBase(h, kGoodBase, &length) < 0) __builtin_trap();
        // Each line on its own, as a caller hands them over.
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            const LONG r = ExcApiUpdateCommand(h, text.substr(at, end - at).c_str(), &length);
            if (r < -1 || r > 1 || (r == 1) != (length > 0)) __builtin_trap();
            CheckKept(h->change, h->changeLength);
            at = end;
        }
    }
    CheckKept(h->base, h->baseLength);
    CheckKept(h->change, h->changeLength);
    if (ExcApiSetCommandBase(h, kGoodBase, &length) < 0 || !h->base) __builtin_trap();
    return 0;
}
