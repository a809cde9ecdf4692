// The dialog launcher: modal dialogs, secondary property sheets and file dialogs, each
// inside an undo point of the settings, and the actions of the settings-file dialogs.
#include "ui/engine/ui_launcher.h"

#include <cstring>

#include "common/persist/persist.h"
#include "common/system/cmn_whole_files.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_feature_dialogs.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_sheet_pages.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_packages.h"
#include "ui/setup/ui_build.h"
#include "ui/setup/ui_messages.h"

namespace {

// Dialog-record flags.
constexpr WORD kSheetGroupFlag = 0x0020;

constexpr DWORD kSheetHeaderSize = 96;
constexpr UINT kSheetGroupCaption = 5001;
constexpr int kPackagePathCch = 260;
constexpr WCHAR kPackageFolder[] = u"\\vdlx\\";
// The settings file was saved without its package: the packages' folder is a link.
constexpr UINT kPackageRefusedMessage = 10097;

// True when the model disables the record's page node.
bool PageNodeDisabled(SettingsContext* ctx, const DialogRecord* record) {
    if (!record->symbolKey) return false;
    const BYTE* node = StgGetItemNode(ctx, record->symbolKey);
    return node && MdlIsOptionDisabled(node, 0, ctx);
}

// The secondary sheet of the dialogs that share the selection flag: those outside the
// group of flag 0x20, and those of the group whose page node is not disabled.
INT_PTR RunSecondarySheet(SettingsContext* ctx, HMODULE module, int mode, const DialogRecord* record, HWND owner) {
    DialogTable* table = ctx->dialogTable;
    WORD selection = (record->flags & kSheetGroupFlag) ? kSheetGroupFlag : WORD(mode);
    auto selected = [&](DialogRecord* r) {
        if (!(r->flags & selection)) return false;
        return !(r->flags & kSheetGroupFlag) || !PageNodeDisabled(ctx, r);
    };
    UINT count = 0, start = 0;
    for (int i = 0; table && i < table->count; ++i) {
        DialogRecord* r = &table->dialogs[i];
        if (!selected(r)) continue;
        r->page = nullptr;
        if (r->id == record->id) start = count;
        ++count;
    }
    // The records follow one another at the size they give (96 bytes each).
    CmnGlobalBlock block(GlobalAlloc(GPTR, SIZE_T(count ? count : 1) * UI_PAGE_SIZE));
    auto* pages = block.As<BYTE>();
    if (!pages) return -1;
    UINT n = 0;
    for (int i = 0; table && i < table->count; ++i) {
        DialogRecord* r = &table->dialogs[i];
        if (!selected(r)) continue;
        PROPSHEETPAGEW page{};
        page.dwSize = UI_PAGE_SIZE;
        page.dwFlags = PSP_HASHELP;
        page.hInstance = module;
        page.pszTemplate = MAKEINTRESOURCEW(r->id);
        page.pfnDlgProc = UiPageProc;
        page.lParam = reinterpret_cast<LPARAM>(ctx);
        std::memcpy(pages + SIZE_T(n++) * UI_PAGE_SIZE, &page, UI_PAGE_SIZE);
    }
    WCHAR caption[STG_TEXT_CCH] = {};
    if (selection == kSheetGroupFlag)
        StgLoadUiString(ctx, kSheetGroupCaption, caption, STG_TEXT_CCH, 0);
    else
        lstrcpynW(caption, CmnGetPrinterName(ctx), STG_TEXT_CCH);
    PROPSHEETHEADERW header{};
    header.dwSize = kSheetHeaderSize;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
    if (CmnIsVistaOrLater()) header.dwFlags |= PSH_NOCONTEXTHELP;
    header.hwndParent = owner;
    header.hInstance = module;
    header.pszCaption = caption;
    header.nPages = count;
    header.nStartPage = start;
    header.ppsp = reinterpret_cast<LPCPROPSHEETPAGEW>(pages);
    return PropertySheetW(&header);
}

INT_PTR RunModalDialog(SettingsContext* ctx, HMODULE module, DialogRecord* record, HWND owner) {
    UiSetCurrentDialog(ctx, record->id);
    record->modal = 1;
    INT_PTR result =
        DialogBoxParamW(module, MAKEINTRESOURCEW(record->id), owner, UiDialogProc, reinterpret_cast<LPARAM>(ctx));
    record->modal = 0;
    if (ctx->state->ownerDialog == record->id) ctx->state->ownerDialog = 0;
    return result;
}

}  // namespace

namespace {

// The folder where packages live, with its trailing "\\"; false when unknown.
bool PackagesRoot(SettingsContext* ctx, WCHAR (&root)[CMN_PATH_CCH + 8]) {
    DWORD length = CmnGetCommonSettingsFolder(root, CMN_PATH_CCH, ctx);
    if (!length || length >= CMN_PATH_CCH) return false;
    while (length && root[length - 1] == u'\\') root[--length] = 0;
    lstrcatW(root, kPackageFolder);
    return true;
}

}  // namespace

int UiIsPackagePath(SettingsContext* ctx, LPCWSTR path) {
    if (!ctx || !path || !path[0]) return 0;
    WCHAR root[CMN_PATH_CCH + 8] = {};
    if (!PackagesRoot(ctx, root)) return 0;
    int rootLength = lstrlenW(root);
    if (lstrlenW(path) <= rootLength || _wcsnicmp(path, root, size_t(rootLength)) != 0) return 0;
    for (LPCWSTR p = path + rootLength - 1; *p; ++p)
        if (p[0] == u'\\' && p[1] == u'.' && p[2] == u'.' && (p[3] == u'\\' || p[3] == 0)) return 0;
    return 1;
}

namespace {

// Whether the folder where packages live is refused for a link.
bool PackageFolderRefused(SettingsContext* ctx) {
    WCHAR root[CMN_PATH_CCH + 8] = {};
    return PackagesRoot(ctx, root) && InstIsFolderRefused(root) != 0;
}

// A save: the package of the settings file, then the file itself and its template.
// Each file reaches the disk in one replacement: the settings file is written into a
// staged copy of itself that replaces it once it is whole, the template text is held
// in memory and written when the save ends, and the package is made whole before it
// takes its folder's name. The folder the user chose is the user's own: its files are
// written as the path leads, links and all; the package and the settings folders are
// held as always.
int SaveSettingsFile(SettingsContext* ctx, WORD dialogId, LPCWSTR path) {
    CmnUserFolderScope user(path);
    WCHAR templateText[CMN_PATH_CCH];
    CmnIniHeldFile heldTemplate(ctx, InstBuildTemplatePath(templateText, ctx));
    CmnStagedCopy file(path);
    CmnGlobalBlock block(GlobalAlloc(GPTR, kPackagePathCch * 2 * sizeof(WCHAR)));
    if (auto* package = block.As<WCHAR>()) {
        // A package left without its list is deleted only where packages live.
        if (!InstSaveSettingsPackage(path, file.Path(), package, ctx)) {
            if (package[0] && UiIsPackagePath(ctx, package)) InstDeleteFolder(package);
            // The settings file is saved as ever; a package refused for a link is told,
            // naming the link.
            if (PackageFolderRefused(ctx) && !UiTellRefusals(ctx, nullptr, kPackageRefusedMessage))
                UiShowWarningBox(ctx, nullptr, kPackageRefusedMessage, MB_OK);
        }
    }
    int result = PrsSaveSettingsIni(ctx->printer, file.Path(), 0, ctx);
    UiClearItemMarks(ctx);
    if (result == 1) {
        InstSaveSettingsTemplate(ctx->printer, file.Path(), 0, ctx);
        UiClearItemMarks(ctx);
        if (!file.Commit()) {
            result = 0;
            StgSetLastStatus(ctx, LONG(PRS_STATUS_SYSTEM + GetLastError()));
        }
    }
    if (result != 1 && (dialogId == DLGID_FILESAVE || dialogId == DLGID_QSTOPENSAVE)) {
        // A save that failed says so, from either save dialog; a failed write keeps the
        // system's error code above the file statuses.
        DWORD status = DWORD(StgGetLastStatus(ctx));
        UiShowSystemError(ctx, status >= PRS_STATUS_SYSTEM ? status - PRS_STATUS_SYSTEM : status, nullptr);
    }
    return result;
}

}  // namespace

int UiRunFileDialogAction(SettingsContext* ctx, WORD dialogId, int action, LPCWSTR path) {
    if (!ctx || !ctx->state || !path) return 0;
    switch (action) {
    case UI_FILE_SAVE:
        return SaveSettingsFile(ctx, dialogId, path);
    case UI_FILE_LOAD: {
        BOOL loaded = PrsLoadSettingsIni(ctx->printer, path, 0, ctx);
        UiRefreshStampList(ctx);
        UiRefreshOrientationPictureLists(ctx);
        UiRefreshInputTrayLists(ctx);
        UiRefreshPresetSelectors(ctx);
        UiRefreshOutputTrayLists(ctx);
        UiRefreshPaperSizeLists(ctx);
        return loaded ? 1 : 0;
    }
    case UI_FILE_DELETE:
        if (!DeleteFileW(path)) return 0;
        InstDeletePackage(path, ctx);
        return 1;
    default:
        return 0;
    }
}

int UiLaunchDialog(SettingsContext* ctx, int mode, WORD dialogId, HWND owner) {
    if (!ctx || !ctx->state) return -1;
    HMODULE module = StgLoadUiResourceDll(ctx);
    if (!module) return -1;
    SettingsState* state = ctx->state;
    WORD caller = UiGetCurrentDialog(ctx);
    UiSetCurrentDialog(ctx, dialogId);
    StgPushHistory(ctx);
    DialogRecord* record = StgFindDialog(ctx, dialogId);
    if (!record) {
        StgPopHistory(ctx, 1);
        UiSetCurrentDialog(ctx, caller);
        return 0;
    }

    INT_PTR result;
    if (UiGetFeatureDialogs().isFileDialogEntry(record))
        result = UiGetFeatureDialogs().runFileDialog(ctx, module, record, owner);
    else if ((mode & UI_LAUNCH_SHEET_MASK) || (record->flags & kSheetGroupFlag))
        result = RunSecondarySheet(ctx, module, mode, record, owner);
    else
        result = RunModalDialog(ctx, module, record, owner);

    // The dialog or page current when the dialog ended names the event's record.
    DialogRecord* ended = StgFindDialog(ctx, UiGetCurrentDialog(ctx));
    UiSetCurrentDialog(ctx, caller);
    if (state->uiSheetChanged) {
        StgPopHistory(ctx, 0);
        if (ended) StgBroadcastEvent(ctx, EXT_EVENT_DIALOG_KEPT, ended);
        DialogRecord* callerPage = owner ? StgFindDialog(ctx, caller) : nullptr;
        if (callerPage) {
            auto* callerWindow = static_cast<HWND>(callerPage->page);
            if (UiDialogMarksChanged(dialogId) && callerWindow)
                SendMessageW(GetParent(callerWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(callerWindow), 0);
            UiRefreshPage(ctx, callerPage, 1);
        }
    } else {
        // Restoring brings back the settings and the change word as they were.
        StgPopHistory(ctx, 1);
        if (ended) StgBroadcastEvent(ctx, EXT_EVENT_DIALOG_CANCELLED, ended);
    }
    return int(result);
}
