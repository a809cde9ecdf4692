// A settings set as INI text: one section of a settings file, with its header, read
// into the items or written from them by their key names.
#include "common/persist/persist.h"

namespace {

constexpr WORD kLastWalkedItem = 1248;
constexpr WORD kPublicFieldCount = 34;
constexpr WORD kLanguageItem = 169;
constexpr WORD kOsKindItem = 707;
constexpr WORD kSourceItem = 37;
constexpr int kHeaderAbsent = 0xffff;

// The transfer reads (0x1) or writes (0x2) one whole section; no other flag is taken.
constexpr DWORD kDirections = PRS_READ | PRS_WRITE;

bool IsDrivePath(LPCWSTR path) { return path && path[0] && path[1] == u':'; }

bool In(uint64_t id, uint64_t first, uint64_t last) { return id >= first && id <= last; }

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

// A plain save leaves out the job passwords and file names, and the stamp items.
bool NotSaved(uint64_t id) {
    return id == 207 || id == 208 || In(id, 608, 610) || In(id, 681, 683) || In(id, 1022, 1032);
}

const ModelRecord* RecordOf(SettingsContext* ctx) {
    return ctx->modelRecord ? ctx->modelRecord : StgGetTemplateContext()->modelRecord;
}

void AddNumber(DWORD* position, LPCWSTR key, int32_t value, CmnIniText* text, bool* ok) {
    WCHAR digits[16];
    wsprintfW(digits, u"%d", value);
    if (!CmnIniImageAddKey(position, key, digits, text)) *ok = false;
}

// The header keys of the section: settings-file version, model code, language and
// the OS kind of the DEVMODE that wrote it.
bool WriteHeader(SettingsContext* ctx, DWORD* position, CmnIniText* text) {
    const ModelRecord* record = RecordOf(ctx);
    bool ok = true;
    AddNumber(position, u"QstVersion", int32_t(record ? record->settingsFileVersion : 0), text, &ok);
    AddNumber(position, u"QstMachine", int32_t(record ? record->modelCode : 0), text, &ok);
    AddNumber(position, u"QstLanguage", int32_t(StgGetItemValue(ctx, kLanguageItem, nullptr)), text, &ok);
    AddNumber(position, u"QstOSKind", int32_t(StgGetItemValue(ctx, kOsKindItem, nullptr)), text, &ok);
    return ok;
}

int ReadHeaderKey(LPCWSTR path, LPCWSTR section, LPCWSTR key, LPCSTR image, DWORD* position) {
    if (image) return CmnIniImageGetInt(key, kHeaderAbsent, image, position);
    return int(CmnIniGetInt(section, key, kHeaderAbsent, path));
}

// A section of this model, language and major settings-file version.
bool HeaderMatches(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, LPCSTR image) {
    const ModelRecord* record = RecordOf(ctx);
    if (!record) return false;
    DWORD position = 0;
    int version = ReadHeaderKey(path, section, u"QstVersion", image, &position);
    int machine = ReadHeaderKey(path, section, u"QstMachine", image, &position);
    int language = ReadHeaderKey(path, section, u"QstLanguage", image, &position);
    if (version == kHeaderAbsent || machine == kHeaderAbsent || language == kHeaderAbsent) return false;
    if (uint64_t(machine) != record->modelCode) return false;
    if (uint16_t(language) != uint16_t(StgGetItemValue(ctx, kLanguageItem, nullptr))) return false;
    return (uint32_t(version) & 0xffffu) / 100 == (uint32_t(record->settingsFileVersion) & 0xffffu) / 100;
}

// The key an item is written under: its key name, or its decimal id among the
// public fields; null when it has none.
LPCWSTR KeyOf(const ItemDescriptor& item, int position, LPWSTR digits) {
    if (item.nameRef && item.nameRef->keyName && item.nameRef->keyName[0]) return item.nameRef->keyName;
    if (position >= kPublicFieldCount) return nullptr;
    wsprintfW(digits, u"%u", uint32_t(item.id));
    return digits;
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

}  // namespace

BOOL PrsTransferItemsIni(HANDLE, LPCWSTR path, DWORD flags, SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->itemTable || !ctx->itemTable->items) return FALSE;
    StgSetLastStatus(ctx, 0);
    DWORD direction = flags & kDirections;
    if (!IsDrivePath(path) || (flags & ~kDirections) || (direction != PRS_READ && direction != PRS_WRITE)) {
        return FALSE;
    }
    bool reading = direction == PRS_READ;
    WCHAR section[STG_PRINTER_NAME_CCH] = {};
    LPCWSTR printer = CmnGetPrinterName(ctx);
    for (int i = 0; printer && printer[i] && i + 1 < STG_PRINTER_NAME_CCH; ++i) section[i] = printer[i];
    CmnCleanSectionName(section);

    Image image;
    LPCSTR base = nullptr;
    Text out;
    DWORD written = 0;
    if (reading) {
        image.bytes = CmnLoadIniImage(path, 0);
        if (!image.bytes) {
            StgSetLastStatus(ctx, 2);
            return FALSE;
        }
        base = CmnIniImageFindSection(section, image.bytes);
        if (!HeaderMatches(ctx, path, section, base)) {
            StgSetLastStatus(ctx, 1);
            return TRUE;
        }
    } else if (!CmnIniTextInit(&out.text) || !CmnIniImageAddSection(&written, section, &out.text) ||
               !WriteHeader(ctx, &written, &out.text)) {
        return FALSE;
    }

    // The items up to 1248, by their key names, as far as the modules let them pass.
    BOOL result = TRUE;
    DWORD position = 0;
    WCHAR digits[16];
    ItemTable* table = ctx->itemTable;
    for (int i = 0; i < table->count; ++i) {
        ItemDescriptor& item = table->items[i];
        if (item.id > kLastWalkedItem) break;
        if (NeverTransferred(item.id) || (reading ? NotLoaded(item.id) : NotSaved(item.id))) continue;
        ExtTransferOffer offer{&item, 0};
        StgBroadcastEvent(ctx, EXT_EVENT_TRANSFER_ITEM, &offer);
        if (offer.skip == 1) continue;
        LPCWSTR key = KeyOf(item, i, digits);
        if (!key) continue;
        Keyed keyed(&item, key, section);
        if (reading) {
            if (!PrsReadIniItem(ctx, &item, path, base, &position)) result = FALSE;
        } else if (!PrsWriteIniItem(ctx, &item, path, &out.text, &written)) {
            result = FALSE;
        }
    }

    if (reading) {
        StgSetItemValue(ctx, kSourceItem, 255);
    } else {
        // Writes of the profile functions still cached must reach the file first.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
        if (!CmnIniFileReplaceSection(ctx, path, section, out.text.bytes, written)) result = FALSE;
    }
    ExtFileTransfer done{flags, path};
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_FILE_DONE, &done);
    return result;
}

namespace {

constexpr WORD kFontFirst = 10004;
constexpr WORD kFontLast = 10009;
constexpr WORD kLockInfoItem = 10386;

bool RangeSkips(uint64_t id, DWORD flags) { return (flags & PRS_LANGUAGE_SECTION) && In(id, 10001, 10003); }

// Writes one item of a range: the font-list items as 0 (their references mean
// nothing outside this process), item 10386 as whether any lock is set.
bool WriteRangeItem(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR path, CmnIniText* text, DWORD* position) {
    if (In(item->id, kFontFirst, kFontLast)) return CmnIniImageAddKey(position, item->iniKey, u"0", text);
    if (item->id == kLockInfoItem) return CmnIniImageAddKey(position, item->iniKey, CndIsAnyLockSet(ctx) ? u"1" : u"0", text);
    return PrsWriteIniItem(ctx, item, path, text, position);
}

}  // namespace

BOOL PrsTransferItemRange(LPCWSTR path, DWORD flags, SettingsContext* ctx, LPCWSTR section, LPWSTR keyBuffer,
                          WORD first, WORD last) {
    if (!ctx || !ctx->state || !section || !IsDrivePath(path)) return FALSE;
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
        if (!item || RangeSkips(id, flags)) continue;
        LPCWSTR key = item->nameRef ? item->nameRef->keyName : nullptr;
        if (!key || !key[0]) continue;
        if (keyBuffer) lstrcpynW(keyBuffer, key, STG_PRINTER_NAME_CCH);
        Keyed keyed(item, key, section);
        if (writing) {
            if (!WriteRangeItem(ctx, item, path, &out.text, &position)) result = FALSE;
        } else if (!In(id, kFontFirst, kFontLast) && !PrsReadIniItem(ctx, item, path, base, &position)) {
            result = FALSE;
        }
    }
    if (writing && !CmnIniFileMergeSection(ctx, path, section, out.text.bytes, position)) result = FALSE;
    return result;
}
