// Sliders (kind 82), picture sliders painted by the driver (kind 84) and trackbars
// (kind 85), with the button face that sliders and owner-drawn buttons share.
#include "common/persist/persist.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_item_window.h"
#include "ui/engine/ui_kind_handlers.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_preview.h"
#include "ui/engine/ui_resource_pictures.h"

namespace {

// Upper end of the 0 to 200 range given to a slider or trackbar whose control has no numeric spec.
constexpr LONG kDefaultMaximum = 200;
// A picture slider's arrow is painted from 3 or 4 pixels inside its button.
constexpr int kSignInset = 4;




// Only UiInitSlider asks here. Afterwards the window holds the range, and updating, painting and
// scrolling read it back through ScrollRange, so they all work with the same limits.
void SliderRange(const ControlRecord* control, LONG* low, LONG* high) {
    UiNumericSpec spec;
    if (UiGetNumericSpec(control, &spec)) {
        *low = spec.minimum;
        *high = spec.maximum;
    } else {
        *low = 0;
        *high = kDefaultMaximum;
    }
}

// SBM_GETRANGE answers through the two pointers, not its return value. If the window writes
// nothing, both ends stay 0, and UiPaintSliderBar treats that as an empty range and draws nothing.
void ScrollRange(HWND window, LONG* low, LONG* high) {
    INT min = 0, max = 0;
    SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&min), reinterpret_cast<LPARAM>(&max));
    *low = min;
    *high = max;
}

// The steps of the kind data count when it names a track picture.
void Steps(const ControlRecord* control, LONG* small, LONG* large) {
    // The kind data can exist without a track picture; its step sizes are then ignored and 1 and
    // 10 are used.
    auto* steps = static_cast<const KindDataStep*>(UiGetControlKindData(control, 3));
    if (steps && steps->trackPicture) {
        *small = steps->smallStep;
        *large = steps->largeStep;
    } else {
        *small = 1;
        *large = 10;
    }
}

// Switches the visual style off for the control; a missing module or entry leaves it.
void SwitchThemeOff(HWND window) {
    // Loaded at run time, so the module carries no import that could fail where the DLL is absent.
    // Each successful load is matched by the FreeLibrary below.
    HMODULE theme = LoadLibraryW(u"UxTheme.DLL");
    if (!theme) return;
    using SetThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    // A single space for both names matches no theme class, which makes the window fall back to
    // classic drawing.
    if (auto set = reinterpret_cast<SetThemeFn>(reinterpret_cast<void*>(GetProcAddress(theme, "SetWindowTheme")))) set(window, u" ", u" ");
    FreeLibrary(theme);
}

// Right and bottom are exclusive, as in FillRect: a bar from middle - 1 to middle + 1 is two
// pixels thick.
void Bar(HDC dc, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
    RECT r{left, top, right, bottom};
    UiFillSolidRect(dc, &r, colour);
}

// Minus (and with plus a vertical bar) centred in the button.
void Sign(HDC dc, const RECT& button, bool plus, int leftInset, COLORREF colour) {
    // For a button 17 by 17 at the origin with leftInset 3, middle is 8: the minus covers columns
    // 3 to 12 of rows 7 and 8, and the plus adds columns 7 and 8 of rows 4 to 12.
    LONG middle = (button.top + button.bottom) / 2;
    Bar(dc, button.left + leftInset, middle - 1, button.right - kSignInset, middle + 1, colour);
    if (plus) {
        LONG centre = (button.left + button.right) / 2;
        Bar(dc, centre - 1, button.top + kSignInset, centre + 1, button.bottom - kSignInset, colour);
    }
}

// The track picture of the kind data, stretched over the whole track. Without one, or
// on a palette display (where its colours would not show as drawn), the track keeps
// the scroll bar's own background.
void PaintTrack(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, HDC dc,
                const RECT& track) {
    auto* steps = static_cast<const KindDataStep*>(UiGetControlKindData(control, 3));
    if (!steps || !steps->trackPicture || UiPreviewPalette(nullptr, 0, 0)) return;
    // This bitmap is loaded only to learn its size and is deleted on both outcomes; the drawing
    // below names the picture by its id again.
    HBITMAP picture = UiLoadPictureBitmap(ctx, steps->trackPicture);
    BITMAP size{};
    const bool sized = picture && GetObjectW(picture, sizeof size, &size) != 0;
    if (picture) DeleteObject(picture);
    if (!sized) return;
    // The composition holds the picture at its own size and stretches it onto the track.
    UiBeginPreviewCompose(ctx);
    // The rectangle starts at the track's corner but has the picture's own width and height; the
    // stretch comes from passing track to UiEndPreviewCompose. The begin and end calls must stay
    // paired, so the early returns all come before the begin.
    RECT natural{track.left, track.top, track.left + size.bmWidth, track.top + size.bmHeight};
    UiRenderPreviewImage(ctx, page, control, dc, &natural, 0, 0, steps->trackPicture, UI_PREVIEW_BASE, 0);
    UiEndPreviewCompose(ctx, window, &track);
}

// Draws two joined segments. LineTo leaves out its end pixel, so callers pass a last point one
// pixel beyond the one they want painted. The old pen goes back before the delete, because a pen
// still selected into a DC must not be deleted.
void Line(HDC dc, COLORREF colour, LONG x0, LONG y0, LONG x1, LONG y1, LONG x2, LONG y2) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The caption of the current control code: for 0 (a control without a code) and
// 0xFFFF (a code without a text) the caption window's own text, then "..." for 0 and
// nothing for 0xFFFF when it has none.
void CaptionText(SettingsContext* ctx, HWND captionWindow, LPWSTR text, int cch) {
    // Without a context or state the code counts as 0xFFFF, so only the window's own text can
    // appear.
    WORD code = ctx && ctx->state ? ctx->state->currentControlCode : 0xFFFF;
    text[0] = 0;
    if ((code == 0 || code == 0xFFFF) && GetWindowTextW(captionWindow, text, cch) > 0) return;
    text[0] = 0;
    if (code == 0) {
        const WCHAR dots[] = u"...";
        for (int i = 0; i < 4 && i < cch; ++i) text[i] = dots[i];
    } else if (code != 0xFFFF && ctx) {
        // A real code takes its text from the UI strings and never looks at the window's text.
        StgLoadUiString(ctx, code, text, cch, 1);
    }
}

// "<" and ">" are drawn as triangles over a square as wide as the rectangle.
int DrawTriangle(HDC dc, const RECT& r, bool left, bool focused) {
    // In a rectangle 17 wide and 20 high at the origin, unfocused, side is 16 and top is 2, so "<"
    // gets its tip at (0, 10) and its base from (16, 2) to (16, 18). Focus moves the left edge in
    // by one and shrinks the square with it.
    LONG x0 = r.left + (focused ? 1 : 0);
    LONG x1 = r.right - 1;
    LONG side = x1 - x0;
    LONG top = (r.top + r.bottom - side) / 2;
    POINT points[3];
    if (left) {
        points[0] = {x0, top + side / 2};
        points[1] = {x1, top};
        points[2] = {x1, top + side};
    } else {
        points[0] = {x1, top + side / 2};
        points[1] = {x0, top};
        points[2] = {x0, top + side};
    }
    HBRUSH fill = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
    // The outline follows the DC's text colour while the fill uses the menu text colour, so the
    // two can differ.
    HPEN outline = CreatePen(PS_SOLID, 1, GetTextColor(dc));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, outline);
    Polygon(dc, points, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(fill);
    DeleteObject(outline);
    return int(side);
}

// Returns the drawn width, which UiDrawButtonFace passes on to its caller: 0 for an empty caption,
// the side of the square for a triangle, otherwise the measured text width.
int DrawCaption(SettingsContext* ctx, HWND captionWindow, HDC dc, const RECT& r, bool focused) {
    WCHAR text[256];
    CaptionText(ctx, captionWindow, text, 256);
    if (!text[0]) return 0;
    if ((text[0] == '<' || text[0] == '>') && text[1] == 0) return DrawTriangle(dc, r, text[0] == '<', focused);
    HGDIOBJ oldFont = nullptr;
    // The font belongs to the caption window, so it is only selected and later deselected, never
    // deleted. A window that reports no font leaves the DC's current one in use.
    if (auto font = reinterpret_cast<HFONT>(SendMessageW(captionWindow, WM_GETFONT, 0, 0))) oldFont = SelectObject(dc, font);
    const UINT format = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
    // DT_CALCRECT draws nothing and changes the rectangle it is given, so it works on a copy. The
    // text may wrap to several lines, where DT_VCENTER has no effect, so the height is centred by
    // hand: 14 pixels of text in 30 start 8 below the top.
    RECT measure = r;
    DrawTextW(dc, text, -1, &measure, format | DT_CALCRECT);
    LONG height = measure.bottom - measure.top;
    RECT box{r.left, r.top + (r.bottom - r.top - height) / 2, r.right, 0};
    box.bottom = box.top + height;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = GetTextColor(dc);
    // A disabled caption is drawn twice, white one pixel down and right, then grey on top, which
    // gives the engraved look. The order matters, as the grey must cover the white.
    if (!IsWindowEnabled(captionWindow)) {
        RECT shadow{box.left + 1, box.top + 1, box.right + 1, box.bottom + 1};
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextW(dc, text, -1, &shadow, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawTextW(dc, text, -1, &box, format);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    return int(measure.right - measure.left);
}

}  // namespace

// The answer comes from whoever handles the broadcast. The value starts at 0, so a slider nobody
// answers for runs in the normal direction.
int UiIsSliderReversed(SettingsContext* ctx, ControlRecord* control) {
    ExtControlValue reversed{control, 0};
    StgBroadcastEvent(ctx, EXT_EVENT_ASK_REVERSED, &reversed);
    return reversed.value != 0 ? 1 : 0;
}

// Turns the item's value into a scroll position; the WM_HSCROLL branch of UiSliderMessage does the
// reverse, and both must mirror over the same range. In 0 to 200, a reversed value of 30 is shown
// at 170. The 64-bit sum keeps minimum + maximum from overflowing, and clamping after the mirror
// keeps a stored value outside the range at an end. A control without an item starts from the
// minimum, which reversal turns into the maximum.
LONG UiSliderShownValue(SettingsContext* ctx, ControlRecord* control, LONG minimum, LONG maximum) {
    ItemDescriptor* item = UiControlItem(control);
    int64_t value = item ? UiSignedItemValue(ctx, item) : minimum;
    // Reversed, the position mirrors the value within the range.
    if (UiIsSliderReversed(ctx, control)) value = int64_t(minimum) + maximum - value;
    if (value > maximum) value = maximum;
    if (value < minimum) value = minimum;
    return LONG(value);
}

// The painted arrows, the thumb, the hit test and the pressed-arrow popup all take their width
// from here, so they stay aligned.
int UiGetArrowWidth(void) { return GetSystemMetrics(SM_CXHSCROLL); }

void UiFillSolidRect(HDC dc, const RECT* rect, COLORREF colour) {
    if (!dc || !rect) return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, rect, brush);
    DeleteObject(brush);
}

// Returns the width of the caption drawn, or 0 when captionWindow is null, as for the slider's own
// buttons. The caller keeps ownership of the DC.
int UiDrawButtonFace(SettingsContext* ctx, DialogRecord*, ControlRecord*, HWND captionWindow, HDC dc, const RECT* rect,
                     int style, BOOL pressed, BOOL focused) {
    if (!dc || !rect) return 0;
    RECT r = *rect;
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldBrush = SelectObject(dc, face);
    // Rectangle also draws a border with whatever pen the DC holds. The focus inset below keeps
    // that border visible around a focused button.
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    DeleteObject(face);
    if (focused) InflateRect(&r, -1, -1);
    // Only style 2 gets the raised or sunken edges; other styles keep the plain bordered face.
    // Pressing changes all four edge colours, with the shadow moving to the top and left.
    if (style == 2) {
        COLORREF outerLight = GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
        COLORREF outerDark = GetSysColor(pressed ? COLOR_BTNFACE : COLOR_3DDKSHADOW);
        COLORREF innerLight = GetSysColor(pressed ? COLOR_3DDKSHADOW : COLOR_BTNFACE);
        COLORREF innerDark = GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
        // Top and left from bottom - 2 up and along to right - 2; bottom and right along
        // bottom - 1 and up right - 1; the inner frame one pixel inside.
        Line(dc, outerLight, r.left, r.bottom - 2, r.left, r.top, r.right - 2 + 1, r.top);
        // The end at r.top - 1 makes the right edge reach r.top, since the final pixel is not
        // drawn.
        Line(dc, outerDark, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1);
        Line(dc, innerLight, r.left + 1, r.bottom - 3, r.left + 1, r.top + 1, r.right - 3 + 1, r.top + 1);
        Line(dc, innerDark, r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2, r.right - 2, r.top);
    }
    int width = captionWindow ? DrawCaption(ctx, captionWindow, dc, r, focused != 0) : 0;
    if (focused) {
        InflateRect(&r, -2, -2);
        DrawFocusRect(dc, &r);
    }
    return width;
}

// Repaints the whole bar from the window's current range and position. Bit 0 of mode only swaps
// the minus and plus signs; the thumb needs no mirroring here because UiUpdateSlider has already
// stored the mirrored position.
void UiPaintSliderBar(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, int mode) {
    HWND window = UiControlWindow(control);
    if (!window) return;
    const bool focused = GetFocus() == window;
    // A DC in the state belongs to a paint in progress and is used without being released. Only a
    // DC obtained here with GetDC is given back at the end.
    HDC dc = ctx && ctx->state ? ctx->state->paintDc : nullptr;
    const bool own = dc == nullptr;
    if (own) dc = GetDC(window);
    if (!dc) return;
    LONG low, high;
    ScrollRange(window, &low, &high);
    LONG range = high - low;
    // An empty range would divide by zero in the thumb calculation.
    if (range != 0) {
        LONG position = LONG(SendMessageW(window, SBM_GETPOS, 0, 0)) - low;
        RECT client;
        GetClientRect(window, &client);
        LONG arrow = UiGetArrowWidth();
        LONG trackLeft = client.left + arrow, trackRight = client.right - arrow;
        // The thumb is as wide as an arrow, so its travel is the track less one arrow. With a
        // client width of 217, an arrow of 17 and position 50 of 200, the track runs from 17 to
        // 200, the travel is 166 and the thumb starts at 17 + 41 = 58. The product is taken in 64
        // bits because ranges can be large.
        LONG thumbLeft = trackLeft + LONG(int64_t(trackRight - trackLeft - arrow) * position / range);
        const bool reversed = (mode & 1) != 0;
        const COLORREF sign = GetSysColor(COLOR_MENUTEXT);
        RECT track{trackLeft, client.top, trackRight, client.bottom};
        // The track goes first and the thumb last, since the picture covers the whole track and
        // would hide a thumb drawn earlier.
        PaintTrack(ctx, page, control, window, dc, track);
        RECT left{client.left, client.top, trackLeft, client.bottom};
        UiDrawButtonFace(ctx, page, control, nullptr, dc, &left, 2, FALSE, FALSE);
        Sign(dc, left, reversed, 3, sign);
        RECT right{trackRight, client.top, client.right, client.bottom};
        UiDrawButtonFace(ctx, page, control, nullptr, dc, &right, 2, FALSE, FALSE);
        Sign(dc, right, !reversed, 3, sign);
        RECT thumb{thumbLeft, client.top, thumbLeft + arrow, client.bottom};
        // Focus is passed as the pressed state too, so a focused thumb looks sunken.
        UiDrawButtonFace(ctx, page, control, nullptr, dc, &thumb, 2, focused, focused);
    }
    if (own) ReleaseDC(window, dc);
}

void UiPaintSlider(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    UiPaintSliderBar(ctx, page, control, 0);
}

void UiPaintSliderReversed(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    UiPaintSliderBar(ctx, page, control, 1);
}

// Sets up the window's range but not its position, which UiUpdateSlider sends. Returns 0 when the
// control has no item or window.
INT_PTR UiInitSlider(SettingsContext*, DialogRecord*, ControlRecord* control) {
    HWND window = static_cast<HWND>(control->window);
    if (!UiControlItem(control) || !window) return 0;
    UiNumericSpec spec;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    LONG low, high;
    SliderRange(control, &low, &high);
    info.nMin = low;
    info.nMax = high;
    info.nPage = UiGetNumericSpec(control, &spec) ? spec.pageStep : 20;
    SendMessageW(window, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    SendMessageW(window, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
    // Only the picture slider has its faces painted by this code, in classic style, so the visual
    // style is removed for that kind alone.
    if (control->kind == UI_KIND_PICTURE_SLIDER) SwitchThemeOff(window);
    return 1;
}

void UiUpdateSlider(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    HWND window = static_cast<HWND>(control->window);
    if (!UiControlItem(control) || !window) return;
    LONG low, high;
    ScrollRange(window, &low, &high);
    // The range is read back from the window, so the position is mirrored over the same limits
    // that the scroll handler uses.
    SendMessageW(window, SBM_SETPOS, WPARAM(UiSliderShownValue(ctx, control, low, high)), TRUE);
    // This only disables. A control that is no longer greyed is not enabled again by this
    // function.
    if (UiIsControlGreyed(control) && IsWindowEnabled(window)) EnableWindow(window, FALSE);
}

// The position must be set before painting, because the painter reads it from the window. Setting
// it also redraws the system scroll bar, which the driver's picture then covers.
void UiUpdatePictureSlider(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    UiUpdateSlider(ctx, page, control);
    if (!control->window) return;
    if (UiIsSliderReversed(ctx, control))
        UiPaintSliderReversed(ctx, page, control);
    else
        UiPaintSlider(ctx, page, control);
}

namespace {

// The pressed arrow of a picture slider, shown over the arrow while it is held; the
// place receives it (nothing for a press on the track).
void ShowPressedArrow(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, LPARAM point, HWND* place) {
    HWND window = static_cast<HWND>(control->window);
    RECT client;
    GetClientRect(window, &client);
    LONG arrow = UiGetArrowWidth();
    LONG x = GET_X_LPARAM(point);
    // With a client width of 217 and an arrow of 17, x from 18 to 199 is the track; 17 and 200
    // still count as arrows.
    if (x > arrow && x < client.right - arrow) return;
    const bool leftArrow = x <= arrow;
    RECT screen;
    GetWindowRect(window, &screen);
    LONG left = leftArrow ? screen.left : screen.right - arrow;
    // The popup is owned by the current dialog's page when there is one, otherwise by the
    // control's own page.
    DialogRecord* current = StgFindDialog(ctx, WORD(ctx->currentDialog));
    HWND owner = current && current->page ? static_cast<HWND>(current->page) : static_cast<HWND>(page->page);
    HWND popup = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, left, screen.top, arrow, screen.bottom - screen.top, owner,
                                 nullptr, StgLoadUiResourceDll(ctx), nullptr);
    if (!popup) return;
    // Shown without activation, so the press does not take the focus away from the slider's
    // dialog.
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    // Must agree with the signs in UiPaintSliderBar: minus on the left and plus on the right,
    // swapped when reversed.
    bool plus = !leftArrow;
    if (UiIsSliderReversed(ctx, control)) plus = !plus;
    if (HDC dc = GetDC(popup)) {
        RECT r;
        GetClientRect(popup, &r);
        UiDrawButtonFace(ctx, page, control, nullptr, dc, &r, 2, TRUE, TRUE);
        Sign(dc, r, plus, kSignInset, RGB(0, 0, 0));
        ReleaseDC(popup, dc);
    }
    // The drawing was done outside WM_PAINT; validating the window stops a pending paint of the
    // empty static control from wiping it.
    ValidateRect(popup, nullptr);
    // The handle passes to the caller through place; nothing here destroys the popup.
    if (place) *place = popup;
}

}  // namespace

// WM_LBUTTONDOWN comes only from the item window procedure, with the address of the
// popup's place in wParam and the press's point in lParam.
INT_PTR UiSliderMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    HWND window = static_cast<HWND>(control->window);
    if (!window) return 0;
    switch (message) {
        case WM_HSCROLL: {
            // A page can hold several scroll bars, and lParam names the one that moved. A greyed
            // control ignores scrolling.
            if (reinterpret_cast<HWND>(lParam) != window || UiIsControlGreyed(control)) return 0;
            // The arithmetic starts from the shown position, not the item's value, so left and
            // right keep their screen meaning on a reversed slider.
            LONG position = LONG(SendMessageW(window, SBM_GETPOS, 0, 0));
            LONG small, large;
            Steps(control, &small, &large);
            switch (LOWORD(wParam)) {
                case SB_LINELEFT: position -= small; break;
                case SB_LINERIGHT: position += small; break;
                case SB_PAGELEFT: position -= large; break;
                case SB_PAGERIGHT: position += large; break;
                case SB_THUMBPOSITION:
                // The message carries only 16 bits of thumb position; the signed cast keeps
                // negative positions, so 0xFFFB becomes -5.
                case SB_THUMBTRACK: position = SHORT(HIWORD(wParam)); break;
                case SB_LEFT: position -= 1; break;
                case SB_RIGHT: position += 1; break;
                // Other codes, such as SB_ENDSCROLL, leave the position alone but still go through
                // the apply and refresh below.
                default: break;
            }
            LONG low, high;
            ScrollRange(window, &low, &high);
            if (position > high) position = high;
            if (position < low) position = low;
            int64_t value = position;
            // Undoes the mirror of UiSliderShownValue: position 170 in 0 to 200 is stored as 30.
            // Clamping comes first, so the mirrored value is within the range as well.
            if (UiIsSliderReversed(ctx, control)) value = int64_t(low) + high - position;
            // This handler does not move the thumb itself. It applies the value first and then
            // refreshes the page, so the refresh works from the new setting.
            UiApplyControlChange(ctx, page, control, uint64_t(value), 1);
            UiRefreshPage(ctx, page, 0);
            return 1;
        }
        case WM_CTLCOLORSCROLLBAR: {
            auto* steps = static_cast<const KindDataStep*>(UiGetControlKindData(control, 3));
            // The same track picture condition as in PaintTrack: a slider without a picture is
            // left to the default background.
            if (reinterpret_cast<HWND>(lParam) != window || control->kind != UI_KIND_PICTURE_SLIDER || !steps ||
                !steps->trackPicture || !page || !page->page)
                return 0;
            SetWindowLongPtrW(static_cast<HWND>(page->page), DWLP_MSGRESULT,
                              reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
            return 1;
        }
        // Answers 0 even after showing the popup, the same as for a message it does not handle.
        case WM_LBUTTONDOWN:
            if (control->kind == UI_KIND_PICTURE_SLIDER && page)
                ShowPressedArrow(ctx, page, control, lParam, reinterpret_cast<HWND*>(wParam));
            return 0;
        default:
            return 0;
    }
}

// Trackbars take the item's value as it is: unlike the sliders, neither this function nor the two
// below ask whether the control is reversed.
INT_PTR UiInitTrackbar(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    HWND window = static_cast<HWND>(control->window);
    ItemDescriptor* item = UiControlItem(control);
    if (!item || !window) return 0;
    UiNumericSpec spec;
    LONG low = 0, high = kDefaultMaximum;
    if (UiGetNumericSpec(control, &spec)) {
        // TBM_SETRANGE packs both ends into one LPARAM, 16 bits each, so the limits of the spec
        // have to fit in 16 bits.
        low = WORD(spec.minimum);
        high = SHORT(spec.maximum);
    }
    // FALSE holds back the redraw, since TBM_SETPOS right after it redraws with the position in
    // place.
    SendMessageW(window, TBM_SETRANGE, FALSE, MAKELPARAM(low, high));
    SendMessageW(window, TBM_SETPOS, TRUE, LPARAM(UiSignedItemValue(ctx, item)));
    return 1;
}

void UiUpdateTrackbar(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    HWND window = static_cast<HWND>(control->window);
    ItemDescriptor* item = UiControlItem(control);
    if (item && window) SendMessageW(window, TBM_SETPOS, TRUE, LPARAM(UiSignedItemValue(ctx, item)));
}

INT_PTR UiTrackbarMessage(SettingsContext* ctx, DialogRecord*, ControlRecord* control, UINT message, WPARAM,
                          LPARAM lParam) {
    HWND window = static_cast<HWND>(control->window);
    ItemDescriptor* item = UiControlItem(control);
    if (message != WM_HSCROLL || !item || !window || reinterpret_cast<HWND>(lParam) != window) return 0;
    // The trackbar has already moved its thumb when it notifies, so the scroll code is ignored and
    // the position is read back. The value goes straight to the item, without the
    // UiApplyControlChange and UiRefreshPage calls the sliders make.
    StgWriteValueCode(ctx, item, uint64_t(SendMessageW(window, TBM_GETPOS, 0, 0)));
    return 1;
}
