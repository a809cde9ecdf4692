// Tray labels: one line that names a tray, the paper size loaded in it, a small picture
// of its feed direction and its media type; and the areas of the paper-path pictures.
#include "ui/engine/ui_tray_labels.h"

#include <algorithm>

#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_item_window.h"
#include "ui/engine/ui_preview.h"
#include "ui/engine/ui_settings.h"

namespace {

// Paints one-line tray labels and finds which area of a picture a point lies in. kTrayLabels ties
// a label's control id to a tray number, which is added to base item ids to read that tray's
// paper, media and orientation. UiPaintTrayLabels gets the tray from this table, while the Full,
// Size and Text variants take it from the caller and differ in the mode they pass. Both ways lead
// through UiPaintTrayLabel to PaintLabel, which lays the parts out from left to right, each
// starting where the one before ended. UiFindPictureArea works apart from the labels, on rows its
// caller supplies.
struct TrayLabelRow {
    int16_t control;
    int16_t tray;
};

// Several controls may share a tray. The row with control 0 ends both searches, so new rows go
// before it. Order matters when UiPaintTrayLabels is called without a control: the first label
// shown wins.
constexpr TrayLabelRow kTrayLabels[] = {
    {2410, 0},  {2412, 1},  {2413, 2},  {2411, 28}, {2458, 0},  {2459, 1},  {2460, 2},  {2461, 28}, {2462, 0},
    {2463, 1},  {2464, 2},  {2465, 28}, {2518, 0},  {2519, 1},  {2520, 2},  {2521, 28}, {2538, 3},  {2539, 25},
    {2540, 27}, {2541, 3},  {2542, 25}, {2543, 27}, {2544, 3},  {2545, 25}, {2546, 27}, {2547, 3},  {2548, 25},
    {2549, 27}, {2566, 25}, {2567, 25}, {2568, 25}, {2569, 25}, {2770, 4},  {2768, 4},  {2717, 4},  {2809, 29},
    {2718, 4},  {2810, 29}, {2772, 0},  {2782, 1},  {2783, 2},  {2786, 3},  {2787, 25}, {2784, 25}, {2788, 27},
    {2785, 28}, {2720, 4},  {2812, 29}, {2754, 0},  {2760, 1},  {2761, 2},  {2764, 3},  {2765, 25}, {2762, 25},
    {2766, 27}, {2763, 28}, {2719, 4},  {2811, 29}, {0, 0},
};
// Counts 58 labels and the end row; adding or removing a label means changing this number too.
static_assert(sizeof kTrayLabels / sizeof kTrayLabels[0] == 59);

constexpr int kNoDirectionTray = 29;  // no feed-direction picture and no media
constexpr UINT kLabelSuffix = 854;
constexpr UINT kFeedPictures = 6193;  // 6193 and 6194

// The string of a tray item's value: its value code passed through the value map of
// the list control's setting. Empty without that control.
bool TrayItemString(SettingsContext* ctx, WORD listId, WORD itemId, LPWSTR text) {
    // Callers get an empty string, not stale text, when the list control is not found.
    text[0] = 0;
    ControlRecord* list = StgFindControlById(ctx, nullptr, listId);
    if (!list) return false;
    uint64_t code = StgGetValueCode(ctx, itemId, nullptr);
    code = StgStoredToValueCode(ctx, static_cast<const ItemDescriptor*>(list->item), code);
    StgLoadUiString(ctx, UINT(code), text, STG_TEXT_CCH, 1);
    return true;
}

LONG TextWidth(HDC dc, LPCWSTR text) {
    // Empty text or a failed measurement counts as width 0, so the next part starts at the same
    // place.
    SIZE size{};
    int n = lstrlenW(text);
    return n > 0 && GetTextExtentPoint32W(dc, text, n, &size) ? size.cx : 0;
}

// A line drawn from x, vertically centred in the client area and clipped to it.
void DrawClipped(HDC dc, const RECT& client, LONG x, LONG textHeight, LPCWSTR text) {
    // In a client area 20 high, text 14 high starts 3 below the top; in one 10 high it starts 2
    // above, losing as much at the top as at the bottom.
    LONG y = client.top + (client.bottom - client.top - textHeight) / 2;
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &client, text, UINT(lstrlenW(text)), nullptr);
}

void PaintLabel(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, int tray, int mode) {
    PAINTSTRUCT ps{};
    // BeginPaint validates the window, which stops WM_PAINT from coming again. Drawing uses the DC
    // from UiGetPaintDc instead of the one in ps, so the early return still owes EndPaint.
    BeginPaint(window, &ps);
    HDC dc = UiGetPaintDc(ctx, window);
    if (!dc) {
        EndPaint(window, &ps);
        return;
    }
    // The label is drawn in the page's font; without a page window the parent's font is asked for.
    HWND pageWindow = page && page->page ? static_cast<HWND>(page->page) : GetParent(window);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(pageWindow, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    COLORREF oldText = SetTextColor(dc, GetSysColor(UiIsControlDisabled(control) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    COLORREF oldBack = SetBkColor(dc, face);
    RECT client{};
    GetClientRect(window, &client);
    if (HBRUSH brush = CreateSolidBrush(face)) {
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    LONG textHeight = tm.tmHeight;

    // The label: the window's own text on the page that names its trays, elsewhere the
    // string of the control's value; with more to follow, string 854 parts it from the
    // paper size (the page's own texts carry no separator of their own).
    WCHAR label[STG_TEXT_CCH] = {};
    if (page && page->id == DLGID_DIALOG_INIT)
        GetWindowTextW(window, label, STG_TEXT_CCH);
    else
        StgLoadUiString(ctx, UINT(UiGetControlValue(ctx, control)), label, STG_TEXT_CCH, 1);
    if (mode != 2) {
        WCHAR suffix[STG_TEXT_CCH] = {};
        StgLoadUiString(ctx, kLabelSuffix, suffix, STG_TEXT_CCH, 0);
        // The suffix gets the room left after the label, terminator included, so a long label cuts
        // the suffix and not the buffer's end.
        int n = lstrlenW(label);
        lstrcpynW(label + n, suffix, STG_TEXT_CCH - n);
    }
    DrawClipped(dc, client, client.left, textHeight, label);

    // Mode 2 ends with the label alone, mode 1 adds paper size and feed picture, and mode 0 adds
    // the media as well.
    if (mode != 2) {
        LONG left = client.left + TextWidth(dc, label);
        WCHAR media[STG_TEXT_CCH] = {};
        bool hasMedia = mode == 0 && tray != kNoDirectionTray &&
                        TrayItemString(ctx, CTLID_wdmOptionTrayMedia, WORD(QDV_qdmTray1Media + tray), media + 1);
        if (hasMedia) media[0] = u'/';
        // The paper size takes what the picture and media leave; a long one ends in an
        // ellipsis, a short one keeps its own width.
        WCHAR paper[STG_TEXT_CCH] = {};
        if (TrayItemString(ctx, CTLID_wdmOptionTrayPaper, WORD(QDV_qdmTray1Paper + tray), paper)) {
            LONG reserve = tray == kNoDirectionTray ? 0 : textHeight;
            if (hasMedia) reserve += TextWidth(dc, media);
            // With left 50, client.right 200, text height 14 and media 40 wide, the box may reach
            // 146. A paper text 60 wide ends it at 110, and the picture follows there; one 120
            // wide is held at 146 and gets the ellipsis. The max keeps the box from turning inside
            // out when the label already fills the line.
            RECT box{left, client.top, std::max(left, client.right - reserve), client.bottom};
            box.right = std::min(box.right, left + TextWidth(dc, paper));
            DrawTextW(dc, paper, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            left = box.right;
        }
        if (tray != kNoDirectionTray) {
            uint64_t orientation = StgGetValueCode(ctx, WORD(QDV_qdmTrayOrient0 + tray), nullptr);
            bool feedOne = StgGetValueCode(ctx, QDV_qdmMachineTypeFeed, nullptr) == 1;
            // Picture 6194 is taken when a nonzero orientation meets feed type 1, or orientation 0
            // meets another type; otherwise 6193. So orientation 0 gives 6193 with feed type 1 and
            // 6194 with type 2.
            UINT picture = kFeedPictures + ((orientation != 0) == feedOne ? 1 : 0);
            RECT at{left, client.top + (client.bottom - client.top - textHeight) / 2, left + textHeight, client.bottom};
            UiRenderPreviewImage(ctx, page, control, dc, &at, 0, 0, picture, 0, 1);
            left += textHeight;
            if (hasMedia) DrawClipped(dc, client, left, textHeight, media);
        }
    }

    // The DC gets its old colours and font back before it is released. The font belongs to the
    // page window and is not deleted here.
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    if (oldFont) SelectObject(dc, oldFont);
    UiReleasePaintDc(ctx, window, dc);
    EndPaint(window, &ps);
}

// Control id 0 is never found, since the search stops at the end row before comparing.
const TrayLabelRow* FindLabel(WORD controlId) {
    for (const TrayLabelRow* row = kTrayLabels; row->control; ++row)
        if (WORD(row->control) == controlId) return row;
    return nullptr;
}

}  // namespace

int UiPaintTrayLabel(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, int tray,
                     int mode) {
    HWND window = UiControlWindow(control);
    // The tray number becomes an offset into item ids, so anything outside 0 to 29 is turned away
    // before it can reach another setting.
    if (!ctx || !window || tray < 0 || tray > kNoDirectionTray) return 0;
    if (message == WM_ERASEBKGND) {
        // Erasing is left to PaintLabel, which fills the client area itself; the 1 tells Windows
        // that the background is dealt with.
        PostMessageW(window, WM_PAINT, 0, 0);
        return 1;
    }
    if (message != WM_PAINT) return 0;
    PaintLabel(ctx, page, control, window, tray, mode);
    return 1;
}

int UiPaintTrayLabelFull(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, int tray) {
    return UiPaintTrayLabel(ctx, page, control, message, tray, 0);
}

int UiPaintTrayLabelSize(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, int tray) {
    return UiPaintTrayLabel(ctx, page, control, message, tray, 1);
}

int UiPaintTrayLabelText(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, int tray) {
    return UiPaintTrayLabel(ctx, page, control, message, tray, 2);
}

int UiPaintTrayLabels(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message) {
    if (!ctx) return 0;
    if (control) {
        const TrayLabelRow* row = FindLabel(control->controlId);
        // A control that is not in the table, or is hidden, answers 0 and nothing is drawn.
        if (!row || UiIsControlHidden(control)) return 0;
        return UiPaintTrayLabel(ctx, page, control, message, row->tray, 0);
    }
    if (message != WM_ERASEBKGND || !page) return 0;
    for (const TrayLabelRow* row = kTrayLabels; row->control; ++row) {
        ControlRecord* label = StgFindControlById(ctx, page, WORD(row->control));
        // WM_PAINT is passed directly, so the label is painted during this call, not through a
        // posted message.
        if (label && !UiIsControlHidden(label)) return UiPaintTrayLabel(ctx, page, label, WM_PAINT, row->tray, 0);
    }
    return 0;
}

const PictureAreaRow* UiFindPictureArea(SettingsContext* ctx, RECT* area, POINT point, const PictureAreaRow* rows) {
    if (!ctx || !rows) return nullptr;
    // The first row that fits wins, so overlapping areas depend on their order; tray 0 ends the
    // rows. The area is written on a hit only.
    for (const PictureAreaRow* row = rows; row->tray != 0; ++row) {
        // A condition item of 0 means no condition; otherwise its setting must be exactly 1.
        if (row->conditionItem && StgGetValueCode(ctx, WORD(row->conditionItem), nullptr) != 1) continue;
        // The value is widened with its sign, so -1 matches a code with all 64 bits set.
        if (row->valueItem && StgGetValueCode(ctx, WORD(row->valueItem), nullptr) != uint64_t(int64_t(row->value)))
            continue;
        RECT r{row->left, row->top, row->right, row->bottom};
        // Shifts add up: with (10, 0) and (0, 5) both active, an area at 20, 30 moves to 30, 35.
        // An item of 0 ends the list.
        for (const PictureShift* shift = row->shifts; shift && shift->item; ++shift)
            if (StgGetValueCode(ctx, WORD(shift->item), nullptr) == 1) OffsetRect(&r, shift->dx, shift->dy);
        bool inY = point.y >= r.top && point.y < r.bottom;
        // For a negative x the two edges swap roles: left -10 and right -50 take x from -50 to
        // -11. The upper bound is excluded on both axes, so areas that touch do not share a point.
        bool inX = point.x >= 0 ? point.x >= r.left && point.x < r.right : point.x >= r.right && point.x < r.left;
        if (inX && inY) {
            if (area) *area = r;
            return row;
        }
    }
    return nullptr;
}
