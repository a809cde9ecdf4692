// Feature module 1: the stamp list of page 1003 and its buttons, the entry dialogs
// 1022 (text), 1023 (picture) and 1037 (overlay), the header and footer dialog 1024,
// the font list of the copy-guard dialog 4017, and the upkeep of the stamp entries
// ("Stamp%d%s" sections of the settings INI, counted by "StampCount").
#include "ui/dialogs/dlg_stamps.h"

#include "common/persist/persist.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_refresh.h"
#include "ui/dialogs/dlg_stamp_preview.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_picture_controls.h"
#include "ui/engine/ui_settings.h"
#include "ui/setup/ui_messages.h"

namespace {

// Dialog 1024.
constexpr WORD kMarginEdits[] = {CTLID_qdmMarginOdd, CTLID_qdmMarginEven, CTLID_DIALOG_MARGIN_qdmShiftMarginX,
                                 CTLID_DIALOG_MARGIN_qdmShiftMarginY};
constexpr WORD kMarginButtons[] = {IDOK, IDCANCEL, 9, CTLID_MARGIN_BUTTON_DEFAULT};

// Hints in the change word.
constexpr DWORD kNewEntryHint = 0x20000000;
constexpr DWORD kCaptionHint = 0x02000000;
constexpr DWORD kHintLow = 0xFFFF;

// Messages.
constexpr UINT kFixedEntryMessage = 10041;
constexpr UINT kDeleteMessage = 10029;
constexpr UINT kNotSavedMessage = 10096;
constexpr UINT kDeleteOverlayMessage = 10063;

constexpr int kGlobalFeatureGroup = 6;
constexpr int kTextCch = 1025;
constexpr WCHAR kVerticalMark = u'@';

// The optional group of dialog 1024: edge and corner, crop marks, creep.
bool InOptionalGroup(WORD id) { return (id >= 3181 && id <= 3195) || id == 3198 || id == 3209; }

template <size_t N>
bool In(const WORD (&ids)[N], WORD id) {
    for (WORD x : ids)
        if (x == id) return true;
    return false;
}

// The control's window, or the dialog's child of its id.
HWND ControlWindow(const DialogRecord* dialog, const ControlRecord* control) {
    if (!control) return nullptr;
    if (HWND window = UiControlWindow(control)) return window;
    HWND page = UiDialogWindow(dialog);
    return page ? GetDlgItem(page, control->controlId) : nullptr;
}

HWND ChildOf(const DialogRecord* dialog, WORD id) {
    HWND page = UiDialogWindow(dialog);
    return page ? GetDlgItem(page, id) : nullptr;
}

// The stamp list of a page and its window (both null when the page lacks it).
struct StampList {
    ControlRecord* control = nullptr;
    HWND window = nullptr;
    int Count() const { return window ? int(SendMessageW(window, CB_GETCOUNT, 0, 0)) : 0; }
    int Selection() const { return window ? int(SendMessageW(window, CB_GETCURSEL, 0, 0)) : -1; }
};
StampList ListOf(SettingsContext* ctx, DialogRecord* dialog) {
    StampList list;
    list.control = dialog ? StgFindControlById(ctx, dialog, CTLID_qdmWmID) : nullptr;
    list.window = list.control ? ControlWindow(dialog, list.control) : nullptr;
    return list;
}

// A message of the UI resource module in a box owned by the page, captioned with the
// printer's name.
int ShowMessage(SettingsContext* ctx, HWND owner, UINT id, UINT style) {
    WCHAR text[STG_TEXT_CCH] = {};
    StgLoadUiString(ctx, id, text, STG_TEXT_CCH, 1);
    LPCWSTR caption = CmnGetPrinterName(ctx);
    return UiMessageBox(owner, text, caption ? caption : u"", style);
}

// A stamp the settings INI did not take: what refused it is named where there is one.
void NotSaved(SettingsContext* ctx, DialogRecord* dialog) {
    if (!UiTellRefusals(ctx, UiDialogWindow(dialog), kNotSavedMessage))
        ShowMessage(ctx, UiDialogWindow(dialog), kNotSavedMessage, MB_ICONWARNING);
}

int ControlCommand(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
    UiControlCommand(ctx, dialog, control, wParam, lParam);
    return 1;
}

// The entries' item data are their places in the list.
void Renumber(HWND list) {
    const int count = list ? int(SendMessageW(list, CB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) SendMessageW(list, CB_SETITEMDATA, WPARAM(i), LPARAM(i));
}

// The name an entry shows: the name setting of its kind's dialog.
void EntryName(SettingsContext* ctx, WCHAR (&name)[kTextCch]) {
    name[0] = 0;
    WORD control = 0;
    switch (StgGetItemValue(ctx, QDV_qdmWmKind, nullptr)) {
    case 1: control = CTLID_wdmWmCharName; break;
    case 2: control = CTLID_DIALOG_STAMP_IMAGE_wdmWmImageName; break;
    case 3: control = CTLID_DIALOG_OVERLAY_wdmWmImageName; break;
    default: lstrcpynW(name, u"read error", kTextCch); return;
    }
    if (!UiGetControlText(ctx, control, name)) name[0] = 0;
    name[kTextCch - 1] = 0;
}

// ---- Font lists ----

struct FontFill {
    HWND list;
};

int CALLBACK AddTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* fill = reinterpret_cast<FontFill*>(param);
    if (!font || !fill || !(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == kVerticalMark) return 1;
    LRESULT at = SendMessageW(fill->list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
    if (at >= 0) SendMessageW(fill->list, CB_SETITEMDATA, WPARAM(at), LPARAM(at));
    return 1;
}

// The entry whose text is exactly the face (case counts), or -1.
int FindFace(HWND list, LPCWSTR face) {
    const int count = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(i), 0);
        if (length < 0 || length >= kTextCch) continue;
        WCHAR text[kTextCch] = {};
        SendMessageW(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        if (lstrcmpW(text, face) == 0) return i;
    }
    return -1;
}

void WriteFace(SettingsContext* ctx, WORD fontItem, LPCWSTR face) {
    if (ItemDescriptor* item = StgFindItem(ctx, fontItem)) StgWriteItemText(ctx, item, face);
}

// The face selected: the one given, else the first entry; written into the font item.
void SelectFace(SettingsContext* ctx, HWND list, WORD fontItem, LPCWSTR face) {
    int at = FindFace(list, face);
    if (at < 0) at = 0;
    WCHAR text[kTextCch] = {};
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(at), 0);
    if (length < 0 || length >= kTextCch) return;
    SendMessageW(list, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
    WriteFace(ctx, fontItem, text);
}

// ---- Page 1003 and the entry dialogs ----

// The check box: a tick applies the entry the list shows.
int SwitchCommand(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
    HWND box = ControlWindow(dialog, control);
    if (!box) return 0;
    const bool ticked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (ticked == (UiGetControlValue(ctx, control) != 0)) return 0;
    if (ticked) {
        StampList list = ListOf(ctx, dialog);
        const int n = list.Selection();
        if (n >= 0 && list.control) {
            PrsApplyStamp(ctx, n);
            UiSetControlValue(ctx, list.control, uint64_t(n));
        }
    }
    return ControlCommand(ctx, dialog, control, wParam, lParam);
}

// The entry list is filled once: every entry is applied in turn to read its name, and
// the settings are put back afterwards.
int InitList(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control) {
    HWND window = ControlWindow(dialog, control);
    if (!window) return 0;
    if (SendMessageW(window, CB_GETCOUNT, 0, 0) == 0) {
        StgPushHistory(ctx);
        const int count = PrsGetStampCount(ctx);
        for (int n = 0; n < count && n < DLG_STAMP_LIMIT; ++n) {
            PrsApplyStamp(ctx, n);
            UiSetControlValue(ctx, control, uint64_t(n));
            WCHAR name[kTextCch];
            EntryName(ctx, name);
            LRESULT at = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            if (at >= 0) SendMessageW(window, CB_SETITEMDATA, WPARAM(at), LPARAM(n));
        }
        StgPopHistory(ctx, 1);
    }
    SendMessageW(window, CB_SETCURSEL, WPARAM(UiGetControlValue(ctx, control)), 0);
    return 1;
}

int ListCommand(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
    HWND window = ControlWindow(dialog, control);
    const int n = window ? int(SendMessageW(window, CB_GETCURSEL, 0, 0)) : -1;
    if (n < 0) return 1;
    PrsApplyStamp(ctx, n);
    UiSetControlValue(ctx, control, uint64_t(n));
    return ControlCommand(ctx, dialog, control, wParam, lParam);
}

// Delete: the fixed entries and no selection are told off; otherwise, once the user
// agrees, the entry goes, the current entry is applied again and the stamp is off.
int DeleteCommand(SettingsContext* ctx, DialogRecord* dialog) {
    HWND page = UiDialogWindow(dialog);
    StampList list = ListOf(ctx, dialog);
    if (!list.window) return 1;
    const int n = list.Selection();
    if (n < DLG_STAMP_FIXED) {
        ShowMessage(ctx, page, kFixedEntryMessage, MB_ICONWARNING);
        return 1;
    }
    ControlRecord* overlay = StgFindControlById(ctx, dialog, CTLID_EDIT_BUTTON_OVERLAY);
    const bool overlayHidden = overlay && (overlay->state & UI_CONTROL_SHOWN_BITS) == 1;
    if (ShowMessage(ctx, page, overlayHidden ? kDeleteOverlayMessage : kDeleteMessage, MB_OKCANCEL) != IDOK) return 1;
    SendMessageW(list.window, CB_DELETESTRING, WPARAM(n), 0);
    DlgDeleteStampEntry(ctx, n);
    Renumber(list.window);
    int current = int(StgGetValueCode(ctx, QDV_qdmWmID, nullptr));
    if (current < 0 || current >= list.Count()) current = 0;
    PrsApplyStamp(ctx, current);
    if (list.control) UiSetControlValue(ctx, list.control, uint64_t(current));
    SendMessageW(list.window, CB_SETCURSEL, WPARAM(current), 0);
    InvalidateRect(list.window, nullptr, TRUE);
    StgSetValueCode(ctx, QDV_qdmFuncSelectWaterMark, 0);
    if (HWND box = ChildOf(StgFindDialog(ctx, DLGID_EDIT), CTLID_qdmFuncSelectWaterMark))
        SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    return 1;
}

// What a new-entry or edit button opens.
struct EntryDialog {
    DWORD hint;
    int kind;
    WORD nameControl;
    WORD dialog;
};
constexpr EntryDialog kNewEntries[] = {
    {0x2000091A, 1, CTLID_wdmWmCharName, DLGID_DIALOG_STAMP_CHAR},
    {0x2000092B, 2, CTLID_DIALOG_STAMP_IMAGE_wdmWmImageName, DLGID_DIALOG_STAMP_IMAGE},
    {0x20000A15, 3, CTLID_DIALOG_OVERLAY_wdmWmImageName, DLGID_DIALOG_OVERLAY}};
constexpr EntryDialog kEditEntries[] = {
    {0x0200138D, 1, CTLID_wdmWmCharName, DLGID_DIALOG_STAMP_CHAR},
    {0x0200138E, 2, CTLID_DIALOG_STAMP_IMAGE_wdmWmImageName, DLGID_DIALOG_STAMP_IMAGE},
    {0x0200138F, 3, CTLID_DIALOG_OVERLAY_wdmWmImageName, DLGID_DIALOG_OVERLAY}};

// Opens the entry dialog with its hint. A cancelled dialog puts the settings back
// with the change word they had when it opened, hint included: the hint is taken
// away afterwards, so that it never reaches a later dialog.
void Launch(SettingsContext* ctx, DialogRecord* dialog, const EntryDialog& entry) {
    StgRaiseChange(ctx, entry.hint);
    UiLaunchDialog(ctx, UI_LAUNCH_SINGLE, entry.dialog, UiDialogWindow(dialog));
    StgClearChange(ctx, (entry.hint & ~kHintLow) | kHintLow);
}

void RedrawEntryButtons(SettingsContext* ctx, DialogRecord* dialog) {
    static constexpr WORD kButtons[] = {CTLID_EDIT_BUTTON_STAMP, CTLID_EDIT_BUTTON_CHARSTAMP,
                                        CTLID_EDIT_BUTTON_IMAGESTAMP, CTLID_EDIT_BUTTON_OVERLAY};
    for (WORD id : kButtons)
        if (HWND button = ChildOf(dialog, id)) InvalidateRect(button, nullptr, TRUE);
    UiRefreshPage(ctx, dialog, 0);
}

// A new entry or an edit of the selected one through its dialog; on OK the entry is
// saved under its place. Without a selection nothing is edited, so no entry is ever
// saved under -1.
int EntryCommand(SettingsContext* ctx, DialogRecord* dialog, WORD id) {
    StampList list = ListOf(ctx, dialog);
    if (!list.window) return 1;
    int n = list.Selection();
    int count = list.Count();
    const bool isNew = id != CTLID_EDIT_BUTTON_STAMP;
    const bool features = StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) != 0;
    bool accepted = false;
    if (isNew) {
        if (count >= DLG_STAMP_LIMIT) return 1;
        const EntryDialog& entry = kNewEntries[id == CTLID_EDIT_BUTTON_CHARSTAMP    ? 0
                                               : id == CTLID_EDIT_BUTTON_IMAGESTAMP ? 1
                                                                                    : 2];
        if (id == CTLID_EDIT_BUTTON_CHARSTAMP && features) StgSetValueCode(ctx, QDV_wdmWorkFuncValidDefaultStamp, 0);
        Launch(ctx, dialog, entry);
        if (ctx->state->uiSheetChanged) {
            StgSetItemValue(ctx, QDV_qdmWmKind, uint64_t(entry.kind));
            // Other processes may have added stamps while the dialog was open: the new
            // one goes behind the last of the list as it stands now, and the list shows
            // them all.
            n = PrsSaveNewStamp(ctx, DLG_STAMP_LIMIT);
            // A stamp the settings INI refused is not in the list: the user is told.
            if (n == PRS_STAMP_NOT_WRITTEN) NotSaved(ctx, dialog);
            if (n >= 0) {
                if (list.control) UiSetControlValue(ctx, list.control, uint64_t(n));
                SendMessageW(list.window, CB_RESETCONTENT, 0, 0);
                if (list.control) InitList(ctx, dialog, list.control);
            }
        }
    } else if (count > 0 && n >= 0) {
        if (features) StgSetValueCode(ctx, QDV_wdmWorkFuncValidDefaultStamp, 1);
        // The entry the list shows is the one edited, whether or not the stamp is on:
        // its settings (and its kind, which picks the dialog) are loaded first.
        PrsApplyStamp(ctx, n);
        const uint64_t kind = StgGetItemValue(ctx, QDV_qdmWmKind, nullptr);
        if (kind < 1 || kind > 3) {
            ctx->state->uiSheetChanged = 0;
        } else {
            const EntryDialog& entry = kEditEntries[kind - 1];
            Launch(ctx, dialog, entry);
            if (ctx->state->uiSheetChanged) {
                accepted = true;
                WCHAR name[kTextCch] = {};
                if (!UiGetControlText(ctx, entry.nameControl, name)) name[0] = 0;
                name[kTextCch - 1] = 0;
                SendMessageW(list.window, CB_DELETESTRING, WPARAM(n), 0);
                SendMessageW(list.window, CB_INSERTSTRING, WPARAM(n), reinterpret_cast<LPARAM>(name));
            }
        }
    }
    if (count > 0 && accepted && n >= 0) {
        if (list.control) UiSetControlValue(ctx, list.control, uint64_t(n));
        SendMessageW(list.window, CB_SETCURSEL, WPARAM(n), 0);
        if (!PrsSaveStamp(ctx, n)) NotSaved(ctx, dialog);
        Renumber(list.window);
    }
    RedrawEntryButtons(ctx, dialog);
    return 1;
}

void EmptyText(SettingsContext* ctx, DialogRecord* dialog, WORD id) {
    UiSetControlText(ctx, id, u"");
    if (HWND edit = ChildOf(dialog, id)) SetWindowTextW(edit, u"");
}

// The start of an entry dialog: a new entry starts from the defaults with empty
// texts; an edit shows its caption; the entry's kind is the dialog's.
int InitEntryDialog(SettingsContext* ctx, DialogRecord* dialog) {
    HWND window = UiDialogWindow(dialog);
    const DWORD change = StgGetChangeWord(ctx);
    if (change & kNewEntryHint) {
        StgClearChange(ctx, kNewEntryHint | kHintLow);
        if (ControlRecord* reset = StgFindControlById(ctx, nullptr, WORD(change & kHintLow)))
            UiNotifyNodeChange(ctx, dialog, reset->node, reset->command);
        static constexpr WORD kTexts[] = {
            CTLID_wdmWmCharName, CTLID_DIALOG_STAMP_IMAGE_wdmWmImageName, CTLID_DIALOG_OVERLAY_wdmWmImageName,
            CTLID_wdmWmChar,     CTLID_DIALOG_STAMP_IMAGE_wdmWmImage,     CTLID_DIALOG_OVERLAY_wdmWmImage};
        for (WORD id : kTexts) EmptyText(ctx, dialog, id);
        LOGFONTW lf{};
        HFONT font = window ? reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)) : nullptr;
        if (font && GetObjectW(font, sizeof lf, &lf)) WriteFace(ctx, QDV_wdmWmFontName, lf.lfFaceName);
    } else if (change & kCaptionHint) {
        StgClearChange(ctx, kCaptionHint | kHintLow);
        WCHAR caption[STG_TEXT_CCH] = {};
        StgLoadUiString(ctx, change & kHintLow, caption, STG_TEXT_CCH, 1);
        if (caption[0] && window) SetWindowTextW(window, caption);
    }
    const int kind = dialog->id == DLGID_DIALOG_STAMP_CHAR ? 1 : dialog->id == DLGID_DIALOG_STAMP_IMAGE ? 2 : 3;
    StgSetItemValue(ctx, QDV_qdmWmKind, uint64_t(kind));
    return 0;
}

// ---- Dialog 1024 without the optional group ----

RECT WindowRect(HWND window) {
    RECT r{};
    if (window) GetWindowRect(window, &r);
    return r;
}

// The optional controls shrink to a point at the placeholder, the buttons move up to
// it and the dialog becomes shorter by what the group took.
void CollapseOptionalGroup(DialogRecord* dialog) {
    HWND window = UiDialogWindow(dialog);
    HWND place = ChildOf(dialog, CTLID_MARGIN_STATIC_POINT);
    if (!window || !place) return;
    RECT at = WindowRect(place);
    const LONG bottom = at.bottom;
    DlgScreenRectToClient(window, &at);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (InOptionalGroup(WORD(GetDlgCtrlID(child)))) MoveWindow(child, at.left, at.top, 1, 1, TRUE);
    HWND ok = ChildOf(dialog, IDOK);
    const RECT okRect = WindowRect(ok);
    const LONG okTop = okRect.top, okHeight = okRect.bottom - okRect.top;
    for (WORD id : kMarginButtons) {
        HWND button = ChildOf(dialog, id);
        if (!button) continue;
        RECT r = WindowRect(button);
        DlgScreenRectToClient(window, &r);
        MoveWindow(button, r.left, at.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    if (HWND unit = ChildOf(dialog, CTLID_MARGIN_BUTTON_UNIT)) {
        RECT form = WindowRect(ChildOf(dialog, CTLID_HF_STATIC_STR_FORM));
        DlgScreenRectToClient(window, &form);
        RECT r = WindowRect(unit);
        DlgScreenRectToClient(window, &r);
        MoveWindow(unit, r.left, form.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    RECT self = WindowRect(window);
    LONG x = self.left, y = self.top;
    if (HWND parent = GetParent(window)) {
        const RECT p = WindowRect(parent);
        x = p.left;
        y = p.top + okHeight;
    }
    const LONG height = (self.bottom - self.top) - (ok ? okTop - bottom : 0);
    MoveWindow(window, x, y, self.right - self.left, height, TRUE);
}

}  // namespace

// ---- Font lists ----

void DlgFillFontCombo(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WORD fontItem) {
    HWND list = ControlWindow(dialog, control);
    ItemDescriptor* item = ctx ? StgFindItem(ctx, fontItem) : nullptr;
    if (!list || !item) return;
    if (HDC screen = GetDC(nullptr)) {
        FontFill fill{list};
        EnumFontFamiliesW(screen, nullptr, &AddTrueTypeFace, reinterpret_cast<LPARAM>(&fill));
        ReleaseDC(nullptr, screen);
    }
    if (SendMessageW(list, CB_GETCOUNT, 0, 0) <= 0) return;
    WCHAR face[kTextCch] = {};
    if ((item->typeWord & 0xFFFF) < kTextCch) StgReadItemText(ctx, item, face);
    face[kTextCch - 1] = 0;
    const int at = face[0] ? FindFace(list, face) : -1;
    if (at >= 0) {
        SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
        return;
    }
    WCHAR fallback[LF_FACESIZE] = {};
    PrsGetDefaultFontName(ctx, fallback, LF_FACESIZE);
    SelectFace(ctx, list, fontItem, fallback);
}

void DlgFontComboChanged(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WORD fontItem) {
    HWND list = ControlWindow(dialog, control);
    if (!ctx || !list) return;
    const int at = int(SendMessageW(list, CB_GETCURSEL, 0, 0));
    if (at < 0) return;
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(at), 0);
    if (length < 0 || length >= kTextCch) return;
    WCHAR face[kTextCch] = {};
    SendMessageW(list, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(face));
    WriteFace(ctx, fontItem, face);
}

void DlgResetFontCombo(SettingsContext* ctx, DialogRecord* dialog, ControlRecord*, WORD fontItem, WORD listId) {
    HWND list = ChildOf(dialog, listId);
    if (!ctx || !list || !dialog) return;
    WCHAR face[kTextCch] = {};
    const bool locked = StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && CndIsDefaultLocked(ctx);
    const WORD lockedItem = dialog->id == DLGID_DIALOG_MARGIN      ? QDV_qdmHFFontName
                            : dialog->id == DLGID_DIALOG_ILLEGALCOPY_PROTECT ? QDV_qdmCopyProtectFontName
                                                             : 0;
    ItemDescriptor* item = locked && lockedItem ? StgFindItem(ctx, lockedItem) : nullptr;
    if (item && (item->typeWord & 0xFFFF) < kTextCch) {
        StgReadItemText(ctx, item, face);
        face[LF_FACESIZE] = 0;
    } else {
        PrsGetDefaultFontName(ctx, face, LF_FACESIZE);
    }
    SelectFace(ctx, list, fontItem, face);
}

// ---- Hooks ----

namespace {

// A dialog's font list and the Default button that resets it.
struct FontPair {
    WORD defaultButton;
    WORD list;
    WORD fontItem;
};

int FontControls(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
                 LPARAM lParam, const FontPair& pair) {
    if (control->controlId == pair.defaultButton && message == WM_COMMAND) {
        ControlCommand(ctx, dialog, control, wParam, lParam);
        DlgResetFontCombo(ctx, dialog, control, pair.fontItem, pair.list);
        return 1;
    }
    if (control->controlId != pair.list) return 0;
    if (message == WM_INITDIALOG) {
        if (HWND list = ControlWindow(dialog, control)) {
            SendMessageW(list, CB_RESETCONTENT, 0, 0);
            DlgFillFontCombo(ctx, dialog, control, pair.fontItem);
            ShowWindow(list, SW_SHOW);
        }
        return 1;
    }
    if (message == WM_COMMAND) {
        DlgFontComboChanged(ctx, dialog, control, pair.fontItem);
        return 1;
    }
    return 0;
}

}  // namespace

int DlgStampListHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam) {
    if (!ctx || !ctx->state || !dialog) return 0;
    if (!control) {
        const bool entryDialog = dialog->id == DLGID_DIALOG_STAMP_CHAR || dialog->id == DLGID_DIALOG_STAMP_IMAGE ||
                                 dialog->id == DLGID_DIALOG_OVERLAY;
        return entryDialog && message == WM_INITDIALOG ? InitEntryDialog(ctx, dialog) : 0;
    }
    const WORD id = control->controlId;
    if (message == WM_COMMAND && LOWORD(wParam) != id) return 0;
    switch (id) {
    case CTLID_wdmWmFontName:
        if (message == WM_INITDIALOG) {
            DlgFillFontCombo(ctx, dialog, control, QDV_wdmWmFontName);
            return 1;
        }
        if (message == WM_COMMAND) {
            DlgFontComboChanged(ctx, dialog, control, QDV_wdmWmFontName);
            return 1;
        }
        return 0;
    case CTLID_STAMP_CHAR_BUTTON_DEFAULT:
        if (message != WM_COMMAND) return 0;
        ControlCommand(ctx, dialog, control, wParam, lParam);
        DlgResetFontCombo(ctx, dialog, control, QDV_wdmWmFontName, CTLID_wdmWmFontName);
        return 1;
    case CTLID_qdmFuncSelectWaterMark:
        return message == WM_COMMAND ? SwitchCommand(ctx, dialog, control, wParam, lParam) : 0;
    case CTLID_qdmWmID:
        if (message == WM_INITDIALOG) return InitList(ctx, dialog, control);
        return message == WM_COMMAND ? ListCommand(ctx, dialog, control, wParam, lParam) : 0;
    case CTLID_EDIT_BUTTON_DEFAULT:
        if (message != WM_COMMAND) return 0;
        ControlCommand(ctx, dialog, control, wParam, lParam);
        PrsApplyStamp(ctx, int(StgGetValueCode(ctx, QDV_qdmWmID, nullptr)));
        return 1;
    case CTLID_EDIT_BUTTON_STAMP_DEL:
        return message == WM_COMMAND ? DeleteCommand(ctx, dialog) : 0;
    case CTLID_EDIT_BUTTON_STAMP:
    case CTLID_EDIT_BUTTON_CHARSTAMP:
    case CTLID_EDIT_BUTTON_IMAGESTAMP:
    case CTLID_EDIT_BUTTON_OVERLAY:
        return message == WM_COMMAND ? EntryCommand(ctx, dialog, id) : 0;
    default:
        return 0;
    }
}

int DlgMarginHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM lParam) {
    if (!ctx || !dialog || !control) return 0;
    const WORD id = control->controlId;
    if (In(kMarginEdits, id)) {
        if (message != WM_COMMAND || (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE)) return 0;
        ControlCommand(ctx, dialog, control, wParam, lParam);
        UiRefreshPage(ctx, dialog, 0);
        return 1;
    }
    return FontControls(ctx, dialog, control, message, wParam, lParam,
                        FontPair{CTLID_MARGIN_BUTTON_DEFAULT, CTLID_qdmHFFontName, QDV_qdmHFFontName});
}

int DlgCopyGuardFontHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
    if (!ctx || !dialog || !control) return 0;
    return FontControls(
        ctx, dialog, control, message, wParam, lParam,
        FontPair{CTLID_ILLEGALCOPY_PROTECT_BUTTON_DEFAULT, CTLID_qdmCopyProtectFontName, QDV_qdmCopyProtectFontName});
}

int DlgStampModuleHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam, void*) {
    if (!ctx || !dialog) return 0;
    const bool forControl = control && (message != WM_COMMAND || LOWORD(wParam) == control->controlId);
    switch (dialog->id) {
    case DLGID_DIALOG_MARGIN:
        if (control) return forControl ? DlgMarginHook(ctx, dialog, control, message, wParam, lParam) : 0;
        if (message == WM_INITDIALOG && !StgIsGlobalFeatureOn(kGlobalFeatureGroup)) CollapseOptionalGroup(dialog);
        return 0;
    case DLGID_EDIT:
    case DLGID_DIALOG_STAMP_CHAR:
    case DLGID_DIALOG_STAMP_IMAGE:
    case DLGID_DIALOG_OVERLAY:
        return DlgStampListHook(ctx, dialog, control, message, wParam, lParam);
    case DLGID_DIALOG_ILLEGALCOPY_PROTECT:
        return forControl ? DlgCopyGuardFontHook(ctx, dialog, control, message, wParam, lParam) : 0;
    default:
        return 0;
    }
}

int DlgStampModuleEvent(SettingsContext* ctx, int32_t event, void* param, void*) {
    if (!ctx || !param) return 0;
    if (event == EXT_EVENT_STAMP_PREVIEW) {
        auto* stamp = static_cast<UiStampPreviewEvent*>(param);
        DlgPaintStampPreview(ctx, stamp->control, stamp->width, stamp->height, stamp->dc, &stamp->rect);
        DlgPaintCopyGuardPreview(ctx, stamp->control, stamp->width, stamp->height, stamp->dc, &stamp->rect);
        return 1;
    }
    if (event != EXT_EVENT_CONTROL_STATE) return 0;
    auto* query = static_cast<ExtHiddenQuery*>(param);
    ControlRecord* control = query->control;
    if (!control) return 0;
    const WORD id = control->controlId;
    if (id != CTLID_EDIT_BUTTON_STAMP_DEL && id != CTLID_EDIT_BUTTON_CHARSTAMP && id != CTLID_EDIT_BUTTON_IMAGESTAMP &&
        id != CTLID_EDIT_BUTTON_OVERLAY)
        return 0;
    StampList list = ListOf(ctx, query->dialog);
    if (!list.window) return 1;
    const bool disabled =
        id == CTLID_EDIT_BUTTON_STAMP_DEL ? list.Selection() < DLG_STAMP_FIXED : list.Count() >= DLG_STAMP_LIMIT;
    if (disabled) {
        control->state = uint16_t((control->state & ~UI_CONTROL_ENABLED_BITS) | UI_CONTROL_DISABLED);
        query->answered = 1;
    }
    return 1;
}

// ---- Stamp entries ----

void DlgDeleteStampEntry(SettingsContext* ctx, int n) {
    if (!ctx || n < 0) return;
    // Other processes see the list before the deletion or after it. The count stays
    // as it is until every entry behind has moved up: a deletion ended half way leaves
    // an entry twice, never a list cut short.
    CmnGlobalMutexHold hold(ctx);
    const int count = PrsGetStampCount(ctx);
    if (n >= count) return;
    StgPushHistory(ctx);
    for (int k = n + 1; k < count; ++k) {
        PrsApplyStamp(ctx, k);
        PrsSaveStamp(ctx, k - 1);
    }
    StgPopHistory(ctx, 1);
    PrsSetStampCount(ctx, DWORD(count - 1));
    PrsManagePresetImages(ctx, nullptr, 3);
}

void DlgRefreshStampEntries(SettingsContext* ctx) {
    if (!ctx) return;
    StgPushHistory(ctx);
    const int count = PrsGetStampCount(ctx);
    for (int n = 0; n < count; ++n) {
        // An entry that cannot be read (no saved stamp under its section, or one the
        // reader refuses) is left as it is rather than overwritten with the stamp
        // read before it.
        WCHAR section[64];
        PrsFormatStampSection(section, DWORD(n), ctx);
        WCHAR version[16] = {};
        if (!CmnIniGetString(section, u"QstVersion", u"", version, 16, CmnGetSettingsIniPath(ctx))) continue;
        StgSetLastStatus(ctx, PRS_STATUS_UNREADABLE);
        PrsTransferUnderSection(ctx, section, PRS_STAMP, FALSE);
        const LONG status = StgGetLastStatus(ctx);
        if (status == PRS_STATUS_HEADER || status == PRS_STATUS_UNREADABLE) continue;
        PrsSaveStamp(ctx, n);
    }
    StgPopHistory(ctx, 1);
}

void DlgLoadStampByIndex(SettingsContext* ctx, int n) {
    if (!ctx || n < 0) return;
    WCHAR section[64];
    PrsFormatStampSection(section, DWORD(n), ctx);
    PrsLoadStampSection(ctx, section);
}

int DlgReadStampCount(LPCWSTR iniPath, LPCWSTR section, SettingsContext*) {
    if (!iniPath || !section) return 0;
    return int(CmnIniGetInt(section, u"StampCount", 0, iniPath));
}

LONG DlgLoadStampSectionFromFile(LPCWSTR iniPath, int, LPCWSTR section, SettingsContext* ctx) {
    LPWSTR name = ctx ? CmnGetPrinterName(ctx) : nullptr;
    if (!name || !iniPath || !section) return PRS_STATUS_UNREADABLE;
    WCHAR saved[STG_PRINTER_NAME_CCH];
    lstrcpynW(saved, name, STG_PRINTER_NAME_CCH);
    lstrcpynW(name, section, STG_PRINTER_NAME_CCH);
    PrsLoadSettingsIni(ctx->printer, iniPath, PRS_STAMP, ctx);
    lstrcpynW(name, saved, STG_PRINTER_NAME_CCH);
    return StgGetLastStatus(ctx);
}

LONG DlgLoadStampFromFile(LPCWSTR iniPath, int ignored, int n, SettingsContext* ctx) {
    if (!ctx || n < 0) return PRS_STATUS_UNREADABLE;
    WCHAR section[64];
    PrsFormatStampSection(section, DWORD(n), ctx);
    return DlgLoadStampSectionFromFile(iniPath, ignored, section, ctx);
}

void DlgScreenRectToClient(HWND window, RECT* rect) {
    if (!window || !rect) return;
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ScreenToClient(window, &a);
    ScreenToClient(window, &b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}
