// Fuzz target: arbitrary bytes as a settings file, loaded into a settings context
// with a load's flag combination (and the module flavour) taken from the first two
// bytes. Afterwards the context must still be whole: its printer name back, every
// item readable, the administrator locks and the font-list references untouched, and
// a save of it must succeed. Input is capped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/settings/settings.h"
#include "fuzz/fuzz_root.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr char16_t kFile[] = u"C:\\f\\in.qst";
constexpr char16_t kSaved[] = u"C:\\f\\out.qst";

// The flag bits a load may carry besides the read bit, one per input bit.
constexpr DWORD kLoadFlags[] = {PRS_PRESET,      PRS_LANGUAGE_SECTION, PRS_QUALITY,   PRS_STAMP,
                                PRS_USER_SIZE,   PRS_OPTION_SET,       PRS_USER_SIZE2, PRS_QSD_SECTION,
                                PRS_BLOCK3,      PRS_USER_LIST,        PRS_QUIET,     PRS_PRESET_ON_WRITE};
constexpr CmnFlavour kFlavours[] = {CMN_FLAVOUR_SETTINGS, CMN_FLAVOUR_UI, CMN_FLAVOUR_RENDER, CMN_FLAVOUR_SETTINGS};

SettingsContext* Context() {
    static SettingsContext* ctx = [] {
        HANDLE printer = fuzzroot::AddDemoPrinter();
        SettingsContext* made = StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        if (!made || !made->buffer || !CmnGetPrinterName(made)) abort();
        if (!CreateDirectoryW(u"C:\\f", nullptr)) abort();
        return made;
    }();
    return ctx;
}

void WriteInput(const uint8_t* data, size_t size) {
    HANDLE file = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) abort();
    DWORD written = 0;
    if (size && (!WriteFile(file, data, DWORD(size), &written, nullptr) || written != size)) abort();
    CloseHandle(file);
}

// A broken promise: which one, then the fault the fuzzer reports.
[[noreturn]] void Broken(const char* what) {
    fprintf(stderr, "settings_file: %s\n", what);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Context();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > kMaxInput) return 0;
    SettingsContext* ctx = Context();
    // Every descriptor keeps its own key and section: none points into a transfer's buffers.
    static const std::vector<std::pair<LPCWSTR, LPCWSTR>> names = [ctx] {
        std::vector<std::pair<LPCWSTR, LPCWSTR>> kept;
        for (int i = 0; i < ctx->itemTable->count; ++i) {
            kept.emplace_back(ctx->itemTable->items[i].iniKey, ctx->itemTable->items[i].iniSection);
        }
        return kept;
    }();
    const unsigned pick = unsigned(data[0]) | unsigned(data[1]) << 8;
    DWORD flags = 0;
    for (size_t i = 0; i < sizeof kLoadFlags / sizeof kLoadFlags[0]; ++i) {
        if (pick & (1u << i)) flags |= kLoadFlags[i];
    }
    CmnSetFlavourForTest(kFlavours[(pick >> 12) & 3]);
    WriteInput(data + 2, size - 2);

    // Locks and font-list references as a fresh context holds them.
    for (WORD id = 10386; id <= 10434; ++id) StgSetItemValue(ctx, id, 0);
    for (WORD id = 10004; id <= 10009; ++id) StgSetItemValue(ctx, id, 0);
    // With the tray lock on, a plain load checks the locked items against the file.
    const uint64_t trayLock = (pick >> 14) & 1;
    StgSetItemValue(ctx, 10419, trayLock);

    BOOL result = PrsLoadSettingsIni(ctx->printer, kFile, flags, ctx);
    LONG status = StgGetLastStatus(ctx);
    if (status < 0 || status > PRS_STATUS_LOCKED) Broken("a load left a status of no load");
    if (status != PRS_STATUS_DONE && status != PRS_STATUS_HEADER && result) Broken("a failed load answered 1");
    if (std::u16string(CmnGetPrinterName(ctx)) != u"Fuzz") Broken("the printer name was not put back");
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        const ItemDescriptor& item = ctx->itemTable->items[i];
        StgReadItem(ctx, &item);
        // Items the feature modules keep by name become settings-INI items for good.
        LPCWSTR ownKey = item.nameRef ? item.nameRef->keyName : nullptr;
        if ((item.iniKey != names[size_t(i)].first && item.iniKey != ownKey) ||
            (item.iniSection != names[size_t(i)].second && item.iniSection != nullptr)) {
            Broken("a descriptor kept a transfer's key or section");
        }
    }
    for (WORD id = 10386; id <= 10434; ++id) {
        if (StgGetItemValue(ctx, id, nullptr) != (id == 10419 ? trayLock : 0)) Broken("a lock item changed");
    }
    for (WORD id = 10004; id <= 10009; ++id) {
        if (StgGetItemValue(ctx, id, nullptr) != 0) Broken("a font-list reference came from a file");
    }
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
    if (!PrsSaveSettingsIni(ctx->printer, kSaved, PRS_PRESET, ctx)) Broken("the context could not be saved");
    return 0;
}
