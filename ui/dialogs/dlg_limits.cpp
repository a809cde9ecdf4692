// Feature module 8 of the interface module: the limitation dialog 4031 (what the
// administrator fixes for every user), its status dialog 4032, the commands that put
// locked stamps and the printer's stored settings back, and the lock copies of stamps
// and of a settings package's presets and quality lists.
#include "ui/dialogs/dlg_limits.h"

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "ui/dialogs/dlg_job_module.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"
#include "ui/setup/inst_packages.h"
#include "ui/setup/ui_messages.h"

namespace {

// Commands 318 to 322 map to stamps 0 to 4 by subtracting the first number, so 320 restores stamp
// 2.
constexpr WORD kFirstStampRestore = 318, kLastStampRestore = 322;
constexpr WORD kCommandReload = 323, kCommandRememberMethod = 326;

constexpr WORD kSource = 13, kColour = 15, kMedia = 54, kNupKind = 91, kPrintMethod = 209;
constexpr WORD kLockedSource = 1202, kLockedMedia = 1203, kLockedNup = 1204, kLockedMethod = 1207;
constexpr WORD kLockedResolution = 1208, kLockedColour = 1209;
constexpr WORD kRememberedMethod = 689, kStampNumber = 118;
constexpr WORD kPresetName = 925, kPresetComment = 926;
constexpr WORD kNupAllLock = 10422, kResolutionLock = 10425, kLockResolution = 10434;

constexpr UINT kConfirmLimitation = 12034;
constexpr DWORD kReloadApply = 0x408000C;
constexpr int kTextCch = 1025;
constexpr int kNupCch = 4096;
constexpr int kSectionCch = 64;
// The name part of a package file: letter, six-character serial, slot, '.', extension.
constexpr int kPackageNameLength = 12;

// The items whose "Lock" keys a package's preset files carry, per lock, in order.
struct LockKeys {
    // The test that decides whether this row's keys are removed; it is asked again for each preset
    // file.
    BOOL (*active)(SettingsContext*);
    // Up to three item numbers. A row with fewer is filled with zeros, and the loop that deletes
    // keys skips a zero.
    WORD items[3];
};
constexpr LockKeys kPresetLocks[] = {
    {CndIsTrayLocked, {13}},       {CndIsMediaLocked, {54}},     {CndIsNupKindLocked, {56, 91, 92}},
    {CndIsDuplexLocked, {58, 94}}, {CndIsPrintTypeLocked, {209}}, {CndIsColorLocked, {15}},
};
constexpr WORD kQualityLockItems[] = {152, 38, 39};

// The UI string of a setting's value code for a stored value into text (kTextCch).
void ValueText(SettingsContext* ctx, WORD valueItem, uint64_t stored, LPWSTR text) {
    // Emptied first, so an unknown item or a zero value code gives an empty text instead of
    // leftover stack contents.
    text[0] = 0;
    ItemDescriptor* item = StgFindItem(ctx, valueItem);
    if (!item) return;
    if (uint64_t code = StgStoredToValueCode(ctx, item, stored)) StgLoadUiString(ctx, UINT(code), text, kTextCch, 0);
}

// The stored value comes from the lock item but is translated with the descriptor of the ordinary
// item, so the field reads as the ordinary setting would. When no text results, the field is
// emptied.
void ShowLockedValue(SettingsContext* ctx, HWND dialog, WORD textId, WORD valueItem, WORD lockedItem) {
    WCHAR text[kTextCch];
    ValueText(ctx, valueItem, StgGetItemValue(ctx, lockedItem, nullptr), text);
    SetDlgItemTextW(dialog, textId, text);
}

// The section buffer must have room for the stamp section name plus four more characters and the
// terminator; callers pass kSectionCch characters.
void LockSection(SettingsContext* ctx, int n, LPWSTR section) {
    PrsFormatStampSection(section, DWORD(n), ctx);
    lstrcatW(section, u"Lock");
}

// An item without a key name is skipped, as there is nothing to build the key from. The null value
// passed to the INI writer removes the key.
void DeleteLockKey(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, WORD item) {
    LPCWSTR name = StgGetItemKeyName(ctx, item);
    if (!name || !name[0]) return;
    // The name is cut to 63 characters, so with "Lock" and the terminator at most 68 of the 72
    // characters are used.
    WCHAR key[kSectionCch + 8];
    lstrcpynW(key, name, kSectionCch);
    lstrcatW(key, u"Lock");
    CmnIniWriteString(section, key, nullptr, path);
}

// Copies a package file path into path (CMN_PATH_CCH) and answers the index of its
// name part, or -1 when the name is not of the package's form.
int PackageName(LPCWSTR file, LPWSTR path) {
    if (!file) return -1;
    int length = lstrlenW(file);
    // Shorter paths cannot hold the name part, and a path of CMN_PATH_CCH or more would be cut by
    // the copy, which would shift the positions that SetSlot writes to.
    if (length < kPackageNameLength || length >= CMN_PATH_CCH) return -1;
    lstrcpynW(path, file, CMN_PATH_CCH);
    int name = length - kPackageNameLength;
    // The twelve characters must be a whole file name: either the path starts with them or a
    // separator stands just before them.
    if (name > 0 && path[name - 1] != u'\\' && path[name - 1] != u'/') return -1;
    return path[length - 4] == u'.' ? name : -1;
}

// Rewrites the copied path in place. Counted from the name part, the letter is at 0, the serial at
// 1 to 6, the slot at 7, the dot at 8 and the extension from 9. Slot 3 becomes '3' and slot 12
// becomes 'C'. The copy length of 4 covers three letters and the terminator.
void SetSlot(LPWSTR path, int name, int i, LPCWSTR extension) {
    path[name + 7] = WCHAR(i < 10 ? u'0' + i : u'A' + (i - 10));
    lstrcpynW(path + name + 9, extension, 4);
}

// Answers 1 when the engine's command has already been run here, so that the engine does not go on
// with it, and 0 to leave the message to the engine.
int LimitationCommand(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WPARAM wParam,
                      LPARAM lParam) {
    HWND window = UiDialogWindow(dialog);
    switch (control->controlId) {
    case CTLID_qdmLock000InfoBitResolution:
        UiControlCommand(ctx, dialog, control, wParam, lParam);
        StgSetItemValue(ctx, kResolutionLock,
                        IsDlgButtonChecked(window, CTLID_qdmLock000InfoBitResolution) == BST_CHECKED ? 1 : 0);
        return 1;
    case CTLID_qdmLock000InfoBitNupKindAll: {
        bool checked = IsDlgButtonChecked(window, CTLID_qdmLock000InfoBitNupKindAll) == BST_CHECKED;
        // Box and setting are both read before the engine's command runs, because the test below
        // needs the value from before the change. A checked box goes on only from 0 and a cleared
        // one only from 1; any other stored value ends here too.
        uint64_t current = UiGetControlValue(ctx, control);
        // A box that already agrees with its setting runs nothing again.
        if (!((checked && current == 0) || (!checked && current == 1))) return 0;
        UiControlCommand(ctx, dialog, control, wParam, lParam);
        // Stored before the text is rebuilt, since DlgShowNupLimitation reads this item to choose
        // between the full list and the single locked kind.
        StgSetItemValue(ctx, kNupAllLock, checked ? 1 : 0);
        DlgShowNupLimitation(ctx, dialog);
        UiRefreshPage(ctx, dialog, 0);
        return 1;
    }
    case CTLID_LIMITATION_07:
        UiControlCommand(ctx, dialog, control, wParam, lParam);
        DlgShowNupLimitation(ctx, dialog);
        UiRefreshPage(ctx, dialog, 0);
        return 1;
    default:
        return 0;
    }
}

}  // namespace

void DlgInitLimitationTexts(SettingsContext* ctx, DialogRecord* dialog) {
    HWND window = UiDialogWindow(dialog);
    if (!ctx || !window) return;
    ShowLockedValue(ctx, window, CTLID_LIMITATION_01, kSource, kLockedSource);
    ShowLockedValue(ctx, window, CTLID_LIMITATION_03, kMedia, kLockedMedia);
    DlgShowNupLimitation(ctx, dialog);
    ShowLockedValue(ctx, window, CTLID_LIMITATION_02, kPrintMethod, kLockedMethod);
    ShowLockedValue(ctx, window, CTLID_LIMITATION_05, kColour, kLockedColour);
}

void DlgShowNupLimitation(SettingsContext* ctx, DialogRecord* dialog) {
    HWND window = UiDialogWindow(dialog);
    if (!ctx || !window) return;
    // With the all-kinds lock off, only the one locked kind is shown and no list buffer is needed.
    if (StgGetItemValue(ctx, kNupAllLock, nullptr) == 0) {
        ShowLockedValue(ctx, window, CTLID_LIMITATION_04, kNupKind, kLockedNup);
        return;
    }
    // The buffer is zeroed, so if the page, the control or its option list is not found, the field
    // is set to an empty text. Every path after a successful allocation reaches the StgFree at the
    // end.
    auto* text = static_cast<WCHAR*>(StgAllocZero(kNupCch * sizeof(WCHAR)));
    if (!text) return;
    // The kinds are taken from the N-up list of the edit page, not from the limitation dialog, so
    // the text follows the options that list holds.
    DialogRecord* page = StgFindDialog(ctx, DLGID_EDIT);
    ControlRecord* list = page ? StgFindControlById(ctx, page, CTLID_qdmNUPPOSTKind) : nullptr;
    const auto* node = list ? static_cast<const BYTE*>(list->node) : nullptr;
    int used = 0;
    for (const BYTE* option = node && MdlIsListKind(MdlNodeKindWord(node)) ? MdlNodeData(node) : nullptr; option;
         option = MdlOptionNext(option)) {
        WORD value = UiGetChoiceValue(node, option, nullptr);
        // A choice value of zero ends the walk, whereas a disabled option is only passed over.
        if (value == 0) break;
        if (MdlIsOptionDisabled(node, SHORT(value), ctx)) continue;
        WCHAR line[kTextCch];
        StgLoadUiString(ctx, value, line, kTextCch, 0);
        int length = lstrlenW(line);
        int separator = used ? 2 : 0;
        // Stops at the first line that would not fit whole, keeping one character for the
        // terminator. For example, lines of 10 and 5 characters put the break at 10, the second
        // text at 12, and leave used at 17.
        if (used + separator + length >= kNupCch) break;
        if (separator) lstrcpyW(text + used, u"\r\n");
        lstrcpyW(text + used + separator, line);
        used += separator + length;
    }
    SetDlgItemTextW(window, CTLID_LIMITATION_04, text);
    StgFree(text);
}

void DlgLoadPresetNameFields(SettingsContext* ctx) {
    if (!ctx) return;
    WCHAR name[CMN_PATH_CCH] = {};
    WCHAR comment[CMN_PATH_CCH] = {};
    // Signed 64-bit arithmetic makes a number below the first preset negative, so the range test
    // rejects it instead of seeing a huge slot. Both texts start empty and are written in every
    // case, which clears the items for a number out of range.
    int64_t slot = int64_t(UiPresetNumber(ctx)) - int64_t(UI_FIRST_PRESET);
    if (slot >= 0 && slot < UI_PRESET_SLOTS) {
        WCHAR key[32];
        PrsFormatPresetKey(key, DWORD(slot), 1);
        PrsReadListValue(ctx, key, name);
        PrsFormatPresetKey(key, DWORD(slot), 2);
        PrsReadListValue(ctx, key, comment);
    }
    if (ItemDescriptor* item = StgFindItem(ctx, kPresetName)) StgWriteItemText(ctx, item, name);
    if (ItemDescriptor* item = StgFindItem(ctx, kPresetComment)) StgWriteItemText(ctx, item, comment);
}

int DlgLimitationHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                      WPARAM wParam, LPARAM lParam) {
    if (!control) {
        if (message == WM_INITDIALOG) {
            DlgInitLimitationTexts(ctx, dialog);
            DlgLoadPresetNameFields(ctx);
            return 0;
        }
        if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return 0;
        // Answering 1 on Cancel keeps the limitation dialog open with nothing changed. Only after
        // confirmation is the resolution copied to its lock item and the lock data marked pending;
        // the 0 then lets the engine carry on with OK.
        if (UiShowWarningBox(ctx, UiDialogWindow(dialog), kConfirmLimitation, MB_OKCANCEL) == IDCANCEL) return 1;
        StgSetItemValue(ctx, kLockedResolution, StgGetItemValue(ctx, kLockResolution, nullptr));
        ctx->state->lockDataPending = 1;
        return 0;
    }
    // Only a command sent by this very control goes further; other messages stay with the engine.
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
    return LimitationCommand(ctx, dialog, control, wParam, lParam);
}

void DlgReloadPrinterSettings(SettingsContext* ctx) {
    if (!ctx) return;
    // Both bidirectional values must be read before the printer's DEVMODE is loaded and put back
    // right after it, ahead of the printer data and the final apply, so that those steps work with
    // the kept values.
    LONG active = DmGetBidiActive(ctx);
    LONG function = DmGetBidiFunc(ctx);
    CmnLoadPrinterDevmode(ctx);
    DmPutBidiActive(ctx, active);
    DmPutBidiFunc(ctx, function);
    PrsLoadPrinterData(ctx->printer, 1, ctx);
    DmSetFlag1231(ctx);
    UiApplyDevmode(ctx, nullptr, kReloadApply);
}

void DlgRememberPrintMethod(SettingsContext* ctx) {
    uint64_t method = StgGetItemValue(ctx, kPrintMethod, nullptr);
    // For these three methods the item is left alone, so it still holds the last other method that
    // was remembered.
    if (method != 2 && method != 5 && method != 7) StgSetItemValue(ctx, kRememberedMethod, method);
}

// FALSE reads the lock section into the current settings, the opposite direction to
// DlgWriteStampLockSections. The stamp number is set last, so it is n whatever the section held.
void DlgRestoreStampFromLock(SettingsContext* ctx, int n) {
    WCHAR section[kSectionCch];
    LockSection(ctx, n, section);
    PrsTransferUnderSection(ctx, section, PRS_STAMP, FALSE);
    StgSetItemValue(ctx, kStampNumber, uint64_t(n));
}

void DlgWriteStampLockSections(SettingsContext* ctx) {
    // Each stamp has to be applied to the current settings before it can be written to its
    // section, so the whole walk is enclosed in a history push and pop. An early return between
    // the two would leave them unbalanced.
    StgPushHistory(ctx);
    int count = PrsGetStampCount(ctx);
    for (int n = 0; n < count; ++n) {
        PrsApplyStamp(ctx, n);
        StgSetItemValue(ctx, kStampNumber, uint64_t(n));
        WCHAR section[kSectionCch];
        LockSection(ctx, n, section);
        PrsTransferUnderSection(ctx, section, PRS_STAMP, TRUE);
    }
    StgPopHistory(ctx, 1);
}

void DlgDeleteStampLockSections(SettingsContext* ctx) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    // Declared outside the loop so that the hold object lasts until every section has been
    // removed. If the folder cannot be held, or there is no INI path, nothing is deleted.
    CmnFolderHold hold;
    if (!ini || !ini[0] || !CmnHoldFolderOf(ini, &hold)) return;
    int count = PrsGetStampCount(ctx);
    for (int n = 0; n < count; ++n) {
        WCHAR section[kSectionCch];
        LockSection(ctx, n, section);
        CmnIniWriteSection(section, nullptr, ini);
    }
}

void DlgStripPackagePresetLocks(SettingsContext* ctx, LPCWSTR packageFile) {
    WCHAR path[CMN_PATH_CCH];
    int name = PackageName(packageFile, path);
    // The keys are removed from the section of the current interface language only.
    LPCWSTR section = DlgGetUiLanguageSection(ctx);
    if (name < 0 || !section) return;
    int count = PrsGetPresetCount(ctx);
    // The slot is a single character of the file name, so the count is also capped at
    // UI_PRESET_SLOTS.
    for (int i = 0; i < count && i < UI_PRESET_SLOTS; ++i) {
        SetSlot(path, name, i, u"qsd");
        for (const LockKeys& lock : kPresetLocks) {
            if (!lock.active(ctx)) continue;
            for (WORD item : lock.items)
                if (item) DeleteLockKey(ctx, path, section, item);
        }
    }
}

void DlgStripPackageQualityLocks(SettingsContext* ctx, LPCWSTR packageFile) {
    WCHAR path[CMN_PATH_CCH];
    int name = PackageName(packageFile, path);
    LPCWSTR section = DlgGetUiLanguageSection(ctx);
    if (name < 0 || !section) return;
    // Advances the serial in the local copy of the path, before any slot is set, so every quality
    // file below is addressed with the new serial. The caller's string is unchanged.
    InstNextPackageSerial(path + name + 1);
    int count = PrsGetQualityCount(ctx);
    for (int i = 0; i < count && i < UI_PRESET_SLOTS; ++i) {
        SetSlot(path, name, i, u"qsq");
        if (!CndIsResolutionLocked(ctx)) continue;
        for (WORD item : kQualityLockItems) DeleteLockKey(ctx, path, section, item);
    }
}

int DlgLockCommandHandler(SettingsContext* ctx, WORD command, void* storage) {
    if (command >= kFirstStampRestore && command <= kLastStampRestore) {
        // While the default is not locked, the command is answered with 0 and no stamp is touched.
        if (!CndIsDefaultLocked(ctx)) return 0;
        DlgRestoreStampFromLock(ctx, command - kFirstStampRestore);
        return 1;
    }
    if (command == kCommandReload) {
        DlgReloadPrinterSettings(ctx);
        return 1;
    }
    if (command == kCommandRememberMethod) {
        DlgRememberPrintMethod(ctx);
        return 1;
    }
    // The snapshot and the resets are the common module's.
    return ExtLockCommand(ctx, command, storage);
}

int DlgLockDialogHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
                      LPARAM lParam, void*) {
    // DlgLimitationHook uses ctx->state without a test of its own and relies on this one.
    if (!ctx || !ctx->state || !dialog || !StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0)) return 0;
    if (dialog->id == DLGID_DIALOG_LIMITATION) return DlgLimitationHook(ctx, dialog, control, message, wParam, lParam);
    // The summary is built when its field is painted, and the 0 returned afterwards lets the
    // engine continue with the paint message.
    if (dialog->id == DLGID_DIALOG_LIMITATION_STATUS && control && control->controlId == CTLID_LIMITATION_STATUS_01 &&
        message == WM_PAINT)
        DlgBuildSummaryText(ctx, dialog, control);
    return 0;
}

int DlgLockEventHandler(SettingsContext* ctx, int32_t event, void* param, void* storage) {
    switch (event) {
    case EXT_EVENT_LOCK_PRESETS:
    case EXT_EVENT_LOCK_QUALITY_LISTS:
        return ExtLockEvent(ctx, event, param, storage);
    case EXT_EVENT_WRITE_STAMP_LOCKS:
        DlgWriteStampLockSections(ctx);
        return 1;
    case EXT_EVENT_DELETE_STAMP_LOCKS:
        DlgDeleteStampLockSections(ctx);
        return 1;
    case EXT_EVENT_STRIP_PRESET_LOCKS:
        // For the two strip events the parameter must be the path of a package file; a null or a
        // name of another form changes nothing, yet the event still answers 1.
        DlgStripPackagePresetLocks(ctx, static_cast<LPCWSTR>(param));
        return 1;
    case EXT_EVENT_STRIP_QUALITY_LOCKS:
        DlgStripPackageQualityLocks(ctx, static_cast<LPCWSTR>(param));
        return 1;
    default:
        return 0;
    }
}
