// The statuses that concern the job rather than the page: notices on job completion
// and job error (52, 53), preview printing (57), the reduce-font function (75), load
// sharing (61), and user authentication: the printer's authentication mode (54), the
// user name and password of a job (59) and the mode with its network key (60).
//
// The user name, the password and the network key are user data: they are kept in
// their items, which no settings file or printer data receives, and handed to the
// job-control module; no get gives them back.
#include <initializer_list>

#include "common/persist/jc_bridge.h"
#include "data/item_ids.h"
#include "settingsapi/api_status_internal.h"

namespace {

using namespace apistatus;

constexpr long kCapsJobComplete = 80;
constexpr long kCapsJobError = 81;
constexpr long kCapsAuthentication = 82;
constexpr long kCapsPreviewPrint = 87;
constexpr long kCapsAuthenticationOn = 89;
constexpr long kCapsUserNameLength = 90;
constexpr long kCapsPasswordLength = 91;

// ---- Notices, preview and the reduce-font function ----

// A status whose record is one value of its item, offered while a capability answers
// (0: always).
struct SimpleStatus {
    DWORD id;
    WORD item;
    long caps;
};
constexpr SimpleStatus kSimple[] = {
    {52, QDV_qdmFunc2SelectJobComplete, kCapsJobComplete},
    {53, QDV_qdmFunc2SelectJobErr, kCapsJobError},
    {57, QDV_qdmPreviewPrint, kCapsPreviewPrint},
    {75, QDV_qdmPrnFuncReduceFont, 0},
};

const SimpleStatus* SimpleOf(DWORD id) {
    for (const SimpleStatus& s : kSimple) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

bool Offered(SettingsContext* ctx, const SimpleStatus& s) { return !s.caps || CapsAnswers(ctx, s.caps); }

// Preview printing is kept in the per-printer settings INI at once, and read from there.
void StorePreview(SettingsContext* ctx) {
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_qdmPreviewPrint))
        PrsWriteItem(ctx->printer, ctx, item, CmnGetSettingsIniPath(ctx));
}

void RereadPreview(SettingsContext* ctx) {
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_qdmPreviewPrint))
        PrsReadIniItem(ctx, item, CmnGetSettingsIniPath(ctx), nullptr, nullptr);
}

LONG SetSimple(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const SimpleStatus* s = SimpleOf(id);
    if (!s || !Offered(ctx, *s)) return -1;
    const DWORD value = Value(record);
    if (!Allowed(ctx, s->item, value)) return -1;
    Put(ctx, s->item, value);
    if (s->item == QDV_qdmPreviewPrint) StorePreview(ctx);
    return 1;
}

LONG VerifySimple(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const SimpleStatus* s = SimpleOf(id);
    return s && Value(record) == Item(ctx, s->item) ? 1 : -1;
}

LONG GetSimple(SettingsContext* ctx, DWORD id, void* record, DWORD) {
    const SimpleStatus* s = SimpleOf(id);
    if (!s || !Offered(ctx, *s)) return -1;
    if (!record) return kRecordSize;
    if (s->item == QDV_qdmPreviewPrint) RereadPreview(ctx);
    PutU32(record, 4, DWORD(Item(ctx, s->item)));
    return kRecordSize;
}

// ---- Authentication (54, 59, 60) ----

// 0 none, 1 user authentication, 2 secure authentication with the network key.
DWORD AuthenticationMode(SettingsContext* ctx) {
    if (Item(ctx, QDV_qdmPrnFuncAuthenticationMode) == 0) return 0;
    return Item(ctx, QDV_qdmPrnFuncAuthenticationSecureMode) == 0 ? 1 : 2;
}

LONG GetAuthenticationMode(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!CapsAnswers(ctx, kCapsAuthentication)) return -1;
    if (record) PutU32(record, 4, AuthenticationMode(ctx));
    return kRecordSize;
}

// UserAuthValue fields.
constexpr DWORD kUserNameOff = 8, kUserNameSize = 257;
constexpr DWORD kPasswordOff = 265, kPasswordSize = 259;
constexpr LONG kUserAuthSize = 524;

// The characters a text item holds besides its terminator.
size_t ItemChars(SettingsContext* ctx, WORD id) {
    const ItemDescriptor* item = StgFindItem(ctx, id);
    const uint32_t length = item ? STG_TYPE_LENGTH(item->typeWord) : 0;
    return length ? length - 1 : 0;
}

// A credential of at most limit characters, each passing the text-character test of
// the mode: 1 or -1, error 11 for a character it may not hold (double-byte ones
// included). The limit is also what the item holds, so that nothing is cut off.
LONG CheckCredential(SettingsContext* ctx, const AnsiText& text, LONG limit, WORD item, int mode) {
    size_t max = limit > 0 ? size_t(limit) : 0;
    if (max > ItemChars(ctx, item)) max = ItemChars(ctx, item);
    const char* p = text.get();
    for (size_t i = 0; i < max && p[i]; ++i) {
        const BYTE c = BYTE(p[i]);
        if (IsDBCSLeadByte(c) || !StgIsAllowedTextChar(c, mode)) return Refuse(ctx, API_ERROR_CHARACTERS);
    }
    return text.length() <= max ? 1 : -1;
}

LONG SetUserAuthentication(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const LONG on = ApiQueryCapability(ctx, kCapsAuthenticationOn, nullptr);
    const LONG nameLimit = ApiQueryCapability(ctx, kCapsUserNameLength, nullptr);
    const LONG passwordLimit = ApiQueryCapability(ctx, kCapsPasswordLength, nullptr);
    for (LONG answer : {on, nameLimit, passwordLimit}) {
        if (answer == 0 || answer == -1) return -1;
    }
    const AnsiText name = RecordText(record, kUserNameOff, kUserNameSize);
    if (CheckCredential(ctx, name, nameLimit, QDV_wdmAuthenticationUserName, 1) != 1) return -1;
    if (name.empty()) return -1;
    const AnsiText password = RecordText(record, kPasswordOff, kPasswordSize);
    // At level 12 secure authentication takes no job without a password.
    if (ApiGetActiveLevel() == 12 && AuthenticationMode(ctx) == 2 && password.empty()) return -1;
    if (CheckCredential(ctx, password, passwordLimit, QDV_wdmAuthenticationPassword, 2) != 1) return -1;
    PutText(ctx, QDV_wdmAuthenticationUserName, name.get());
    PutText(ctx, QDV_wdmAuthenticationPassword, password.get());
    ApiWriteJobControlValue(ctx, JC_MASK_AUTH_USER_NAME);
    ApiWriteJobControlValue(ctx, JC_MASK_AUTH_PASSWORD);
    return 1;
}

// The mode alone: the user name and the password are never given back.
LONG GetUserAuthentication(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (record) PutU32(record, 4, AuthenticationMode(ctx));
    return kUserAuthSize;
}

// AuthSetupValue fields.
constexpr DWORD kKeyOff = 8, kKeySize = 36;
constexpr size_t kKeyMax = 32;
constexpr LONG kAuthSetupSize = 44;

LONG CheckNetworkKey(SettingsContext* ctx, const AnsiText& key) {
    const char* p = key.get();
    for (size_t i = 0; i < kKeyMax && p[i]; ++i) {
        const BYTE c = BYTE(p[i]);
        if (c < 0x20 || c > 0x7E || IsDBCSLeadByte(c)) return Refuse(ctx, API_ERROR_CHARACTERS);
    }
    return key.length() <= kKeyMax ? 1 : -1;
}

// An item into the printer data at once, under its key name: the authentication
// items have no value name of their own in the item table, which would make the write
// store nothing.
bool WritePrinterDataItem(SettingsContext* ctx, WORD id) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    if (!item || !item->nameRef || !item->nameRef->keyName) return false;
    const LPCWSTR kept = item->iniKey;
    if (!kept) item->iniKey = item->nameRef->keyName;
    const BOOL written = PrsWritePrinterDataItem(ctx->printer, ctx, item);
    item->iniKey = kept;
    return written != FALSE;
}

// The mode is the printer's: it goes to the printer data at once. A write that fails
// puts both items back (and the printer data of the first, when the second failed).
LONG SetAuthenticationSetup(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const LONG modes = ApiQueryCapability(ctx, kCapsAuthentication, nullptr);
    if (modes == 0 || modes == -1) return -1;
    if (!CmnIsWin9x() && !CmnIsAdministrator()) return Refuse(ctx, API_ERROR_ADMINISTRATOR);
    const DWORD mode = Value(record);
    if (mode > 2 || (mode == 2 && modes < 2)) return -1;
    const AnsiText key = RecordText(record, kKeyOff, kKeySize);
    if (mode == 2 && CheckNetworkKey(ctx, key) != 1) return -1;
    const uint64_t oldMode = Item(ctx, QDV_qdmPrnFuncAuthenticationMode), oldSecure = Item(ctx, QDV_qdmPrnFuncAuthenticationSecureMode);
    Put(ctx, QDV_qdmPrnFuncAuthenticationMode, mode >= 1 ? 1 : 0);
    Put(ctx, QDV_qdmPrnFuncAuthenticationSecureMode, mode == 2 ? 1 : 0);
    const bool first = WritePrinterDataItem(ctx, QDV_qdmPrnFuncAuthenticationMode);
    const bool second = first && WritePrinterDataItem(ctx, QDV_qdmPrnFuncAuthenticationSecureMode);
    if (!second) {
        Put(ctx, QDV_qdmPrnFuncAuthenticationMode, oldMode);
        Put(ctx, QDV_qdmPrnFuncAuthenticationSecureMode, oldSecure);
        if (first) WritePrinterDataItem(ctx, QDV_qdmPrnFuncAuthenticationMode);
        return -1;
    }
    if (mode == 2) {
        PutText(ctx, QDV_wdmAuthenticationNetworkKey, key.get());
        ApiWriteJobControlValue(ctx, JC_MASK_NETWORK_KEY);
    }
    return 1;
}

LONG VerifyAuthenticationSetup(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const bool on = Item(ctx, QDV_qdmPrnFuncAuthenticationMode) != 0, secure = Item(ctx, QDV_qdmPrnFuncAuthenticationSecureMode) != 0;
    switch (Value(record)) {
    case 0: return !on && !secure ? 1 : -1;
    case 1: return on && !secure ? 1 : -1;
    case 2: return on && secure ? 1 : -1;
    default: return 1;
    }
}

// The mode alone: the network key is never given back.
LONG GetAuthenticationSetup(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (record) PutU32(record, 4, AuthenticationMode(ctx));
    return kAuthSetupSize;
}

// ---- Load share (61) ----

LONG SetLoadShare(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    LoadShareRow rows[API_LOAD_SHARE_ROWS];
    const int n = ApiGetLoadShareTable(ctx, rows);
    for (int i = 0; i < n; ++i) {
        if (!rows[i].usable || rows[i].code != Value(record)) continue;
        Put(ctx, QDV_qdmLoadShare, rows[i].kind);
        ApiRereadPaperItems(ctx);
        return 1;
    }
    return -1;
}

// Item 227 must store the kind of a usable row of the code. Any row will do: where
// both rows of a code are usable the item holds only one of their kinds, so asking
// every usable row to match would refuse every set of that code.
LONG VerifyLoadShare(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    LoadShareRow rows[API_LOAD_SHARE_ROWS];
    const int n = ApiGetLoadShareTable(ctx, rows);
    for (int i = 0; i < n; ++i) {
        if (rows[i].usable && rows[i].code == Value(record) && rows[i].kind == Item(ctx, QDV_qdmLoadShare)) return 1;
    }
    return -1;
}

LONG GetLoadShare(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kRecordSize;
    LoadShareRow rows[API_LOAD_SHARE_ROWS];
    const int n = ApiGetLoadShareTable(ctx, rows);
    for (int i = 0; i < n; ++i) {
        if (rows[i].usable && rows[i].kind == Item(ctx, QDV_qdmLoadShare)) PutU32(record, 4, rows[i].code);
    }
    return kRecordSize;
}

constexpr StatusHandlerRow kHandlers[] = {
    {52, SetSimple, VerifySimple, GetSimple},
    {53, SetSimple, VerifySimple, GetSimple},
    {54, nullptr, nullptr, GetAuthenticationMode},
    {57, SetSimple, VerifySimple, GetSimple},
    {59, SetUserAuthentication, ApiAcceptAnyRecord, GetUserAuthentication},
    {60, SetAuthenticationSetup, VerifyAuthenticationSetup, GetAuthenticationSetup},
    {61, SetLoadShare, VerifyLoadShare, GetLoadShare},
    {75, nullptr, nullptr, GetSimple},
};

}  // namespace

const StatusHandlerRows kApiJobStatusHandlers = kHandlers;
