// The sheets a job adds: the back cover (status 64), the reverse cover (65), the media
// type of every cover and chapter sheet (66) and the chapter list (67), whose entries
// the chapter feature module keeps.
#include <cstdio>
#include <cstdlib>

#include "settingsapi/api_status_internal.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

constexpr DWORD kValidDisabled = 4, kValidHidden = 5;
constexpr int kNotDescribed = 2;  // DmIsItemValueAllowed: the item is closed to the model

bool DuplexOn(SettingsContext* ctx) { return Item(ctx, QDV_qdmFuncSelectDuplex) != 0; }

// The model's full answer (0, 1, 4 or 5) for a value of an item.
int Validity(SettingsContext* ctx, WORD item, DWORD value) {
    return DmGetValueValidityByNode(StgFindItem(ctx, item), item, LONG(value), ctx);
}

// ---- Back cover (64) and reverse cover (65) ----

// CoverValue fields.
constexpr DWORD kTypeOff = 4, kTrayOff = 8, kOutsideOff = 12;

// What tells the two covers apart: their items and how a cover type is stored.
struct Cover {
    WORD select, type, tray;
    DWORD storedType[4];  // by cover type 1-3; index 0 unused
    DWORD types;          // the highest cover type
};
constexpr Cover kBackCover{QDV_qdmFuncSelectBack, QDV_qdmBackCoverType, QDV_qdmBackCoverInputTray, {0, 0, 2, 3}, 3};
constexpr Cover kReverseCover{QDV_qdmFuncSelectReverseCover, QDV_qdmReverseCoverType, QDV_qdmReverseCoverInputTray, {0, 1, 2, 0}, 2};
constexpr DWORD kDuplexBackCover = 3;

const Cover& CoverOf(DWORD id) { return id == 64 ? kBackCover : kReverseCover; }

// The outside flag belongs to the cover only while its setting can be seen and chosen.
bool OutsideUsable(SettingsContext* ctx) { return ApiIsOptionUsable(ctx, QDV_qdmExtOutput2ReverseCoverOutside, 0, 3) != 0; }

void StoreCover(SettingsContext* ctx, const Cover& c, DWORD type, DWORD tray) {
    Put(ctx, c.select, 1);
    Put(ctx, c.type, c.storedType[type]);
    Put(ctx, c.tray, tray);
}

LONG SetCover(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const Cover& c = CoverOf(id);
    const DWORD type = U32(record, kTypeOff), tray = U32(record, kTrayOff), outside = U32(record, kOutsideOff);
    if (type == 0) {
        Put(ctx, c.select, 0);
        return 1;
    }
    if (type > c.types) return -1;
    const bool duplexCover = &c == &kBackCover && type == kDuplexBackCover;
    if (duplexCover && !DuplexOn(ctx)) return Refuse(ctx, API_ERROR_MEDIA_TYPE);
    if (!Allowed(ctx, c.tray, tray)) return -1;
    // What the model allows once the cover is on is asked of a trial, which is undone.
    void* copy = ApiSaveDevmodeCopy(ctx);
    if (!copy) return Refuse(ctx, API_ERROR_GENERAL);
    Put(ctx, c.select, 1);
    Put(ctx, c.tray, tray);
    if (duplexCover && Validity(ctx, c.type, c.storedType[type]) == kValidHidden) {
        ApiRestoreDevmodeCopy(ctx, copy, TRUE);
        return Refuse(ctx, API_ERROR_MEDIA_TYPE);
    }
    Put(ctx, c.type, c.storedType[type]);
    const bool outsideUsable = OutsideUsable(ctx);
    const bool outsideAllowed = !outsideUsable || Allowed(ctx, QDV_qdmExtOutput2ReverseCoverOutside, outside);
    ApiRestoreDevmodeCopy(ctx, copy, TRUE);
    if (!outsideAllowed) return -1;
    StoreCover(ctx, c, type, tray);
    if (outsideUsable) Put(ctx, QDV_qdmExtOutput2ReverseCoverOutside, outside);
    return 1;
}

// A cover that the settings' own rules switched off again is not taken for set.
LONG VerifyCover(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const Cover& c = CoverOf(id);
    const DWORD type = U32(record, kTypeOff);
    if ((type == 0) != (Item(ctx, c.select) == 0)) return -1;
    if (type == 0) return 1;
    if (type <= c.types && Item(ctx, c.type) != c.storedType[type]) return -1;
    if (U32(record, kTrayOff) != Item(ctx, c.tray)) return -1;
    return !OutsideUsable(ctx) || U32(record, kOutsideOff) == Item(ctx, QDV_qdmExtOutput2ReverseCoverOutside) ? 1 : -1;
}

LONG GetCover(SettingsContext* ctx, DWORD id, void* record, DWORD) {
    if (!record) return kRecordSize;
    const Cover& c = CoverOf(id);
    if (Item(ctx, c.select) == 0) {
        PutU32(record, kTypeOff, 0);
    } else {
        // A stored type no cover type stands for leaves the field as it was.
        const uint64_t stored = Item(ctx, c.type);
        for (DWORD type = 1; type <= c.types; ++type) {
            if (c.storedType[type] == stored) {
                PutU32(record, kTypeOff, type);
                break;
            }
        }
    }
    PutU32(record, kTrayOff, DWORD(Item(ctx, c.tray)));
    PutU32(record, kOutsideOff, DWORD(Item(ctx, QDV_qdmExtOutput2ReverseCoverOutside)));
    return kRecordSize;
}

// ---- Media type of the cover and chapter sheets (66) ----

constexpr WORD kMediaItems[] = {QDV_qdmCoverMediaType, QDV_qdmBackCoverMediaType, QDV_qdmMPInputMediaType, QDV_qdmChapterMediaType, QDV_qdmReverseCoverMediaType};

// The cover media type is closed to the model: where no model may describe it, its own
// list of allowed values judges it, as the settings store's defaults do.
bool CoverMediaAllowed(SettingsContext* ctx, DWORD media) {
    const int answer = DmIsItemValueAllowed(QDV_qdmCoverMediaType, LONG(media), ctx);
    return answer == 1 || (answer == kNotDescribed && StgIsValueAllowed(QDV_qdmCoverMediaType, LONG(media)));
}

LONG SetCoverMedia(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD media = U32(record, 4);
    if (!CoverMediaAllowed(ctx, media)) return -1;
    for (WORD item : kMediaItems) Put(ctx, item, media);
    return 1;
}

LONG GetCoverMedia(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (record) PutU32(record, 4, DWORD(Item(ctx, QDV_qdmMPInputMediaType)));
    return kRecordSize;
}

// ---- Chapters (67) ----

// ChapterValue fields.
enum : DWORD {
    kOnOff = 4,
    kOperationOff = 8,
    kCountOff = 12,
    kNumberOff = 16,
    kFirstPageOff = 20,
    kKindOff = 24,
    kChapterTrayOff = 28,
    kPrintModeOff = 32,
    kLastPageOff = 36,
};
enum : DWORD { kSwitchOnly = 0, kAdd = 1, kDelete = 2, kDeleteAll = 3 };
enum : DWORD { kSheetKind = 0, kBreakKind = 1, kRangeKind = 3 };
constexpr DWORD kLastPage = 30000;
constexpr LONG kRangeLevel = 15;
constexpr LONG kChapterLevels[] = {13, 15};
constexpr LONG kChapterSizes[] = {36, 40};

// The chapter module's operations on its list.
enum : int32_t { kOpAdd = 2, kOpDelete = 3, kOpDeleteAll = 4, kOpRead = 5 };

// The chapter list as the module keeps it: its stored data read afresh.
DWORD ReloadChapters(SettingsContext* ctx) {
    ctx->state->chaptersLoaded = 0;
    StgEnsureModulesLoaded(ctx);
    return DWORD(Item(ctx, QDV_wdmChapterNum));
}

bool PageInRange(DWORD page) { return page >= 1 && page <= kLastPage; }

// The chapter to add, checked; the tray of a chapter sheet is set for the test of its
// print mode. 1 or -1 (error 15 for a print mode the paper path cannot take).
LONG CheckChapter(SettingsContext* ctx, const void* record, DWORD version) {
    const DWORD first = U32(record, kFirstPageOff), kind = U32(record, kKindOff);
    const DWORD tray = U32(record, kChapterTrayOff), mode = U32(record, kPrintModeOff);
    if (!PageInRange(first)) return -1;
    if (kind != kSheetKind && kind != kBreakKind && kind != kRangeKind) return -1;
    if (kind == kRangeKind && ApiGetActiveLevel() < kRangeLevel) return -1;
    if (kind == kSheetKind) {
        if (!Allowed(ctx, QDV_wdmChapterTray, tray) || mode > 2) return -1;
        if (mode == 2 && !DuplexOn(ctx)) return Refuse(ctx, API_ERROR_MEDIA_TYPE);
        Put(ctx, QDV_wdmChapterTray, tray);
        if (Validity(ctx, QDV_wdmChapterPrint, mode) == kValidDisabled) return Refuse(ctx, API_ERROR_MEDIA_TYPE);
    }
    if (kind == kRangeKind) {
        if (!Allowed(ctx, QDV_wdmChapterTray, tray)) return -1;
        const DWORD last = U32(record, kLastPageOff);
        if (version >= 2 && (!PageInRange(last) || last < first)) return -1;
    }
    return 1;
}

void StoreChapter(SettingsContext* ctx, const void* record) {
    const DWORD first = U32(record, kFirstPageOff), kind = U32(record, kKindOff);
    char page[12];
    snprintf(page, sizeof page, "%u", unsigned(first));
    Put(ctx, QDV_wdmChapterKind, kind);
    PutText(ctx, QDV_wdmChapterPage, page);
    if (kind == kSheetKind || kind == kRangeKind) Put(ctx, QDV_wdmChapterTray, U32(record, kChapterTrayOff));
    if (kind == kSheetKind) Put(ctx, QDV_wdmChapterPrint, U32(record, kPrintModeOff));
}

LONG SetChapters(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(U32(record, 0), 2);
    const DWORD on = U32(record, kOnOff), operation = U32(record, kOperationOff);
    if (!LevelOffers(kChapterLevels, version) || on > 1) return -1;
    const DWORD count = ReloadChapters(ctx);
    if (operation == kSwitchOnly) {
        // Chapters cannot be on without a chapter.
        Put(ctx, QDV_qdmFuncSelectChapter, count == 0 ? 0 : on);
        return 1;
    }
    Put(ctx, QDV_qdmFuncSelectChapter, 1);
    if (operation != kAdd && operation != kDelete && operation != kDeleteAll) return -1;
    const DWORD n = U32(record, kNumberOff);
    if (operation == kDelete && (n < 1 || n > count)) return -1;
    if (operation == kAdd && CheckChapter(ctx, record, version) != 1) return -1;
    Put(ctx, QDV_qdmFuncSelectChapter, on);
    if (operation == kAdd) StoreChapter(ctx, record);
    DWORD words[6] = {};
    switch (operation) {
    case kAdd:
        words[0] = U32(record, kFirstPageOff);
        words[2] = version >= 2 ? U32(record, kLastPageOff) : 0;
        if (!ExtModuleOperation(ctx, kOpAdd, words) || words[3] != 0) return Refuse(ctx, API_ERROR_MEDIA_TYPE);
        break;
    case kDelete:
        words[0] = n - 1;
        if (!ExtModuleOperation(ctx, kOpDelete, words) || words[1] != 0) return Refuse(ctx, API_ERROR_GENERAL);
        if (count == 1) Put(ctx, QDV_qdmFuncSelectChapter, 0);
        break;
    default:
        if (!ExtModuleOperation(ctx, kOpDeleteAll, words) || words[0] != 0) return Refuse(ctx, API_ERROR_GENERAL);
        Put(ctx, QDV_qdmFuncSelectChapter, 0);
        break;
    }
    // The list is stored at once: the next call reads it back from the store. A set the
    // engine rolls back stores the list it puts back.
    StgSaveWorkItems(ctx);
    return 1;
}

LONG VerifyChapters(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD count = DWORD(Item(ctx, QDV_wdmChapterNum));
    const uint64_t selected = Item(ctx, QDV_qdmFuncSelectChapter);
    const DWORD on = U32(record, kOnOff);
    switch (U32(record, kOperationOff)) {
    case kAdd: {
        const DWORD kind = U32(record, kKindOff);
        if (count == 0 || selected != on || Item(ctx, QDV_wdmChapterKind) != kind ||
            DWORD(atoi(ItemText(ctx, QDV_wdmChapterPage).get())) != U32(record, kFirstPageOff))
            return -1;
        if ((kind == kSheetKind || kind == kRangeKind) && Item(ctx, QDV_wdmChapterTray) != U32(record, kChapterTrayOff))
            return -1;
        return kind != kSheetKind || Item(ctx, QDV_wdmChapterPrint) == U32(record, kPrintModeOff) ? 1 : -1;
    }
    case kDelete: return count != 0 || selected == 0 ? 1 : -1;
    case kDeleteAll: return count == 0 && selected == 0 ? 1 : -1;
    case kSwitchOnly: return selected == (count != 0 ? on : 0) ? 1 : -1;
    default: return 1;
    }
}

LONG GetChapters(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!LevelOffers(kChapterLevels, version)) return Refuse(ctx, API_ERROR_VERSION);
    version = RecordVersion(version, 2);
    const LONG size = kChapterSizes[version - 1];
    if (!record) return size;
    const DWORD count = ReloadChapters(ctx);
    const DWORD n = U32(record, kNumberOff);
    if (n > count) return Refuse(ctx, API_ERROR_REFUSED);
    StgNotifyCode11(ctx);
    StgSaveWorkItems(ctx);
    PutU32(record, kOnOff, DWORD(Item(ctx, QDV_qdmFuncSelectChapter)));
    PutU32(record, kCountOff, DWORD(Item(ctx, QDV_wdmChapterNum)));
    if (n == 0) return size;
    DWORD words[6] = {n - 1};
    ExtModuleOperation(ctx, kOpRead, words);
    PutU32(record, kFirstPageOff, words[1]);
    PutU32(record, kKindOff, words[2]);
    PutU32(record, kChapterTrayOff, words[3]);
    PutU32(record, kPrintModeOff, words[4]);
    if (version >= 2) PutU32(record, kLastPageOff, words[2] == kRangeKind ? words[5] : 0);
    return size;
}

constexpr StatusHandlerRow kHandlers[] = {
    {64, SetCover, VerifyCover, GetCover},
    {65, SetCover, VerifyCover, GetCover},
    {66, SetCoverMedia, ApiAcceptAnyRecord, GetCoverMedia},
    {67, SetChapters, VerifyChapters, GetChapters},
};

}  // namespace

const StatusHandlerRows kApiCoverStatusHandlers = kHandlers;
