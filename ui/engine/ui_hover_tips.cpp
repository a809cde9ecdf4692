// Hover tips: the small pale popup that explains a control when the cursor rests on it
// for a second: the control's tip string, the text of the list entry under the cursor,
// or the comment of the preset whose icon is under it. One tip exists per context.
#include "ui/engine/ui_hover_tips.h"

#include <algorithm>

#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_feature_dialogs.h"
#include "ui/engine/ui_item_kinds.h"

namespace {

constexpr UINT_PTR kTipTimerId = 1;
constexpr UINT kTipDelay = 1000;
constexpr COLORREF kTipColour = 0xD8FFFF;  // red 255, green 255, blue 216
constexpr int kTipCch = STG_TEXT_CCH;

bool IsComboKind(const ControlRecord* control) {
    return control->kind == UI_KIND_COMBO || control->kind == UI_KIND_PICTURE_COMBO;
}

// The paper-path pictures lay their areas out top to bottom: their tips change with y.
bool KeyedByY(const ControlRecord* control) { return control->controlId == 2067 || control->controlId == 3203; }

// A memory DC holding the window's font at the height every derived font takes; the
// font and DC are released on every path.
struct MeasureDc {
    explicit MeasureDc(HWND window) : dc(CreateCompatibleDC(nullptr)) {
        HFONT base = window ? reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)) : nullptr;
        LOGFONTW lf{};
        if (dc && base && GetObjectW(base, sizeof lf, &lf) == int(sizeof lf)) {
            lf.lfHeight = UiScaleFontHeight(dc, lf.lfHeight);
            font = CreateFontIndirectW(&lf);
        }
        if (dc && font) old = SelectObject(dc, font);
    }
    ~MeasureDc() {
        if (old) SelectObject(dc, old);
        if (font) DeleteObject(font);
        if (dc) DeleteDC(dc);
    }
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;

    LONG LineHeight() const {
        TEXTMETRICW tm{};
        return GetTextMetricsW(dc, &tm) ? tm.tmHeight : 0;
    }
    LONG Width(LPCWSTR text, int count) const {
        SIZE size{};
        return count > 0 && GetTextExtentPoint32W(dc, text, count, &size) ? size.cx : 0;
    }

    HDC dc;
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
};

// The widest of the lines that end at `end` (an LF, or a CR with any LF after it
// skipped) and their number.
SIZE MeasureLines(const MeasureDc& measure, LPCWSTR text, WCHAR end) {
    LONG widest = 0;
    int lines = 0;
    for (LPCWSTR line = text;;) {
        LPCWSTR stop = line;
        while (*stop && *stop != end) ++stop;
        widest = std::max(widest, measure.Width(line, int(stop - line)));
        ++lines;
        if (!*stop) break;
        line = stop + 1;
        if (end == u'\r' && *line == u'\n') ++line;
    }
    return SIZE{widest, measure.LineHeight() * lines};
}

// Every two-character sequence backslash-n becomes CR LF, cut to the buffer.
void ExpandLineBreaks(LPCWSTR from, LPWSTR to, int cch) {
    int n = 0;
    for (; *from && n < cch - 1; ++from) {
        if (from[0] == u'\\' && from[1] == u'n') {
            if (n + 2 >= cch) break;
            to[n++] = u'\r';
            to[n++] = u'\n';
            ++from;
        } else {
            to[n++] = *from;
        }
    }
    to[n] = 0;
}

// The text of a combo box entry: the tip string that the control-key table names for
// the entry's value, else the entry's own text.
bool ComboEntryText(SettingsContext* ctx, const ControlRecord* control, HWND combo, int entry, LPWSTR text) {
    LRESULT data = SendMessageW(combo, CB_GETITEMDATA, WPARAM(entry), 0);
    int16_t id = data == CB_ERR ? 0 : UiGetControlKeyExtra(control, int16_t(data));
    if (id != 0) {
        StgLoadUiString(ctx, UINT(uint16_t(id)), text, kTipCch, 1);
        return true;
    }
    // The entry's text is taken only when it fits the buffer: the message has no size.
    LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(entry), 0);
    if (length == CB_ERR || length >= kTipCch) return false;
    return SendMessageW(combo, CB_GETLBTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(text)) != CB_ERR;
}

// The comment of the preset whose cell holds (x, y) of the window's client area; the
// anchor moves to the cell's centre. False when no cell is there.
bool PresetCellText(SettingsContext* ctx, const ControlRecord* control, HWND window, POINT* anchor, LPWSTR text) {
    const ControlCellRow* cell = UiFindControlCell(control->controlId);
    HWND list = static_cast<HWND>(control->window);
    if (!cell || cell->width <= 0 || cell->height <= 0 || !list) return false;
    RECT box{};
    GetWindowRect(list, &box);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
    if (anchor->x < box.left || anchor->y < box.top || anchor->y >= box.top + cell->height) return false;
    int column = (anchor->x - box.left) / cell->width;
    LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (top < 0 || count < 0 || column + top >= count) return false;
    anchor->x = box.left + column * cell->width + cell->width / 2;
    anchor->y = box.top + cell->height / 2;
    // Reading the preset's comment may load settings: they are put back afterwards.
    WCHAR comment[kTipCch];
    StgPushHistory(ctx);
    int found = UiGetFeatureDialogs().readPresetListText(ctx, list, int(column + top), 2, comment);
    StgPopHistory(ctx, 1);
    if (!found) return false;
    ExpandLineBreaks(comment, text, kTipCch);
    return true;
}

// The tip's top-left corner on the screen: the anchor, moved inside the screen less the
// taskbar with a margin of 16 across and 12 down.
POINT PlaceTip(POINT anchor, SIZE text) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (HWND taskbar = FindWindowW(u"Shell_TrayWnd", nullptr)) {
        RECT bar{};
        GetWindowRect(taskbar, &bar);
        LONG middleX = (area.left + area.right) / 2, middleY = (area.top + area.bottom) / 2;
        if (bar.left > middleX)
            area.right = bar.left;
        else if (bar.right < middleX)
            area.left = bar.right;
        else if (bar.bottom < middleY)
            area.top = bar.bottom;
        else if (bar.top > middleY)
            area.bottom = bar.top;
    }
    POINT at = anchor;
    if (at.x + text.cx + 16 > area.right) at.x = std::max(area.right - text.cx - 16, area.left + 16);
    if (at.y + text.cy + 12 > area.bottom) at.y = std::max(area.bottom - text.cy - 12, area.top + 12);
    return at;
}

// Ends the current tip: its timer, its window (with a repaint of what it covered when
// it was showing) and its control and key.
void EndTip(SettingsState* state, HWND window) {
    bool waiting = state->tipTimer != 0;
    HWND page = state->tipTarget ? GetParent(state->tipTarget) : nullptr;
    if (waiting) {
        if (window) KillTimer(window, state->tipTimer);
        if (page && page != window) KillTimer(page, state->tipTimer);
        state->tipTimer = 0;
    }
    if (state->tipWindow) {
        // The owner's end takes the tip with it; the handle is then no longer ours.
        if (IsWindow(state->tipWindow)) DestroyWindow(state->tipWindow);
        state->tipWindow = nullptr;
        if (!waiting && (window || page)) PostMessageW(window ? window : page, WM_PAINT, 0, 0);
    }
    state->tipControl = 0;
    state->tipKey = 0;
    state->tipTarget = nullptr;
}

}  // namespace

void UiTrackHoverTipAt(SettingsContext* ctx, ControlRecord* control, HWND window, int x, int y, int entry) {
    SettingsState* state = ctx ? ctx->state : nullptr;
    if (!state) return;
    HWND controlWindow = UiControlWindow(control);
    int32_t key = control && KeyedByY(control) ? y : x;
    bool given = control && IsComboKind(control) && entry >= 0 && controlWindow;
    if (control && IsComboKind(control)) {
        if (entry >= 0)
            key = entry;
        else if (controlWindow)
            entry = int(SendMessageW(controlWindow, CB_GETCURSEL, 0, 0));
    }
    if (control && state->tipWindow && state->tipControl == control->controlId && state->tipKey == key) return;
    if (!control && state->tipTimer) return;
    EndTip(state, window);
    if (!control || !window) return;

    // The entry under the pointer of a dropped list, or the preset under it, says more
    // than the control's own tip; a closed list with no tip of its own tells its
    // selected entry.
    bool combo = IsComboKind(control) && entry >= 0 && controlWindow;
    if (!control->tipId && !combo && control->kind != UI_KIND_PRESET_LIST) return;

    // The text and its extent in the window's font.
    WCHAR text[kTipCch] = {};
    POINT anchor{x, y};
    MeasureDc measure(window);
    if (!measure.dc) return;
    SIZE extent{};
    if (control->kind == UI_KIND_PRESET_LIST) {
        if (!PresetCellText(ctx, control, window, &anchor, text)) return;
        extent = MeasureLines(measure, text, u'\r');
    } else if (control->tipId && !given) {
        StgLoadUiString(ctx, control->tipId, text, kTipCch, 1);
        extent = MeasureLines(measure, text, u'\n');
    } else {
        if (!ComboEntryText(ctx, control, controlWindow, entry, text)) return;
        extent = SIZE{measure.Width(text, lstrlenW(text)), measure.LineHeight()};
    }
    if (extent.cx <= 0) return;

    ClientToScreen(window, &anchor);
    POINT at = PlaceTip(anchor, extent);
    HWND tip = CreateWindowExW(0, u"STATIC", text, WS_POPUP | WS_BORDER, at.x, at.y, extent.cx + 8, extent.cy + 6,
                               window, nullptr, StgLoadUiResourceDll(ctx), nullptr);
    if (!tip) return;
    SendMessageW(tip, WM_SETFONT, SendMessageW(window, WM_GETFONT, 0, 0), FALSE);
    state->tipWindow = tip;
    state->tipControl = control->controlId;
    state->tipKey = key;
    state->tipTimer = SetTimer(window, kTipTimerId, kTipDelay, nullptr);
    state->tipTarget = controlWindow;
}

void UiTrackHoverTip(SettingsContext* ctx, ControlRecord* control, HWND window, int x, int y) {
    UiTrackHoverTipAt(ctx, control, window, x, y, -1);
}

void UiPaintHoverTip(SettingsContext* ctx) {
    HWND tip = ctx && ctx->state ? ctx->state->tipWindow : nullptr;
    if (!tip) return;
    WCHAR text[kTipCch] = {};
    GetWindowTextW(tip, text, kTipCch);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(tip, WM_GETFONT, 0, 0));
    HDC dc = GetDC(tip);
    if (!dc) return;
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    RECT client{};
    GetClientRect(tip, &client);
    if (HBRUSH brush = CreateSolidBrush(kTipColour)) {
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    COLORREF oldColour = SetTextColor(dc, 0);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    InflateRect(&client, -2, -2);
    DrawTextW(dc, text, -1, &client, DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(tip, dc);
    ValidateRect(tip, nullptr);
}
