// How the device treats a job and whom it belongs to: the print method with the user
// ID, passwords, names and files each method needs (status 10), the user ID alone
// (26), the five job action switches (29-33) and the job actions pause, save and
// print-and-save (76-78), all kept in one stored word. The job-control module keeps the
// user's job identity across jobs: values are read from it before a record that
// leaves them out is checked, and every value stored is handed to it.
#include "settingsapi/api_status_internal.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

// Job-control value bits of the items.
enum : DWORD {
    kJcOwner = 0x2,
    kJcJobPassword = 0x4,
    kJcUserId = 0x8,
    kJcDocument = 0x10,
    kJcStoredPassword = 0x80,
};

// Field flags of a PrintMethodValue: which fields the caller supplies.
enum : DWORD {
    kHasUserId = 0x1,
    kHasJobPassword4 = 0x2,
    kHasStoredPassword4 = 0x4,
    kHasOwner = 0x8,
    kHasDocument = 0x10,
    kHasMergeFile = 0x20,
    kHasOverlay = 0x40,
    kHasJobPassword8 = 0x80,
    kHasStoredPassword8 = 0x100,
    kHasSharedData = 0x4000,
    kVersion1Unknown = 0x7F80,  // the flags of fields a version-1 record does not have
    kVersion2Unknown = 0x7E00,
};

struct Field {
    DWORD offset, size;
};
constexpr Field kUserIdField{12, 9};
constexpr Field kJobPassword4{21, 5};
constexpr Field kStoredPassword4{26, 5};
constexpr Field kOwnerField{31, 17};
constexpr Field kDocumentField{48, 17};
constexpr Field kMergeField{65, 65};
constexpr Field kOverlayField{130, 260};
constexpr Field kJobPassword8{390, 9};
constexpr Field kStoredPassword8{399, 9};
// The read-back copies of version 3.
constexpr DWORD kDocumentCopies[] = {408, 425, 451};
constexpr DWORD kStoredPasswordCopies[] = {442, 468};
constexpr DWORD kSharedDataOffset = 480;

constexpr LONG kMethodLevels[] = {1, 10, 14};
constexpr LONG kMethodSizes[] = {392, 408, 484};
constexpr LONG kUserIdSize = 392;
// The field flags a get reports per version: versions 2 and 3 carry the 8-character
// password fields instead of the 4-character ones.
constexpr DWORD kReportedFlags[] = {0x7F, 0x1F9, 0x7FF9};
constexpr long kCapsPasswordLength = 83;
constexpr WORD kJobBinder = 2;

AnsiText Text(const void* record, Field f) { return RecordText(record, f.offset, f.size); }

bool Digits(const AnsiText& t) { return MdlIsDigitString(t.get()) != 0; }
bool Alphanumeric(const AnsiText& t) { return ApiIsAlphanumeric(t.get()) != 0; }

// The job password's length of the model: 4 or 8.
LONG PasswordLength(SettingsContext* ctx) {
    const LONG length = ApiQueryCapability(ctx, kCapsPasswordLength, nullptr);
    return length == -1 || length == 0 ? 4 : length;
}

// The user ID that job control holds, read into item 202.
bool JobControlUserId(SettingsContext* ctx) {
    ApiReadJobControlValues(ctx, kJcUserId);
    return !ItemText(ctx, QDV_qdmUserID).empty();
}

// Rule A: a supplied user ID must be non-empty and alphanumeric; without one job
// control must hold one.
bool UserIdRuleA(SettingsContext* ctx, const void* record, DWORD flags) {
    if (!(flags & kHasUserId)) return JobControlUserId(ctx);
    const AnsiText user = Text(record, kUserIdField);
    return !user.empty() && Alphanumeric(user);
}

// Rule B of methods 8-10: as rule A, with error 11 for characters a user ID may not hold.
LONG UserIdRuleB(SettingsContext* ctx, const void* record, DWORD flags) {
    if (!(flags & kHasUserId)) return JobControlUserId(ctx) ? 1 : -1;
    const AnsiText user = Text(record, kUserIdField);
    if (user.empty()) return -1;
    return Alphanumeric(user) ? 1 : Refuse(ctx, API_ERROR_CHARACTERS);
}

// An 8-character password field: from to 8 characters of digits, no more than 4 when
// the model's passwords have 4.
bool LongPasswordFits(const AnsiText& t, size_t from, LONG length) {
    const size_t n = t.length();
    return n >= from && n <= 8 && Digits(t) && (length != 4 || n <= 4);
}

bool JobPasswordFits(SettingsContext* ctx, const void* record, DWORD flags, LONG length) {
    if (flags & kHasJobPassword4) {
        const AnsiText pw = Text(record, kJobPassword4);
        return pw.length() == 4 && Digits(pw);
    }
    if (flags & kHasJobPassword8) return LongPasswordFits(Text(record, kJobPassword8), 4, length);
    ApiReadJobControlValues(ctx, kJcJobPassword);
    return ItemText(ctx, QDV_qdmJOBPassword).length() >= 4;
}

// Method 3: an empty stored password is taken, else 4 digits (or up to 8).
bool StoredPasswordFits(const void* record, DWORD flags, LONG length) {
    if (flags & kHasStoredPassword4) {
        const AnsiText pw = Text(record, kStoredPassword4);
        return pw.empty() || (pw.length() == 4 && Digits(pw));
    }
    if (flags & kHasStoredPassword8) {
        const AnsiText pw = Text(record, kStoredPassword8);
        return pw.empty() || LongPasswordFits(pw, 4, length);
    }
    return true;
}

// The flags of a document name and a stored password of methods 8, 9 and 10.
DWORD DocumentFlag(DWORD method) { return method == 8 ? 0x200 : method == 9 ? 0x400 : 0x1000; }
DWORD StoredPasswordFlag(DWORD method) { return method == 9 ? 0x800 : method == 10 ? 0x2000 : 0; }

bool SharedDataUsable(SettingsContext* ctx) { return ApiIsOptionUsable(ctx, QDV_qdmSharedPrnData, 0, 3) != 0; }

// Checks of methods 8, 9 and 10.
LONG CheckJobIdentity(SettingsContext* ctx, DWORD method, const void* record, DWORD flags) {
    if (UserIdRuleB(ctx, record, flags) != 1) return -1;
    if ((flags & DocumentFlag(method)) && ApiHasChar(Text(record, kDocumentField).get(), '"'))
        return Refuse(ctx, API_ERROR_CHARACTERS);
    if (method == 8) return 1;
    if (flags & StoredPasswordFlag(method)) {
        const AnsiText pw = Text(record, kStoredPassword8);
        if (!pw.empty() && (pw.length() < 4 || pw.length() > 8)) return -1;
        if (!Digits(pw)) return Refuse(ctx, API_ERROR_CHARACTERS);
    }
    if ((flags & kHasSharedData) && SharedDataUsable(ctx) && !Allowed(ctx, QDV_qdmSharedPrnData, U32(record, kSharedDataOffset)))
        return -1;
    return 1;
}

// What the record must hold for its method; 1 or -1 (with error 11 where it says so).
LONG CheckRecord(SettingsContext* ctx, DWORD method, const void* record, DWORD flags, LONG length) {
    switch (method) {
    case 0:
        return !(flags & kHasUserId) || Alphanumeric(Text(record, kUserIdField)) ? 1 : -1;
    case 1:
        return UserIdRuleA(ctx, record, flags) && JobPasswordFits(ctx, record, flags, length) ? 1 : -1;
    case 2:
        return UserIdRuleA(ctx, record, flags) ? 1 : -1;
    case 3:
        if ((flags & kHasUserId) && !Alphanumeric(Text(record, kUserIdField))) return -1;
        if (!StoredPasswordFits(record, flags, length)) return -1;
        if ((flags & kHasOwner) && ApiHasChar(Text(record, kOwnerField).get(), '"')) return -1;
        if ((flags & kHasDocument) && ApiHasChar(Text(record, kDocumentField).get(), '"')) return -1;
        return 1;
    case 5:
        return !(flags & kHasMergeFile) || ApiIsPlainFileName(Text(record, kMergeField).get()) ? 1 : -1;
    case 7: {
        if (Item(ctx, QDV_qdmFuncSelectWaterMark) != 0) return -1;
        if (!(flags & kHasOverlay)) return ItemText(ctx, QDV_wdmOvlPath).empty() ? -1 : 1;
        const AnsiText path = Text(record, kOverlayField);
        return !path.empty() && ApiIsPresetFilePath(path.get()) ? 1 : -1;
    }
    case 8:
    case 9:
    case 10:
        return CheckJobIdentity(ctx, method, record, flags);
    default:
        return -1;
    }
}

// A text of the record into its item, handed to job control when a bit is given.
void Store(SettingsContext* ctx, WORD item, const void* record, Field f, DWORD jcBit) {
    PutText(ctx, item, Text(record, f).get());
    if (jcBit) ApiWriteJobControlValue(ctx, jcBit);
}

void StoreFields(SettingsContext* ctx, DWORD method, const void* record, DWORD flags, const char* overlay) {
    if (flags & kHasUserId && method != 5 && method != 7) Store(ctx, QDV_qdmUserID, record, kUserIdField, kJcUserId);
    switch (method) {
    case 1:
        // The password that was checked: the 4-character field before the 8-character one.
        if (flags & kHasJobPassword4)
            Store(ctx, QDV_qdmJOBPassword, record, kJobPassword4, kJcJobPassword);
        else if (flags & kHasJobPassword8)
            Store(ctx, QDV_qdmJOBPassword, record, kJobPassword8, kJcJobPassword);
        break;
    case 3:
        if (flags & kHasStoredPassword4)
            Store(ctx, QDV_qdmStoredPassword, record, kStoredPassword4, kJcStoredPassword);
        else if (flags & kHasStoredPassword8)
            Store(ctx, QDV_qdmStoredPassword, record, kStoredPassword8, kJcStoredPassword);
        if (flags & kHasOwner) Store(ctx, QDV_qdmOwnerName, record, kOwnerField, kJcOwner);
        if (flags & kHasDocument) Store(ctx, QDV_qdmDocumentName, record, kDocumentField, kJcDocument);
        break;
    case 5:
        if (flags & kHasMergeFile) Store(ctx, QDV_qdmMergeFileName, record, kMergeField, 0);
        break;
    case 7:
        if (flags & kHasOverlay) {
            PutText(ctx, QDV_wdmOvlPath, overlay);
            if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmOvlPath))
                PrsWriteItem(ctx->printer, ctx, item, CmnGetSettingsIniPath(ctx));
        }
        break;
    case 8:
    case 9:
    case 10:
        if (flags & DocumentFlag(method)) Store(ctx, QDV_qdmDocumentName, record, kDocumentField, 0);
        if (flags & StoredPasswordFlag(method)) Store(ctx, QDV_qdmStoredPassword, record, kStoredPassword8, 0);
        if (method != 8 && (flags & kHasSharedData) && SharedDataUsable(ctx))
            Put(ctx, QDV_qdmSharedPrnData, U32(record, kSharedDataOffset));
        break;
    default:
        break;
    }
}

LONG SetPrintMethod(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(U32(record, 0), 3);
    if (!LevelOffers(kMethodLevels, version)) return -1;
    DWORD flags = U32(record, 8);
    if (version == 1) flags &= ~DWORD(kVersion1Unknown);
    if (version == 2) flags &= ~DWORD(kVersion2Unknown);
    const LONG length = PasswordLength(ctx);
    // A version-1 record has no room for passwords of 8 characters.
    if (length == 8 && version == 1) return -1;
    const DWORD method = U32(record, 4);
    if (!Allowed(ctx, QDV_qdmPrnMethod, method)) return -1;
    if (CheckRecord(ctx, method, record, flags, length) != 1) return -1;
    // The overlay file must be one that can be made.
    char overlay[CMN_PATH_CCH] = {};
    if (method == 7 && (flags & kHasOverlay) && !ApiGetFullPath(Text(record, kOverlayField).get(), overlay))
        return -1;
    // The method is kept in the settings INI, from which the propagation reads it again.
    Put(ctx, QDV_qdmPrnMethod, method);
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_qdmPrnMethod))
        PrsWriteItem(ctx->printer, ctx, item, CmnGetSettingsIniPath(ctx));
    StoreFields(ctx, method, record, flags, overlay);
    return 1;
}

LONG VerifyPrintMethod(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    return U32(record, 4) == Item(ctx, QDV_qdmPrnMethod) ? 1 : -1;
}

// The item's text into a field when it is not empty and has at most max characters.
bool PutIfFits(SettingsContext* ctx, WORD item, void* record, DWORD offset, size_t max) {
    const AnsiText text = ItemText(ctx, item);
    if (text.empty() || text.length() > max) return false;
    PutRecordText(record, offset, DWORD(max + 1), text.get());
    return true;
}

void RereadFromSettingsIni(SettingsContext* ctx, WORD id) {
    if (ItemDescriptor* item = StgFindItem(ctx, id)) PrsReadIniItem(ctx, item, CmnGetSettingsIniPath(ctx), nullptr, nullptr);
}

LONG GetPrintMethod(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!LevelOffers(kMethodLevels, version)) return Refuse(ctx, API_ERROR_VERSION);
    version = RecordVersion(version, 3);
    const LONG size = kMethodSizes[version - 1];
    if (!record) return size;
    if (PasswordLength(ctx) == 8 && version == 1) return Refuse(ctx, API_ERROR_VERSION);
    RereadFromSettingsIni(ctx, QDV_qdmPrnMethod);
    RereadFromSettingsIni(ctx, QDV_qdmSharedPrnData);
    PutU32(record, 4, DWORD(Item(ctx, QDV_qdmPrnMethod)));
    const DWORD flags = kReportedFlags[version - 1];
    PutU32(record, 8, flags);
    memset(static_cast<BYTE*>(record) + kUserIdField.offset, 0, size_t(size) - kUserIdField.offset);
    ApiReadJobControlValues(ctx, kJcUserId);
    PutIfFits(ctx, QDV_qdmUserID, record, kUserIdField.offset, 8);
    ApiReadJobControlValues(ctx, kJcJobPassword);
    if (!((flags & kHasJobPassword4) && PutIfFits(ctx, QDV_qdmJOBPassword, record, kJobPassword4.offset, 4)) &&
        (flags & kHasJobPassword8))
        PutIfFits(ctx, QDV_qdmJOBPassword, record, kJobPassword8.offset, 8);
    ApiReadJobControlValues(ctx, kJcStoredPassword);
    if (!((flags & kHasStoredPassword4) && PutIfFits(ctx, QDV_qdmStoredPassword, record, kStoredPassword4.offset, 4)) &&
        (flags & kHasStoredPassword8))
        PutIfFits(ctx, QDV_qdmStoredPassword, record, kStoredPassword8.offset, 8);
    ApiReadJobControlValues(ctx, kJcOwner);
    PutIfFits(ctx, QDV_qdmOwnerName, record, kOwnerField.offset, 16);
    ApiReadJobControlValues(ctx, kJcDocument);
    PutIfFits(ctx, QDV_qdmDocumentName, record, kDocumentField.offset, 16);
    PutIfFits(ctx, QDV_qdmMergeFileName, record, kMergeField.offset, 64);
    PutIfFits(ctx, QDV_wdmOvlPath, record, kOverlayField.offset, 259);
    if (version == 3) {
        for (DWORD offset : kDocumentCopies) PutIfFits(ctx, QDV_qdmDocumentName, record, offset, 16);
        for (DWORD offset : kStoredPasswordCopies) PutIfFits(ctx, QDV_qdmStoredPassword, record, offset, 8);
        PutU32(record, kSharedDataOffset, DWORD(Item(ctx, QDV_qdmSharedPrnData)));
    }
    return size;
}

// ---- User ID (26) ----

LONG SetUserId(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const AnsiText user = Text(record, kUserIdField);
    if (!user.empty() && !Alphanumeric(user)) return -1;
    // Methods 1 and 2 print under a user ID: it cannot be taken away.
    const uint64_t method = Item(ctx, QDV_qdmPrnMethod);
    if (user.empty() && (method == 1 || method == 2)) return -1;
    PutText(ctx, QDV_qdmUserID, user.get());
    ApiWriteJobControlValue(ctx, kJcUserId);
    return 1;
}

LONG GetUserId(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kUserIdSize;
    PutU32(record, 8, 0);
    memset(static_cast<BYTE*>(record) + kUserIdField.offset, 0, kUserIdField.size);
    ApiReadJobControlValues(ctx, kJcUserId);
    if (PutIfFits(ctx, QDV_qdmUserID, record, kUserIdField.offset, 8)) PutU32(record, 8, kHasUserId);
    return kUserIdSize;
}

// ---- Job action switches (29-33) and job actions (76-78) ----

WORD ActionItem(DWORD id) {
    switch (id) {
    case 29: return 215;
    case 30: return 212;
    case 31: return 211;
    case 32: return 213;
    case 33: return 217;
    case 76: return 218;
    case 77: return 219;
    case 78: return 220;
    default: return 0;
    }
}

LONG SetAction(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD item = ActionItem(id);
    if (!item) return -1;
    // Merging files needs the job binder.
    if (id == 29 && !CmnIsZavudoziRozInstalled(kJobBinder, ctx)) return -1;
    const DWORD value = U32(record, 4);
    if (!Allowed(ctx, item, value)) return -1;
    Put(ctx, item, value);
    ApiWriteActionItem(ctx->printer, ctx, StgFindItem(ctx, item), CmnGetSettingsIniPath(ctx));
    return 1;
}

LONG VerifyAction(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD item = ActionItem(id);
    return item && U32(record, 4) == Item(ctx, item) ? 1 : -1;
}

LONG GetAction(SettingsContext* ctx, DWORD id, void* record, DWORD) {
    const WORD item = ActionItem(id);
    if (!item) return -1;
    if (record) PutU32(record, 4, DWORD(Item(ctx, item)));
    return kRecordSize;
}

constexpr StatusHandlerRow kHandlers[] = {
    {10, SetPrintMethod, VerifyPrintMethod, GetPrintMethod},
    {26, SetUserId, ApiAcceptAnyRecord, GetUserId},
    {29, SetAction, VerifyAction, GetAction},
    {30, SetAction, VerifyAction, GetAction},
    {31, SetAction, VerifyAction, GetAction},
    {32, SetAction, VerifyAction, GetAction},
    {33, SetAction, VerifyAction, GetAction},
    {76, SetAction, VerifyAction, GetAction},
    {77, SetAction, VerifyAction, GetAction},
    {78, SetAction, VerifyAction, GetAction},
};

}  // namespace

const StatusHandlerRows kApiMethodStatusHandlers = kHandlers;
