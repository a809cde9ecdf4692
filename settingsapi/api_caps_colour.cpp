// Capability answers of colour and print quality: the colour modes, the bounds of the
// colour adjustments, the user print macros (stored quality entries), toner saving,
// colour matching (ICM) and the colour-matching modes with the user's favourites.
// Lists that the adjustment mode would narrow are taken with the mode off; an answer
// that applies stored entries to read them puts the settings back before it returns.
#include <cstring>

#include "data/dialog_ids.h"
#include "settingsapi/api_caps_internal.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kCapsUserMacroValues = 271;
constexpr DWORD kCapsColorMatching = 276;

constexpr LONG kExtraColorMode = 255;
constexpr LONG kFirstUserMacro = 160;
constexpr LONG kUserMacroToEntry = 32;  // user print macro v names quality entry v - 32
constexpr LONG kFirstFavourite = 200;
constexpr int kNameSlot = 64;
constexpr WORD kNoBound = 65535;

LONG Value(SettingsContext* ctx, WORD item) { return LONG(StgGetItemValue(ctx, item, nullptr)); }
void Put(LONG* values, LONG at, LONG value) {
    if (values) values[at] = value;
}

// Item 128 off while a list is taken, when it was 1; put back when the holder goes.
class AdjustModeOff {
public:
    explicit AdjustModeOff(SettingsContext* ctx) : ctx_(ctx), was_(Value(ctx, QDV_qdmAdjustMode) == 1) {
        if (was_) StgSetItemValue(ctx_, QDV_qdmAdjustMode, 0);
    }
    ~AdjustModeOff() {
        if (was_) StgSetItemValue(ctx_, QDV_qdmAdjustMode, 1);
    }
    AdjustModeOff(const AdjustModeOff&) = delete;
    AdjustModeOff& operator=(const AdjustModeOff&) = delete;

private:
    SettingsContext* ctx_;
    bool was_;
};

// The enabled options of an item with the adjustment mode off; a failing list is
// none.
LONG OptionsWithAdjustOff(SettingsContext* ctx, DWORD id, LONG* values, WORD item) {
    AdjustModeOff off(ctx);
    const LONG n = ApiCapsOptionValues(ctx, id, values, item);
    return n == -1 ? 0 : n;
}

// The page the toner-save switch stands on, or 0.
WORD TonerSavePage(SettingsContext* ctx) {
    if (ApiIsItemInDialog(ctx, QDV_qdmFuncSelectTonerSave, DLGID_PRINTQUALITY)) return DLGID_PRINTQUALITY;
    if (ApiIsItemInDialog(ctx, QDV_qdmFuncSelectTonerSave, DLGID_DIALOG_USER_OTHERS)) return DLGID_DIALOG_USER_OTHERS;
    return 0;
}

// Colour matching offered, as the export answers it for the handle.
bool MatchingOffered(SettingsContext* ctx) {
    const LONG answer = ApiGetCaps(ctx, kCapsColorMatching, nullptr);
    return answer != 0 && answer != -1;
}

}  // namespace

LONG ApiCapsColorModes(SettingsContext* ctx, DWORD id, void* buffer) {
    auto* values = static_cast<LONG*>(buffer);
    const LONG c = OptionsWithAdjustOff(ctx, id, values, QDV_qdmColorMode);
    if (!ApiIsFuncBit1On(ctx)) return c;
    Put(values, c, kExtraColorMode);
    return c + 1;
}

// One bound of an adjustment's numeric record (args: item, 1 the maximum), read as an
// unsigned 16-bit number.
LONG ApiCapsColorBound(SettingsContext* ctx, DWORD id, void*) {
    const ApiCapsRow* row = ApiCapsFindRow(id);
    if (!row || row->argCount < 2) return kNoBound;
    const BYTE* node = MdlGetItemNode(WORD(row->args[0]), ctx);
    if (!node || MdlKindOf(MdlNodeKindWord(node)) != MDL_KIND_NUMERIC) return kNoBound;
    const BYTE* value = MdlNodeData(node);
    if (!value) return kNoBound;
    return LONG(WORD(row->args[1] ? MdlNumericMaximum(value) : MdlNumericMinimum(value)));
}

LONG ApiCapsUserMacros(SettingsContext* ctx, DWORD, void* buffer) {
    auto* values = static_cast<LONG*>(buffer);
    Put(values, 0, kFirstUserMacro);
    if (!ApiIsItemAvailable(ctx, QDV_qdmUserPrintMacro)) return 1;
    const int count = PrsGetQualityCount(ctx);
    const int n = count > 0 ? count : 0;
    if (values) {
        ApiCapsHistoryHold hold(ctx);
        for (int i = 0; i < n; ++i) {
            PrsApplyQualityListByIndex(ctx, i);
            values[i + 1] = Value(ctx, QDV_qdmUserPrintMacro);
        }
    }
    return n + 1;
}

// The names of the user print macros: the name each one's quality entry leaves in
// item 927, cut to that item's length. Working memory that cannot be had answers -1:
// unwritten slots are never handed out as names.
LONG ApiCapsUserMacroNames(SettingsContext* ctx, DWORD, void* buffer) {
    const LONG m = ApiCapsUserMacros(ctx, kCapsUserMacroValues, nullptr);
    auto* slots = static_cast<LPSTR>(buffer);
    if (!slots) return m;
    const ItemDescriptor* item = StgFindItem(ctx, QDV_wdmUserSetName);
    // The text is read whole into the working buffer, so it must fit there.
    if (!item || STG_TYPE_LENGTH(item->typeWord) >= CMN_PATH_CCH) return -1;
    ApiCapsWork<LONG> values(m);
    ApiCapsWork<WCHAR> name(CMN_PATH_CCH);
    if (!values || !name) return -1;
    const LONG filled = ApiCapsUserMacros(ctx, kCapsUserMacroValues, values.get());
    const int limit = STG_TYPE_LENGTH(item->typeWord) < DWORD(kNameSlot) ? int(STG_TYPE_LENGTH(item->typeWord)) : kNameSlot;
    LONG result = m;
    ApiCapsHistoryHold hold(ctx);
    for (LONG i = 0; i < filled && i < m; ++i) {
        PrsApplyQualityListByIndex(ctx, values.get()[i] - kUserMacroToEntry);
        name.get()[0] = 0;
        StgReadItemText(ctx, item, name.get());
        if (!ApiCapsPutName(name.get(), slots + size_t(i) * kNameSlot, limit)) result = -1;
    }
    return result;
}

LONG ApiCapsTonerSave(SettingsContext* ctx, DWORD, void*) {
    const WORD page = TonerSavePage(ctx);
    return page == DLGID_PRINTQUALITY ? 1 : page == DLGID_DIALOG_USER_OTHERS ? 2 : 0;
}

LONG ApiCapsTonerSaveValues(SettingsContext* ctx, DWORD id, void* buffer) {
    const WORD page = TonerSavePage(ctx);
    if (!page) return 0;
    auto* values = static_cast<LONG*>(buffer);
    if (ApiIsItemInDialog(ctx, QDV_qdmTonerSave, page)) return ApiCapsOptionValues(ctx, id, values, QDV_qdmTonerSave);
    Put(values, 0, Value(ctx, QDV_qdmTonerSave));
    return 1;
}

// Colour matching exists only on Windows 2000 and later and on Windows 98/Me.
LONG ApiCapsColorMatching(SettingsContext* ctx, DWORD, void*) {
    const LONG os = DmGetOsKind(ctx);
    if (os != 2 && os != 3) return 0;
    return MdlIsItemSupported(ctx, 0, QDV_qdmColorMatching) ? 1 : 0;
}

// The options of an ICM item (args: item) while colour matching is offered; a
// failing list is none.
LONG ApiCapsIcmValues(SettingsContext* ctx, DWORD id, void* buffer) {
    const ApiCapsRow* row = ApiCapsFindRow(id);
    if (!row || row->argCount < 1 || !MatchingOffered(ctx)) return 0;
    const LONG n = ApiCapsOptionValues(ctx, id, static_cast<LONG*>(buffer), WORD(row->args[0]));
    return n == -1 ? 0 : n;
}

// Their names (args: item, naming mode) likewise.
LONG ApiCapsIcmNames(SettingsContext* ctx, DWORD id, void* buffer) {
    const ApiCapsRow* row = ApiCapsFindRow(id);
    if (!row || row->argCount < 2 || !MatchingOffered(ctx)) return 0;
    const LONG n = ApiCapsOptionNames(ctx, id, static_cast<LPSTR>(buffer), WORD(row->args[0]), row->slotWidth,
                                      row->args[1]);
    return n == -1 ? 0 : n;
}

LONG ApiCapsMatchingModes(SettingsContext* ctx, DWORD id, void* buffer) {
    auto* values = static_cast<LONG*>(buffer);
    const LONG c = OptionsWithAdjustOff(ctx, id, values, QDV_qdmColorMatchingMode);
    const int k = ApiGetFavouriteCount(ctx);
    if (k <= 0) return c;
    for (int i = 0; i < k; ++i) Put(values, c + i, kFirstFavourite + i);
    return c + k;
}

// The model's names of the colour-matching modes, then the favourites' names. Each
// favourite is selected to read its name; the settings it changes are put back.
LONG ApiCapsMatchingModeNames(SettingsContext* ctx, DWORD id, void* buffer) {
    auto* slots = static_cast<LPSTR>(buffer);
    LONG r = 0;
    {
        AdjustModeOff off(ctx);
        r = ApiCapsOptionNames(ctx, id, slots, QDV_qdmColorMatchingMode, kNameSlot, 1);
    }
    if (r == -1) r = 0;
    const int k = ApiGetFavouriteCount(ctx);
    if (k <= 0) return r;
    if (!slots) return r + k;
    // The favourite's name is handed over in a path-sized buffer.
    ApiCapsWork<WCHAR> name(CMN_PATH_CCH);
    if (!name) return -1;
    LONG result = r + k;
    ApiCapsHistoryHold hold(ctx);
    for (int i = 0; i < k; ++i) {
        name.get()[0] = 0;
        if (!ApiSelectFavourite(ctx, DWORD(i), name.get())) continue;
        if (!ApiCapsPutName(name.get(), slots + size_t(r + i) * kNameSlot, kNameSlot)) result = -1;
    }
    return result;
}
