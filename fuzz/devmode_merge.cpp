// Fuzz target: arbitrary bytes as a caller's DEVMODE, in a buffer of exactly their
// size that the caller declares, copied into a settings context (the first byte picks
// the tolerant or the strict copy) and its private layout converted there. Every item
// of the context is read afterwards, and a merge of a good DEVMODE must then give the
// expected items: a bad DEVMODE never leaves the context unusable. Input is capped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "fuzz/fuzz_root.h"

namespace {

constexpr size_t kMaxInput = 8 * 1024;

void Put16(BYTE* p, uint32_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
uint16_t Get16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }

// One context for the whole run, on a printer of the spooler stand-in.
SettingsContext* Context() {
    static SettingsContext* ctx = [] {
        HANDLE printer = fuzzroot::AddDemoPrinter();
        SettingsContext* made = StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        if (!made || !DmGetContextDevmode(made)) abort();
        // The DEVMODE header words of the driver's own DEVMODE.
        BYTE* dm = DmGetContextDevmode(made);
        Put16(dm + 64, 0x401);
        Put16(dm + 66, 0x400);
        Put16(dm + 68, DmGetPublicSize());
        Put16(dm + 70, DmGetPrivateSize());
        DmWritePrivateHeader(dm, made);
        return made;
    }();
    return ctx;
}

// A DEVMODE of this driver with dmOrientation 2 and qdmMediaType 0x0507.
std::vector<BYTE> GoodDevmode(SettingsContext* ctx) {
    std::vector<BYTE> dm(DmGetDevmodeSize());
    std::memcpy(dm.data(), DmGetContextDevmode(ctx), 72);
    DmWritePrivateHeader(dm.data(), ctx);
    Put16(dm.data() + 76, 2);
    Put16(dm.data() + 430, 0x0507);
    return dm;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Context();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A declared size of 0 means "none given": every input declares at least a byte.
    if (size < 2 || size > kMaxInput) return 0;
    SettingsContext* ctx = Context();
    const bool strict = data[0] & 1;
    // The caller's buffer holds exactly the bytes given, so any read beyond is seen.
    std::vector<BYTE> caller(data + 1, data + size);
    BYTE* own = DmGetContextDevmode(ctx);
    const DWORD declared = DWORD(caller.size());
    int copied = strict ? DmCopyDevmodeStrict(caller.data(), own, declared) : DmCopyDevmode(caller.data(), own, declared);
    if (copied > int(DmGetDevmodeSize()) || Get16(own + 68) != DmGetPublicSize() ||
        Get16(own + 70) != DmGetPrivateSize()) {
        __builtin_trap();
    }
    if (copied >= 0) DmUpgradePrivateDevmode(own, ctx);
    for (int i = 0; i < ctx->itemTable->count; ++i) StgReadItem(ctx, &ctx->itemTable->items[i]);

    std::vector<BYTE> good = GoodDevmode(ctx);
    if (DmCopyDevmode(good.data(), own, DWORD(good.size())) != int(DmGetDevmodeSize())) __builtin_trap();
    if (StgGetItemValue(ctx, 7, nullptr) != 2 || StgGetItemValue(ctx, 54, nullptr) != 0x0507) __builtin_trap();
    if (!StgGetPrinterBlock(ctx) || !StgGetExtendedBlock(ctx)) __builtin_trap();
    return 0;
}
