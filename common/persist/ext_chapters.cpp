// Chapter pages (module 4): the list of pages before which a chapter or slip sheet
// goes in, kept in the context and in the list section of the settings INI or of a
// settings file; the tray attributes of the device's tray query; the media-type copy.
#include <cstring>

#include "common/persist/persist.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"

namespace {
constexpr WORD kUseTrayItems[] = {997, 998, 999, 1005, 1006, 1007, 1008, 1009};
constexpr WORD kMediaItems[] = {404, 405, 406, 407, 409};
constexpr WORD kDefaultTrayItems[] = {10278, 10279, 10280};
constexpr BYTE kRangeKind = 3;
constexpr int kNumberCch = 16;
constexpr int kKeyCch = 32;
// The tray value of device tray code 3 in the device's tray map (tray 1).
constexpr WORD kDeviceTray3Value = 1;
// Storage class and mode of the chapter items in the settings INI.
constexpr DWORD kChapterClass = 3;
constexpr DWORD kByName = 2;
constexpr DWORD kPresetClass = 0x4;

uint64_t Get(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

void Put(SettingsContext* ctx, WORD id, uint64_t value) {
    if (Get(ctx, id) != value) StgSetItemValue(ctx, id, value);
}

// The array with the limits that hold for it: the list may hold max entries (item
// 994, never more than the array has room for beside the end entry) of which used
// (item 996, never above max) are in use. Both items are brought within the array.
struct Bounds {
    ChapterEntry* array = nullptr;
    int count = 0;
    int max = 0;
    int used = 0;
};

Bounds ChapterBounds(SettingsContext* ctx) {
    Bounds b;
    b.array = ExtEnsureChapterArray(ctx);
    if (!b.array) return b;
    b.count = ctx->state->chapterCount;
    b.max = int(WORD(Get(ctx, QDV_wdmChapterMax)));
    if (b.max > b.count - 1) {
        b.max = b.count - 1;
        Put(ctx, QDV_wdmChapterMax, uint64_t(b.max));
    }
    b.used = int(WORD(Get(ctx, QDV_wdmChapterNum)));
    if (b.used > b.max) {
        b.used = b.max;
        Put(ctx, QDV_wdmChapterNum, uint64_t(b.used));
    }
    return b;
}

// The section of the chapter list: the printer's name, cleaned for a section.
void ListSection(SettingsContext* ctx, LPWSTR section) {
    section[0] = 0;
    LPCWSTR printer = CmnGetPrinterName(ctx);
    if (printer) lstrcpynW(section, printer, STG_PRINTER_NAME_CCH);
    CmnCleanSectionName(section);
}

// A decimal number as _wtoi reads it, from at most n characters; saturates.
int64_t ParseNumber(const WCHAR* text, size_t n) {
    size_t i = 0;
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = i < n && text[i] == u'-';
    if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
    int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return negative ? -value : value;
}

// The last page of a range text: the number after its '-', or the whole text.
int64_t RangeEnd(const WCHAR* range) {
    size_t length = 0;
    while (length < EXT_CHAPTER_RANGE_CCH && range[length]) ++length;
    for (size_t i = 0; i < length; ++i) {
        if (range[i] == u'-') return ParseNumber(range + i + 1, length - i - 1);
    }
    return ParseNumber(range, length);
}

void CopyRange(WCHAR* dst, const WCHAR* src) {
    std::memset(dst, 0, EXT_CHAPTER_RANGE_CCH * sizeof(WCHAR));
    for (int i = 0; src && i < EXT_CHAPTER_RANGE_CCH - 1 && src[i]; ++i) dst[i] = src[i];
}

bool Overlaps(int64_t a, int64_t b, int64_t s, int64_t e) {
    return (a >= s && a <= e) || (b >= s && b <= e) || (a <= s && b >= e);
}

// Whether a new page (or range) [a, b] may stand beside an entry of the list.
bool Collides(const ChapterEntry& entry, BYTE kind, int64_t a, int64_t b) {
    if (!entry.page) return false;
    if (entry.kind == kRangeKind) {
        int64_t s = entry.page;
        int64_t e = entry.range[0] ? RangeEnd(entry.range) : s;
        return Overlaps(a, b, s, e);
    }
    return kind == kRangeKind && entry.page >= a && entry.page <= b;
}

// The distinct trays of the kind-0 entries within item 995, and no tray used with
// both print modes 1 and 2: 0, or the string id that tells what the list breaks. The
// tray items are written only for a list that passes.
constexpr UINT kTooManyEntries = 10065;
constexpr UINT kTooManyTrays = 10066;
constexpr UINT kMixedPrintModes = 10068;
constexpr UINT kRangeMeets = 12045;
constexpr UINT kRangeAtCover = 12046;

UINT ValidateList(SettingsContext* ctx, const ChapterEntry* list, int max) {
    DWORD seen = 0;
    int trays = 0;
    WORD trayValues[8] = {};
    int trayLimit = int(WORD(Get(ctx, QDV_wdmChapterTrayMax)));
    for (int n = 0; n < max && list[n].page; ++n) {
        if (list[n].kind != 0) continue;
        DWORD bit = DWORD(1) << (uint32_t(ExtChapterTrayCode(ctx, list[n].tray)) % 32);
        if (seen & bit) continue;
        seen |= bit;
        if (++trays > trayLimit) return kTooManyTrays;
        if (trays <= 8) trayValues[trays - 1] = list[n].tray;
    }
    for (int n = 0; n < max && list[n].page; ++n) {
        if (list[n].printMode != 2) continue;
        for (int k = 0; k < max && list[k].page; ++k) {
            if (list[k].printMode == 1 && list[k].tray == list[n].tray) return kMixedPrintModes;
        }
    }
    Put(ctx, QDV_wdmChapterTrayNum, uint64_t(trays));
    for (int t = 0; t < trays && t < 8; ++t) Put(ctx, kUseTrayItems[t], uint64_t(uint16_t(trayValues[t])));
    return 0;
}

// The first tray item that held the old tray takes the new one.
void ReplaceUseTray(SettingsContext* ctx, WORD oldTray, WORD newTray) {
    for (WORD item : kUseTrayItems) {
        if (WORD(Get(ctx, item)) == oldTray) {
            Put(ctx, item, newTray);
            return;
        }
    }
}

void KeyName(LPWSTR key, LPCWSTR base, int n) { wsprintfW(key, u"%s%d", base, n + 1); }

struct Text {
    CmnIniText text{};
    ~Text() { CmnIniTextFree(&text); }
};

struct IniImage {
    LPSTR bytes = nullptr;
    ~IniImage() { CmnFreeIniImage(bytes); }
};

// The chapter a deletion takes: in the interface module the row selected in the chapter
// dialog's list, elsewhere the index the driver API stored in its handle record.
bool ChapterToDelete(SettingsContext* ctx, DWORD* index) {
    if (CmnGetFlavour() == CMN_FLAVOUR_UI) {
        DialogRecord* dialog = StgFindDialog(ctx, DLGID_DIALOG_CHAPTER);
        ControlRecord* list = dialog ? StgFindControlById(ctx, dialog, CTLID_CHAPTER_CHOICE_CHAPTER) : nullptr;
        if (!list || !list->window) return false;
        LRESULT row = SendMessageW(static_cast<HWND>(list->window), LB_GETCURSEL, 0, 0);
        if (row < 0) return false;
        *index = DWORD(row);
        return true;
    }
    const ApiHandleRecord* handle = ctx->state->apiHandle;
    if (!handle) return false;
    *index = handle->chapterWork;
    return true;
}

}  // namespace

int32_t ExtTrayCodeOfValue(WORD valueCode) {
    for (const ChapterTrayCodeRow* row = TblChapterTrayCodes(nullptr); row->valueCode; ++row) {
        if (row->valueCode == valueCode) return row->trayCode;
    }
    return 0;
}

BOOL ExtIsChapterItem(SettingsContext*, const ItemDescriptor* item) {
    return item && item->id >= QDV_wdmChapterNum && item->id <= QDV_wdmChapterUseTray8 ? TRUE : FALSE;
}

BOOL ExtAcceptChapterItem(SettingsContext*, const ItemDescriptor*) { return TRUE; }

ChapterEntry* ExtEnsureChapterArray(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->buffer) return nullptr;
    SettingsState* state = ctx->state;
    int want = int(WORD(Get(ctx, QDV_wdmChapterMax))) + 1;
    if (state->chapters && state->chapterCount >= want) return state->chapters;
    // A grown limit gets a new array with the old entries; without memory the old
    // array stays and the limits are held to it.
    auto* grown = static_cast<ChapterEntry*>(StgAllocZero(uint32_t(want) * sizeof(ChapterEntry)));
    if (!grown) return state->chapters && state->chapterCount > 0 ? state->chapters : nullptr;
    if (state->chapters && state->chapterCount > 0) {
        std::memcpy(grown, state->chapters, size_t(state->chapterCount) * sizeof(ChapterEntry));
    }
    StgFree(state->chapters);
    state->chapters = grown;
    state->chapterCount = want;
    return grown;
}

ChapterEntry* ExtGetChapterEntry(SettingsContext* ctx, int n) {
    Bounds b = ChapterBounds(ctx);
    return b.array && n >= 0 && n < b.used ? &b.array[n] : nullptr;
}

int ExtReadChaptersSection(SettingsContext* ctx, LPCSTR section) {
    Bounds b = ChapterBounds(ctx);
    if (!b.array) return int(WORD(Get(ctx, QDV_wdmChapterNum)));
    // Entries past the used ones are emptied, so that nothing of an earlier list can
    // come back through a later merge.
    DWORD position = 0;
    WCHAR key[kKeyCch];
    for (int n = 0; n < b.count; ++n) {
        ChapterEntry& entry = b.array[n];
        std::memset(&entry, 0, sizeof entry);
        if (n >= b.used) continue;
        KeyName(key, u"wdmChapterPage", n);
        entry.page = WORD(CmnIniImageGetInt(key, 0, section, &position));
        KeyName(key, u"wdmChapterTray", n);
        entry.tray = WORD(CmnIniImageGetInt(key, 0, section, &position));
        KeyName(key, u"wdmChapterKind", n);
        entry.kind = BYTE(CmnIniImageGetInt(key, 0, section, &position));
        KeyName(key, u"wdmChapterPrint", n);
        entry.printMode = BYTE(CmnIniImageGetInt(key, 0, section, &position));
        KeyName(key, u"wdmChapterPageRange", n);
        CmnIniImageGetString(key, u"", entry.range, EXT_CHAPTER_RANGE_CCH, section, &position);
        entry.range[EXT_CHAPTER_RANGE_CCH - 1] = 0;
    }
    return b.used;
}

int ExtReadChaptersIni(SettingsContext* ctx, LPCWSTR file) {
    if (!ctx || !ctx->state) return 0;
    LPCWSTR path = file ? file : CmnGetSettingsIniPath(ctx);
    WCHAR section[STG_PRINTER_NAME_CCH];
    ListSection(ctx, section);
    // A file that cannot be read (a missing one reads as empty) leaves the list alone.
    IniImage image;
    image.bytes = path ? CmnLoadIniImage(path, 0) : nullptr;
    if (!image.bytes) {
        Bounds b = ChapterBounds(ctx);
        return b.used;
    }
    return ExtReadChaptersSection(ctx, CmnIniImageFindSection(section, image.bytes));
}

int ExtWriteChaptersIni(SettingsContext* ctx, LPCWSTR file) {
    Bounds b = ChapterBounds(ctx);
    LPCWSTR path = file ? file : CmnGetSettingsIniPath(ctx);
    Text text;
    if (!b.array || !path || !CmnIniTextInit(&text.text)) return 0;
    DWORD position = 0;
    WCHAR key[kKeyCch];
    WCHAR number[kNumberCch];
    for (int n = 0; n < b.used; ++n) {
        const ChapterEntry& entry = b.array[n];
        const struct {
            LPCWSTR base;
            DWORD value;
        } numbers[] = {{u"wdmChapterPage", entry.page},
                       {u"wdmChapterTray", entry.tray},
                       {u"wdmChapterKind", entry.kind},
                       {u"wdmChapterPrint", entry.printMode}};
        for (const auto& field : numbers) {
            KeyName(key, field.base, n);
            wsprintfW(number, u"%u", field.value);
            CmnIniImageAddKey(&position, key, number, &text.text);
        }
        KeyName(key, u"wdmChapterPageRange", n);
        WCHAR range[EXT_CHAPTER_RANGE_CCH];
        CopyRange(range, entry.range);
        CmnIniImageAddKey(&position, key, range, &text.text);
        // The first unused entry ends the list: it is written, and the count follows it.
        if (!entry.page) {
            Put(ctx, QDV_wdmChapterNum, uint64_t(n));
            break;
        }
    }
    WCHAR section[STG_PRINTER_NAME_CCH];
    ListSection(ctx, section);
    if (position) CmnIniFileMergeSection(ctx, path, section, text.text.bytes, position);
    return 0;
}

int ExtMergeChapterPages(SettingsContext* ctx, DialogRecord*, const DWORD* pages, int32_t, const WCHAR* ranges,
                         UINT* reason) {
    if (reason) *reason = 0;
    Bounds b = ChapterBounds(ctx);
    if (!b.array || !pages) return 1;
    auto kind = BYTE(Get(ctx, QDV_wdmChapterKind));
    auto tray = WORD(Get(ctx, QDV_wdmChapterTray));
    auto printMode = BYTE(Get(ctx, QDV_wdmChapterPrint));
    bool frontCover = Get(ctx, QDV_qdmFuncSelectCover) != 0 && Get(ctx, QDV_qdmCoverType) != 1;

    size_t bytes = size_t(b.count) * sizeof(ChapterEntry);
    auto* copy = static_cast<ChapterEntry*>(StgAllocZero(uint32_t(bytes)));
    if (!copy) return 1;
    std::memcpy(copy, b.array, bytes);
    auto refuse = [&](UINT why) {
        std::memcpy(b.array, copy, bytes);
        StgFree(copy);
        if (reason) *reason = why;
        return 1;
    };
    const ChapterEntry empty{};

    // i runs over the new pages, p over the old list, j over the list being built.
    int i = 0, p = 0, j = 0;
    for (;;) {
        DWORD page = pages[i] > 0xffff ? 0xffff : pages[i];
        const ChapterEntry& old = p < b.max ? copy[p] : empty;
        if (!old.page && !page) break;
        if (j >= b.max) return refuse(kTooManyEntries);
        const WCHAR* range = ranges && page ? ranges + size_t(i) * EXT_CHAPTER_RANGE_CCH : nullptr;
        if (range) {
            int64_t first = page;
            int64_t last = kind == kRangeKind ? RangeEnd(range) : first;
            // The next old entry still to be placed is the one the new page could meet.
            if (Collides(old, kind, first, last)) return refuse(kRangeMeets);
            if (kind == kRangeKind && first == 1 && frontCover) return refuse(kRangeAtCover);
        }
        if (page && j > 0 && b.array[j - 1].page == page) {
            ++i;
            continue;
        }
        if (page && (!old.page || page <= old.page)) {
            if (old.page == page) ++p;
            ChapterEntry entry{};
            entry.page = WORD(page);
            entry.kind = kind;
            if (kind == 0 || kind == kRangeKind) {
                entry.tray = tray;
                entry.printMode = printMode;
            }
            if (kind == kRangeKind && range) CopyRange(entry.range, range);
            b.array[j] = entry;
            ++i;
        } else {
            b.array[j] = old;
            ++p;
        }
        ++j;
    }
    for (int n = j; n < b.count; ++n) std::memset(&b.array[n], 0, sizeof(ChapterEntry));
    if (UINT broken = ValidateList(ctx, b.array, b.max)) return refuse(broken);
    StgFree(copy);
    Put(ctx, QDV_wdmChapterNum, uint64_t(j));
    return 0;
}

// The chapter whose index the driver API left in its handle record goes; the later
// ones move down.
int ExtDeleteChapter(SettingsContext* ctx) {
    Bounds b = ChapterBounds(ctx);
    DWORD index = 0;
    if (!b.array || b.max <= 0 || !ChapterToDelete(ctx, &index) || index >= DWORD(b.max)) return 1;
    std::memmove(&b.array[index], &b.array[index + 1], size_t(b.max - 1 - int(index)) * sizeof(ChapterEntry));
    std::memset(&b.array[b.max - 1], 0, sizeof(ChapterEntry));
    int n = 0;
    while (n < b.max && b.array[n].page) ++n;
    ctx->state->chapterOldCount = b.used;
    Put(ctx, QDV_wdmChapterNum, uint64_t(n));
    return 0;
}

int ExtClearChapters(SettingsContext* ctx) {
    Bounds b = ChapterBounds(ctx);
    if (!b.array) return 0;
    std::memset(b.array, 0, size_t(b.count) * sizeof(ChapterEntry));
    ctx->state->chapterOldCount = b.used;
    Put(ctx, QDV_wdmChapterNum, 0);
    return 0;
}

int ExtCompareChapterLists(SettingsContext* ctx, const ChapterEntry* a, const ChapterEntry* b) {
    if (!a || !b) return 1;
    int used = int(WORD(Get(ctx, QDV_wdmChapterNum)));
    for (int n = 0; n < used; ++n) {
        if (a[n].page != b[n].page || a[n].kind != b[n].kind || a[n].tray != b[n].tray ||
            a[n].printMode != b[n].printMode) {
            return 1;
        }
    }
    return 0;
}

int32_t ExtChapterTrayCode(SettingsContext* ctx, WORD trayValue) {
    ItemDescriptor* item = StgFindItem(ctx, QDV_wdmChapterTray);
    if (!item) return 0;
    return ExtTrayCodeOfValue(WORD(StgStoredToValueCode(ctx, item, trayValue)));
}

void ExtRevalidateChapterTrays(SettingsContext* ctx) {
    Bounds b = ChapterBounds(ctx);
    if (!b.array) return;
    uint64_t tray = Get(ctx, QDV_wdmChapterTray);
    uint64_t printMode = Get(ctx, QDV_wdmChapterPrint);
    for (int n = 0; n < b.used; ++n) {
        ChapterEntry& entry = b.array[n];
        StgSetItemValue(ctx, QDV_wdmChapterTray, entry.tray);
        StgApplyItemRule(ctx, QDV_wdmChapterTray);
        auto now = WORD(Get(ctx, QDV_wdmChapterTray));
        if (now != entry.tray) {
            ReplaceUseTray(ctx, entry.tray, now);
            entry.tray = now;
        }
    }
    for (int n = 0; n < b.used; ++n) {
        ChapterEntry& entry = b.array[n];
        StgSetItemValue(ctx, QDV_wdmChapterPrint, entry.printMode);
        StgApplyItemRule(ctx, QDV_wdmChapterPrint);
        entry.printMode = BYTE(Get(ctx, QDV_wdmChapterPrint));
    }
    StgSetItemValue(ctx, QDV_wdmChapterTray, tray);
    StgSetItemValue(ctx, QDV_wdmChapterPrint, printMode);
}

namespace {

// A limit of the printer's section of the settings INI. A printer whose settings INI
// has none takes the model's, which the model INI keeps in the display-language
// section for the printer's set-up to copy; without either the limit is 0.
WORD ChapterLimit(SettingsContext* ctx, LPCWSTR key) {
    constexpr int kAbsent = -1;
    WCHAR section[STG_PRINTER_NAME_CCH];
    ListSection(ctx, section);
    int value = int(CmnIniGetInt(section, key, kAbsent, CmnGetSettingsIniPath(ctx)));
    if (value != kAbsent) return WORD(value);
    LPCWSTR model = CmnGetModelIniPath(ctx);
    LPCWSTR language = StgGetLanguageCode(ctx);
    if (!model || !model[0] || !language || !language[0]) return 0;
    return WORD(CmnIniGetInt(language, key, 0, model));
}

}  // namespace

uint64_t StgLoadChapterLimits(SettingsContext* ctx) {
    StgSetItemValue(ctx, QDV_wdmChapterMax, ChapterLimit(ctx, u"wdmChapterMax"));
    return StgSetItemValue(ctx, QDV_wdmChapterTrayMax, ChapterLimit(ctx, u"wdmChapterTrayMax"));
}

int ExtLoadPrinterDataOnce(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    if (ctx->state->chaptersLoaded) return 1;
    BOOL loaded = PrsLoadItemClass(ctx->printer, ctx, int(kChapterClass), int(kByName));
    StgLoadChapterLimits(ctx);
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_APPLIED, nullptr);
    ctx->state->chaptersLoaded = 1;
    return loaded ? 1 : 0;
}

void ExtRefreshIfItem69(SettingsContext* ctx) {
    if (Get(ctx, QDV_qdmFuncSelectChapter)) StgEnsureModulesLoaded(ctx);
}

WORD ExtTrayFlagTest(DWORD flags, DWORD kind) {
    switch (kind) {
        case 0:
            return (flags & 0x60) ? 1 : (flags & 0x80) ? 1 : 0;
        case 1:
            return (flags & 0x20) ? 1 : 0;
        case 2:
            return (flags & 0x40) ? 1 : 0;
        case 3:
            return (flags & 0x80) ? 1 : 0;
        default:
            return 0;
    }
}

void ExtSetTrayFlagItem(DWORD flags, DWORD trayValue, BYTE* bits, SettingsContext* ctx) {
    static constexpr struct {
        DWORD flag;
        int item;
        BYTE bit;
    } kFlags[] = {{0x20, 0, 4}, {0x40, 1, 8}, {0x80, 2, 16}};
    for (const auto& f : kFlags) {
        if (!(flags & f.flag)) continue;
        StgSetItemValue(ctx, kDefaultTrayItems[f.item], WORD(trayValue));
        if (bits) *bits |= f.bit;
        return;
    }
}

void ExtResetTrayFlagItems(SettingsContext* ctx) {
    if (CmnGetFlavour() == CMN_FLAVOUR_RENDER) return;
    for (WORD item : kDefaultTrayItems) StgSetItemValue(ctx, item, kDeviceTray3Value);
}

void ExtCopyFinishingItem(SettingsContext* ctx, WORD itemId) {
    uint64_t value = Get(ctx, itemId);
    for (WORD item : kMediaItems) {
        if (item != itemId) StgSetItemValue(ctx, item, value);
    }
}

int ExtChapterCommand(SettingsContext* ctx, WORD command, void*) {
    if (command < 303 || command > 307) return 0;
    ExtCopyFinishingItem(ctx, kMediaItems[command - 303]);
    return 1;
}

int ExtChapterEvent(SettingsContext* ctx, int32_t event, void* param, void*) {
    switch (event) {
        case EXT_EVENT_SAVE_ITEM_BY_NAME:
        case EXT_EVENT_LOAD_ITEM_BY_NAME: {
            auto* offer = static_cast<ExtItemOffer*>(param);
            if (!offer || ExtIsChapterItem(ctx, offer->item)) return 0;
            offer->skip = 1;
            return 1;
        }
        case EXT_EVENT_TRAY_FLAG_TEST: {
            auto* test = static_cast<ExtTrayFlagEvent*>(param);
            if (test) test->result = ExtTrayFlagTest(test->flags, test->kind);
            return 1;
        }
        case EXT_EVENT_TRAY_RECORDED: {
            auto* tray = static_cast<ExtTrayRecordEvent*>(param);
            if (tray) ExtSetTrayFlagItem(tray->flags, tray->trayValue, tray->bits, ctx);
            return 1;
        }
        case EXT_EVENT_TRAYS_RESET:
            ExtResetTrayFlagItems(ctx);
            return 1;
        case EXT_EVENT_SETTINGS_APPLIED:
            ExtRevalidateChapterTrays(ctx);
            return 1;
        case EXT_EVENT_LOAD_MODULE_DATA: {
            int loaded = ExtLoadPrinterDataOnce(ctx);
            if (param) static_cast<ExtAnswer*>(param)->answer = loaded;
            return 1;
        }
        case EXT_EVENT_FIELDS_MERGED:
            ExtRefreshIfItem69(ctx);
            return 1;
        case EXT_EVENT_ITEMS_LOADED:
        case EXT_EVENT_ITEMS_SAVED: {
            auto* done = static_cast<ExtItemClassEvent*>(param);
            if (done && done->storageClass == kChapterClass && done->mode == kByName) {
                if (event == EXT_EVENT_ITEMS_LOADED) {
                    ExtReadChaptersIni(ctx, nullptr);
                } else {
                    ExtWriteChaptersIni(ctx, nullptr);
                }
            }
            return 0;
        }
        case EXT_EVENT_SETTINGS_FILE_DONE: {
            auto* done = static_cast<ExtFileTransfer*>(param);
            ItemDescriptor* num = StgFindItem(ctx, QDV_wdmChapterNum);
            if (!done || !num) return 0;
            bool preset = (done->flags & kPresetClass) && (num->stateBits & 0xc);
            if (done->flags == PRS_READ || (preset && (done->flags & PRS_READ))) {
                ExtReadChaptersIni(ctx, done->path);
            } else if (done->flags == PRS_WRITE || (preset && (done->flags & PRS_WRITE))) {
                ExtWriteChaptersIni(ctx, done->path);
            }
            return 0;
        }
        default:
            return 0;
    }
}
