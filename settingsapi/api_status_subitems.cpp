// The mailbox of numbered sub-items that outside programs read or write one at a time
// through one 300-byte record (status 50): the driver's version texts, the user code,
// a stored stamp copied into the working stamp, the names of the allowed punch-hole
// values, five finishing switches, the job-binder mode and the track id; and the user
// presets selected by number, with their names and comments (56).
#include <initializer_list>

#include "settingsapi/api_status_internal.h"

#include "common/persist/jc_bridge.h"
#include "common/persist/prs_user_lists.h"
#include "settingsapi/api_caps_internal.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

// ---- Sub-items (50) ----

// SubItemValue fields.
enum : DWORD {
    kSubItemOff = 4,
    kFirstTextOff = 8,
    kFirstTextSize = 32,
    kFirstOff = 24,
    kSecondOff = 28,
    kTextOff = 40,
};
constexpr LONG kSubItemSize = 300;
constexpr DWORD kTextSize = DWORD(kSubItemSize) - kTextOff;

enum : DWORD {
    kVersions = 0,
    kUserCodeItem = 246,
    kCopyStamp = 247,
    kPunchNames = 248,
    kFirstSwitch = 249,
    kLastSwitch = 253,
    kJobBinderMode = 254,
    kTrackIdItem = 256,
};

// The lowest level at which a sub-item responds; below it both set and get do nothing.
LONG SubItemLevel(DWORD sub) {
    if (sub == kUserCodeItem) return 13;
    if (sub >= kCopyStamp && sub <= kJobBinderMode) return 12;
    if (sub == kTrackIdItem) return 10;
    return 0;
}

bool Responds(DWORD sub) { return ApiGetActiveLevel() >= SubItemLevel(sub); }

// The finishing switch of sub-items 249-253.
WORD SwitchItem(DWORD sub) {
    static constexpr WORD kSwitches[] = {197, 70, 88, 69, 66};
    return sub >= kFirstSwitch && sub <= kLastSwitch ? kSwitches[sub - kFirstSwitch] : 0;
}

// The core version is carried as a marker that can be found in the module's bytes.
[[gnu::used]] const char kCoreVersionMarker[] = "********CoreVersion=6.636********";

// The text between the marker's "=" and the next "*".
void CoreVersion(char (&out)[16]) {
    const char* at = strchr(kCoreVersionMarker, '=');
    size_t n = 0;
    for (++at; at[n] && at[n] != '*' && n + 1 < sizeof out; ++n) out[n] = at[n];
    out[n] = 0;
}

// A text with its terminator into the record at an offset, cut to size bytes.
void PutTextAt(void* record, DWORD offset, DWORD size, const char* text) {
    char* field = static_cast<char*>(record) + offset;
    const size_t n = strnlen(text, size - 1);
    memcpy(field, text, n);
    field[n] = 0;
}

// The user-code control (control 2570 of dialog 1010) is shown.
bool UserCodeShown(SettingsContext* ctx) { return ApiIsControlUsable(ctx, 1010, 2570, 2) != 0; }

// The names of the allowed punch-hole values, each with its terminator, then an empty
// name: their byte count (0 without names, -1 without memory), from the command of item
// 62, else that of item 723.
int32_t PunchNamesSize(SettingsContext* ctx, WORD* item) {
    for (WORD candidate : {WORD(QDV_qdmFuncSelectPunch), WORD(QDV_Fin2250PortSet)}) {
        int32_t size = 0;
        if (MdlGetCommandValueNames(ctx, candidate, 0, nullptr, &size) == -1) return -1;
        if (size > 0) {
            *item = candidate;
            return size;
        }
    }
    return 0;
}

// The names go into the caller's record, whose text field (260 bytes from offset 40) is
// the only buffer whose size is known: no address is taken from the record. The second
// number is the size the caller gives that buffer.
LONG GetPunchNames(SettingsContext* ctx, void* record) {
    const DWORD operation = U32(record, kFirstOff), room = U32(record, kSecondOff);
    if (operation > 1 || (operation == 1 && room == 0)) return Refuse(ctx, API_ERROR_REFUSED);
    WORD item = 0;
    const int32_t size = PunchNamesSize(ctx, &item);
    if (size == -1) return -1;
    if (size == 0) return kSubItemSize;
    if (operation == 0) {
        PutU32(record, kSecondOff, DWORD(size));
        return kSubItemSize;
    }
    if (DWORD(size) > room || DWORD(size) > kTextSize) return Refuse(ctx, API_ERROR_REFUSED);
    char* names = static_cast<char*>(record) + kTextOff;
    int32_t written = 0;
    if (MdlGetCommandValueNames(ctx, item, size, names, &written) != 0 || written != size) return -1;
    return kSubItemSize;
}

LONG GetSubItem(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kSubItemSize;
    const DWORD sub = U32(record, kSubItemOff);
    if (!Responds(sub)) return kSubItemSize;
    if (sub == kVersions) {
        char version[kFirstTextSize] = {};
        if (ctx->modelRecord && ctx->modelRecord->modelFileVersion)
            CmnWideToAnsi(version, ctx->modelRecord->modelFileVersion, int(sizeof version));
        PutRecordText(record, kFirstTextOff, kFirstTextSize, version);
        char core[16];
        CoreVersion(core);
        PutTextAt(record, kTextOff, kTextSize, core);
    } else if (sub == kUserCodeItem) {
        PutU32(record, kFirstOff, UserCodeShown(ctx) ? 1 : 0);
        ApiReadJobControlValues(ctx, 0x1);
        const AnsiText code = ItemText(ctx, QDV_qdmUserCode);
        if (!code.empty() && code.length() <= 8) PutTextAt(record, kTextOff, 9, code.get());
    } else if (sub == kCopyStamp) {
        return Refuse(ctx, API_ERROR_WRITE_ONLY);
    } else if (sub == kPunchNames) {
        return GetPunchNames(ctx, record);
    } else if (WORD item = SwitchItem(sub)) {
        PutU32(record, kFirstOff, ApiIsOptionUsable(ctx, item, 0, 3) ? DWORD(Item(ctx, item)) : 0);
    } else if (sub == kJobBinderMode) {
        PutU32(record, kFirstOff, DWORD(Item(ctx, QDV_qdmJobBinder)));
    } else if (sub == kTrackIdItem) {
        // The track id fills its 20 bytes without a terminator.
        const AnsiText track = ItemText(ctx, QDV_qdmTrackID);
        const size_t n = track.length() < 20 ? track.length() : 20;
        char* field = static_cast<char*>(record) + kTextOff;
        memcpy(field, track.get(), n);
        if (n < 20) field[n] = 0;
    }
    return kSubItemSize;
}

// The user code: 1 to 8 digits, set by an administrator while its control is shown.
// Where job control keeps a user code, the code is kept in the printer data beside it;
// a failing write refuses the set.
LONG SetUserCode(SettingsContext* ctx, const void* record) {
    if (!UserCodeShown(ctx)) return -1;
    if (!CmnIsWin9x() && !CmnIsAdministrator()) return Refuse(ctx, API_ERROR_ADMINISTRATOR);
    const AnsiText code = RecordText(record, kTextOff, kTextSize);
    for (size_t i = 0; i < 8 && code.get()[i]; ++i) {
        if (code.get()[i] < '0' || code.get()[i] > '9') return Refuse(ctx, API_ERROR_CHARACTERS);
    }
    if (code.empty() || code.length() > 8) return -1;
    WCHAR held[9] = {};
    const bool kept = JcQueryPrinterValue(ctx->printer, 1, JC_KIND_TEXT, held) != FALSE;
    PutText(ctx, QDV_qdmUserCode, code.get());
    if (!kept) {
        ApiWriteJobControlValue(ctx, 0x1);
        return 1;
    }
    WCHAR wide[9] = {};
    CmnAnsiToWide(wide, code.get(), 9);
    const DWORD bytes = DWORD((lstrlenW(wide) + 1) * sizeof(WCHAR));
    const DWORD written = SetPrinterDataW(ctx->printer, const_cast<LPWSTR>(u"JCUserCode"), REG_SZ,
                                          reinterpret_cast<LPBYTE>(wide), bytes);
    return written == ERROR_SUCCESS ? 1 : Refuse(ctx, API_ERROR_GENERAL);
}

// Stored stamp n copied into the working stamp 256; the settings stay as they were.
LONG CopyStamp(SettingsContext* ctx, const void* record) {
    const DWORD n = U32(record, kFirstOff);
    if (n == 256) return -1;
    const LONG count = ApiCapsWatermarkValues(ctx, 32, nullptr);
    if (count <= 0) return -1;
    ApiCapsWork<LONG> stamps(count);
    if (!stamps) return Refuse(ctx, API_ERROR_GENERAL);
    const LONG filled = ApiCapsWatermarkValues(ctx, 32, stamps.get());
    bool listed = false;
    for (LONG i = 0; i < filled && i < count; ++i) listed = listed || DWORD(stamps.get()[i]) == n;
    if (!listed) return -1;
    StgPushHistory(ctx);
    PutText(ctx, QDV_wdmWmChar, "");
    PutText(ctx, QDV_wdmWmImage, "");
    PrsApplyStamp(ctx, int(n) - 1);
    PrsSaveStamp(ctx, 256);
    StgPopHistory(ctx, 1);
    return 1;
}

LONG SetSubItem(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD sub = U32(record, kSubItemOff);
    if (!Responds(sub)) return 1;
    switch (sub) {
    case kUserCodeItem: return SetUserCode(ctx, record);
    case kCopyStamp: return CopyStamp(ctx, record);
    case kJobBinderMode: {
        // The mode is the DEVMODE's own (private offset 4) on every platform.
        const DWORD mode = U32(record, kFirstOff);
        if (!Allowed(ctx, QDV_qdmJobBinder, mode)) return -1;
        Put(ctx, QDV_qdmJobBinder, mode);
        return 1;
    }
    case kTrackIdItem: {
        const AnsiText track = RecordText(record, kTextOff, 20);
        PutText(ctx, QDV_qdmTrackID, track.get());
        return 1;
    }
    default:
        if (sub >= kPunchNames && sub <= kLastSwitch) return Refuse(ctx, API_ERROR_READ_ONLY);
        return 1;
    }
}

LONG VerifySubItem(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    if (U32(record, kSubItemOff) != kJobBinderMode || !Responds(kJobBinderMode)) return 1;
    return U32(record, kFirstOff) == Item(ctx, QDV_qdmJobBinder) ? 1 : -1;
}

// ---- Preset number (56) ----

// PresetFileValue fields that the preset number uses.
constexpr DWORD kNameOff = 264, kNameSize = 37;
constexpr DWORD kCommentOff = 301, kCommentSize = 513;
constexpr DWORD kNumberOff = 816;
constexpr LONG kPresetRecordSize = 824;
constexpr LONG kPresetLevels[] = {0, 11};
constexpr long kCapsPresetValues = 85;
constexpr uint64_t kNoPreset = 255;
constexpr LONG kCurrentPresetLevel = 14;

LONG SetPresetNumber(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = U32(record, 0);
    if (version < 2 || !LevelOffers(kPresetLevels, version)) return -1;
    const DWORD n = U32(record, kNumberOff);
    if (n < 1 || LONG(n) > PrsGetPresetCount(ctx)) return -1;
    Put(ctx, QDV_qdmPresetNo, n - 1);
    PrsApplyPresetByIndex(ctx, int(n) - 1);
    StgSaveWorkItems(ctx);
    return 1;
}

LONG VerifyPresetNumber(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    return Item(ctx, QDV_qdmPresetNo) == uint64_t(U32(record, kNumberOff)) - 1 ? 1 : -1;
}

// A value of the preset index in the settings INI into an ANSI field.
void PutPresetText(SettingsContext* ctx, void* record, DWORD n, DWORD kind, DWORD offset, DWORD size) {
    WCHAR key[64];
    PrsFormatPresetKey(key, n - 1, kind);
    WCHAR text[kCommentSize] = {};
    LPCWSTR section = PrsGetListSection(ctx);
    CmnIniGetString(section ? section : u"", key, u"", text, size, CmnGetSettingsIniPath(ctx));
    CmnWideToAnsi(static_cast<char*>(record) + offset, text, int(size));
}

LONG GetPresetNumber(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!CapsAnswers(ctx, kCapsPresetValues)) return -1;
    if (!record) return kPresetRecordSize;
    if (!LevelOffers(kPresetLevels, version)) return Refuse(ctx, API_ERROR_VERSION);
    PutU32(record, 0, version);
    DWORD n = U32(record, kNumberOff);
    if (n == 0) {
        if (ApiGetActiveLevel() < kCurrentPresetLevel) return Refuse(ctx, API_ERROR_REFUSED);
        // No preset selected (a low byte of 255, whatever the item's sign): nothing to name.
        const uint64_t current = Item(ctx, QDV_qdmPresetNo);
        if ((current & 0xff) == kNoPreset) {
            PutRecordText(record, kNameOff, kNameSize, "");
            PutRecordText(record, kCommentOff, kCommentSize, "");
            return kPresetRecordSize;
        }
        n = DWORD(current & 0xff) + 1;
    }
    if (LONG(n) > PrsGetPresetCount(ctx)) return Refuse(ctx, API_ERROR_REFUSED);
    PutPresetText(ctx, record, n, 1, kNameOff, kNameSize);
    PutPresetText(ctx, record, n, 2, kCommentOff, kCommentSize);
    ExpandLineBreaks(static_cast<char*>(record) + kCommentOff);
    return kPresetRecordSize;
}

constexpr StatusHandlerRow kHandlers[] = {
    {50, SetSubItem, VerifySubItem, GetSubItem},
    {56, SetPresetNumber, VerifyPresetNumber, GetPresetNumber},
};

}  // namespace

const StatusHandlerRows kApiSubItemStatusHandlers = kHandlers;
