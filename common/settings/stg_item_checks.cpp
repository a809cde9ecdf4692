// Checks and small writes of single items: tray-valued items, the dialog control of
// an item, characters allowed in text items, custom functions, queried items and
// the print-notification capabilities of the device.
#include <algorithm>
#include <iterator>
#include <memory>

#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

// Items whose values are paper sources, in ascending order.
constexpr WORD kTrayItems[] = {13,   123,  125,  127,  342,  346,  408,  918,  923,  997,  998,  999,
                               1003, 1005, 1006, 1007, 1008, 1009, 1120, 1124, 1128, 1132, 1136, 1140,
                               1144, 1148, 1152, 1156, 10276, 10277, 10278, 10279, 10280, 10288};
static_assert(std::is_sorted(std::begin(kTrayItems), std::end(kTrayItems)));

constexpr WCHAR kBackspace = 8;

using CapabilityFn = DWORD(WINAPI*)(LPCSTR printerName, DWORD* capabilities);
using ValueFn = DWORD(WINAPI*)(DWORD* values);

struct LibraryCloser {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryCloser>;

template <class Fn>
Fn ProcOf(HMODULE module, LPCSTR name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

int StgEnsureModulesLoaded(SettingsContext* ctx) {
    ExtAnswer answer{1};
    StgBroadcastEvent(ctx, EXT_EVENT_LOAD_MODULE_DATA, &answer);
    return answer.answer;
}

uint64_t StgSetQueriedItem(int, WORD itemId, uint64_t value, SettingsContext* ctx) {
    return StgSetItemValue(ctx, itemId, value);
}

uint64_t StgGetCustomFuncValue(SettingsContext* ctx, WORD itemId) {
    if (itemId < QDV_wdmCustomFunc0 || itemId > QDV_wdmCustomFunc31) return 0;
    return StgGetItemValue(ctx, itemId, nullptr);
}

int StgIsFeature15On(void) { return StgIsGlobalFeatureOn(15) ? 1 : 0; }

int StgIsTrayItem(WORD itemId) {
    return std::binary_search(std::begin(kTrayItems), std::end(kTrayItems), itemId) ? 1 : 0;
}

// The rows are indexed once per process for the ids of the settings below 1024.
const ItemGroupLink* StgFindItemGroupLink(WORD itemId) {
    const ItemGroupLink* table = TblItemGroupLinks();
    static const stg::FirstRowIndex<1024> index(TblItemGroupLinkCount(), [table](int i) { return table[i].item; });
    const int row = index.Find(itemId);
    if (row != -2) return row >= 0 ? &table[row] : nullptr;
    const int count = TblItemGroupLinkCount();
    for (int i = 0; i < count; ++i) {
        if (table[i].item == itemId) return &table[i];
    }
    return nullptr;
}

// Printable is 32 up to 126 in 7-bit text and up to 255 with global feature bit 2.
// Text items refuse '"', and ':' too in 7-bit text, since both end the values of
// the job header that carries them.
int StgIsAllowedTextChar(WORD ch, int mode) {
    bool eightBit = StgIsGlobalFeatureOn(2);
    bool printable = ch >= 32 && ch < (eightBit ? 256 : 127);
    switch (mode) {
        case 1:
            if (ch == u'"' || (!eightBit && ch == u':')) return 0;
            return printable || ch == kBackspace ? 1 : 0;
        case 2:
            return printable || ch == kBackspace ? 1 : 0;
        default:
            return 0;
    }
}

void StgReadPrintNotificationCaps(SettingsContext* ctx, DWORD flags) {
    bool supported = false;
    WCHAR path[CMN_PATH_CCH] = {};
    CmnBuildSystemPath(path, CMN_PATH_CCH, u"Quelt.dll");
    Library module(path[0] ? LoadLibraryW(path) : nullptr);
    auto capability = ProcOf<CapabilityFn>(module.get(), "TolGetPrintNotificationCapability");
    auto value = ProcOf<ValueFn>(module.get(), "TolGetPrintNotificationValue");
    LPCWSTR printer = CmnGetPrinterName(ctx);
    if (capability && value && printer) {
        char name[CMN_PATH_CCH];
        CmnWideToAnsi(name, printer, CMN_PATH_CCH);
        DWORD caps = 0;
        if (capability(name, &caps) == 0) {
            supported = true;
            StgSetItemValue(ctx, QDV_qdmSupportFunc2SelectJobComplete, (caps & 1) ? 1 : 0);
            StgSetItemValue(ctx, QDV_qdmSupportFunc2SelectJobErr, (caps & 2) ? 1 : 0);
            DWORD bits = 0;
            if (!(flags & 1) && value(&bits) == 0) {
                StgSetItemValue(ctx, QDV_qdmFunc2SelectJobComplete, (bits & 1) ? 1 : 0);
                StgSetItemValue(ctx, QDV_qdmFunc2SelectJobErr, (bits & 2) ? 1 : 0);
            }
        }
    }
    if (!supported) {
        StgSetItemValue(ctx, QDV_qdmSupportFunc2SelectJobComplete, 0);
        StgSetItemValue(ctx, QDV_qdmSupportFunc2SelectJobErr, 0);
    }
}
