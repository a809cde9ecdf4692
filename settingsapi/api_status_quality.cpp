// The print-quality statuses of the driver API: the quality macros (262), a print
// macro and a colour-balance macro of the model or a user's stored quality entry, and
// toner saving with its level (264).
#include "settingsapi/api_status_internal.h"

#include "settingsapi/api_caps_internal.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

constexpr DWORD kCapsPrintMacros = 266;
constexpr DWORD kCapsBalanceMacros = 268;
constexpr DWORD kCapsTonerSave = 274;
constexpr DWORD kCapsTonerSaveValues = 275;

constexpr DWORD kUserMacroToEntry = 32;  // user print macro v names quality entry v - 32
constexpr DWORD kBalanceFromEntry = 32;  // the balance macro that takes a quality entry's
constexpr DWORD kCurrentQuality = 160;   // the user print macro of the current settings
constexpr int kCurrentQualityEntry = 128;
constexpr LONG kTonerSaveOnUserPage = 2;

// A capability's handler answers, asked without the dispatcher's gates.
bool HandlerAnswers(SettingsContext* ctx, DWORD id) {
    const LONG answer = ApiCapsAsk(ctx, id, nullptr);
    return answer != 0 && answer != -1;
}

// ---- Quality macros (262) ----

struct Macros {
    DWORD print, balance, user, on;
};
Macros ReadMacros(const void* record) {
    return Macros{U32(record, 4), U32(record, 8), U32(record, 12), U32(record, kSwitchOffset)};
}

// The user's own quality: the current settings saved as entry 128 (160), or a stored
// entry applied (v names entry v - 32), which needs the user macro to be offered.
bool TakeUserMacro(SettingsContext* ctx, DWORD macro) {
    if (macro == kCurrentQuality) {
        PrsSaveQualityListByIndex(ctx, kCurrentQualityEntry);
        return true;
    }
    if (!ApiIsItemAvailable(ctx, QDV_qdmUserPrintMacro)) return false;
    PrsApplyQualityListByIndex(ctx, int(macro) - int(kUserMacroToEntry));
    return true;
}

LONG SetMacros(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD switchItem = ApiFindSwitchItem(long(id), nullptr);
    if (!switchItem) return -1;
    const Macros m = ReadMacros(record);
    const bool print = HandlerAnswers(ctx, kCapsPrintMacros), balance = HandlerAnswers(ctx, kCapsBalanceMacros);
    if (m.on != 0) {
        if (!Allowed(ctx, QDV_qdmUserPrintMacro, m.user) || !TakeUserMacro(ctx, m.user)) return -1;
        Put(ctx, switchItem, m.on);
        Put(ctx, QDV_qdmUserPrintMacro, m.user);
        if (!print && balance) Put(ctx, QDV_qdmBalanceMacro, kBalanceFromEntry);
        return 1;
    }
    if ((print && !Allowed(ctx, QDV_qdmPrintMacro, m.print)) || (balance && !Allowed(ctx, QDV_qdmBalanceMacro, m.balance)))
        return -1;
    Put(ctx, switchItem, 0);
    if (print) Put(ctx, QDV_qdmPrintMacro, m.print);
    if (balance) {
        // The media type's rules see the user macro of the first stored entry.
        Put(ctx, QDV_wdmUIStart, 1);
        Put(ctx, QDV_qdmUserPrintMacro, kUserMacroToEntry);
        ApiRunItemActions(ctx, QDV_qdmMediaType);
        Put(ctx, QDV_wdmUIStart, 0);
        Put(ctx, QDV_qdmBalanceMacro, m.balance);
        if (m.balance == kBalanceFromEntry)
            PrsApplyQualityListByIndex(ctx, int(Item(ctx, QDV_qdmUserPrintMacro)) - int(kUserMacroToEntry));
    }
    return 1;
}

LONG VerifyMacros(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD switchItem = ApiFindSwitchItem(long(id), nullptr);
    if (!switchItem) return -1;
    const Macros m = ReadMacros(record);
    if (m.on != 0)
        return m.user == DWORD(Item(ctx, QDV_qdmUserPrintMacro)) && m.on == DWORD(Item(ctx, switchItem)) ? 1 : -1;
    if (HandlerAnswers(ctx, kCapsPrintMacros) && m.print != DWORD(Item(ctx, QDV_qdmPrintMacro))) return -1;
    if (HandlerAnswers(ctx, kCapsBalanceMacros) && m.balance != DWORD(Item(ctx, QDV_qdmBalanceMacro))) return -1;
    if (m.balance == kBalanceFromEntry) return 1;
    return Item(ctx, switchItem) == 0 ? 1 : -1;
}

LONG GetMacros(SettingsContext* ctx, DWORD id, void* record, DWORD) {
    if (!record) return kRecordSize;
    const WORD switchItem = ApiFindSwitchItem(long(id), nullptr);
    PutU32(record, 4, DWORD(Item(ctx, QDV_qdmPrintMacro)));
    PutU32(record, 8, DWORD(Item(ctx, QDV_qdmBalanceMacro)));
    PutU32(record, 12, DWORD(Item(ctx, QDV_qdmUserPrintMacro)));
    DWORD on = switchItem ? DWORD(Item(ctx, switchItem)) : 0;
    // Without print macros a balance macro taken from a stored entry reads as the
    // model's own, unless the entry is the current settings.
    if (!HandlerAnswers(ctx, kCapsPrintMacros) && HandlerAnswers(ctx, kCapsBalanceMacros) &&
        DWORD(Item(ctx, QDV_qdmUserPrintMacro)) != kCurrentQuality)
        on = 0;
    PutU32(record, kSwitchOffset, on);
    return kRecordSize;
}

// ---- Toner save (264) ----

LONG SetTonerSave(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const LONG page = ApiCapsAsk(ctx, kCapsTonerSave, nullptr);
    if (page == 0) return -1;
    if (page == kTonerSaveOnUserPage && !ApiIsUserMacroColour(ctx)) {
        ApiSetLastError(ctx, API_ERROR_USER_MACRO);
        return -1;
    }
    const DWORD on = U32(record, kSwitchOffset), level = U32(record, 4);
    if (on != 0) {
        // A single level offered is the only one taken.
        if (ApiCapsAsk(ctx, kCapsTonerSaveValues, nullptr) == 1) {
            if (level != DWORD(Item(ctx, QDV_qdmTonerSave))) return -1;
        } else {
            if (!Allowed(ctx, QDV_qdmTonerSave, level)) return -1;
            Put(ctx, QDV_qdmTonerSave, level);
        }
    }
    Put(ctx, QDV_qdmFuncSelectTonerSave, on);
    return 1;
}

LONG VerifyTonerSave(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD switchItem = ApiFindSwitchItem(long(id), nullptr);
    if (!switchItem) return -1;
    const DWORD on = U32(record, kSwitchOffset);
    if (on == 0) return 1;
    return on == DWORD(Item(ctx, switchItem)) && U32(record, 4) == DWORD(Item(ctx, QDV_qdmTonerSave)) ? 1 : -1;
}

LONG GetTonerSave(SettingsContext* ctx, DWORD, void* record, DWORD) {
    return PutSwitched(record, Item(ctx, QDV_qdmTonerSave), Item(ctx, QDV_qdmFuncSelectTonerSave));
}

constexpr StatusHandlerRow kHandlers[] = {
    {262, SetMacros, VerifyMacros, GetMacros},
    {264, SetTonerSave, VerifyTonerSave, GetTonerSave},
};

}  // namespace

const StatusHandlerRows kApiQualityStatusHandlers = kHandlers;
