// Feature module 5's dialog hook: the installable options page (dialog 1011). The option
// list shows each option with a check picture and switches companion options on and off
// with it; the tray list shows each tray's paper, feed direction and media, and the
// controls under it edit the tray that is selected.
#include "ui/dialogs/dlg_options.h"

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "data/tables.h"
#include "platform/win32_listview.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_item_window.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_preview.h"
#include "ui/engine/ui_settings.h"

namespace {

// Draws and edits a page with two owner-drawn lists, working on settings items instead of state of
// its own. DlgOptionsHook filters the page and DlgHandleOptionsPage sends each message on by
// control id. A click on an option writes the items named in its table row, then adds companion
// options, then repaints or rebuilds the lists that depend on them. The tray list's own setting
// holds a tray value code, which is turned into a tray number that serves as an offset into runs
// of per-tray items. The controls under the list read and write those items, so the list's setting
// must be right before they are used.
constexpr WORD kFirstRemoteCode = 285, kLastRemoteCode = 288;

// DrawOption picks one of these four from two tests, installed and grey.
constexpr WORD kNotInstalled = 7001, kNotInstalledGrey = 7002, kInstalled = 7003, kInstalledGrey = 7004;
// DrawTray adds 0 or 1 to this, so the picture ids 6193 and 6194 are both used.
constexpr WORD kFeedPicture = 6193;
// The first of a run of title strings: column i takes 6001 + i, so the four columns use 6001 to
// 6004.
constexpr UINT kColumnTitles = 6001;
// DrawTray ties a meaning to each index: 0 label, 1 paper, 2 feed picture, 3 media. Another column
// needs a title string and a branch there too.
constexpr int kColumns = 4;

constexpr int kTextCch = STG_TEXT_CCH;
// A WM_COMMAND wParam with 1, the value of LBN_SELCHANGE, in the high word and no control id in
// the low word.
constexpr WPARAM kSelectionChange = 0x10000;

// Test for this before adding a tray number to an item id: the sum would otherwise name the item
// just before the run.
constexpr int kNoTray = -1;

// The options, in lookup order.
constexpr OptionRow kOptionRows[] = {
    {272, 10021, 1, 0, 0, {}, {}, {}, 1, 1},
    {148, 10057, 1, 0, 0, {}, {{10058, 0}, {10074, 0}, {10075, 0}, {10076, 0}, {10077, 0}, {10063, 0}, {10064, 0}}, {}, 0, 1},
    {146, 10014, 1, 0, 0, {}, {}, {{10058, 0}, {10074, 0}, {10075, 0}, {10076, 0}, {10077, 0}, {10064, 0}}, 0, 1},
    {145, 10070, 1, 0, 0, {}, {}, {}, 0, 1},
    {365, 10023, 1, 10110, 1, {}, {{10020, 0}, {10018, 0}}, {}, 1, 1},
    {273, 10020, 1, 0, 0, {}, {{10018, 0}, {10023, 0}, {10110, 0}}, {}, 1, 1},
    {274, 10018, 1, 0, 0, {}, {{10020, 0}, {10023, 0}, {10110, 0}}, {}, 1, 1},
    {364, 10058, 1, 0, 0, {}, {{10057, 0}, {10014, 1}, {10064, 0}}, {}, 0, 1},
    {389, 10074, 1, 0, 0, {}, {{10057, 0}, {10014, 1}, {10075, 0}, {10076, 0}, {10077, 0}, {10064, 0}}, {}, 0, 1},
    {390, 10075, 1, 0, 0, {}, {{10057, 0}, {10014, 1}, {10074, 0}, {10076, 0}, {10077, 0}, {10064, 0}}, {}, 0, 1},
    {391, 10076, 1, 0, 0, {}, {{10057, 0}, {10014, 1}, {10074, 0}, {10075, 0}, {10077, 0}, {10064, 0}}, {}, 0, 1},
    {412, 10077, 1, 0, 0, {}, {{10057, 0}, {10014, 1}, {10074, 0}, {10075, 0}, {10076, 0}, {10064, 0}}, {}, 0, 1},
    {441, 10063, 1, 0, 0, {613, 0}, {{10057, 0}}, {{10064, 0}}, 0, 1},
    {442, 10064, 1, 0, 0, {},
     {{10058, 0}, {10074, 0}, {10075, 0}, {10076, 0}, {10077, 0}, {10014, 1}, {10063, 1}, {10057, 0}}, {}, 0, 1},
    {613, 10012, 613, 0, 0, {}, {}, {{10012, 613}}, 0, 1},
    {},
};

// The rows of the tray-code table (each tray's label is the string of its value
// code), and the terminating row.
constexpr int kTrayRowLimit = 64;
// The extra row stays zero even when 64 rows are filled, and its code 0 is what stops the walk in
// DlgFindTrayRow.
struct TrayRows {
    TrayRow rows[kTrayRowLimit + 1];
};

// Copies rows until a value code of 0 or the limit of 64. The value code goes in twice, as the
// lookup key and as the label's string id.
TrayRows MakeTrayRows() {
    TrayRows made{};
    int n = 0;
    for (const ChapterTrayCodeRow* row = TblChapterTrayCodes(nullptr); row->valueCode && n < kTrayRowLimit; ++row, ++n)
        made.rows[n] = {row->trayCode, row->valueCode, row->valueCode};
    return made;
}

// A set bit under this mask means that the control is disabled, whatever the mask's name suggests.
bool Disabled(const ControlRecord* control) { return (control->state & UI_CONTROL_ENABLED_BITS) != 0; }

// Writes the pairs in table order up to the first item 0. The bound of 8 matters as well: the
// switch-on list of option 442 fills all eight places and so has no ending pair.
void Apply(SettingsContext* ctx, const OptionPair* pairs) {
    for (int i = 0; i < 8 && pairs[i].item; ++i) StgSetValueCode(ctx, WORD(pairs[i].item), pairs[i].value);
}

// Writes just the items that DlgIsOptionInstalled tests. The row's switch-on list is a separate
// step, which ClickOption takes after this one.
void SwitchOn(SettingsContext* ctx, const OptionRow* row) {
    StgSetValueCode(ctx, WORD(row->item), row->value);
    if (row->item2) StgSetValueCode(ctx, WORD(row->item2), row->value2);
}

// PSM_CHANGED goes to the parent of the page window, the property sheet, which then enables its
// Apply button. A page without a window is passed over.
void MarkChanged(DialogRecord* page) {
    if (HWND window = UiDialogWindow(page)) SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
}

ControlRecord* Find(SettingsContext* ctx, DialogRecord* page, WORD id) { return StgFindControlById(ctx, page, id); }

// This only queues a paint. The list draws itself from the settings later, so a caller has to
// write its values before control returns to the message loop.
void Repaint(SettingsContext* ctx, DialogRecord* page, WORD id) {
    if (HWND window = UiControlWindow(Find(ctx, page, id))) InvalidateRect(window, nullptr, TRUE);
}

// The tray number of the tray list's setting; kNoTray for a tray without items.
int CurrentTray(SettingsContext* ctx, DialogRecord* page) {
    ControlRecord* list = Find(ctx, page, CTLID_wdmOptionTray);
    if (!list) return kNoTray;
    int32_t tray = DlgFindTrayRow(WORD(UiGetControlValue(ctx, list)))->tray;
    return tray >= 0 && tray < DLG_TRAY_SLOTS ? int(tray) : kNoTray;
}

// The code test is needed because the terminating row has tray number 0, which would otherwise
// pass for a real tray. Numbers from 32 up give kNoTray, as they have no per-tray items.
int TrayOfCode(WORD code) {
    const TrayRow* row = DlgFindTrayRow(code);
    return row->code && row->tray >= 0 && row->tray < DLG_TRAY_SLOTS ? int(row->tray) : kNoTray;
}

// A control that the page does not have is skipped, so callers need not check for it.
void SetControl(SettingsContext* ctx, DialogRecord* page, WORD id, uint64_t code) {
    if (ControlRecord* control = Find(ctx, page, id)) UiSetControlValue(ctx, control, code);
}

// The controls under the tray list take the values of tray t.
void ShowTray(SettingsContext* ctx, DialogRecord* page, int t) {
    if (t == kNoTray) return;
    // The items of one kind have consecutive ids, so tray 3 has its paper in QDV_qdmTray1Paper +
    // 3. Paper and media pass as value codes, while orientation and lock below pass as plain item
    // values.
    SetControl(ctx, page, CTLID_wdmOptionTrayPaper, StgGetValueCode(ctx, WORD(QDV_qdmTray1Paper + t), nullptr));
    SetControl(ctx, page, CTLID_wdmOptionTrayMedia, StgGetValueCode(ctx, WORD(QDV_qdmTray1Media + t), nullptr));
    bool second = StgGetItemValue(ctx, WORD(QDV_qdmTrayOrient0 + t), nullptr) != 0;
    // The two orientation buttons share one value, the id of the chosen button, and it is set
    // through the first of them: item value 0 gives 2173, anything else 2175.
    SetControl(ctx, page, CTLID_DIALOG_OPTION_wdmOptionTrayOrient_2173,
               second ? CTLID_DIALOG_OPTION_wdmOptionTrayOrient_2175 : CTLID_DIALOG_OPTION_wdmOptionTrayOrient_2173);
    SetControl(ctx, page, CTLID_wdmOptionTrayLock, StgGetItemValue(ctx, WORD(QDV_qdmTrayLock0 + t), nullptr));
}

// The brush lives for this one call. If it cannot be created, the cell is left unfilled.
void FillCell(HDC dc, const RECT& rect, COLORREF colour) {
    if (HBRUSH brush = CreateSolidBrush(colour)) {
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
}

// A cell's text on the background colour, vertically centred from x; a text wider than
// the cell ends in an ellipsis, as a list view ends the texts it draws itself.
void WriteCell(HDC dc, const RECT& rect, int x, LPCWSTR text) {
    // The colour comes from the device context, so the caller must have set its background colour
    // before this call.
    FillCell(dc, rect, GetBkColor(dc));
    RECT room{x, rect.top, rect.right, rect.bottom};
    // A column dragged narrower than the indent leaves no room, and then only the background is
    // drawn.
    if (room.right > room.left)
        DrawTextW(dc, text, -1, &room, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// ---- Option list 2164 ----

bool IsRemoteGreyed(SettingsContext* ctx, WORD code) {
    // Codes 285 to 288, both ends included, are grey while the remote output option item has value
    // code 0.
    return code >= kFirstRemoteCode && code <= kLastRemoteCode &&
           StgGetValueCode(ctx, QDV_qdmOutputOptionTypeRemote, nullptr) == 0;
}

// Paints one row in the order background, text, picture, focus frame. The row's item data is the
// option code, which serves as table key and as string id alike.
int DrawOption(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* item) {
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || item->itemData == 0) {
        // DrawFocusRect inverts pixels, so drawing the same frame a second time removes it. A
        // message that only reports a focus change therefore needs no repaint of the row.
        if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawFocusRect(item->hDC, &item->rcItem);
        return 1;
    }
    auto code = WORD(item->itemData);
    const OptionRow* row = DlgFindOptionRow(code, 0);
    // The remote test is for codes without a table row. Such a code also never counts as
    // installed, so it shows one of the two not-installed pictures.
    bool grey = Disabled(control) || (!row && IsRemoteGreyed(ctx, code));
    bool installed = row && DlgIsOptionInstalled(ctx, row);
    HDC dc = item->hDC;
    // Kept to be put back at the end, since the device context belongs to the sender of the
    // message.
    COLORREF background = GetBkColor(dc);
    COLORREF fill = GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW);
    SetBkColor(dc, fill);
    FillCell(dc, item->rcItem, fill);
    WCHAR text[kTextCch];
    StgLoadUiString(ctx, code, text, kTextCch, 1);
    SIZE extent{};
    GetTextExtentPoint32W(dc, u"X", 1, &extent);
    SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    // The text starts two character heights from the left edge to leave room for the check
    // picture: a height of 16 pixels gives an indent of 32.
    WriteCell(dc, item->rcItem, item->rcItem.left + 2 * extent.cy, text);
    WORD picture = installed ? (grey ? kInstalledGrey : kInstalled) : (grey ? kNotInstalledGrey : kNotInstalled);
    // The picture has to follow the text, because WriteCell fills the whole row, indent included,
    // and would wipe it out.
    UiRenderPreviewImage(ctx, page, control, dc, &item->rcItem, 0, 0, picture, 1, 0);
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, background);
    if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawFocusRect(dc, &item->rcItem);
    return 1;
}

void RebuildTrayList(SettingsContext* ctx, DialogRecord* page) {
    ControlRecord* list = Find(ctx, page, CTLID_wdmOptionTray);
    if (!list || !list->window) return;
    // The entries must go first: InitTrayList returns at once while the list still holds any.
    SendMessageW(UiControlWindow(list), LVM_DELETEALLITEMS, 0, 0);
    UiInitControl(ctx, page, list);
}

// A click or the space bar toggles the selected option. The list box still sees the
// message; the check list's own toggling of its kind does not run for this list.
int ClickOption(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                LPARAM lParam) {
    HWND list = UiControlWindow(control);
    // The list box's own procedure runs first, so that the selection read below already includes
    // what this message did to it.
    if (control->savedProc)
        CallWindowProcW(reinterpret_cast<WNDPROC>(control->savedProc), list, message, wParam, lParam);
    LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives a negative value when nothing is selected. The row is also null for a
    // code that is not in the table, and then nothing is toggled.
    const OptionRow* row =
        selected >= 0 ? DlgFindOptionRow(WORD(SendMessageW(list, LB_GETITEMDATA, WPARAM(selected), 0)), 0) : nullptr;
    if (row && !Disabled(control)) {
        if (!DlgIsOptionInstalled(ctx, row)) {
            SwitchOn(ctx, row);
            Apply(ctx, row->on);
        } else {
            // A value of 1 turns into 0. For option 613 the value is 613 and this writes -612 as
            // an unsigned number, but its switch-off list then puts 613 back, so that option stays
            // installed. The list must therefore be applied after this write.
            StgSetValueCode(ctx, WORD(row->item), uint64_t(1 - int64_t(row->value)));
            Apply(ctx, row->off);
        }
        // Runs after the on and off lists, because those may have removed a companion that another
        // installed option needs.
        int flags = DlgAddRequiredOptions(ctx, row);
        if (row->repaint || (flags & 2)) InvalidateRect(list, nullptr, TRUE);
        // A rebuild is asked for either by the clicked option's own row or by a companion that was
        // switched on with it.
        if (row->tray || (flags & 1)) RebuildTrayList(ctx, page);
    }
    UiSetControlValue(ctx, control, 0);
    UiControlCommand(ctx, page, control, kSelectionChange, 0);
    MarkChanged(page);
    UiRefreshPage(ctx, page, 0);
    return 1;
}

// The list reacts when the mouse button is released or a space is typed. Any other message gives 0
// and takes its usual way.
int OptionListMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                      LPARAM lParam) {
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        return item && item->CtlID == CTLID_wdmOptionList ? DrawOption(ctx, page, control, item) : 0;
    }
    if (message == WM_LBUTTONUP || (message == WM_CHAR && wParam == ' '))
        return ClickOption(ctx, page, control, message, wParam, lParam);
    return 0;
}

// ---- Tray list 2166 ----

void InsertColumns(SettingsContext* ctx, HWND list) {
    // A list rebuilt after its entries were deleted keeps its columns.
    if (SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) > 0) return;
    // The columns share the client width evenly and the division drops the rest: 403 pixels give
    // four columns of 100.
    RECT client{};
    GetClientRect(list, &client);
    for (int i = 0; i < kColumns; ++i) {
        WCHAR title[kTextCch];
        StgLoadUiString(ctx, kColumnTitles + UINT(i), title, kTextCch, 0);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = (client.right - client.left) / kColumns;
        column.pszText = title;
        column.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column));
    }
}

// Fills the list from the options of the control's model node, leaving disabled trays out, and
// then selects the entry of the setting. It acts on an empty list only, so a refill needs the
// entries deleted beforehand.
int InitTrayList(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    HWND list = UiControlWindow(control);
    if (!list || SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) != 0 || ctx->state->refreshGuard) return 1;
    InsertColumns(ctx, list);
    // This value remains only if no tray is enabled. Otherwise the first entry's code replaces it,
    // so a rebuilt list starts again at its first tray.
    UiSetControlValue(ctx, control, 2);
    const auto* node = static_cast<const BYTE*>(control->node);
    bool first = true;
    for (const BYTE* option = node && MdlIsListKind(MdlNodeKindWord(node)) ? MdlNodeData(node) : nullptr; option;
         option = MdlOptionNext(option)) {
        WORD code = UiGetChoiceValue(node, option, nullptr);
        if (code == 0) break;
        bool enabled = !MdlIsOptionDisabled(node, SHORT(code), ctx);
        // The tray's field item mirrors whether the model allows the tray. It is kept up for
        // disabled trays too, so this comes before they are skipped, and it is written only when
        // it differs.
        int t = TrayOfCode(code);
        if (t != kNoTray && StgGetItemValue(ctx, WORD(QDV_qdmTrayField0 + t), nullptr) != uint64_t(enabled ? 1 : 0))
            StgSetItemValue(ctx, WORD(QDV_qdmTrayField0 + t), enabled ? 1 : 0);
        if (!enabled) continue;
        WCHAR text[kTextCch];
        StgLoadUiString(ctx, code, text, kTextCch, 1);
        LVITEMW entry{};
        entry.mask = LVIF_TEXT | LVIF_PARAM;
        entry.iItem = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        entry.pszText = text;
        // The value code travels with the entry. The selection loop below, DrawTray and
        // TrayChanged all identify the tray by it, not by its position.
        entry.lParam = code;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&entry));
        if (first) UiSetControlValue(ctx, control, code);
        first = false;
    }
    // The entry of the setting is the selected one.
    auto setting = LPARAM(UiGetControlValue(ctx, control));
    int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW entry{};
        entry.mask = LVIF_PARAM;
        entry.iItem = i;
        if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry)) || entry.lParam != setting) continue;
        LVITEMW state{};
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        // This raises LVN_ITEMCHANGED, but TrayChanged finds the code equal to the control's value
        // and does nothing more with it. That is why ShowTray is called here directly.
        SendMessageW(list, LVM_SETITEMSTATE, WPARAM(i), reinterpret_cast<LPARAM>(&state));
        break;
    }
    ShowTray(ctx, page, TrayOfCode(WORD(setting)));
    return 1;
}

// The text of a tray item's value through the value map of a control's setting.
void TrayValueText(SettingsContext* ctx, DialogRecord* page, WORD controlId, WORD itemId, LPWSTR text) {
    // The text stays empty if the control has no setting or the stored value maps to code 0.
    text[0] = 0;
    // The setting only lends its value map. The value itself comes from the tray's own item, so a
    // row can be drawn without its tray being selected.
    ItemDescriptor* setting = UiControlItem(Find(ctx, page, controlId));
    if (!setting) return;
    uint64_t code = StgStoredToValueCode(ctx, setting, StgGetItemValue(ctx, itemId, nullptr));
    if (code) StgLoadUiString(ctx, UINT(code), text, kTextCch, 1);
}

// Draws the four cells of a row from left to right. Label, paper and media are text and the feed
// direction is a picture; a tray without per-tray items shows its label alone.
int DrawTray(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* item) {
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return 1;
    HWND list = UiControlWindow(control);
    HDC dc = item->hDC;
    bool grey = Disabled(control);
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    COLORREF background = GetBkColor(dc);
    // Grey wins over selected, so a disabled list shows no highlight.
    COLORREF fill = GetSysColor(grey ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    SetBkColor(dc, fill);
    SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    int t = TrayOfCode(WORD(item->itemData));
    RECT cell = item->rcItem;
    for (int column = 0; column < kColumns; ++column) {
        // Widths are asked for at each paint, so the cells follow a column that the user has
        // resized.
        auto width = int(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
        cell.right = cell.left + width;
        WCHAR text[kTextCch] = {};
        if (column == 0) {
            LVITEMW entry{};
            entry.iSubItem = 0;
            entry.pszText = text;
            entry.cchTextMax = kTextCch;
            SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(item->itemID), reinterpret_cast<LPARAM>(&entry));
        } else if (t != kNoTray && column == 1) {
            TrayValueText(ctx, page, CTLID_wdmOptionTrayPaper, WORD(QDV_qdmTray1Paper + t), text);
        } else if (t != kNoTray && column == 3) {
            TrayValueText(ctx, page, CTLID_wdmOptionTrayMedia, WORD(QDV_qdmTray1Media + t), text);
        }
        if (column == 2) {
            FillCell(dc, cell, fill);
            if (t != kNoTray) {
                bool turned = StgGetItemValue(ctx, WORD(QDV_qdmTrayOrient0 + t), nullptr) != 0;
                bool machineFirst = StgGetItemValue(ctx, QDV_qdmMachineTypeFeed, nullptr) == 1;
                // The second picture is used when both flags agree. With the machine feed at 1, an
                // unturned tray gives 6193 and a turned one 6194; with any other feed value it is
                // the other way round.
                int d = turned == machineFirst ? 1 : 0;
                UiRenderPreviewImage(ctx, page, control, dc, &cell, 0, 0, uintptr_t(kFeedPicture + d), 1, 0);
            }
        } else {
            WriteCell(dc, cell, cell.left + 2, text);
        }
        cell.left = cell.right;
    }
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, background);
    return 1;
}

int TrayChanged(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const NMLISTVIEW* change) {
    StgNotifyCode11(ctx);
    // The notification also comes for focus changes and for the entry that loses the selection, so
    // just the step from unselected to selected counts.
    bool nowSelected = (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED);
    if (nowSelected && uint64_t(change->lParam) != UiGetControlValue(ctx, control)) {
        // The list's setting changes before the controls below are filled. The orientation control
        // writes its value to the current tray when it is painted, so both steps must be done
        // before the next paint.
        UiSetControlValue(ctx, control, uint64_t(change->lParam));
        ShowTray(ctx, page, TrayOfCode(WORD(change->lParam)));
        UiRefreshPage(ctx, page, 0);
    }
    return 1;
}

// The two structure messages are checked for this list's id before their data is used; anything
// else returns 0.
int TrayListMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                    LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitTrayList(ctx, page, control);
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        return item && item->CtlID == CTLID_wdmOptionTray ? DrawTray(ctx, page, control, item) : 0;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || header->idFrom != CTLID_wdmOptionTray) return 0;
        if (header->code != LVN_ITEMCHANGED) return 0;
        return TrayChanged(ctx, page, control, reinterpret_cast<const NMLISTVIEW*>(lParam));
    }
    case WM_COMMAND:
        return LOWORD(wParam) == CTLID_wdmOptionTray ? 1 : 0;
    default:
        return 0;
    }
}

// ---- The controls of the selected tray ----

int TrayValueCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam,
                     WORD base, bool valueCode) {
    // The control takes the new choice first, since its value is read back just below.
    UiControlCommand(ctx, page, control, wParam, lParam);
    int t = CurrentTray(ctx, page);
    if (t != kNoTray) {
        uint64_t value = UiGetControlValue(ctx, control);
        // Paper and media store value codes. The lock passes false and stores its value as it is.
        if (valueCode)
            StgSetValueCode(ctx, WORD(base + t), value);
        else
            StgSetItemValue(ctx, WORD(base + t), value);
    }
    Repaint(ctx, page, CTLID_wdmOptionTray);
    return 1;
}

// Handles both a click and a paint. A click always stores the value, while a paint stores it only
// if the item disagrees with what the control shows.
int OrientationMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                       LPARAM lParam) {
    bool command = message == WM_COMMAND;
    if (command) UiControlCommand(ctx, page, control, wParam, lParam);
    int t = CurrentTray(ctx, page);
    uint64_t v = UiGetControlValue(ctx, control) == CTLID_DIALOG_OPTION_wdmOptionTrayOrient_2173 ? 0 : 1;
    if (t != kNoTray && (command || StgGetItemValue(ctx, WORD(QDV_qdmTrayOrient0 + t), nullptr) != v)) {
        StgSetItemValue(ctx, WORD(QDV_qdmTrayOrient0 + t), v);
        Repaint(ctx, page, CTLID_wdmOptionTray);
    }
    // A paint returns 0 so that the control still draws itself.
    if (!command) return 0;
    MarkChanged(page);
    UiRefreshPage(ctx, page, 1);
    return 1;
}

// The button's own command comes first, because both lists are then drawn again from the settings
// it leaves.
int DefaultCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
    UiControlCommand(ctx, page, control, wParam, lParam);
    MarkChanged(page);
    Repaint(ctx, page, CTLID_wdmOptionList);
    RebuildTrayList(ctx, page);
    UiRefreshPage(ctx, page, 1);
    return 1;
}

}  // namespace

// Returns a pointer into the static table. Rows can therefore be compared by address, as
// DlgAddRequiredOptions does.
const OptionRow* DlgFindOptionRow(WORD code, int) {
    for (const OptionRow* row = kOptionRows; row->code; ++row)
        if (row->code == code) return row;
    return nullptr;
}

const TrayRow* DlgFindTrayRow(WORD code) {
    // Built once, on the first call, and not changed afterwards.
    static const TrayRows table = MakeTrayRows();
    // The result is never null, so callers read its fields directly, but they must look at the
    // code to tell a found row from the terminating one.
    const TrayRow* row = table.rows;
    while (row->code && row->code != code) ++row;
    return row;
}

// A null row counts as not installed, so the result of a lookup can be passed in unchecked. Option
// 365 is a case with two items: both 10023 and 10110 must be 1.
BOOL DlgIsOptionInstalled(SettingsContext* ctx, const OptionRow* row) {
    if (!row || StgGetValueCode(ctx, WORD(row->item), nullptr) != row->value) return FALSE;
    return !row->item2 || StgGetValueCode(ctx, WORD(row->item2), nullptr) == row->value2 ? TRUE : FALSE;
}

// Goes through the table once, in order. In the present table only option 441 names a companion:
// if it is installed and 613 is not, item 10012 is set to 613 and the result is 2.
int DlgAddRequiredOptions(SettingsContext* ctx, const OptionRow* changed) {
    int flags = 0;
    for (const OptionRow* row = kOptionRows; row->code; ++row) {
        if (!row->companions[0] || !DlgIsOptionInstalled(ctx, row)) continue;
        bool present = false;
        for (WORD code : row->companions)
            present = present || (code && DlgIsOptionInstalled(ctx, DlgFindOptionRow(code, 0)));
        if (present) continue;
        const OptionRow* companion = DlgFindOptionRow(row->companions[0], 0);
        // The option the user has just toggled is not switched straight back on; the second
        // companion, if the row has one, takes its place.
        if (!companion || companion == changed) companion = row->companions[1] ? DlgFindOptionRow(row->companions[1], 0) : nullptr;
        if (!companion) continue;
        SwitchOn(ctx, companion);
        if (companion->tray) flags |= 1;
        if (companion->repaint) flags |= 2;
    }
    return flags;
}

int DlgHandleOptionsPage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
    if (!control) return 0;
    WORD id = control->controlId;
    // The low word of a command names its sender, so one that came from another control is dropped
    // here.
    if (message == WM_COMMAND && LOWORD(wParam) != id) return 0;
    switch (id) {
    case CTLID_wdmOptionList:
        return OptionListMessage(ctx, page, control, message, wParam, lParam);
    case CTLID_wdmOptionTray:
        return TrayListMessage(ctx, page, control, message, wParam, lParam);
    case CTLID_wdmOptionTrayPaper:
    case CTLID_wdmOptionTrayMedia:
        // Other combo box notifications, such as a drop-down or a focus change, must not write to
        // the tray.
        if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return 0;
        return TrayValueCommand(ctx, page, control, wParam, lParam,
                                id == CTLID_wdmOptionTrayPaper ? QDV_qdmTray1Paper : QDV_qdmTray1Media, true);
    case CTLID_DIALOG_OPTION_wdmOptionTrayOrient_2173:
    case CTLID_DIALOG_OPTION_wdmOptionTrayOrient_2175:
        // Paint messages pass as well, because OrientationMessage uses them to bring the tray's
        // item into line.
        if (message != WM_COMMAND && message != WM_PAINT) return 0;
        return OrientationMessage(ctx, page, control, message, wParam, lParam);
    case CTLID_wdmOptionTrayLock:
        if (message != WM_COMMAND) return 0;
        return TrayValueCommand(ctx, page, control, wParam, lParam, QDV_qdmTrayLock0, false);
    case CTLID_OPTION_BUTTON_DEFAULT:
        return message == WM_COMMAND ? DefaultCommand(ctx, page, control, wParam, lParam) : 0;
    default:
        return 0;
    }
}

// This hook is offered messages of other dialogs too and answers 0 for them, as it does without a
// context or state.
int DlgOptionsHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void*) {
    if (!ctx || !ctx->state || !page || page->id != DLGID_DIALOG_OPTION) return 0;
    return DlgHandleOptionsPage(ctx, page, control, message, wParam, lParam);
}
