// Colour-matching favourites of feature module 2 in the dialogs: the favourite
// selector of dialog 4010, the favourite dialogs 4011 and 4012, the favourite commands,
// and the colour-profile open dialog with its check of the chosen profile.
#include "ui/dialogs/dlg_color_profiles.h"

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "ui/dialogs/dlg_drawing_app.h"
#include "ui/dialogs/dlg_files_internal.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_head_reader.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"
#include "ui/setup/ui_messages.h"

namespace {
constexpr WORD kReferFlags = 0x0400;
constexpr WORD kProfileKind = 0x4000;

constexpr WORD kEdit = edt1;      // 1152
constexpr WORD kTypeList = cmb1;  // 1136

constexpr int kFavouriteBase = 200;
constexpr WORD kFavouriteOptions = 565;  // option 565 + n names favourite n
constexpr DWORD kEmptyFavouriteBit = 0x10000000;

constexpr UINT kMsgNotProfile = 10077;
constexpr UINT kMsgTooManyFavourites = 10079;

// The twenty bytes of the ICC header that name a profile of the driver's kind.
struct HeaderField {
    BYTE offset;
    char bytes[5];
};
constexpr HeaderField kProfileFields[] = {
    {4, "QCMS"},   // preferred colour-management module
    {12, "prtr"},  // device class
    {20, "RGB "},  // connection space
    {36, "acsp"},  // file signature
    {48, "QUAR"},  // device maker
};
constexpr UINT kIccHeaderBytes = 128;

struct FileHolder {
    HFILE file = HFILE_ERROR;
    ~FileHolder() {
        if (file != HFILE_ERROR) _lclose(file);
    }
};

bool IsCombo(HWND window) {
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    return _wcsicmp(name, u"ComboBox") == 0;
}

void RefreshCurrentDialog(SettingsContext* ctx) { UiRefreshPage(ctx, StgFindDialog(ctx, UiGetCurrentDialog(ctx)), 0); }

// ---- The favourite selector of dialog 4010 ----

// One entry per option of the selector's node, in order, until option 0: an option
// the model disables is left out unless it names a favourite; the favourites end at
// the first one past the list's count and show their names.
int InitSelector(SettingsContext* ctx, ControlRecord* control) {
    HWND window = UiControlWindow(control);
    auto* node = static_cast<const BYTE*>(control->node);
    if (window) {
        bool combo = IsCombo(window);
        SendMessageW(window, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
        int count = ExtGetCmmCount(ctx);
        int last = kFavouriteOptions + ExtGetCmmMax(ctx);
        ControlRecord* nameControl = ExtFindCmmModeOption(ctx);
        auto* nameItem = nameControl ? StgFindItemByKey(ctx, WORD(nameControl->symbolKey)) : nullptr;
        const BYTE* first = node && MdlIsListKind(MdlNodeKindWord(node)) ? MdlNodeData(node) : nullptr;
        for (const BYTE* option = first; option; option = StgNextNodeValue(node, option)) {
            WORD value = UiGetChoiceValue(node, option, nullptr);
            if (value == 0) break;
            bool favourite = value >= kFavouriteOptions && value < last;
            if (!favourite && MdlIsOptionDisabled(node, SHORT(value), ctx)) continue;
            WCHAR text[STG_TEXT_CCH] = {};
            if (favourite) {
                int n = value - kFavouriteOptions;
                if (n >= count) break;
                ExtReadCmmSlot(ctx, n);
                if (nameItem && STG_TYPE_LENGTH(nameItem->typeWord) < STG_TEXT_CCH) StgReadItemText(ctx, nameItem, text);
            } else {
                StgLoadUiString(ctx, value, text, STG_TEXT_CCH, 1);
            }
            LRESULT at = SendMessageW(window, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            if (at >= 0) SendMessageW(window, combo ? CB_SETITEMDATA : LB_SETITEMDATA, WPARAM(at), LPARAM(value));
        }
    }
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_REPLACED, nullptr);
    if (auto* item = static_cast<ItemDescriptor*>(const_cast<void*>(control->item)))
        item->stateBits = (item->stateBits & ~uint64_t(3)) | 1;
    return 1;
}

// ---- The favourite dialogs 4011 and 4012 ----

// While the reference button's command runs, the file-reference dialog offers colour
// profiles.
int ReferenceButton(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WPARAM wParam,
                    LPARAM lParam) {
    DialogRecord* refer = StgFindDialog(ctx, DLGID_FILEREFER);
    if (refer) refer->flags = kReferFlags | kProfileKind;
    UiControlCommand(ctx, dialog, control, wParam, lParam);
    if (refer) refer->flags = kReferFlags;
    return 1;
}

// ---- The colour-profile open dialog ----

SettingsContext* ContextOf(HWND dialog) {
    auto* ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return ctx && ctx->state ? ctx : nullptr;
}

bool HasWildcard(LPCWSTR text) {
    for (; *text; ++text)
        if (*text == u'*' || *text == u'?') return true;
    return false;
}

// The full path of the edit text: a name with a drive as it is; a name that begins
// with "\" under the drive of the folder list; any other under the current folder.
// False when it does not fit the work text buffer.
bool ComposeProfilePath(HWND dialog, LPCWSTR text, LPWSTR path) {
    path[0] = 0;
    if (text[0] && text[1] == u':') return DlgAppendPath(path, text);
    if (text[0] == u'\\') {
        HWND list = GetDlgItem(dialog, lst2);
        if (!list || !DlgAppendFolderLine(list, 0, path)) return false;
        // The drive line ends in its own separator.
        int length = lstrlenW(path);
        return DlgAppendPath(path, length && path[length - 1] == u'\\' ? text + 1 : text);
    }
    return DlgFolderFromList(dialog, path) && DlgAppendPath(path, text);
}

UINT_PTR ProfileOk(HWND dialog, SettingsContext* ctx, WPARAM wParam, LPARAM lParam) {
    UiClearPendingOnClose(ctx, WM_COMMAND, wParam, lParam, 0);
    LPWSTR text = ctx->state->text;
    text[0] = 0;
    GetDlgItemTextW(dialog, kEdit, text, STG_TEXT_CCH);
    if (HasWildcard(text)) return FALSE;
    WCHAR path[DLG_FILE_CCH];
    if (!ComposeProfilePath(dialog, text, path) || !DlgIsColorProfile(path)) {
        UiShowWarningBox(ctx, dialog, kMsgNotProfile, 0);
        return TRUE;
    }
    ctx->state->uiSheetChanged = 1;
    return FALSE;
}

// A new file type: the edit shows its pattern and OK makes the list show it.
UINT_PTR ProfileTypeChange(HWND dialog, SettingsContext* ctx) {
    DialogRecord* record = StgFindDialog(ctx, UiGetCurrentDialog(ctx));
    if (!record) return TRUE;
    // The pattern follows the type list of the record's window while it is asked.
    void* kept = record->page;
    record->page = dialog;
    SetDlgItemTextW(dialog, kEdit, DlgGetFilePattern(record));
    record->page = kept;
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    return TRUE;
}

}  // namespace

int DlgIsColorProfile(LPCWSTR path) {
    if (!path) return 0;
    // A path that does not fit the 260 bytes is refused: cut, it would name another file.
    char ansi[DLG_FILE_CCH] = {};
    if (!CmnWideToAnsi(ansi, path, DLG_FILE_CCH) || lstrlenA(ansi) >= MAX_PATH) return 0;
    FileHolder holder;
    holder.file = _lopen(ansi, OF_READ);
    if (holder.file == HFILE_ERROR) return 0;
    BYTE head[kIccHeaderBytes] = {};
    UINT got = _lread(holder.file, head, kIccHeaderBytes);
    if (got == UINT(HFILE_ERROR)) return 0;
    UiHeadReader in(head, got);
    for (const HeaderField& field : kProfileFields) {
        for (int i = 0; i < 4; ++i) {
            BYTE byte = 0;
            if (!in.U8(size_t(field.offset) + size_t(i), &byte) || byte != BYTE(field.bytes[i])) return 0;
        }
    }
    return 1;
}

UINT_PTR CALLBACK DlgColorProfileOpenHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        auto* ctx = ofn ? reinterpret_cast<SettingsContext*>(ofn->lCustData) : nullptr;
        // The whole pointer: a 64-bit context does not fit the 32-bit window words.
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
        if (!ctx || !ctx->state) return TRUE;
        if (CmnIsVistaOrLater())
            SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) & ~LONG(WS_EX_CONTEXTHELP));
        DlgAdaptToDrawingApp(ctx, dialog);
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        return TRUE;
    case WM_COMMAND: {
        SettingsContext* ctx = ContextOf(dialog);
        if (!ctx) return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            return ProfileOk(dialog, ctx, wParam, lParam);
        case IDCANCEL:
            UiClearPendingOnClose(ctx, WM_COMMAND, wParam, lParam, 0);
            ctx->state->uiSheetChanged = 0;
            return FALSE;
        case kTypeList:
            return HIWORD(wParam) == CBN_SELCHANGE ? ProfileTypeChange(dialog, ctx) : FALSE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

void DlgSelectCmmSlot(SettingsContext* ctx, int n) {
    ControlRecord* selector = ExtFindCmmSelectOption(ctx);
    if (!selector) return;
    if (n >= 0 && n < ExtGetCmmCount(ctx)) {
        UiSetControlValue(ctx, selector, uint64_t(kFavouriteBase + n));
        return;
    }
    HWND window = UiControlWindow(selector);
    if (!window) return;
    bool combo = IsCombo(window);
    LRESULT first = SendMessageW(window, combo ? CB_GETITEMDATA : LB_GETITEMDATA, 0, 0);
    if (first == (combo ? CB_ERR : LB_ERR)) return;
    UiSetControlValue(ctx, selector, uint64_t(first));
}

int DlgCmmCommand(SettingsContext* ctx, WORD command) {
    if (!ctx || !ctx->state) return 0;
    switch (command) {
    case 111:
        if (ExtGetCmmCount(ctx) >= ExtGetCmmMax(ctx)) {
            UiShowWarningBox(ctx, nullptr, kMsgTooManyFavourites, 0);
            return 1;
        }
        return ExtCmmCommand(ctx, command, nullptr);
    case 112: {
        int deleted = ExtCmmSelectedSlot(ctx);
        ExtDeleteCmmSlot(ctx, deleted);
        if (deleted >= ExtGetCmmCount(ctx)) DlgSelectCmmSlot(ctx, -1);
        ExtBackupCmmSelection(ctx);
        StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_REPLACED, nullptr);
        RefreshCurrentDialog(ctx);
        return 1;
    }
    case 122:
        StgBroadcastCommand(ctx, 113);
        RefreshCurrentDialog(ctx);
        return 1;
    case 123:
        StgBroadcastCommand(ctx, 111);
        DlgSelectCmmSlot(ctx, ExtGetCmmCount(ctx) - 1);
        RefreshCurrentDialog(ctx);
        return 1;
    default:
        // Saving and reading favourites is the common library's.
        return command >= 113 && command <= 124 ? ExtCmmCommand(ctx, command, nullptr) : 0;
    }
}

int DlgCmmDialogHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                     WPARAM wParam, LPARAM lParam) {
    if (!ctx || !ctx->state || !dialog) return 0;
    if (dialog->id == DLGID_DIALOG_USER_ICMMODE && control && control->controlId == CTLID_qdmColorMatchingMode &&
        control->item) {
        if (message == WM_INITDIALOG) return InitSelector(ctx, control);
        if (message == WM_COMMAND && LOWORD(wParam) == CTLID_qdmColorMatchingMode) {
            UiControlCommand(ctx, dialog, control, wParam, lParam);
            ExtReadCmmSlot(ctx, ExtCmmSelectedSlot(ctx));
            return 1;
        }
        return 0;
    }
    if (dialog->id != DLGID_CMMADDPROFILE && dialog->id != DLGID_CMMMODPROFILE) return 0;
    if (control) {
        if (control->controlId == CTLID_CMM_BUTTON_REFERENCE && message == WM_COMMAND &&
            LOWORD(wParam) == CTLID_CMM_BUTTON_REFERENCE)
            return ReferenceButton(ctx, dialog, control, wParam, lParam);
        return 0;
    }
    // A new favourite starts with an empty name and profile.
    if (StgGetChangeWord(ctx) & kEmptyFavouriteBit) {
        ExtReadCmmSlot(ctx, -1);
        StgClearChange(ctx, kEmptyFavouriteBit);
    }
    return 0;
}
