// The hook of the settings-file dialogs: it checks the name the user chose before the
// common dialog takes it (extension, length, existence, read-only and in-use marks,
// a trial load), asks where a file would be replaced, and leaves the chosen action
// (5001 save, 5002 read, 5003 delete) for the launcher.
#include "common/persist/persist.h"
#include "common/persist/prs_user_lists.h"
#include "common/settings/stg_ui_strings.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_drawing_app.h"
#include "ui/dialogs/dlg_files_internal.h"
#include "ui/dialogs/dlg_presets.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/setup/ui_messages.h"

namespace {

constexpr WORD kEdit = edt1;           // 1152
constexpr WORD kFolderList = lst2;     // 1121
constexpr WORD kTypeList = cmb1;       // 1136
constexpr int kSave = 5001, kRead = 5002, kDelete = 5003;
constexpr int kMaxPathLength = 258;
constexpr int kMaxPresets = 15;  // the highest count before the 16th preset
constexpr DWORD kPresetClass = 4;
constexpr DWORD kSettingsFileClass = 0x20004;

constexpr UINT kMsgReadOnly = 374;
constexpr UINT kMsgInUse = 375;
constexpr UINT kMsgMissingRead = 10023;
constexpr UINT kMsgNoName = 10024;
constexpr UINT kMsgOtherExtension = 10025;
constexpr UINT kMsgExists = 10026;
constexpr UINT kMsgMissingDelete = 10027;
constexpr UINT kMsgConfirmDelete = 10028;
constexpr UINT kMsgNotBitmap = 10043;
constexpr UINT kMsgTooManyPresets = 10049;
constexpr UINT kMsgOverlayExtension = 10060;

// What one message of the hook works with.
struct Hook {
    HWND dialog;
    SettingsContext* ctx;
    DialogRecord* record;
    WORD kind;
};

bool HasWildcard(LPCWSTR text) {
    for (; *text; ++text)
        if (*text == u'*' || *text == u'?') return true;
    return false;
}

void ReadEdit(const Hook& h, LPWSTR text) {
    text[0] = 0;
    GetDlgItemTextW(h.dialog, kEdit, text, DLG_FILE_CCH);
}

int Warn(const Hook& h, UINT message) { return UiShowWarningBox(h.ctx, h.dialog, message, 0); }
// OK and Cancel: true when the user agreed.
bool Ask(const Hook& h, UINT message) { return UiShowWarningBox(h.ctx, h.dialog, message, MB_OKCANCEL) != IDCANCEL; }

void SetSheetChanged(const Hook& h, DWORD changed) { h.ctx->state->uiSheetChanged = changed; }

// The full path of the edit text: as it is when it begins with "\" or names a drive,
// else under the current folder. False when it does not fit.
bool ComposePath(const Hook& h, LPCWSTR text, LPWSTR path) {
    if (text[0] == u'\\' || (text[0] && text[1] == u':')) {
        path[0] = 0;
        return DlgAppendPath(path, text);
    }
    return DlgFolderFromList(h.dialog, path) && DlgAppendPath(path, text);
}

// The pattern's extension (".qst") appended to a name whose last component has none.
// For a name, reaching its first character counts as the end of the component; for a
// full path only a backslash does.
bool AddExtension(const Hook& h, LPWSTR text, bool fullPath) {
    int length = lstrlenW(text);
    for (int i = length - 1; i >= 0; --i) {
        if (text[i] == u'.') return true;
        if (text[i] == u'\\' || (!fullPath && i == 0)) return DlgAppendPath(text, DlgGetFilePattern(h.record) + 1);
    }
    return true;
}

// After the user agreed: the edit's extension replaced by the pattern's, or the
// pattern's appended when the name has none.
void ReplaceExtension(const Hook& h) {
    WCHAR text[DLG_FILE_CCH];
    ReadEdit(h, text);
    LPCWSTR pattern = DlgGetFilePattern(h.record);
    int dot = -1;
    for (int i = 1; text[i]; ++i)
        if (text[i] == u'.') dot = i;
    if (dot >= 1) {
        text[dot + 1] = 0;
        if (!DlgAppendPath(text, pattern + 2)) return;
    } else if (!DlgAppendPath(text, pattern + 1)) {
        return;
    }
    SetDlgItemTextW(h.dialog, kEdit, text);
}

bool MatchesPattern(const Hook& h, LPCWSTR path) {
    int length = lstrlenW(path);
    return length >= 4 && DlgMatchesFilePattern(h.record, path + length - 4);
}

bool IsWritable(const Hook& h, LPCWSTR path) { return DlgIsSettingsFileWritable(h.ctx, path) != 0; }

// Reads the file into the settings and takes the settings back; true when the file
// was refused (the loader has told the user why). The chosen file is only read: a
// file added to the preset list is never written by its choice.
bool TrialLoadRefused(const Hook& h, LPCWSTR path, DWORD flags) {
    SettingsContext* ctx = h.ctx;
    StgPushHistory(ctx);
    StgSetLastStatus(ctx, 0);
    PrsLoadSettingsIni(ctx->printer, path, flags, ctx);
    LONG status = StgGetLastStatus(ctx);
    StgPopHistory(ctx, 1);
    return status != 0;
}

// OK in dialog 4001 with several names: each is trial-loaded as a preset file.
UINT_PTR OkSeveralFiles(const Hook& h, LPCWSTR text) {
    int names = 0;
    for (int i = 0; text[i]; ++i)
        if (text[i] != u' ' && (i == 0 || text[i - 1] == u' ')) ++names;
    if (PrsGetPresetCount(h.ctx) + names - 1 > kMaxPresets) {
        Warn(h, kMsgTooManyPresets);
        return TRUE;
    }
    WCHAR shown[DLG_FILE_CCH] = {};
    for (int i = 0; text[i];) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        int end = i;
        while (text[end] && text[end] != u' ') ++end;
        WCHAR name[DLG_FILE_CCH] = {};
        lstrcpynW(name, text + i, end - i + 1);
        i = end;
        if (HasWildcard(name)) return FALSE;
        WCHAR path[DLG_FILE_CCH];
        if (!AddExtension(h, name, false) || (shown[0] && !DlgAppendPath(shown, u" ")) || !DlgAppendPath(shown, name) ||
            !ComposePath(h, name, path)) {
            Warn(h, kMsgNoName);
            return TRUE;
        }
        SetDlgItemTextW(h.dialog, kEdit, shown);
        if (TrialLoadRefused(h, path, kPresetClass)) return TRUE;
    }
    SetDlgItemTextW(h.dialog, kEdit, shown);
    SetSheetChanged(h, 1);
    return FALSE;
}

// OK in the folder-choice dialog 4015: a typed folder opens; an empty edit stores the
// current folder.
UINT_PTR OkFolderChoice(const Hook& h, LPWSTR text) {
    if (lstrcmpW(text, u"*.*") == 0) text[0] = 0;
    if (text[0]) return FALSE;
    WCHAR folder[DLG_FILE_CCH];
    HWND list = GetDlgItem(h.dialog, kFolderList);
    if (!DlgFolderFromList(h.dialog, folder)) return TRUE;
    int length = lstrlenW(folder);
    if (list && SendMessageW(list, LB_GETCURSEL, 0, 0) > 0 && length && folder[length - 1] == u'\\')
        folder[length - 1] = 0;
    int allPrinters = StgGetItemValue(h.ctx, QDV_wdmSpoolDirectoryAll, nullptr) == 1 ? 1 : 0;
    if (DWORD refused = DlgWriteSpoolFolder(h.ctx, folder, allPrinters)) {
        UiShowSystemError(h.ctx, refused, h.dialog);
        return TRUE;
    }
    SendMessageW(h.dialog, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// The full path that a save-dialog text names, with the pattern's extension when its
// name has none; false when it does not fit.
bool SaveAsPath(const Hook& h, LPCWSTR text, LPWSTR path) {
    path[0] = 0;
    bool fits;
    if (text[0] && text[1] == u':') {
        fits = DlgAppendPath(path, text);
    } else if (text[0] == u'\\') {
        HWND list = GetDlgItem(h.dialog, kFolderList);
        fits = list && DlgAppendFolderLine(list, 0, path);
        int length = lstrlenW(path);
        if (fits && length && path[length - 1] == u'\\') path[length - 1] = 0;
        fits = fits && DlgAppendPath(path, text);
    } else {
        fits = ComposePath(h, text, path);
    }
    return fits && AddExtension(h, path, true) && lstrlenW(path) <= kMaxPathLength;
}

// OK of the save dialog 4009: the full path, its extension and whether it may be
// written.
UINT_PTR OkSaveAs(const Hook& h, LPCWSTR text) {
    WCHAR path[DLG_FILE_CCH] = {};
    if (!SaveAsPath(h, text, path)) {
        Warn(h, kMsgNoName);
        return TRUE;
    }
    if (!DlgFileExists(path) && !MatchesPattern(h, path)) {
        if (!Ask(h, kMsgOtherExtension)) return TRUE;
        ReplaceExtension(h);
        // The name with its new extension may be a file that exists: it is checked as
        // a typed one is.
        WCHAR replaced[DLG_FILE_CCH];
        ReadEdit(h, replaced);
        if (!SaveAsPath(h, replaced, path)) {
            Warn(h, kMsgNoName);
            return TRUE;
        }
    }
    if (DlgFileExists(path)) {
        // A protected file or one a preset or quality list uses is never replaced.
        if (!IsWritable(h, path)) {
            Warn(h, kMsgReadOnly);
            return TRUE;
        }
        if (DlgIsListedSettingsFile(h.ctx, path)) {
            Warn(h, kMsgInUse);
            return TRUE;
        }
        if (!Ask(h, kMsgExists)) return TRUE;
    }
    h.ctx->state->fileDialogResult = kSave;
    return FALSE;
}

// OK of the open and save dialogs of settings files (4001 with one name, 4002).
UINT_PTR OkSettingsFile(const Hook& h, LPCWSTR text) {
    SettingsState* state = h.ctx->state;
    if (h.kind == 0x0200 && state->fileDialogResult == 0) {
        state->fileDialogResult = kSave;
        SendMessageW(h.dialog, WM_COMMAND, kSave, 0);
        return TRUE;
    }
    if (state->fileDialogResult != kSave) {
        WCHAR path[DLG_FILE_CCH];
        if (!ComposePath(h, text, path)) {
            Warn(h, kMsgNoName);
            return TRUE;
        }
        if (TrialLoadRefused(h, path, kSettingsFileClass)) return TRUE;
    }
    SetSheetChanged(h, 1);
    return FALSE;
}

UINT_PTR OnOk(const Hook& h, WPARAM wParam, LPARAM lParam) {
    UiClearPendingOnClose(h.ctx, WM_COMMAND, wParam, lParam, 0);
    WCHAR text[DLG_FILE_CCH];
    ReadEdit(h, text);
    bool several = false;
    for (LPCWSTR p = text; *p; ++p) several = several || *p == u' ';
    if (h.record->id == DLGID_FILEOPEN && several) return OkSeveralFiles(h, text);
    if (h.kind == 0x8000) return OkFolderChoice(h, text);
    if (HasWildcard(text)) return FALSE;
    bool empty = text[0] == 0;
    if (!empty) {
        if (!AddExtension(h, text, false)) {
            Warn(h, kMsgNoName);
            return TRUE;
        }
        SetDlgItemTextW(h.dialog, kEdit, text);
    }
    WCHAR path[DLG_FILE_CCH];
    switch (h.kind) {
    case 0x0400: {
        HFILE file = HFILE_ERROR;
        if (!ComposePath(h, text, path) || !StgOpenBitmapFile(path, &file)) {
            Warn(h, kMsgNotBitmap);
            return TRUE;
        }
        _lclose(file);
        SetSheetChanged(h, 1);
        return FALSE;
    }
    case 0x0800:
        if (empty || !ComposePath(h, text, path)) {
            Warn(h, kMsgNoName);
            return TRUE;
        }
        if (!MatchesPattern(h, text)) {
            if (!Ask(h, kMsgOverlayExtension)) return TRUE;
            ReplaceExtension(h);
            ReadEdit(h, text);
            if (!ComposePath(h, text, path)) return TRUE;
        }
        if (DlgFileExists(path) && !Ask(h, kMsgExists)) return TRUE;
        SetSheetChanged(h, 1);
        return FALSE;
    case 0x1000:
        if (!ComposePath(h, text, path) || !DlgFileExists(path)) {
            Warn(h, kMsgNotBitmap);
            return TRUE;
        }
        if (!MatchesPattern(h, path)) {
            Warn(h, kMsgNoName);
            return TRUE;
        }
        SetSheetChanged(h, 1);
        return FALSE;
    case 0x2000:
        return OkSaveAs(h, text);
    case 0x0100:
    case 0x0200:
        return OkSettingsFile(h, text);
    default:
        return FALSE;
    }
}

// The commands New (5001), Read (5002) and Delete (5003) of dialog 4002. A refused New
// clears the pending result, so that a further OK runs the checks again.
UINT_PTR OnFileCommand(const Hook& h, int command) {
    SettingsState* state = h.ctx->state;
    auto refuse = [&](UINT message, UINT_PTR answer) -> UINT_PTR {
        if (message) Warn(h, message);
        if (command == kSave) state->fileDialogResult = 0;
        return answer;
    };
    WCHAR text[DLG_FILE_CCH];
    ReadEdit(h, text);
    if (HasWildcard(text)) {
        SendMessageW(h.dialog, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    // The name must end in a usable last component.
    int length = lstrlenW(text), i = length - 1;
    while (i >= 0 && text[i] != u'.' && text[i] != u'\\') --i;
    if (length == 0 || i == 0 || (i >= 1 && (text[i] == u'\\' || text[i - 1] == u'\\')))
        return refuse(command == kSave ? kMsgNoName : 0, FALSE);
    WCHAR path[DLG_FILE_CCH];
    auto compose = [&]() {
        ReadEdit(h, text);
        return ComposePath(h, text, path) && AddExtension(h, path, true) && lstrlenW(path) <= kMaxPathLength;
    };
    if (!compose()) return refuse(kMsgNoName, TRUE);
    bool exists = DlgFileExists(path) != 0;
    if (!exists) {
        if (command == kDelete) return refuse(kMsgMissingDelete, FALSE);
        if (command == kRead) return refuse(kMsgMissingRead, FALSE);
    }
    if (!MatchesPattern(h, path)) {
        if (!Ask(h, kMsgOtherExtension)) return refuse(0, FALSE);
        ReplaceExtension(h);
        // The name with its new extension is what the checks below test.
        if (!compose()) return refuse(kMsgNoName, TRUE);
        exists = DlgFileExists(path) != 0;
    }
    if (exists && h.kind != 0x0800) {
        if (!IsWritable(h, path)) return refuse(kMsgReadOnly, FALSE);
        if (command == kSave && !Ask(h, kMsgExists)) return refuse(0, FALSE);
        if (command == kDelete && DlgIsListedSettingsFile(h.ctx, path)) return refuse(kMsgInUse, FALSE);
    }
    if (command == kDelete) {
        if (!Ask(h, kMsgConfirmDelete)) return FALSE;
        if (h.kind == 0x0800) {
            DeleteFileW(path);
            SetDlgItemTextW(h.dialog, kEdit, DlgGetFilePattern(h.record));
            SendMessageW(h.dialog, WM_COMMAND, IDOK, 0);
            return FALSE;
        }
    }
    state->fileDialogResult = command;
    SendMessageW(h.dialog, WM_COMMAND, IDOK, 0);
    return FALSE;
}

UINT_PTR OnInitDialog(HWND dialog, const OPENFILENAMEW* ofn) {
    auto* ctx = ofn ? reinterpret_cast<SettingsContext*>(ofn->lCustData) : nullptr;
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ctx));
    if (!ctx || !ctx->state) return TRUE;
    if (CmnIsVistaOrLater())
        SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) & ~LONG(WS_EX_CONTEXTHELP));
    DlgAdaptToDrawingApp(ctx, dialog);
    DialogRecord* record = StgFindDialog(ctx, UiGetCurrentDialog(ctx));
    if (DlgGetFileKind(record) == 0x8000)
        CheckDlgButton(dialog, CTLID_CREATE_MIDFILES_CHOICE_ALL_PRINTERS,
                       StgGetItemValue(ctx, QDV_wdmSpoolDirectoryAll, nullptr) == 1 ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

UINT_PTR OnCommand(const Hook& h, WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case IDCANCEL:
        UiClearPendingOnClose(h.ctx, WM_COMMAND, wParam, lParam, 0);
        SetSheetChanged(h, 0);
        return FALSE;
    case kTypeList:
        if (HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
        SetDlgItemTextW(h.dialog, kEdit, DlgGetFilePattern(h.record));
        SendMessageW(h.dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    case CTLID_CREATE_MIDFILES_BUTTON_DEFAULT: {
        WCHAR folder[MAX_PATH];
        DlgGetTempFolder(folder);
        SetDlgItemTextW(h.dialog, kEdit, folder);
        SetSheetChanged(h, 0);
        SendMessageW(h.dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    case CTLID_CREATE_MIDFILES_CHOICE_ALL_PRINTERS:
        StgSetItemValue(h.ctx, QDV_wdmSpoolDirectoryAll,
                        IsDlgButtonChecked(h.dialog, CTLID_CREATE_MIDFILES_CHOICE_ALL_PRINTERS) == BST_CHECKED ? 1 : 0);
        return FALSE;
    case IDOK:
        return OnOk(h, wParam, lParam);
    case kSave:
    case kRead:
    case kDelete:
        return OnFileCommand(h, LOWORD(wParam));
    default:
        return FALSE;
    }
}

}  // namespace

UINT_PTR CALLBACK DlgFileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog, reinterpret_cast<const OPENFILENAMEW*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU:
        return TRUE;
    case WM_COMMAND: {
        auto* ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
        if (!ctx || !ctx->state) return FALSE;
        DialogRecord* record = StgFindDialog(ctx, UiGetCurrentDialog(ctx));
        if (!record) return FALSE;
        return OnCommand(Hook{dialog, ctx, record, DlgGetFileKind(record)}, wParam, lParam);
    }
    default:
        return FALSE;
    }
}

bool DlgAppendPath(LPWSTR path, LPCWSTR text) {
    int used = lstrlenW(path), more = lstrlenW(text);
    if (used + more >= DLG_FILE_CCH) return false;
    lstrcpynW(path + used, text, more + 1);
    return true;
}

bool DlgAppendFolderLine(HWND list, int line, LPWSTR path) {
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(line), 0);
    if (length == LB_ERR || length >= DLG_FILE_CCH) return false;
    WCHAR text[DLG_FILE_CCH] = {};
    SendMessageW(list, LB_GETTEXT, WPARAM(line), reinterpret_cast<LPARAM>(text));
    return DlgAppendPath(path, text);
}

bool DlgFolderFromList(HWND dialog, LPWSTR path) {
    path[0] = 0;
    HWND list = GetDlgItem(dialog, lst2);
    if (!list) return false;
    LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (!DlgAppendFolderLine(list, 0, path)) return false;
    for (LRESULT line = 1; line <= selected; ++line)
        if (!DlgAppendFolderLine(list, int(line), path) || !DlgAppendPath(path, u"\\")) return false;
    return true;
}
