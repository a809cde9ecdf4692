// The file kinds of the dialog table, their patterns, filters, titles and folders,
// the run of a file dialog and the file tests the feature dialogs share.
#include "ui/dialogs/dlg_files.h"

#include <initializer_list>

#include "common/persist/prs_user_lists.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_color_profiles.h"
#include "ui/dialogs/dlg_files_internal.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_settings.h"

namespace {

// Turns a dialog record's flag bits into one file kind, which steers the pattern, filter, title,
// start folder and where the choice is stored. DlgRunFileDialogEntry drives a run: it points the
// common dialog's record at the buffers of a fresh block, has DlgPrepareFileDialog fill them, then
// has DlgRunFileDialog show the dialog and store the choice. The action to carry out travels
// through ctx->state->fileDialogResult, which is cleared before the dialog opens. The last chosen
// path and its name offset stay in two globals that later runs overwrite. DlgIsListedSettingsFile
// recognises a file by a temporary mark written into it.
constexpr WORD kFileKinds = 0x0100 | 0x0200 | 0x0400 | 0x0800 | 0x1000 | 0x2000 | 0x8000;

constexpr DWORD kMultiOpenFlags = OFN_NOLONGNAMES | OFN_ALLOWMULTISELECT | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK |
                                  OFN_HIDEREADONLY;
constexpr DWORD kFileDialogFlags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;

// The colour-profile kind's two filters and its title.
constexpr UINT kProfileFilterText = 918;
constexpr UINT kAllFilesFilterText = 920;
constexpr UINT kProfileTitle = 917;

// filterText and titleText are string ids for StgLoadUiString; a null folderKey means that the
// kind remembers no folder.
struct FileKindRow {
    WORD kind;
    WORD filterText;
    WORD titleText;
    LPCWSTR pattern;
    LPCWSTR folderKey;
};
// The kinds in the order their bits are tested: the first found wins.
constexpr FileKindRow FileKindTable[] = {
    {0x0100, 376, 5002, u"*.qst", u"OpenFilePath"},
    {0x0200, 376, 5003, u"*.qst", u"SaveFilePath"},
    {0x4000, 918, 917, u"*.qcm", u"RefFile2Path"},
    {0x0400, 377, 5004, u"*.bmp", u"RefFilePath"},
    {0x0800, 433, 5008, u"*.qpo", nullptr},
    {0x1000, 433, 5009, u"*.qpo", u"QporefPath"},
    {0x2000, 376, 5010, u"*.qst", u"QstSavePath"},
    {0x8000, 0, 0, nullptr, nullptr},
};

// 0x4000 sits before 0x0400, so flags of 0x4400 give the 0x4000 row, while 0x4100 gives the 0x0100
// row, which is tested earlier.
const FileKindRow* KindRow(const DialogRecord* dialog) {
    if (!dialog) return nullptr;
    for (const FileKindRow& row : FileKindTable)
        if (dialog->flags & row.kind) return &row;
    return nullptr;
}

WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - u'a' + u'A') : c; }

// The last choice of any file dialog of the module.
WCHAR g_lastChosenFile[DLG_FILE_CCH];
int g_lastFileOffset;

// The filter text: description, pattern, and a second zero after the last pair;
// false when it does not fit the buffer.
bool AppendFilterPair(LPWSTR filter, int* used, LPCWSTR description, LPCWSTR pattern) {
    for (LPCWSTR part : {description, pattern}) {
        int length = lstrlenW(part);
        // The 2 is room for this part's zero and for the closing second zero: with 1,025
        // characters and nothing used yet, a part of 1,023 fits and one of 1,024 does not.
        if (*used + length + 2 > DLG_FILE_CCH) return false;
        lstrcpynW(filter + *used, part, length + 1);
        *used += length + 1;
    }
    // The closing zero is not counted in used, so a second pair starts on it and overwrites it. A
    // 7-character description with "*.bmp" ends at 7 + 1 + 5 + 1 = 14.
    filter[*used] = 0;
    return true;
}

void SetFilter(SettingsContext* ctx, FileDialogBlock* block, const FileKindRow& row) {
    WCHAR description[STG_TEXT_CCH] = {};
    int used = 0;
    block->filter[0] = block->filter[1] = 0;
    // This kind has two file types. DlgGetFilePattern relies on their order, as it takes a
    // selected index above 0 for "*.*".
    if (row.kind == 0x4000) {
        StgLoadUiString(ctx, kProfileFilterText, description, STG_TEXT_CCH, 1);
        if (!AppendFilterPair(block->filter, &used, description, u"*.qcm")) return;
        StgLoadUiString(ctx, kAllFilesFilterText, description, STG_TEXT_CCH, 1);
        AppendFilterPair(block->filter, &used, description, u"*.*");
        return;
    }
    StgLoadUiString(ctx, row.filterText, description, STG_TEXT_CCH, 1);
    AppendFilterPair(block->filter, &used, description, row.pattern);
}

// The folder for a dialog without a remembered one: the user's documents folder on
// Windows Vista and later, else the system folder.
void FallbackFolder(LPWSTR folder) {
    folder[0] = 0;
    if (!CmnIsVistaOrLater()) {
        UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        // When the buffer is too small, GetSystemDirectoryW returns the size it needs, so a length
        // of MAX_PATH or more means that no path was copied.
        if (length >= MAX_PATH) folder[0] = 0;
        return;
    }
    HMODULE shell = LoadLibraryW(u"shell32.dll");
    if (!shell) return;
    auto folderPath = reinterpret_cast<PFN_SHGetFolderPathW>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetFolderPathW")));
    // Testing for S_OK rather than for success also turns down S_FALSE, the answer for a folder
    // that does not exist.
    if (!folderPath || folderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, folder) != S_OK) folder[0] = 0;
    FreeLibrary(shell);
}

// The first folder of a kind bound to a file: the pattern and the remembered folder
// when the file name is empty, else the folder of the file when it exists.
void FolderForFile(SettingsContext* ctx, const DialogRecord* dialog, FileDialogBlock* block, LPCWSTR pattern) {
    if (!block->file[0]) {
        lstrcpynW(block->file, pattern, DLG_FILE_CCH);
        if (!DlgGetRememberedFolder(ctx, dialog, block->folder)) FallbackFolder(block->folder);
    } else if (DlgFileExists(block->file)) {
        DlgFolderOf(block->file, block->folder, MAX_PATH);
    } else {
        // A named file that is missing keeps its name in the block, and the remembered folder is
        // not consulted.
        FallbackFolder(block->folder);
    }
}

}  // namespace

bool DlgFolderOf(LPCWSTR path, LPWSTR folder, int cch) {
    if (!path || !folder || cch <= 0 || lstrlenW(path) >= cch) {
        if (folder && cch > 0) folder[0] = 0;
        return false;
    }
    lstrcpynW(folder, path, cch);
    int cut = -1;
    for (int i = 0; folder[i]; ++i)
        if (folder[i] == u'\\') cut = i;
    // Index 2 is the backslash of a drive root: "C:\a.qst" becomes "C:\", while "C:\dir\a.qst" is
    // cut at index 6 to "C:\dir".
    if (cut == 2)
        folder[3] = 0;  // a drive root keeps its backslash
    else if (cut >= 0)
        folder[cut] = 0;
    return true;
}

int DlgIsFileDialogEntry(const DialogRecord* dialog) { return dialog && (dialog->flags & kFileKinds) ? 1 : 0; }

int DlgIsNotFileDialogEntry(const DialogRecord* dialog) { return DlgIsFileDialogEntry(dialog) ? 0 : 1; }

WORD DlgGetFileKind(const DialogRecord* dialog) {
    // 0x4000 is in the table but not in kFileKinds, so on its own it gives 0; it takes effect when
    // a file-dialog bit such as 0x0400 is set with it.
    if (!DlgIsFileDialogEntry(dialog)) return 0;
    const FileKindRow* row = KindRow(dialog);
    return row ? row->kind : 0;
}

LPCWSTR DlgGetFilePattern(const DialogRecord* dialog) {
    if (!dialog) return u"*.qst";
    WORD kind = DlgGetFileKind(dialog);
    if (kind == 0x4000) {
        // The second file type lists every file.
        auto* window = static_cast<HWND>(dialog->page);
        // CB_GETCURSEL counts from 0 and gives -1 without a selection, so a result above 0 means a
        // type after the first.
        if (window && SendDlgItemMessageW(window, cmb1, CB_GETCURSEL, 0, 0) > 0) return u"*.*";
        return u"*.qcm";
    }
    if (kind == 0x0400) return u"*.bmp";
    if (dialog->id == DLGID_DIALOG_OVERLAY || kind == 0x0800 || kind == 0x1000) return u"*.qpo";
    return u"*.qst";
}

int DlgMatchesFilePattern(const DialogRecord* dialog, const WCHAR* lastFour) {
    if (!lastFour) return 0;
    LPCWSTR pattern = DlgGetFilePattern(dialog) + 1;  // without its "*"
    if (pattern[0] == u'.' && pattern[1] == u'*' && pattern[2] == 0) return 1;
    for (int i = 0; i < 4; ++i) {
        // A text shorter than four characters fails at its zero, before anything beyond it is
        // read.
        if (!pattern[i] || !lastFour[i]) return 0;
        if (lastFour[i] != pattern[i] && lastFour[i] != Upper(pattern[i])) return 0;
    }
    return 1;
}

int DlgFileExists(LPCWSTR path) { return CmnFileExists(path) ? 1 : 0; }

LPCWSTR DlgGetLastPathKey(const DialogRecord* dialog) {
    const FileKindRow* row = DlgIsFileDialogEntry(dialog) ? KindRow(dialog) : nullptr;
    return row ? row->folderKey : nullptr;
}

void DlgRememberFileFolder(SettingsContext* ctx, const DialogRecord* dialog, LPCWSTR path) {
    LPCWSTR key = DlgGetLastPathKey(dialog);
    if (!ctx || !key || !path) return;
    WCHAR folder[DLG_FILE_CCH];
    if (!DlgFolderOf(path, folder, DLG_FILE_CCH)) return;
    CmnIniWriteString(CmnGetPrinterName(ctx), key, folder, CmnGetSettingsIniPath(ctx));
}

int DlgGetRememberedFolder(SettingsContext* ctx, const DialogRecord* dialog, LPWSTR folder) {
    LPCWSTR key = DlgGetLastPathKey(dialog);
    if (!folder) return 0;
    folder[0] = 0;
    if (!ctx || !key) return 0;
    return CmnIniGetString(CmnGetPrinterName(ctx), key, u"", folder, MAX_PATH, CmnGetSettingsIniPath(ctx)) ? 1 : 0;
}

void DlgPrepareFileDialog(SettingsContext* ctx, const DialogRecord* dialog, FileDialogBlock* block) {
    const FileKindRow* row = DlgIsFileDialogEntry(dialog) ? KindRow(dialog) : nullptr;
    if (!ctx || !row || !block) return;
    block->ofn.Flags = dialog->id == DLGID_FILEOPEN ? kMultiOpenFlags : kFileDialogFlags;
    block->title[0] = 0;
    // The name must start empty, because the cases below take an empty name as the sign that no
    // file is set.
    block->file[0] = 0;
    block->folder[0] = 0;
    // This kind's row has no filter, title or pattern, so it has to leave before SetFilter reads
    // them.
    if (row->kind == 0x8000) {
        DlgPrepareFolderChoice(ctx, block);
        return;
    }
    SetFilter(ctx, block, *row);
    StgLoadUiString(ctx, row->titleText, block->title, DLG_FILE_CCH, 1);
    switch (row->kind) {
    case 0x4000:
        StgLoadUiString(ctx, kProfileTitle, block->title, DLG_FILE_CCH, 1);
        // Replaces the general hook that DlgRunFileDialogEntry has set, so the preparation has to
        // run after that hook is stored.
        block->ofn.lpfnHook = &DlgColorProfileOpenHook;
        UiGetControlText(ctx, CTLID_wdmFavoriteProfile, block->file);
        FolderForFile(ctx, dialog, block, row->pattern);
        break;
    case 0x0400:
        UiGetControlText(ctx, CTLID_DIALOG_STAMP_IMAGE_wdmWmImage, block->file);
        FolderForFile(ctx, dialog, block, row->pattern);
        break;
    case 0x0800:
        // No remembered folder: the folder of the named file, whether it exists or not.
        if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmOvlPath)) StgReadItemText(ctx, item, block->file);
        if (block->file[0]) {
            DlgFolderOf(block->file, block->folder, MAX_PATH);
        } else {
            lstrcpynW(block->file, row->pattern, DLG_FILE_CCH);
            FallbackFolder(block->folder);
        }
        break;
    case 0x1000:
        UiGetControlText(ctx, CTLID_DIALOG_OVERLAY_wdmWmImage, block->file);
        FolderForFile(ctx, dialog, block, row->pattern);
        break;
    // The settings-file kinds 0x0100, 0x0200 and 0x2000 take no name from a control or item, so
    // they start from the pattern and the remembered folder.
    default:
        lstrcpynW(block->file, row->pattern, DLG_FILE_CCH);
        if (!DlgGetRememberedFolder(ctx, dialog, block->folder)) FallbackFolder(block->folder);
        break;
    }
}

int DlgRunFileDialog(SettingsContext* ctx, const DialogRecord* dialog, FileDialogBlock* block, LPWSTR file) {
    WORD kind = DlgGetFileKind(dialog);
    if (!ctx || !ctx->state || !kind || !block || !file) return 0;
    BOOL chosen = (kind == 0x0200 || kind == 0x2000) ? GetSaveFileNameW(&block->ofn) : GetOpenFileNameW(&block->ofn);
    if (!chosen) {
        // Cancelling and failing both give FALSE, but CommDlgExtendedError is 0 after a cancel, so
        // this call is made for real errors alone.
        if (CommDlgExtendedError()) UiClearPendingOnClose(ctx, 0, 0, 0, 1);
        return 0;
    }
    switch (kind) {
    case 0x4000:
        UiSetControlText(ctx, CTLID_wdmFavoriteProfile, file);
        break;
    case 0x0400:
        UiSetControlText(ctx, CTLID_DIALOG_STAMP_IMAGE_wdmWmImage, file);
        break;
    case 0x0800:
        if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmOvlPath)) StgWriteItemText(ctx, item, file);
        break;
    case 0x1000:
        UiSetControlText(ctx, CTLID_DIALOG_OVERLAY_wdmWmImage, file);
        break;
    case 0x8000:
        // A folder choice returns here, so neither the remembered folder nor the last chosen file
        // changes.
        return chosen;
    default:
        break;
    }
    DlgRememberFileFolder(ctx, dialog, file);
    lstrcpynW(g_lastChosenFile, file, DLG_FILE_CCH);
    // The offset counts characters from the start of the block's file buffer. It fits the kept
    // copy when file is that same buffer, which is what DlgRunFileDialogEntry passes.
    g_lastFileOffset = block->ofn.nFileOffset;
    return chosen;
}

LPCWSTR DlgGetLastChosenFile(void) { return g_lastChosenFile; }

int DlgGetLastFileOffset(void) { return g_lastFileOffset; }

namespace {

// Sets "[VDLX] USED" in every existing file of the preset and quality indexes; the
// files are never created.
void MarkListedFiles(SettingsContext* ctx, LPCWSTR value) {
    LPCWSTR section = PrsGetListSection(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    struct List {
        LPCWSTR format;
        int count;
    };
    const List lists[] = {{u"PresetList%d", PrsGetPresetCount(ctx)}, {u"QualityList%d", PrsGetQualityCount(ctx)}};
    for (const List& list : lists) {
        for (int slot = 0; slot < list.count; ++slot) {
            WCHAR key[32];
            wsprintfW(key, list.format, slot);
            WCHAR file[MAX_PATH] = {};
            // An empty entry or a missing file is skipped here, which keeps the write below from
            // touching a path with no file behind it.
            if (!CmnIniGetString(section, key, u"", file, MAX_PATH, ini) || !DlgFileExists(file)) continue;
            CmnIniWriteString(u"VDLX", u"USED", value, file);
        }
    }
}

}  // namespace

int DlgIsListedSettingsFile(SettingsContext* ctx, LPCWSTR path) {
    if (!ctx || !path || !path[0]) return 0;
    // The mark is written through the listed spelling and read through the caller's, so a short
    // 8.3 path and its long form meet in the same file.
    MarkListedFiles(ctx, u"1");
    // A missing file is not read as an INI file (which would leave it alone anyway).
    int used = DlgFileExists(path) && CmnIniGetInt(u"VDLX", u"USED", 0, path) == 1 ? 1 : 0;
    // Runs whatever was found, so that a later call does not see the marks of this one.
    MarkListedFiles(ctx, u"0");
    return used;
}

// A common file dialog of the launcher: the block filled, the dialog run, and the action
// its hook chose carried out on the chosen path. -1 when the block cannot be had.
INT_PTR DlgRunFileDialogEntry(SettingsContext* ctx, HMODULE module, DialogRecord* record, HWND owner) {
    // GPTR fills the block with zeroes, so the dialog fields not set below are null or 0.
    CmnGlobalBlock holder(GlobalAlloc(GPTR, sizeof(FileDialogBlock)));
    auto* block = holder.As<FileDialogBlock>();
    if (!block) return -1;
    OPENFILENAMEW& ofn = block->ofn;
    ofn.lStructSize = sizeof(OPENFILENAMEW);
    ofn.hwndOwner = owner;
    ofn.hInstance = module;
    ofn.lpstrFile = block->file;
    ofn.nMaxFile = DLG_FILE_CCH;
    ofn.lpstrInitialDir = block->folder;
    ofn.lpstrTitle = block->title;
    ofn.lpstrFilter = block->filter;
    ofn.nFilterIndex = 1;
    ofn.lpTemplateName = MAKEINTRESOURCEW(record->id);
    ofn.lpfnHook = DlgFileDialogHook;
    // The common dialog hands the address of this record to the hook with WM_INITDIALOG, and the
    // context can be taken from it there.
    ofn.lCustData = reinterpret_cast<LPARAM>(ctx);
    ofn.lpstrDefExt = DlgGetFilePattern(record) + 2;
    DlgPrepareFileDialog(ctx, record, block);
    // Cleared so that an action left by an earlier dialog is not carried out when this one sets
    // none.
    ctx->state->fileDialogResult = 0;
    INT_PTR result = DlgRunFileDialog(ctx, record, block, block->file);
    if (result) {
        int action = ctx->state->fileDialogResult;
        if (action >= UI_FILE_SAVE && action <= UI_FILE_DELETE) {
            int done = UiRunFileDialogAction(ctx, record->id, action, block->file);
            // A save reports its own outcome; for the other actions the caller still sees the
            // dialog's result, that a file was chosen.
            if (action == UI_FILE_SAVE) result = done;
        }
    }
    return result;
}
