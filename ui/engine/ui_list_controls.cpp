// Owner-drawn lists: the drop-down list that draws a picture beside each entry's text,
// the list box of option pictures or texts, the check list of on/off settings and the
// preset list, which draws every preset with its own settings loaded for the moment of
// drawing. Their selection handling is the choice lists'.
#include "common/persist/persist.h"
#include "common/persist/prs_user_lists.h"
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_feature_dialogs.h"
#include "ui/engine/ui_hover_tips.h"
#include "ui/engine/ui_kind_handlers.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_picture_controls.h"
#include "ui/engine/ui_preview.h"

namespace {

constexpr int kTextCch = 1025;
// Flag of a kind-47 list whose entries are option pictures.
constexpr uint32_t kPictureList = 0x8000000;
// Check pictures of the check list and their disabled forms.
constexpr WORD kUnchecked = 7001, kUncheckedDisabled = 7002, kChecked = 7003, kCheckedDisabled = 7004;
// The hidden-function switches that make a refused preset re-run its node's actions.
constexpr WORD kHiddenFunctionItems[] = {362, 363};
// The settings a selected preset entry is drawn with: paper source, media type,
// output tray and colour.
constexpr WORD kKeptForSelected[] = {13, 54, 53, 15};


// The colours of a drawing, put back when it ends: the text colour becomes the menu
// text colour, the background colour its former value.
class ItemColours {
public:
    explicit ItemColours(HDC dc) : dc_(dc), background_(GetBkColor(dc)) {}
    ~ItemColours() {
        SetTextColor(dc_, GetSysColor(COLOR_MENUTEXT));
        SetBkColor(dc_, background_);
    }
    ItemColours(const ItemColours&) = delete;
    ItemColours& operator=(const ItemColours&) = delete;

private:
    HDC dc_;
    COLORREF background_;
};

bool DrawsEntry(const DRAWITEMSTRUCT* item) { return (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0; }

void DrawFocusIfAsked(const DRAWITEMSTRUCT* item) {
    if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawFocusRect(item->hDC, &item->rcItem);
}

// The entry's background: the button face for a disabled control, the highlight for
// the selected entry, else the window colour.
COLORREF EntryBackground(const ControlRecord* control, const DRAWITEMSTRUCT* item) {
    if (UiIsControlDisabled(control)) return GetSysColor(COLOR_BTNFACE);
    if (item->itemState & ODS_SELECTED) return GetSysColor(COLOR_HIGHLIGHT);
    return GetSysColor(COLOR_WINDOW);
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return;
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// The text clipped and opaque over the item rectangle, vertically centred, from x.
void WriteText(HDC dc, const RECT& rect, int x, LPCWSTR text) {
    int length = 0;
    while (text[length]) ++length;
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, length, &extent);
    int y = rect.top + (rect.bottom - rect.top - extent.cy) / 2;
    ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &rect, text, UINT(length), nullptr);
}

// The entry's text into text (kTextCch characters); empty when the entry has none or
// it does not fit.
void EntryText(HWND list, bool combo, UINT entry, LPWSTR text) {
    text[0] = 0;
    LRESULT length = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(entry), 0);
    if (length < 0 || length >= kTextCch) return;
    SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(text));
}

// A picture in the square at the item's left, drawn through the sheet's paint DC.
void PaintSquare(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* item,
                 uintptr_t picture) {
    const RECT& r = item->rcItem;
    RECT square{r.left, r.top, r.left + (r.bottom - r.top), r.bottom};
    HDC saved = ctx->state->paintDc;
    ctx->state->paintDc = item->hDC;
    UiPaintPreview(ctx, page, control, nullptr, &square, picture, 0, 1);
    ctx->state->paintDc = saved;
}

// Text and picture of an entry of a drop-down list or option list: a hidden option
// that kind data 4 refuses is grey with the refusal picture; otherwise the control
// key table's picture (when asked for) beside a text in the state's colour.
void DrawOptionEntry(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* item,
                     LPCWSTR text, bool keyPicture) {
    const RECT& r = item->rcItem;
    const int height = r.bottom - r.top;
    uintptr_t picture = UiRefusedOptionPicture(ctx, control, item->itemData);
    COLORREF colour;
    if (picture) {
        colour = GetSysColor(COLOR_GRAYTEXT);
    } else {
        if (keyPicture) picture = uint16_t(UiGetControlKeyValue(control, int16_t(item->itemData)));
        colour = GetSysColor(UiIsControlDisabled(control)            ? COLOR_GRAYTEXT
                             : (item->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT
                                                                 : COLOR_MENUTEXT);
    }
    SetTextColor(item->hDC, colour);
    WriteText(item->hDC, r, picture ? r.left + height : r.left, text);
    if (picture) PaintSquare(ctx, page, control, item, picture);
}

// WM_CTLCOLORLISTBOX of the control's own list: the button-face brush while the
// control is disabled, else white, through the page's message result.
INT_PTR ListColour(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, LPARAM lParam) {
    if (reinterpret_cast<HWND>(lParam) != UiControlWindow(control)) return 0;
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (UiIsControlDisabled(control))
        brush = ctx->state->buttonFaceBrush ? ctx->state->buttonFaceBrush : GetSysColorBrush(COLOR_BTNFACE);
    SetWindowLongPtrW(UiPageWindowOf(page, control), DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
    return 1;
}

const DRAWITEMSTRUCT* OwnDrawItem(const ControlRecord* control, UINT message, LPARAM lParam) {
    auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (message != WM_DRAWITEM || !item || !control || item->CtlID != control->controlId) return nullptr;
    return item;
}

// The number of options of the control's node: the check list's rows index its
// item array, which has one entry per option.
int OptionCount(const ControlRecord* control) {
    const BYTE* node = static_cast<const BYTE*>(control->node);
    int count = 0;
    if (!node || !MdlIsListKind(MdlNodeKindWord(node))) return 0;
    for (const BYTE* option = MdlNodeData(node); option && UiGetChoiceValue(node, option, nullptr); option = MdlOptionNext(option))
        ++count;
    return count;
}

// The item id of a check list's row, 0 when the row is outside its array.
WORD CheckListItem(const ControlRecord* control, LRESULT row) {
    if (!control->kindData || row < 0 || row >= OptionCount(control)) return 0;
    return static_cast<const uint16_t*>(control->kindData)[row];
}

// The item change marks and the written flag of the settings, put back after a
// drawing that loads other settings for the while.
class MarksHold {
public:
    explicit MarksHold(SettingsContext* ctx) : ctx_(ctx), dirty_(ctx->state->dirty) {
        ItemTable* table = ctx->itemTable;
        if (table && table->items && table->count > 0) {
            marks_ = static_cast<uint8_t*>(StgAllocZero(uint32_t(table->count)));
            for (int i = 0; marks_ && i < table->count; ++i) marks_[i] = uint8_t(table->items[i].stateBits & 3);
        }
    }
    ~MarksHold() {
        ItemTable* table = ctx_->itemTable;
        if (marks_ && table && table->items) {
            for (int i = 0; i < table->count; ++i)
                table->items[i].stateBits = (table->items[i].stateBits & ~uint64_t(3)) | marks_[i];
        }
        StgFree(marks_);
        ctx_->state->dirty = dirty_;
    }
    MarksHold(const MarksHold&) = delete;
    MarksHold& operator=(const MarksHold&) = delete;

private:
    SettingsContext* ctx_;
    DWORD dirty_;
    uint8_t* marks_ = nullptr;
};

// The caption and picture of one preset entry, drawn while the entry's preset is
// loaded.
void DrawPresetEntry(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* item) {
    SettingsState* state = ctx->state;
    const RECT& r = item->rcItem;
    COLORREF background = 0xFFFFFF;
    COLORREF textColour = 0;
    if (UiIsControlDisabled(control)) {
        background = GetSysColor(COLOR_BTNFACE);
        textColour = GetSysColor(COLOR_GRAYTEXT);
    } else if (item->itemState & ODS_SELECTED) {
        background = GetSysColor(COLOR_HIGHLIGHT);
        textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // The preview's background is the entry's for this drawing.
    const int32_t savedFace = state->buttonFaceColour;
    state->buttonFaceColour = int32_t(background);
    WCHAR caption[kTextCch];
    UiGetFeatureDialogs().readPresetListText(ctx, UiControlWindow(control), int(item->itemID), 1, caption);
    int length = 0;
    while (caption[length]) ++length;
    HDC dc = item->hDC;
    HWND pageWindow = UiPageWindowOf(page, control);
    HGDIOBJ font = pageWindow ? reinterpret_cast<HGDIOBJ>(SendMessageW(pageWindow, WM_GETFONT, 0, 0)) : nullptr;
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption, length, &extent);
    const int band = extent.cy + 4;
    Fill(dc, r, background);
    RECT bandRect{r.left, r.bottom - band, r.right, r.bottom};
    int oldMode = SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColour);
    DrawTextW(dc, caption, length, &bandRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    RECT area{r.left, r.top, r.right, r.bottom - band};
    if (control->linkedId != 0) {
        if (ControlRecord* picture = StgFindControlById(ctx, nullptr, WORD(control->linkedId)))
            UiPaintPictureControl(ctx, page, picture, dc, &area);
    }
    state->buttonFaceColour = savedFace;
}

}  // namespace

// ---- Kind 48: the drop-down list with pictures ----

INT_PTR UiDrawComboItem(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM,
                        LPARAM lParam) {
    const DRAWITEMSTRUCT* item = OwnDrawItem(control, message, lParam);
    if (!item) return 0;
    if (DrawsEntry(item)) {
        ItemColours colours(item->hDC);
        COLORREF background = EntryBackground(control, item);
        HWND combo = UiControlWindow(control);
        if (!UiIsControlDisabled(control) && (item->itemState & ODS_SELECTED) &&
            SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
            // The tip of the highlighted entry, level with it at the combo box's right edge.
            HWND pageWindow = UiPageWindowOf(page, control);
            RECT box{};
            GetWindowRect(combo, &box);
            MapWindowPoints(nullptr, pageWindow, reinterpret_cast<POINT*>(&box), 2);
            int y = box.bottom + (item->rcItem.top + item->rcItem.bottom) / 2;
            UiTrackHoverTipAt(ctx, control, pageWindow, box.right, y, int(item->itemID));
        }
        SetBkColor(item->hDC, background);
        // An entry is drawn by its text: the lists a dialog fills itself (the stamp
        // entries, the fonts) number their entries from 0 in their item data.
        WCHAR text[kTextCch] = {};
        if (int(item->itemID) >= 0) EntryText(combo, true, item->itemID, text);
        if (int(item->itemID) < 0 || (item->itemData == 0 && !text[0]))
            Fill(item->hDC, item->rcItem, background);
        else
            DrawOptionEntry(ctx, page, control, item, text, true);
    }
    DrawFocusIfAsked(item);
    return 1;
}

// ---- Kinds 47 and 49: option lists and check lists ----

INT_PTR UiFillOwnerDrawnList(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    HWND list = UiControlWindow(control);
    if (!UiChoiceItem(ctx, control) || !list) return 0;
    // Each entry keeps its option's decorated text where the list keeps texts (the
    // lists of a setting do), so that it can be read like any list's entry.
    UiFillOptionEntries(ctx, control, false, (GetWindowLongW(list, GWL_STYLE) & LBS_HASSTRINGS) != 0, -1);
    UiSelectListByValue(ctx, page, control);
    return 0;
}

INT_PTR UiOwnerDrawnListMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                                WPARAM, LPARAM lParam) {
    if (message == WM_CTLCOLORLISTBOX) return ListColour(ctx, page, control, lParam);
    const DRAWITEMSTRUCT* item = OwnDrawItem(control, message, lParam);
    if (!item) return 0;
    if (DrawsEntry(item)) {
        ItemColours colours(item->hDC);
        COLORREF background = EntryBackground(control, item);
        SetBkColor(item->hDC, background);
        Fill(item->hDC, item->rcItem, background);
        if (int(item->itemID) >= 0 && (control->flags & kPictureList)) {
            if (item->itemData != 0) {
                const int32_t savedFace = ctx->state->buttonFaceColour;
                ctx->state->buttonFaceColour = int32_t(background);
                UiRenderPreviewImage(ctx, page, control, item->hDC, &item->rcItem, 0, 0, item->itemData, 9, 0);
                ctx->state->buttonFaceColour = savedFace;
            }
        } else if (int(item->itemID) >= 0) {
            // A text entry is drawn by its text, whatever its item data.
            WCHAR text[kTextCch] = {};
            EntryText(UiControlWindow(control), false, item->itemID, text);
            if (item->itemData != 0 || text[0]) DrawOptionEntry(ctx, page, control, item, text, false);
        }
    }
    DrawFocusIfAsked(item);
    return 1;
}

INT_PTR UiCheckListMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam) {
    if (!control) return 0;
    if (message == WM_CTLCOLORLISTBOX) return ListColour(ctx, page, control, lParam);
    HWND list = UiControlWindow(control);
    if ((message == WM_CHAR && wParam == VK_SPACE) || message == WM_LBUTTONUP) {
        LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
        WORD id = row >= 0 && !UiIsControlDisabled(control) ? CheckListItem(control, row) : 0;
        if (id) {
            StgSetValueCode(ctx, id, StgGetValueCode(ctx, id, nullptr) ? 0 : 1);
            InvalidateRect(list, nullptr, TRUE);
        }
        // The page counts as changed even when no row was toggled.
        HWND pageWindow = UiPageWindowOf(page, control);
        SendMessageW(GetParent(pageWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(pageWindow), 0);
        return 0;
    }
    const DRAWITEMSTRUCT* item = OwnDrawItem(control, message, lParam);
    if (!item) return 0;
    if (DrawsEntry(item) && int(item->itemID) >= 0 && item->itemData != 0) {
        ItemColours colours(item->hDC);
        WORD id = CheckListItem(control, LRESULT(item->itemID));
        bool on = id && StgGetValueCode(ctx, id, nullptr) != 0;
        bool disabled = UiIsControlDisabled(control) ||
                        (control->node &&
                         MdlIsOptionHidden(static_cast<const BYTE*>(control->node), SHORT(item->itemData), ctx));
        COLORREF background = GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW);
        SetBkColor(item->hDC, background);
        Fill(item->hDC, item->rcItem, background);
        WCHAR text[kTextCch];
        StgLoadUiString(ctx, UINT(item->itemData), text, kTextCch, 1);
        SIZE extent{};
        GetTextExtentPoint32W(item->hDC, u"X", 1, &extent);
        SetTextColor(item->hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        WriteText(item->hDC, item->rcItem, item->rcItem.left + 2 * extent.cy, text);
        WORD picture = on ? (disabled ? kCheckedDisabled : kChecked) : (disabled ? kUncheckedDisabled : kUnchecked);
        UiRenderPreviewImage(ctx, page, control, item->hDC, &item->rcItem, 0, 0, picture, 1, 0);
    }
    DrawFocusIfAsked(item);
    return 1;
}

// ---- Kind 50: the preset list ----

namespace {

// The name in the preset index of the slot a value code stands for.
void PresetName(SettingsContext* ctx, WORD value, LPWSTR text) {
    text[0] = 0;
    if (value < UI_FIRST_PRESET) return;
    WCHAR key[48];
    PrsFormatPresetKey(key, DWORD(value - UI_FIRST_PRESET), 1);
    PrsReadListValue(ctx, key, text);
}

}  // namespace

INT_PTR UiFillPresetList(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    HWND list = UiControlWindow(control);
    if (!UiChoiceItem(ctx, control) || !list) return 0;
    // Never more entries than the preset index counts (none without an index).
    int presets = PrsGetPresetCount(ctx);
    // A list that keeps texts keeps each preset's name beside its value, so that it can
    // be read (LB_GETTEXT) whatever it draws.
    const bool named = (GetWindowLongW(list, GWL_STYLE) & LBS_HASSTRINGS) != 0;
    UiFillOptionEntries(ctx, control, false, true, presets > 0 ? presets : 0, named ? PresetName : nullptr);
    UiSelectListByValue(ctx, page, control);
    return 0;
}

INT_PTR UiPresetListCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam,
                            LPARAM) {
    if (UiHiWord(wParam) != LBN_SELCHANGE || !UiChoiceItem(ctx, control)) return 0;
    HWND list = UiControlWindow(control);
    LRESULT selection = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (selection < 0) return 0;
    WCHAR name[kTextCch];
    UiGetFeatureDialogs().getPresetEntryKey(list, int(selection), name);
    PrsManagePresetImages(ctx, nullptr, 3);
    StgPushHistory(ctx);
    UiGetFeatureDialogs().loadPreset(ctx, name);
    UiSetControlValue(ctx, control, uint64_t(SendMessageW(list, LB_GETITEMDATA, WPARAM(selection), 0)));
    if (UiApplyControlChange(ctx, page, control, 0, 0)) {
        // Refused: the settings before the choice come back, then the first preset.
        StgPopHistory(ctx, 1);
        MessageBeep(0xFFFFFFFF);
        UiGetFeatureDialogs().getPresetEntryKey(list, 0, name);
        UiGetFeatureDialogs().loadPreset(ctx, name);
        UiSetControlValue(ctx, control, uint64_t(SendMessageW(list, LB_GETITEMDATA, 0, 0)));
        bool hiddenFunctions = false;
        for (WORD id : kHiddenFunctionItems) hiddenFunctions |= StgGetValueCode(ctx, id, nullptr) != 0;
        if (hiddenFunctions) UiNotifyNodeChange(ctx, page, control->node, control->command);
        UiSelectListByValue(ctx, page, control);
    } else {
        StgPopHistory(ctx, 0);
    }
    UiRefreshPage(ctx, page, 1);
    return 1;
}

INT_PTR UiPresetListMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM,
                            LPARAM lParam) {
    const DRAWITEMSTRUCT* item = OwnDrawItem(control, message, lParam);
    if (!item || !ctx || !ctx->state) return 0;
    if (DrawsEntry(item) && int(item->itemID) >= 0) {
        ItemColours colours(item->hDC);
        // The preset is loaded into the live settings for the drawing and everything,
        // the change marks too, is put back afterwards.
        MarksHold marks(ctx);
        StgPushHistory(ctx);
        WCHAR name[kTextCch];
        UiGetFeatureDialogs().getPresetEntryKey(UiControlWindow(control), int(item->itemID), name);
        uint64_t kept[4];
        for (int i = 0; i < 4; ++i) kept[i] = StgGetValueCode(ctx, kKeptForSelected[i], nullptr);
        UiGetFeatureDialogs().loadPreset(ctx, name);
        if (item->itemAction != ODA_SELECT && (item->itemState & ODS_SELECTED)) {
            for (int i = 0; i < 4; ++i) StgSetValueCode(ctx, kKeptForSelected[i], kept[i]);
        }
        UiNotifyNodeChange(ctx, page, control->node, control->command);
        if (item->itemData != 0) DrawPresetEntry(ctx, page, control, item);
        StgPopHistory(ctx, 1);
    }
    DrawFocusIfAsked(item);
    return 1;
}
