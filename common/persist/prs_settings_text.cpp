// A settings set as INI text: one section of a settings file, with its header, read
// into the items or written from them by their key names; the check of the
// administrator-locked items against a file; the printer-option items of a settings
// file and the template text.
#include <initializer_list>

#include "common/persist/persist.h"
#include "data/item_ids.h"

namespace {

constexpr WORD kPublicFieldCount = 34;
constexpr WORD kFirstStampOnly = 1022;
constexpr WORD kLastStampOnly = 1032;
constexpr int kUserSizeCount = 5;
constexpr WORD kFirstLockBit = 10418;
constexpr int kHeaderAbsent = 0xffff;
constexpr UINT kMismatchMessage = 10023;
constexpr UINT kLockedMessage = 12041;
constexpr DWORD kLockedValueCch = 260;

constexpr uint64_t kPresetBits = 0x0c;
constexpr uint64_t kQualityBits = 0x30;
constexpr uint64_t kStampBits = 0xc0;
constexpr uint64_t kStampClass = 0x40;

constexpr DWORD kDirections = PRS_READ | PRS_WRITE;

bool IsDrivePath(LPCWSTR path) { return path && path[0] && path[1] == u':'; }

bool In(uint64_t id, uint64_t first, uint64_t last) { return id >= first && id <= last; }

// Plain: no bits besides the direction and the message switch.
bool IsPlain(DWORD flags, DWORD direction) { return (flags & ~PRS_QUIET) == direction; }

// Items that no settings file ever carries: the file and version texts, the exchange
// block, the private state bytes and the condition results (697-914), the
// authentication password and keys, the lock snapshots.
bool NeverTransferred(uint64_t id) {
    return id == 0 || In(id, 697, 914) || In(id, 1113, 1116) || In(id, 1201, 1216);
}

// A plain load takes only what may come from a settings file.
bool NotLoaded(uint64_t id) {
    return In(id, 1, 5) || id == 207 || id == 208 || In(id, 608, 610) || id == 682 || id == 683 || id == 562 ||
           id == 563 || In(id, 1249, 1542) || In(id, 10001, 10434);
}

const ModelRecord* RecordOf(SettingsContext* ctx) {
    return ctx->modelRecord ? ctx->modelRecord : StgGetTemplateContext()->modelRecord;
}

// The section of a transfer, cleaned; false when there is no name.
bool ChooseSection(SettingsContext* ctx, DWORD flags, LPWSTR section) {
    bool reading = (flags & PRS_READ) != 0;
    LPCWSTR name = nullptr;
    if (flags & PRS_USER_LIST) {
        name = reading ? StgCopyLanguageCode(ctx) : CmnGetPrinterName(ctx);
    } else if ((flags & PRS_LANGUAGE_SECTION) && reading) {
        name = StgCopyLanguageCode(ctx);
    } else if (flags & PRS_QSD_SECTION) {
        name = u"VDLXQsdSection";
    } else {
        name = CmnGetPrinterName(ctx);
    }
    if (!name || !name[0]) return false;
    lstrcpynW(section, name, STG_PRINTER_NAME_CCH);
    CmnCleanSectionName(section);
    return true;
}

// A failed rewrite of a file: its system error apart from the file-status codes.
void ReportRewriteFailure(SettingsContext* ctx) {
    DWORD error = GetLastError();
    StgSetLastStatus(ctx, LONG(PRS_STATUS_SYSTEM + (error ? error : DWORD(ERROR_WRITE_FAULT))));
}

bool AddNumber(DWORD* position, LPCWSTR key, int32_t value, CmnIniText* text, LPCWSTR path, LPCWSTR section) {
    WCHAR digits[16];
    wsprintfW(digits, u"%d", value);
    if (text) return CmnIniImageAddKey(position, key, digits, text) != FALSE;
    return CmnIniWriteString(section, key, digits, path) != FALSE;
}

int ReadHeaderKey(LPCWSTR path, LPCWSTR section, LPCWSTR key, LPCSTR image, DWORD* position) {
    if (image) return CmnIniImageGetInt(key, kHeaderAbsent, image, position);
    return int(CmnIniGetInt(section, key, kHeaderAbsent, path));
}

// The file's version when the items read from it must be converted: the same major
// version, an older minor, both 3.00 or later.
DWORD VersionToConvert(SettingsContext* ctx, int fileVersion) {
    const ModelRecord* record = RecordOf(ctx);
    if (!record || fileVersion == kHeaderAbsent || fileVersion < 300) return 0;
    DWORD layout = DWORD(record->layoutVersion);
    if (layout < 300 || DmCompareVersions(DWORD(fileVersion), layout) != 1) return 0;
    return DWORD(fileVersion);
}

// The key an item is written under: its key name, or its decimal id among the
// public fields; null when it has none.
LPCWSTR KeyOf(const ItemDescriptor& item, int position, LPWSTR digits) {
    if (item.nameRef && item.nameRef->keyName && item.nameRef->keyName[0]) return item.nameRef->keyName;
    if (position >= kPublicFieldCount) return nullptr;
    wsprintfW(digits, u"%u", uint32_t(item.id));
    return digits;
}

LPCWSTR KeyNameOf(const ItemDescriptor* item) {
    if (!item || !item->nameRef || !item->nameRef->keyName || !item->nameRef->keyName[0]) return nullptr;
    return item->nameRef->keyName;
}

// The descriptor keyed and sectioned for one transfer, as it was afterwards.
class Keyed {
public:
    Keyed(ItemDescriptor* item, LPCWSTR key, LPCWSTR section)
        : item_(item), key_(item->iniKey), section_(item->iniSection) {
        item->iniKey = key;
        item->iniSection = section;
    }
    ~Keyed() {
        item_->iniKey = key_;
        item_->iniSection = section_;
    }
    Keyed(const Keyed&) = delete;
    Keyed& operator=(const Keyed&) = delete;

private:
    ItemDescriptor* item_;
    LPCWSTR key_;
    LPCWSTR section_;
};

struct Image {
    LPSTR bytes = nullptr;
    ~Image() { CmnFreeIniImage(bytes); }
};

struct Text {
    CmnIniText text{};
    ~Text() { CmnIniTextFree(&text); }
};

// One walk of the item table for a transfer.
struct Walk {
    SettingsContext* ctx;
    DWORD flags;
    bool reading;
    bool plainLoad;
    bool plainSave;

    // The class filters, which the feature modules see the result of.
    bool PassesClasses(ItemDescriptor& item) const {
        if ((flags & PRS_PRESET) && (reading || (flags & (PRS_USER_LIST | PRS_PRESET_ON_WRITE))) &&
            !(item.stateBits & kPresetBits)) {
            return false;
        }
        if ((flags & PRS_QUALITY) && !(item.stateBits & kQualityBits)) return false;
        bool stampOnly = In(item.id, kFirstStampOnly, kLastStampOnly);
        if (flags & PRS_STAMP) {
            // The interface module keeps these items to the stamp class they already have.
            if (stampOnly && CmnGetFlavour() != CMN_FLAVOUR_UI) item.stateBits |= kStampClass;
            if (!(item.stateBits & kStampBits)) return false;
        } else if (stampOnly) {
            return false;  // written with the stamp class only, so read with it only
        }
        return !((flags & PRS_LANGUAGE_SECTION) && In(item.id, 1, 5));
    }

    bool Excluded(const ItemDescriptor& item) const {
        uint64_t id = item.id;
        if ((flags & PRS_BLOCK3) && STG_TYPE_BLOCK(item.typeWord) != 3) return true;
        if ((flags & PRS_OPTION_SET) && !PrsIsPrinterOptionItem(&item) && !PrsIsCustomMediaItem(ctx, &item)) {
            return true;
        }
        // The option set comes from a file any user may write: it never sets the
        // administrator locks.
        if ((flags & PRS_OPTION_SET) && reading && In(id, QDV_qdmLockInfoLockInfo, QDV_qdmLockDstResolutionBoth)) return true;
        if (plainLoad && NotLoaded(id)) return true;
        if ((flags & PRS_QSD_SECTION) && !(item.stateBits & kPresetBits)) return true;
        if (NeverTransferred(id)) return true;
        if ((flags & PRS_LANGUAGE_SECTION) && (id == 530 || id == 531 || id == 562 || id == 563)) return true;
        // The job passwords and file names never reach a file, whatever the item
        // class, nor come from one.
        return PrsIsSecretItem(id) != FALSE;
    }
};

// An item of a settings file: a text the file holds empty is taken as empty, since
// the saver writes an empty text that way.
bool ReadFileItem(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR path, LPCSTR image, DWORD* position) {
    if (PrsReadIniItem(ctx, item, path, image, position)) return true;
    if (!StgIsTextValueType(STG_TYPE_VALUE(item->typeWord))) return false;
    WCHAR probe[2] = {};
    DWORD at = 0;
    bool present = image ? CmnIniImageGetString(item->iniKey, u"*", probe, 2, image, &at) == 0
                         : CmnIniGetString(item->iniSection, item->iniKey, u"*", probe, 2, path) == 0;
    return present && StgWriteItemText(ctx, item, u"") != nullptr;
}

}  // namespace

BOOL PrsSameMajorVersion(DWORD a, DWORD b) { return (a & 0xffffu) / 100 == (b & 0xffffu) / 100; }

BOOL PrsIsPrinterOptionItem(const ItemDescriptor* item) {
    if (!item) return FALSE;
    uint64_t id = item->id;
    return In(id, STG_FIRST_OPTION_ID, STG_LAST_OPTION_ID) && !In(id, 10001, 10011) && id != QDV_qdmPrnFuncAuthenticationMode &&
           id != QDV_qdmPrnFuncAuthenticationSecureMode;
}

BOOL PrsIsCustomMediaItem(SettingsContext* ctx, const ItemDescriptor* item) {
    return item && In(item->id, 1494, 1542) && PrsIsCustomMediaInForce(ctx);
}

BOOL PrsWriteIniHeader(LPCWSTR path, CmnIniText* text, SettingsContext* ctx, LPCWSTR section, DWORD* position,
                       BOOL versionOnly) {
    if (!ctx || (!text && (!IsDrivePath(path) || !section)) || (text && !position)) return FALSE;
    const ModelRecord* record = RecordOf(ctx);
    bool ok = AddNumber(position, u"QstVersion", int32_t(record ? record->settingsFileVersion : 0), text, path, section);
    if (versionOnly) return ok;
    ok = AddNumber(position, u"QstMachine", int32_t(record ? record->modelCode : 0), text, path, section);
    ok = AddNumber(position, u"QstLanguage", int32_t(StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr)), text, path,
                   section);
    ok = AddNumber(position, u"QstOSKind", int32_t(StgGetItemValue(ctx, QDV_qdmOSKind, nullptr)), text, path, section);
    return ok;
}

BOOL PrsCheckIniHeader(LPCWSTR path, LPCWSTR section, DWORD flags, BOOL showMessage, SettingsContext* ctx,
                       LPCSTR image, CmnIniText* text, DWORD* position, BOOL majorOnly, DWORD* convertFrom) {
    if (convertFrom) *convertFrom = 0;
    if (!ctx) return FALSE;
    bool reading = (flags & PRS_READ) != 0;
    bool writing = (flags & PRS_WRITE) != 0;
    bool checks = reading && !(flags & PRS_USER_LIST);
    DWORD at = 0;
    if (flags & (PRS_STAMP | PRS_USER_SIZE)) {
        if (!checks) return writing ? PrsWriteIniHeader(path, text, ctx, section, position, TRUE) : TRUE;
        DWORD convert = VersionToConvert(ctx, ReadHeaderKey(path, section, u"QstVersion", image, &at));
        if (convertFrom) *convertFrom = convert;
        return TRUE;
    }
    if (flags & (PRS_USER_SIZE2 | PRS_LANGUAGE_SECTION)) return TRUE;
    if (!checks) return writing ? PrsWriteIniHeader(path, text, ctx, section, position, FALSE) : TRUE;

    const ModelRecord* record = RecordOf(ctx);
    int version = ReadHeaderKey(path, section, u"QstVersion", image, &at);
    int machine = ReadHeaderKey(path, section, u"QstMachine", image, &at);
    int language = ReadHeaderKey(path, section, u"QstLanguage", image, &at);
    bool accepted = record && version != kHeaderAbsent && machine != kHeaderAbsent && language != kHeaderAbsent &&
                    uint64_t(uint32_t(machine)) == record->modelCode &&
                    uint16_t(language) == uint16_t(StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr));
    if (accepted) {
        DWORD own = DWORD(record->settingsFileVersion);
        accepted = majorOnly ? PrsSameMajorVersion(DWORD(version), own) != FALSE : DWORD(version) == own;
    }
    if (!accepted) {
        if (showMessage && CmnGetFlavour() == CMN_FLAVOUR_UI && !(flags & (PRS_QUIET | PRS_QUALITY))) {
            UiShowWarningWithText(ctx, nullptr, kMismatchMessage, path);
        }
        return FALSE;
    }
    if (convertFrom) *convertFrom = VersionToConvert(ctx, version);
    return TRUE;
}

void PrsConvertIniItems(SettingsContext* ctx, DWORD fileVersion) {
    const ModelRecord* record = ctx ? RecordOf(ctx) : nullptr;
    if (record && fileVersion) DmRunConvertSteps(fileVersion, DWORD(record->layoutVersion), ctx);
}

BOOL PrsCheckLockedItem(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, LPCWSTR key, WORD item) {
    if (!ctx || !ctx->buffer || !path || !section || !key || !key[0]) return FALSE;
    BOOL locked = FALSE;
    switch (item) {
        case 13:
            locked = CndIsTrayLocked(ctx);
            break;
        case 15:
            locked = CndIsColorLocked(ctx);
            break;
        case 38:
        case 39:
        case 152:
            locked = CndIsResolutionLocked(ctx);
            break;
        case 54:
            locked = CndIsMediaLocked(ctx);
            break;
        case 56:
        case 91:
            locked = CndIsNupKindLocked(ctx);
            break;
        case 58:
            locked = CndIsDuplexLocked(ctx);
            break;
        case 209:
            locked = CndIsPrintTypeLocked(ctx);
            break;
        default:
            break;
    }
    if (!locked) return TRUE;
    WCHAR text[kLockedValueCch] = {};
    CmnIniGetString(section, key, u"", text, kLockedValueCch, path);
    if (!text[0]) return FALSE;
    LONG value = _wtol(text);
    if (item == 91 && CndIsNupKindAllLocked(ctx)) return value >= 1 && value <= 4;
    return value == LONG(StgGetItemValue(ctx, item, nullptr));
}

BOOL PrsCheckLockedItems(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, DWORD flags) {
    static constexpr WORD kLockedItems[] = {13, 54, 56, 91, 209, 58, 15, 152, 38, 39};
    if (!ctx) return FALSE;
    for (WORD id : kLockedItems) {
        if (PrsCheckLockedItem(ctx, path, section, StgGetItemKeyName(ctx, id), id)) continue;
        if (CmnGetFlavour() == CMN_FLAVOUR_UI && !(flags & PRS_QUIET)) {
            UiShowWarningWithText(ctx, nullptr, kLockedMessage, path);
        }
        return FALSE;
    }
    return TRUE;
}

BOOL PrsTransferItemsIni(HANDLE, LPCWSTR path, DWORD flags, SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->buffer || !ctx->itemTable || !ctx->itemTable->items) return FALSE;
    StgSetLastStatus(ctx, PRS_STATUS_DONE);
    DWORD direction = flags & kDirections;
    if (!IsDrivePath(path) || (direction != PRS_READ && direction != PRS_WRITE)) return FALSE;
    Walk walk{ctx, flags, direction == PRS_READ, IsPlain(flags, PRS_READ), IsPlain(flags, PRS_WRITE)};
    WCHAR section[STG_PRINTER_NAME_CCH] = {};
    if (!ChooseSection(ctx, flags, section)) return FALSE;

    Image image;
    LPCSTR base = nullptr;
    Text out;
    DWORD written = 0;
    if (walk.reading) {
        image.bytes = CmnLoadIniImage(path, 0);
        if (!image.bytes) {
            StgSetLastStatus(ctx, PRS_STATUS_UNREADABLE);
            return FALSE;
        }
        base = CmnIniImageFindSection(section, image.bytes);
    } else if (!CmnIniTextInit(&out.text) || !CmnIniImageAddSection(&written, section, &out.text)) {
        return FALSE;
    }

    DWORD convertFrom = 0;
    if (!PrsCheckIniHeader(path, section, flags, TRUE, ctx, base, &out.text, &written, TRUE, &convertFrom)) {
        if (!walk.reading) return FALSE;  // the header could not be put into the text
        StgSetLastStatus(ctx, PRS_STATUS_HEADER);
        return TRUE;
    }
    if (walk.plainLoad && CndIsAnyLockSet(ctx) && !PrsCheckLockedItems(ctx, path, section, flags)) {
        StgSetLastStatus(ctx, PRS_STATUS_LOCKED);
        return FALSE;
    }

    BOOL result = TRUE;
    DWORD position = 0;
    WCHAR digits[16];
    ItemTable* table = ctx->itemTable;
    // A file whose folder is missing cannot be written: its items' text is not made,
    // and the rewrite below fails and is reported as any failed rewrite is.
    const bool walkItems = walk.reading || GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ||
                           GetLastError() != ERROR_PATH_NOT_FOUND;
    const WORD userSizeFirst =
        (flags & PRS_USER_SIZE2) ? WORD(QDV_wdmSrcFreeSizeName) : (flags & PRS_USER_SIZE) ? WORD(QDV_wdmFreeSizeName) : WORD(0);
    for (int i = 0; walkItems && i < table->count; ++i) {
        ItemDescriptor* item = &table->items[i];
        if (!(flags & PRS_OPTION_SET) && item->id > QDV_wdmWorkFunc31) break;
        if (In(item->id, 697, 914) || !walk.PassesClasses(*item)) continue;
        if (userSizeFirst) {
            if (i >= kUserSizeCount) break;
            item = StgFindItem(ctx, WORD(userSizeFirst + i));
            if (!item) continue;
        }
        ExtTransferOffer offer{item, 0};
        StgBroadcastEvent(ctx, EXT_EVENT_TRANSFER_ITEM, &offer);
        if (offer.skip == 1 || walk.Excluded(*item)) continue;
        // Both user-size sets keep one user size under the key names of the first.
        LPCWSTR key = userSizeFirst ? KeyNameOf(StgFindItem(ctx, WORD(QDV_wdmFreeSizeName + i))) : KeyOf(*item, i, digits);
        if (!key) continue;
        Keyed keyed(item, key, section);
        if (walk.reading) {
            if (!ReadFileItem(ctx, item, path, base, &position)) result = FALSE;
        } else if (!PrsWriteIniItem(ctx, item, path, &out.text, &written)) {
            result = FALSE;
        }
    }

    if (walk.reading) {
        if (convertFrom) PrsConvertIniItems(ctx, convertFrom);
        if (walk.plainLoad) StgSetItemValue(ctx, QDV_qdmPresetNo, 255);
    } else {
        // The template text is a copy for the printer's set-up: its fate is not the file's.
        if (walk.plainSave) {
            PrsExportSettingsText(nullptr, PRS_LANGUAGE_SECTION, ctx);
            StgSetLastStatus(ctx, PRS_STATUS_DONE);
        }
        // Writes of the profile functions still cached must reach the file first.
        CmnIniFlush(path);
        if (!CmnIniFileReplaceSection(ctx, path, section, out.text.bytes, written)) {
            ReportRewriteFailure(ctx);
            result = FALSE;
        }
    }
    ExtFileTransfer done{flags, path};
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_FILE_DONE, &done);
    return result;
}

BOOL PrsTransferOptionItems(LPCWSTR path, DWORD flags, SettingsContext* ctx, WORD first, WORD last) {
    if (!ctx || !ctx->state || !ctx->buffer || !IsDrivePath(path)) return FALSE;
    bool plainLoad = IsPlain(flags, PRS_READ);
    bool plainSave = IsPlain(flags, PRS_WRITE);
    if (!plainLoad && !plainSave) return TRUE;
    WCHAR section[STG_PRINTER_NAME_CCH] = {};
    if (!ChooseSection(ctx, flags, section)) return FALSE;

    if (plainLoad) {
        // The authentication modes follow a file only where printer data may be changed.
        if (!BidHasPrinterFlag(ctx)) return TRUE;
        BOOL result = TRUE;
        for (WORD id : {QDV_qdmPrnFuncAuthenticationMode, QDV_qdmPrnFuncAuthenticationSecureMode}) {
            ItemDescriptor* item = In(id, first, last) ? StgFindItem(ctx, id) : nullptr;
            LPCWSTR key = KeyNameOf(item);
            if (!key) continue;
            Keyed keyed(item, key, section);
            if (!PrsReadIniItem(ctx, item, path, nullptr, nullptr)) result = FALSE;
        }
        return result;
    }

    // A plain save: the authentication modes and the lock information, in one rewrite.
    Text out;
    if (!CmnIniTextInit(&out.text)) return FALSE;
    BOOL result = TRUE;
    DWORD written = 0;
    for (DWORD id = first; id <= last; ++id) {
        if (id != QDV_qdmPrnFuncAuthenticationMode && id != QDV_qdmPrnFuncAuthenticationSecureMode && id != QDV_qdmLockInfoLockInfo && !In(id, kFirstLockBit, QDV_qdmLockDstResolutionBoth)) {
            continue;
        }
        ItemDescriptor* item = StgFindItem(ctx, WORD(id));
        LPCWSTR key = KeyNameOf(item);
        if (!key) continue;
        Keyed keyed(item, key, section);
        bool ok = id == QDV_qdmLockInfoLockInfo ? CmnIniImageAddKey(&written, key, CndIsAnyLockSet(ctx) ? u"1" : u"0", &out.text)
                                      : PrsWriteIniItem(ctx, item, path, &out.text, &written);
        if (!ok) result = FALSE;
    }
    if (written && !CmnIniFileMergeSection(ctx, path, section, out.text.bytes, written)) {
        ReportRewriteFailure(ctx);
        result = FALSE;
    }
    return result;
}

namespace {

bool RangeSkips(uint64_t id, DWORD flags) { return (flags & PRS_LANGUAGE_SECTION) && In(id, 10001, 10003); }

// Writes one item of a range: the font-list items as 0 (their references mean
// nothing outside this process), item 10386 as whether any lock is set.
bool WriteRangeItem(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR path, CmnIniText* text, DWORD* position) {
    if (In(item->id, QDV_qdmFontTableNum, QDV_qdmOptionFont)) return CmnIniImageAddKey(position, item->iniKey, u"0", text);
    if (item->id == QDV_qdmLockInfoLockInfo) {
        return CmnIniImageAddKey(position, item->iniKey, CndIsAnyLockSet(ctx) ? u"1" : u"0", text);
    }
    return PrsWriteIniItem(ctx, item, path, text, position);
}

}  // namespace

BOOL PrsTransferItemRange(LPCWSTR path, DWORD flags, SettingsContext* ctx, LPCWSTR section, LPWSTR keyBuffer,
                          WORD first, WORD last) {
    if (!ctx || !ctx->state || !ctx->buffer || !section || !IsDrivePath(path)) return FALSE;
    bool writing = (flags & PRS_WRITE) != 0;
    Image image;
    LPCSTR base = nullptr;
    Text out;
    if (writing) {
        if (!CmnIniTextInit(&out.text)) return FALSE;
    } else {
        image.bytes = CmnLoadIniImage(path, 0);
        if (!image.bytes) return FALSE;
        base = CmnIniImageFindSection(section, image.bytes);
    }
    BOOL result = TRUE;
    DWORD position = 0;
    for (DWORD id = first; id <= last; ++id) {
        ItemDescriptor* item = StgFindItem(ctx, WORD(id));
        LPCWSTR key = KeyNameOf(item);
        if (!key || RangeSkips(id, flags)) continue;
        if (keyBuffer) lstrcpynW(keyBuffer, key, STG_PRINTER_NAME_CCH);
        Keyed keyed(item, key, section);
        if (writing) {
            if (!WriteRangeItem(ctx, item, path, &out.text, &position)) result = FALSE;
        } else if (!In(id, QDV_qdmFontTableNum, QDV_qdmOptionFont) && !ReadFileItem(ctx, item, path, base, &position)) {
            result = FALSE;
        }
    }
    if (writing && !CmnIniFileMergeSection(ctx, path, section, out.text.bytes, position)) {
        ReportRewriteFailure(ctx);
        result = FALSE;
    }
    return result;
}

BOOL PrsWriteSettingsSections(LPCWSTR path, DWORD flags, SettingsContext* ctx) {
    if (!ctx || !ctx->state) return FALSE;
    WCHAR section[STG_PRINTER_NAME_CCH] = u"VDLXPrnSection";
    if (!(flags & PRS_WRITE) && (flags & PRS_LANGUAGE_SECTION)) {
        LPCWSTR language = StgCopyLanguageCode(ctx);
        if (!language || !language[0]) return FALSE;
        lstrcpynW(section, language, STG_PRINTER_NAME_CCH);
        CmnCleanSectionName(section);
    }
    WCHAR key[STG_PRINTER_NAME_CCH];
    BOOL options = PrsTransferItemRange(path, flags, ctx, section, key, STG_FIRST_OPTION_ID, STG_LAST_OPTION_ID);
    BOOL trays = PrsTransferItemRange(path, flags, ctx, section, key, 1452, 1542);
    return options && trays;
}

BOOL PrsExportSettingsText(LPCWSTR path, DWORD flags, SettingsContext* ctx) {
    WCHAR own[CMN_PATH_CCH] = {};
    if (flags & PRS_LANGUAGE_SECTION) {
        CmnBuildSettingsPath(own, CMN_PATH_CCH, u"Zanth.txt", ctx);
        if (!own[0]) return FALSE;
        path = own;
    }
    return PrsWriteSettingsSections(path, flags | PRS_WRITE, ctx);
}
