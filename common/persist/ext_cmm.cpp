// Colour-matching favourites (module 2): named pairs of a colour-matching name and a
// profile path, kept per display language in the settings INI, and the driver API's
// operations on the favourites and the chapter list.
#include <cstring>
#include <initializer_list>

#include "common/persist/persist.h"
#include "common/persist/prs_internal.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"

namespace {
// A selector item value of 200 or more names a favourite: 203 means favourite 3. Values below 200
// never do, and ExtCmmSlotOfValue turns them into -1.
constexpr int kFavouriteBase = 200;
constexpr int kFavouriteStrings = 565;  // 565-580 name favourites 0-15
// "ColorMatching" takes 13 characters and a DWORD at most 10 digits, which leaves 8 for the
// language code and one for the terminator. wsprintfW is not told this size, so a longer section
// name needs a larger value here.
constexpr int kSectionCch = 32;
constexpr DWORD kPathCch = 260;
// The selectors: all objects, then text, line and image.
constexpr WORD kSelectors[] = {133, 961, 962, 963};
constexpr BYTE kRangeKind = 3;
// Operations run from 0 to 6. A new case in ExtModuleOperation is reached only once this count is
// raised.
constexpr int kOperationCount = 7;

uint64_t Get(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

// Null when either the dialog or the control is missing. ItemOf passes that null on, so callers
// can chain the two and test only the item.
ControlRecord* FindControl(SettingsContext* ctx, WORD dialogId, WORD controlId) {
    DialogRecord* dialog = StgFindDialog(ctx, dialogId);
    return dialog ? StgFindControlById(ctx, dialog, controlId) : nullptr;
}

ItemDescriptor* ItemOf(SettingsContext* ctx, const ControlRecord* control) {
    return control ? StgFindItemByKey(ctx, WORD(control->symbolKey)) : nullptr;
}

void WriteCounter(SettingsContext* ctx, LPCWSTR ini, LPCWSTR key, int value) {
    WCHAR digits[16];
    wsprintfW(digits, u"%d", value);
    CmnIniWriteString(StgGetLanguageCode(ctx), key, digits, ini);
}

// One key of favourite n's section into the item of a control (text empty for a
// negative n).
void LoadKey(SettingsContext* ctx, ControlRecord* control, LPCWSTR section, LPCWSTR key) {
    // A control without an item is skipped before the shared state text is touched. That scratch
    // buffer is overwritten by each load, store and delete, so nothing in it survives a call.
    ItemDescriptor* item = ItemOf(ctx, control);
    if (!item) return;
    LPWSTR text = ctx->state->text;
    text[0] = 0;
    if (section) CmnIniGetString(section, key, u"", text, STG_TEXT_CCH, CmnGetSettingsIniPath(ctx));
    StgWriteItemText(ctx, item, text);
}

void StoreKey(SettingsContext* ctx, prs::IniEdit& edit, ControlRecord* control, LPCWSTR section, LPCWSTR key) {
    ItemDescriptor* item = ItemOf(ctx, control);
    // An item too long for the scratch text is not stored, and its key in the INI keeps the value
    // it had.
    if (!item || STG_TYPE_LENGTH(item->typeWord) >= STG_TEXT_CCH) return;
    LPWSTR text = ctx->state->text;
    text[0] = 0;
    StgReadItemText(ctx, item, text);
    edit.Set(section, key, text);
}

// The two keys of favourite n from the items of the colour-matching controls.
void StoreSlot(SettingsContext* ctx, prs::IniEdit& edit, int n) {
    WCHAR section[kSectionCch];
    ExtFormatCmmSection(ctx, section, DWORD(n));
    StoreKey(ctx, edit, ExtFindCmmModeOption(ctx), section, u"qdmColorMatchingMode");
    StoreKey(ctx, edit, ExtFindCmmProfileOption(ctx), section, u"wdmColorProfilePath");
}

// A new favourite from the controls' items at the end of the list, with the count,
// as one change of the settings INI; a full list takes none.
void AddFavourite(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    LPCWSTR language = StgGetLanguageCode(ctx);
    if (!ini || !language) return;
    prs::IniEdit edit(ctx, ini);
    // The old count doubles as the index of the new favourite, since favourites are numbered from
    // 0: with 3 stored, the count becomes 4 and the texts go to section 3.
    int count = ExtGetCmmCount(ctx);
    if (count >= ExtGetCmmMax(ctx)) return;
    edit.SetNumber(language, u"CmmCount", count + 1);
    StoreSlot(ctx, edit, count);
    edit.Commit();
}

// The selector that the adjustment items make active, or 0 when none.
WORD ActiveSelector(SettingsContext* ctx) {
    if (Get(ctx, QDV_qdmAdjustMode) == 0) return kSelectors[0];
    uint64_t object = Get(ctx, QDV_qdmAdjustObject);
    return object <= 2 ? kSelectors[1 + object] : 0;
}

// The name of favourite n into a destination of 260 characters.
bool CopyFavouriteName(SettingsContext* ctx, int n, LPWSTR destination) {
    ExtSelectCmmSlot(ctx, n);
    ItemDescriptor* item = ItemOf(ctx, ExtFindCmmModeOption(ctx));
    if (!item || !destination) return false;
    WCHAR name[STG_TEXT_CCH] = {};
    if (STG_TYPE_LENGTH(item->typeWord) < STG_TEXT_CCH) StgReadItemText(ctx, item, name);
    lstrcpynW(destination, name, int(kPathCch));
    return true;
}

// The record is an array of DWORDs, which need not be aligned for a pointer, so the bytes are
// copied instead of cast. In a 64-bit build the pointer fills two words, the given one and the
// next.
template <class T>
T* PointerAt(const DWORD* record, int word) {
    T* pointer;
    std::memcpy(&pointer, record + word, sizeof pointer);
    return pointer;
}

// Operation 2: a page or range, as the text the merge takes for it. A range whose text
// does not fit its 15 characters, or that ends before it starts, is refused.
int AddChapter(SettingsContext* ctx, const DWORD* record) {
    DWORD first = record[0], last = record[2];
    // A last page of 0 means a single page. With both limits at 0xffff the longest text is 11
    // characters, such as "65534-65535", well inside the 32 of the buffer.
    if (first == 0 || first > 0xffff || last > 0xffff || (last != 0 && last < first)) return 1;
    WCHAR ranges[2][EXT_CHAPTER_RANGE_CCH] = {};
    WCHAR text[32];
    // Pages 3 and 7 become "3-7", while 5 and 5, or 5 and 0, become "5".
    if (last != 0 && last != first) {
        wsprintfW(text, u"%u-%u", first, last);
    } else {
        wsprintfW(text, u"%u", first);
    }
    if (lstrlenW(text) >= EXT_CHAPTER_RANGE_CCH) return 1;
    lstrcpynW(ranges[0], text, EXT_CHAPTER_RANGE_CCH);
    // The page list and the range list run in parallel: entry 0 is the new chapter, and entry 1
    // stays zero and empty.
    const DWORD pages[2] = {first, 0};
    return ExtMergeChapterPages(ctx, nullptr, pages, 0, &ranges[0][0]);
}

// Operation 5: chapter n as the settings INI holds it.
void ReadStoredChapter(SettingsContext* ctx, DWORD* record) {
    WCHAR section[STG_PRINTER_NAME_CCH] = {};
    if (LPCWSTR printer = CmnGetPrinterName(ctx)) lstrcpynW(section, printer, STG_PRINTER_NAME_CCH);
    // The cleaning changes the text in place, hence the local copy of the printer name.
    CmnCleanSectionName(section);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    WCHAR key[48];
    // Keys count from 1, so chapter 2 is read from "wdmChapterPage3". A missing key reads as 0.
    auto number = [&](LPCWSTR base) {
        wsprintfW(key, u"%s%u", base, record[0] + 1);
        return DWORD(CmnIniGetInt(section, key, 0, ini));
    };
    record[1] = number(u"wdmChapterPage");
    record[2] = number(u"wdmChapterKind");
    record[3] = number(u"wdmChapterTray");
    record[4] = number(u"wdmChapterPrint");
    if (record[2] != kRangeKind) return;
    WCHAR range[EXT_CHAPTER_RANGE_CCH] = {};
    wsprintfW(key, u"wdmChapterPageRange%u", record[0] + 1);
    CmnIniGetString(section, key, u"", range, EXT_CHAPTER_RANGE_CCH, ini);
    if (!range[0]) {
        record[5] = record[1];
        return;
    }
    // Parsing starts after the first hyphen, so "3-7" gives 7. Without a hyphen the end stays at
    // the start of the text, and "5" gives 5. An empty range has already been answered with the
    // first page.
    LPCWSTR end = range;
    for (LPCWSTR c = range; *c; ++c) {
        if (*c == u'-') {
            end = c + 1;
            break;
        }
    }
    record[5] = DWORD(_wtoi(end));
}

}  // namespace

void ExtSetCmmCount(SettingsContext* ctx, DWORD count) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    LPCWSTR language = StgGetLanguageCode(ctx);
    if (!ini || !language) return;
    prs::IniEdit edit(ctx, ini);
    edit.SetNumber(language, u"CmmCount", int(count));
    edit.Commit();
}

ControlRecord* ExtFindCmmModeOption(SettingsContext* ctx) {
    return FindControl(ctx, DLGID_CMMADDPROFILE, CTLID_wdmFavoriteName);
}
ControlRecord* ExtFindCmmProfileOption(SettingsContext* ctx) {
    return FindControl(ctx, DLGID_CMMADDPROFILE, CTLID_wdmFavoriteProfile);
}
ControlRecord* ExtFindCmmSelectOption(SettingsContext* ctx) {
    return FindControl(ctx, DLGID_DIALOG_USER_ICMMODE, CTLID_qdmColorMatchingMode);
}

// With n 2 and the code "XX" the section is "ColorMatching2XX"; without a code it ends at the
// number. The buffer must hold kSectionCch characters, as those of the callers here do.
void ExtFormatCmmSection(SettingsContext* ctx, LPWSTR buffer, DWORD n) {
    LPCWSTR code = StgGetLanguageCode(ctx);
    wsprintfW(buffer, u"ColorMatching%u%s", n, code ? code : u"");
}

// A negative n empties both items, and an n at or past the count loads favourite 0: with 3
// favourites, 5 reads section 0.
void ExtReadCmmSlot(SettingsContext* ctx, int n) {
    if (!ctx || !ctx->state) return;
    WCHAR section[kSectionCch];
    LPCWSTR from = nullptr;
    if (n >= 0) {
        ExtFormatCmmSection(ctx, section, n >= ExtGetCmmCount(ctx) ? 0 : DWORD(n));
        from = section;
    }
    LoadKey(ctx, ExtFindCmmModeOption(ctx), from, u"qdmColorMatchingMode");
    LoadKey(ctx, ExtFindCmmProfileOption(ctx), from, u"wdmColorProfilePath");
}

// The items are found through the controls' symbol keys, as ExtReadCmmSlot does.
void ExtSelectCmmSlot(SettingsContext* ctx, int n) { ExtReadCmmSlot(ctx, n); }

void ExtWriteCmmSlot(SettingsContext* ctx, int n) {
    if (!ctx || !ctx->state) return;
    prs::IniEdit edit(ctx, CmnGetSettingsIniPath(ctx));
    // Unlike reading, writing has no fallback to favourite 0. The -1 that the slot lookups return
    // for "no favourite" ends here without a commit, so callers pass it on unchecked.
    if (n < 0 || n >= ExtGetCmmCount(ctx)) return;
    StoreSlot(ctx, edit, n);
    edit.Commit();
}

// The later favourites move down by one and the count goes down, as one change of
// the settings INI.
int ExtDeleteCmmSlot(SettingsContext* ctx, int n) {
    if (!ctx || !ctx->state) return 0;
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    LPCWSTR language = StgGetLanguageCode(ctx);
    prs::IniEdit edit(ctx, ini);
    int count = ExtGetCmmCount(ctx);
    if (n < 0 || n >= count) return 0;
    WCHAR from[kSectionCch], to[kSectionCch];
    LPWSTR text = ctx->state->text;
    // Going upward, each section is read before it is overwritten. With 4 favourites and n 1,
    // section 2 goes to 1 and 3 to 2. Section 3 keeps its old texts, but the lowered count puts it
    // out of reach.
    for (int k = n; k <= count - 2; ++k) {
        ExtFormatCmmSection(ctx, from, DWORD(k + 1));
        ExtFormatCmmSection(ctx, to, DWORD(k));
        for (LPCWSTR key : {u"qdmColorMatchingMode", u"wdmColorProfilePath"}) {
            CmnIniGetString(from, key, u"", text, STG_TEXT_CCH, ini);
            edit.Set(to, key, text);
        }
    }
    if (language) edit.SetNumber(language, u"CmmCount", count - 1);
    edit.Commit();
    return 1;
}

int ExtCmmSlotOfValue(SettingsContext* ctx, int value) {
    // The subtraction is done in 64 bits so that a value near the lowest int cannot overflow. With
    // 4 favourites, 203 gives 3, while 199 and 204 both give -1.
    int64_t slot = int64_t(value) - kFavouriteBase;
    return slot >= 0 && slot < ExtGetCmmCount(ctx) ? int(slot) : -1;
}

int ExtCmmSlotOfItem(SettingsContext* ctx, WORD itemId) {
    return ExtCmmSlotOfValue(ctx, int(int32_t(Get(ctx, itemId))));
}

// This goes by the item bound to the select control, not by a fixed selector id as
// ExtCmmSlotOfItem does. A missing dialog, control or item counts as no favourite.
int ExtCmmSelectedSlot(SettingsContext* ctx) {
    ItemDescriptor* item = ItemOf(ctx, ExtFindCmmSelectOption(ctx));
    return item ? ExtCmmSlotOfValue(ctx, int(int32_t(StgReadItem(ctx, item)))) : -1;
}

void ExtCmmNoOp(SettingsContext*, int) {}

// Only the active selector is saved, under its index in kSelectors, with the flag bit of the same
// index: item 961 goes to entry 1 and sets flag 2. A selector of 0 matches no entry and changes
// nothing.
void ExtBackupCmmSelection(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    WORD selector = ActiveSelector(ctx);
    for (int slot = 0; slot < 4; ++slot) {
        if (kSelectors[slot] != selector) continue;
        ctx->state->cmmBackup[slot] = BYTE(Get(ctx, selector));
        ctx->state->cmmBackupFlags |= BYTE(1u << slot);
    }
}

// Returns 1 for a command handled here, even if it found nothing to do, and 0 for the rest.
int ExtCmmCommand(SettingsContext* ctx, WORD command, void*) {
    switch (command) {
        case 111:
            AddFavourite(ctx);
            return 1;
        case 112: {
            // The slot is looked up before the delete, because the lookup depends on the count.
            // The broadcast must follow the delete, since SettingsReplaced compares the selectors
            // with the lowered count. The backup in between keeps the value from before that
            // replacement.
            int deleted = ExtCmmSelectedSlot(ctx);
            ExtDeleteCmmSlot(ctx, deleted);
            if (deleted >= ExtGetCmmCount(ctx)) ExtCmmNoOp(ctx, -1);
            ExtBackupCmmSelection(ctx);
            StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_REPLACED, nullptr);
            return 1;
        }
        case 113:
            ExtWriteCmmSlot(ctx, ExtCmmSelectedSlot(ctx));
            return 1;
        case 114:
        case 115:
        case 116:
        case 117:
            // Commands 114 to 117 and 118 to 121 index kSelectors directly, so its order must not
            // change: 114 is item 133 and 117 is item 963. A selector without a favourite empties
            // the items here, but writes nothing in the second group.
            ExtSelectCmmSlot(ctx, ExtCmmSlotOfItem(ctx, kSelectors[command - 114]));
            return 1;
        case 118:
        case 119:
        case 120:
        case 121:
            ExtWriteCmmSlot(ctx, ExtCmmSlotOfItem(ctx, kSelectors[command - 118]));
            return 1;
        case 122:
            StgBroadcastCommand(ctx, 113);
            return 1;
        case 123:
            StgBroadcastCommand(ctx, 111);
            ExtCmmNoOp(ctx, ExtGetCmmCount(ctx) - 1);
            return 1;
        case 124: {
            if (!StgIsValueAllowed(QDV_qdmAdjustMode, LONG(Get(ctx, QDV_qdmAdjustMode)))) return 1;
            WORD selector = ActiveSelector(ctx);
            int slot = selector ? ExtCmmSlotOfItem(ctx, selector) : -1;
            // Here a selector without a favourite leaves the items as they are, where commands 114
            // to 117 would empty them.
            if (slot >= 0) ExtSelectCmmSlot(ctx, slot);
            return 1;
        }
        default:
            return 0;
    }
}

namespace {

// Event 36: favourites that a selector named and that are gone give way to the
// value the active quality list holds.
void SettingsReplaced(SettingsContext* ctx) {
    if (StgGetUserMacroIndex(ctx) == -1) return;
    uint64_t remembered[4];
    for (int k = 0; k < 4; ++k) remembered[k] = Get(ctx, kSelectors[k]);
    StgPushHistory(ctx);
    ItemTable* snapshot = StgSnapshotItemTable(ctx);
    PrsApplyQualityListByIndex(ctx, int(StgGetUserMacroIndex(ctx)));
    uint64_t quality[4];
    for (int k = 0; k < 4; ++k) quality[k] = Get(ctx, kSelectors[k]);
    StgPopHistory(ctx, 1);
    StgRestoreItemTable(ctx, snapshot);
    int count = ExtGetCmmCount(ctx);
    for (int k = 0; k < 4; ++k) {
        // With 3 favourites left, a selector at 203 is replaced and one at 202 stays. Values below
        // 200 are not favourites and are kept.
        if (remembered[k] >= uint64_t(kFavouriteBase) && int64_t(remembered[k]) - kFavouriteBase >= count) {
            StgSetItemValue(ctx, kSelectors[k], quality[k]);
        }
    }
}

// Event 15: the counters of a new settings INI from the one it is made from. A key
// the source does not have is not written (a "CmmMax" of 0 would end favourites).
void CopyCounters(SettingsContext* ctx, const ExtNewIniEvent* ini) {
    LPCWSTR section = StgGetLanguageCode(ctx);
    // Reading with -1 as the default tells a missing key from a stored 0.
    constexpr int kAbsent = -1;
    int max = int(CmnIniGetInt(section, u"CmmMax", kAbsent, ini->source));
    int defaults = int(CmnIniGetInt(section, u"CmmDefault", kAbsent, ini->source));
    if (max != kAbsent) WriteCounter(ctx, ini->destination, u"CmmMax", max);
    if (defaults == kAbsent) return;
    WriteCounter(ctx, ini->destination, u"CmmDefault", defaults);
    // The destination's own count survives only if keepCount is set and the key is there.
    // Otherwise it starts at the default. Without a "CmmDefault" in the source the count is not
    // touched.
    bool hasCount = int(CmnIniGetInt(section, u"CmmCount", kAbsent, ini->destination)) != kAbsent;
    if (ini->keepCount == 0 || !hasCount) WriteCounter(ctx, ini->destination, u"CmmCount", defaults);
}

// Event 56: the toner-save density of a sample picture's object.
void SampleDensity(SettingsContext* ctx, ExtDensityEvent* density) {
    static constexpr struct {
        WORD option;
        WORD item;
    } kOptions[] = {{6990, 606}, {6982, 604}, {7668, 605}};
    if (!density->control || density->control->controlId != 3039) return;
    // The option picks the item whose code decides: codes 0, 1 and 2 give 25, 13 and 0. Any other
    // code or option leaves the density the event came with.
    for (const auto& o : kOptions) {
        if (o.option != density->option) continue;
        uint64_t code = StgGetValueCode(ctx, o.item, nullptr);
        if (code == 0) density->density = 25;
        if (code == 1) density->density = 13;
        if (code == 2) density->density = 0;
        return;
    }
}

}  // namespace

int ExtCmmEvent(SettingsContext* ctx, int32_t event, void* param, void*) {
    switch (event) {
        case EXT_EVENT_SETTINGS_INI_SEEDED: {
            LPCWSTR code = StgGetLanguageCode(ctx);
            // The counters live in a section named by the language code, so without one there is
            // nowhere to copy them and the event counts as not handled.
            if (!code || !code[0]) return 0;
            auto* ini = static_cast<ExtNewIniEvent*>(param);
            if (ini && ini->source && ini->destination) CopyCounters(ctx, ini);
            return 1;
        }
        case EXT_EVENT_DECORATE_STRING: {
            auto* decorate = static_cast<ExtStringEvent*>(param);
            if (!decorate || decorate->stringId < kFavouriteStrings || decorate->stringId > kFavouriteStrings + 15) {
                return 0;
            }
            // String 567 asks for favourite 2. The event counts as handled even if no name could
            // be copied.
            CopyFavouriteName(ctx, decorate->stringId - kFavouriteStrings, decorate->destination);
            return 1;
        }
        case EXT_EVENT_SETTINGS_REPLACED:
            SettingsReplaced(ctx);
            return 1;
        case EXT_EVENT_PICTURE_BRIGHTNESS:
            if (param) SampleDensity(ctx, static_cast<ExtDensityEvent*>(param));
            return 1;
        case EXT_EVENT_ASK_REVERSED: {
            auto* reversed = static_cast<ExtControlValue*>(param);
            if (reversed && reversed->control) {
                WORD id = reversed->control->controlId;
                if (id == 3032 || id == 3035 || id == 3038) reversed->value = 1;
            }
            return 1;
        }
        default:
            return 0;
    }
}

// The return value tells only whether the operation number is known; results go into the record. A
// known number with a null context, state or record returns 1 and does nothing.
int ExtModuleOperation(SettingsContext* ctx, int32_t operation, DWORD* record) {
    if (operation < 0 || operation >= kOperationCount) return 0;
    if (!ctx || !ctx->state || !record) return 1;
    switch (operation) {
        case 0:
            record[0] = DWORD(ExtGetCmmCount(ctx));
            break;
        case 1:
            // The favourite's number is in word 0 and the destination pointer starts at word 2.
            // The destination must have room for 260 characters.
            CopyFavouriteName(ctx, int(record[0]), PointerAt<WCHAR>(record, 2));
            break;
        case 2:
            record[3] = DWORD(AddChapter(ctx, record));
            break;
        case 3: {
            ApiHandleRecord* handle = ctx->state->apiHandle;
            if (!handle || !ExtGetChapterEntry(ctx, int(record[0])) || int(record[0]) < 0) {
                record[1] = 1;
                break;
            }
            // ExtDeleteChapter takes no index, so the chapter is passed through the handle, which
            // must be set first. A missing handle, a negative number or an unknown chapter answers
            // 1 in word 1 and deletes nothing.
            handle->chapterWork = record[0];
            record[1] = DWORD(ExtDeleteChapter(ctx));
            break;
        }
        case 4:
            record[0] = DWORD(ExtClearChapters(ctx));
            break;
        case 5:
            ReadStoredChapter(ctx, record);
            break;
        case 6: {
            // Both pointers are read before the answer overwrites the second's low half.
            const ChapterEntry* a = PointerAt<const ChapterEntry>(record, 0);
            const ChapterEntry* b = PointerAt<const ChapterEntry>(record, 2);
            record[2] = DWORD(ExtCompareChapterLists(ctx, a, b));
            break;
        }
    }
    return 1;
}
