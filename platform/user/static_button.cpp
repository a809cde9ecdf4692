// The STATIC and BUTTON controls.
#include <algorithm>

#include "platform/user/control_internal.h"

namespace plat::user {

namespace {

// ---- Static ----

struct StaticData : ControlBase {
    // Bitmap or icon handle drawn by WM_PAINT for SS_BITMAP and SS_ICON; null draws no picture. It
    // comes from the creation title or from STM_SETIMAGE and STM_SETICON.
    HGDIOBJ image = nullptr;
    bool ownsImage = false;  // loaded from the template's picture id, not given by the program
};

// Window procedure of the Static class. Font messages are taken first and do not reach the switch.
// State changes such as new text, a new picture or enabling only invalidate, so the drawing itself
// is left to WM_PAINT.
LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StaticData* d = DataOf<StaticData>(h);
    // The shared pointer keeps the Window object alive until this call returns, even if a message
    // sent to the parent leads to the control being destroyed.
    WindowPtr w = Peek(h);
    if (!d || !w) return 0;
    LRESULT fontResult;
    if (HandleFontMessages(d, h, msg, wParam, lParam, &fontResult)) return fontResult;
    DWORD type = w->style & SS_TYPEMASK;
    switch (msg) {
    case WM_CREATE: {
        // A title "\xFFFF id" names the picture of SS_BITMAP or SS_ICON.
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // IS_INTRESOURCE must be tested before the name is dereferenced, because an ordinal passed
        // as a pointer is not readable memory.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] == 0xFFFF) {
            LPCWSTR id = MAKEINTRESOURCEW(cs->lpszName[1]);
            if (type == SS_BITMAP) d->image = LoadBitmapW(cs->hInstance, id);
            if (type == SS_ICON) d->image = LoadIconW(cs->hInstance, id);
            // Only a loaded bitmap is owned. LoadIconW returns a shared icon, which must not be
            // destroyed by its user.
            d->ownsImage = type == SS_BITMAP && d->image;
            // The stored title is the marker and id, not text to show, so it is dropped.
            w->text.clear();
        }
        return 0;
    }
    case WM_NCDESTROY:
        // A picture the program gave stays the program's to delete.
        if (d->ownsImage) DeleteObject(d->image);
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_NCHITTEST:
        // Statics let clicks through unless they notify.
        if (!(w->style & SS_NOTIFY)) return HTTRANSPARENT;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_LBUTTONUP:
        if (w->style & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETTEXT:
        DefWindowProcW(h, msg, wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
        HGDIOBJ old = d->image;
        // STM_SETICON carries the handle in wParam, while STM_SETIMAGE carries it in lParam and
        // uses wParam for the image type, which is not looked at here.
        d->image = reinterpret_cast<HGDIOBJ>(msg == STM_SETICON ? wParam : lParam);
        d->ownsImage = false;  // the old picture goes back to the program
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(d->image);
    // Reports the background as erased, so the default erase does not run. The text and rectangle
    // types fill the whole client area themselves in WM_PAINT, which avoids flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        if (type == SS_OWNERDRAW) {
            DRAWITEMSTRUCT di{ODT_STATIC, UINT(w->id), 0, ODA_DRAWENTIRE, UINT(IsWindowEnabled(h) ? 0 : ODS_DISABLED),
                              h, dc, r, 0};
            SendMessageW(w->parent, WM_DRAWITEM, WPARAM(w->id), reinterpret_cast<LPARAM>(&di));
        } else {
            // Must run before the text is drawn: the fill uses the returned brush, and the
            // disabled text colour set further down has to come after this call to win over a
            // colour chosen here.
            HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORSTATIC);
            if (type != SS_BITMAP && type != SS_ICON) FillRect(dc, &r, brush);
            if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
                int c = type == SS_BLACKRECT ? COLOR_3DDKSHADOW : type == SS_GRAYRECT ? COLOR_BTNSHADOW : COLOR_WINDOW;
                // This second fill covers the control-colour brush with a system colour.
                // GetSysColorBrush returns a brush owned by the system, so it is not deleted.
                FillRect(dc, &r, GetSysColorBrush(c));
            } else if (type >= SS_BLACKFRAME && type <= SS_WHITEFRAME) {
                Draw3dFrame(dc, r, true);
            } else if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ETCHEDFRAME) {
                Draw3dFrame(dc, r, true);
            } else if (type == SS_BITMAP) {
                if (d->image) {
                    // Zeroed so that a handle GetObjectW cannot describe gives a 0 by 0 blit. A
                    // real bitmap is copied unscaled to the top-left corner, and the client area
                    // clips whatever is larger.
                    BITMAP bm{};
                    GetObjectW(d->image, sizeof bm, &bm);
                    HDC mem = CreateCompatibleDC(dc);
                    HGDIOBJ old = SelectObject(mem, d->image);
                    BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
                    // The bitmap has to leave the memory DC again, since it can be selected into
                    // only one DC at a time and could not be deleted while still selected.
                    SelectObject(mem, old);
                    DeleteDC(mem);
                }
            } else if (type == SS_ICON) {
                if (d->image) DrawIcon(dc, 0, 0, reinterpret_cast<HICON>(d->image));
            } else {
                HGDIOBJ old = SelectControlFont(h, dc, d->font);
                SetBkMode(dc, TRANSPARENT);
                if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
                UINT format = DT_EXPANDTABS | (w->style & SS_NOPREFIX ? DT_NOPREFIX : 0);
                // Left, centred and right text wraps at the control's width. The remaining text
                // types, such as SS_SIMPLE, stay on one line.
                if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
                else if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
                else if (type == SS_LEFT) format |= DT_WORDBREAK;
                else format |= DT_SINGLELINE;
                // DT_VCENTER works only together with DT_SINGLELINE, so SS_CENTERIMAGE also turns
                // off wrapping for the types that would otherwise wrap.
                if (w->style & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;
                DrawTextW(dc, w->text.c_str(), int(w->text.size()), &r, format);
                SelectObject(dc, old);
            }
            if (w->exStyle & WS_EX_STATICEDGE || w->style & SS_SUNKEN) Draw3dFrame(dc, r, true);
        }
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

// ---- Button ----

struct ButtonData : ControlBase {
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE. Only BM_SETCHECK writes it, so the type
    // rules and the repaint sit in one place.
    UINT check = BST_UNCHECKED;
    // Whether the button is shown pressed, by mouse, space bar or BM_SETSTATE. It changes only
    // through SetPushed, which also redraws.
    bool pushed = false;
    bool focused = false;
    // True from a mouse press until its release or the loss of capture. It is separate from pushed
    // because dragging off the button raises it while the press is still going on.
    bool tracking = false;
    HGDIOBJ image = nullptr;
};

// Read from the live style rather than cached, so a type changed by BM_SETSTYLE takes effect with
// the next message.
DWORD TypeOf(const Window& w) { return w.style & BS_TYPEMASK; }

bool IsCheckable(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
           type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

// Has the parent draw an owner-drawn button at once, outside WM_PAINT. The state is built from
// pushed and focused, so callers update those fields first. A hidden button is skipped and gets
// its full drawing from a later WM_PAINT.
void DrawOwner(HWND h, UINT action) {
    WindowPtr w = Peek(h);
    ButtonData* d = DataOf<ButtonData>(h);
    if (!w || !d || !w->parent || !IsWindowVisible(h)) return;
    HDC dc = GetDC(h);
    RECT r;
    GetClientRect(h, &r);
    UINT state = (d->pushed ? ODS_SELECTED : 0) | (d->focused ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    DRAWITEMSTRUCT di{ODT_BUTTON, UINT(w->id), 0, action, state, h, dc, r, 0};
    SendMessageW(w->parent, WM_DRAWITEM, WPARAM(w->id), reinterpret_cast<LPARAM>(&di));
    ReleaseDC(h, dc);
}

// Draws every type except owner-drawn into the DC of WM_PAINT. It does not test w and d for null,
// so the caller must have done so, as ButtonProc does. The old font is put back at the end.
void PaintButton(HWND h, HDC dc) {
    WindowPtr w = Peek(h);
    ButtonData* d = DataOf<ButtonData>(h);
    DWORD type = TypeOf(*w);
    RECT r;
    GetClientRect(h, &r);
    HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORBTN);
    FillRect(dc, &r, brush);
    HGDIOBJ old = SelectControlFont(h, dc, d->font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX) {
        Draw3dFrame(dc, r, d->pushed);
        if (type == BS_DEFPUSHBUTTON) {
            RECT outer = r;
            Draw3dFrame(dc, outer, true);
        }
        RECT t = r;
        // Moving the caption one pixel right and down with the sunken frame makes the button look
        // pressed.
        if (d->pushed) OffsetRect(&t, 1, 1);
        DrawTextW(dc, w->text.c_str(), int(w->text.size()), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (d->focused) {
            RECT f = r;
            InflateRect(&f, -3, -3);
            DrawFocusRect(dc, &f);
        }
    } else if (type == BS_GROUPBOX) {
        int th = FontHeight(h, d->font);
        // The frame's top edge runs through the middle of the caption: with a font height of 16 it
        // starts 8 pixels below the top of the control.
        RECT frame{r.left, r.top + th / 2, r.right, r.bottom};
        Draw3dFrame(dc, frame, true);
        SIZE sz{};
        GetTextExtentPoint32W(dc, w->text.c_str(), int(w->text.size()), &sz);
        // A strip filled over the frame keeps the line from crossing the caption, with two pixels
        // spare on each side. With r.left 0 and a text width of 40, the strip spans 8 to 52 and
        // the text 10 to 50.
        RECT t{r.left + 8, r.top, r.left + 8 + sz.cx + 4, r.top + th};
        FillRect(dc, &t, brush);
        t.left += 2;
        DrawTextW(dc, w->text.c_str(), int(w->text.size()), &t, DT_SINGLELINE);
    } else {
        // Check box or radio button: a 13-pixel box beside the text.
        int box = 13;
        // Centres the box vertically: in a client height of 23 it runs from 5 to 18. The bottom is
        // set on the next line because it depends on the computed top.
        RECT b{r.left, r.top + (r.bottom - r.top - box) / 2, r.left + box, 0};
        b.bottom = b.top + box;
        // Moves the box to the right edge: in a width of 100 it spans 87 to 100, and the text
        // below ends at 83, leaving a gap of 4.
        if (w->style & BS_LEFTTEXT) OffsetRect(&b, r.right - box - r.left, 0);
        HBRUSH face = GetSysColorBrush(d->pushed || !IsWindowEnabled(h) ? COLOR_BTNFACE : COLOR_WINDOW);
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            // A round button with a dot when chosen.
            HPEN rim = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
            HGDIOBJ oldPen = SelectObject(dc, rim), oldBrush = SelectObject(dc, face);
            Ellipse(dc, b.left, b.top, b.right, b.bottom);
            if (d->check == BST_CHECKED) {
                // Without a pen the dot has no outline of its own. The results of these two
                // selections are ignored because oldPen and oldBrush already hold what must be
                // restored.
                SelectObject(dc, GetStockObject(NULL_PEN));
                SelectObject(dc, GetSysColorBrush(COLOR_WINDOWTEXT));
                Ellipse(dc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
            }
            SelectObject(dc, oldBrush);
            // The rim pen must be out of the DC before it is deleted. The brushes are system
            // brushes and are left alone.
            SelectObject(dc, oldPen);
            DeleteObject(rim);
        } else {
            FillRect(dc, &b, face);
            Draw3dFrame(dc, b, true);
            if (d->check == BST_INDETERMINATE) {
                RECT mark = b;
                // Leaves a 7-pixel square inside the 13-pixel box as the mark of the third state.
                InflateRect(&mark, -3, -3);
                FillRect(dc, &mark, GetSysColorBrush(COLOR_BTNSHADOW));
            } else if (d->check == BST_CHECKED) {
                // A tick: down to the lower third, then up to the right.
                HPEN ink = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
                HGDIOBJ oldPen = SelectObject(dc, ink);
                MoveToEx(dc, b.left + 3, b.top + 6, nullptr);
                LineTo(dc, b.left + 5, b.top + 9);
                LineTo(dc, b.left + 10, b.top + 3);
                SelectObject(dc, oldPen);
                DeleteObject(ink);
            }
        }
        RECT t = r;
        if (w->style & BS_LEFTTEXT)
            t.right -= box + 4;
        else
            t.left += box + 4;
        DrawTextW(dc, w->text.c_str(), int(w->text.size()), &t,
                  (w->style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
        if (d->focused) {
            RECT f = t;
            DrawFocusRect(dc, &f);
        }
    }
    SelectObject(dc, old);
}

void SetPushed(HWND h, bool pushed) {
    ButtonData* d = DataOf<ButtonData>(h);
    WindowPtr w = Peek(h);
    // An unchanged state returns early, so mouse moves during a drag and repeated key-downs cause
    // no redraw.
    if (!d || !w || d->pushed == pushed) return;
    d->pushed = pushed;
    if (TypeOf(*w) == BS_OWNERDRAW)
        DrawOwner(h, ODA_SELECT);
    else
        InvalidateRect(h, nullptr, FALSE);
}

// A click: auto buttons change their check, then the parent hears BN_CLICKED.
void Clicked(HWND h) {
    WindowPtr w = Peek(h);
    ButtonData* d = DataOf<ButtonData>(h);
    if (!w || !d) return;
    switch (TypeOf(*w)) {
    case BS_AUTOCHECKBOX:
        // The change goes through the window procedure as a message, so BM_SETCHECK applies its
        // type rules and a subclass can see it. An indeterminate check box would become checked.
        SendMessageW(h, BM_SETCHECK, d->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
        SendMessageW(h, BM_SETCHECK, (d->check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        // Clicking a radio button that is already chosen changes no check, yet the parent is still
        // notified below.
        if (d->check != BST_CHECKED) {
            // The other auto radio buttons of the group are unchecked.
            HWND parent = w->parent;
            HWND first = h;
            // Walks back to the sibling that opens the group, which may be h itself. If no earlier
            // sibling has WS_GROUP, the group starts at the first one.
            while (!(GetWindowLongW(first, GWL_STYLE) & WS_GROUP)) {
                HWND prev = GetWindow(first, GW_HWNDPREV);
                if (!prev) break;
                first = prev;
            }
            for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
                // The next WS_GROUP sibling begins another group. With A (WS_GROUP), B, C and D
                // (WS_GROUP), a click on C starts at A, unchecks A and B if they are auto radio
                // buttons, and stops at D.
                if (c != first && (GetWindowLongW(c, GWL_STYLE) & WS_GROUP)) break;
                if (c != h && (GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
            }
            (void)parent;
            SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
        }
        break;
    }
    // Comes last because the parent's handler may do anything, including destroying the button.
    // Neither this function nor its callers use the button's data afterwards.
    NotifyParent(h, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ButtonData* d = DataOf<ButtonData>(h);
    WindowPtr w = Peek(h);
    if (!d || !w) return 0;
    LRESULT fontResult;
    if (HandleFontMessages(d, h, msg, wParam, lParam, &fontResult)) return fontResult;
    DWORD type = TypeOf(*w);
    switch (msg) {
    // Tells the dialog manager how to treat the button: which one is the default, which could
    // become it, which ones the arrow keys choose among, and that a group box is mere decoration.
    case WM_GETDLGCODE:
        switch (type) {
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
        }
    case WM_NCHITTEST:
        // Lets the mouse reach the controls that lie inside the group box.
        if (type == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (type == BS_OWNERDRAW) {
            RECT r;
            GetClientRect(h, &r);
            UINT state = (d->pushed ? ODS_SELECTED : 0) | (d->focused ? ODS_FOCUS : 0) |
                         (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
            // Uses the DC from BeginPaint rather than DrawOwner, so drawing is clipped to the
            // update region and that region is validated.
            DRAWITEMSTRUCT di{ODT_BUTTON, UINT(w->id), 0, ODA_DRAWENTIRE, state, h, dc, r, 0};
            if (w->parent) SendMessageW(w->parent, WM_DRAWITEM, WPARAM(w->id), reinterpret_cast<LPARAM>(&di));
        } else {
            PaintButton(h, dc);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETTEXT:
        DefWindowProcW(h, msg, wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        d->focused = true;
        if (type == BS_OWNERDRAW)
            DrawOwner(h, ODA_FOCUS);
        else
            InvalidateRect(h, nullptr, FALSE);
        if (w->style & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        d->focused = false;
        // Cancels a press made with the space bar: WM_KEYUP clicks only while pushed is set, so a
        // key released after the focus has left does nothing.
        if (d->pushed) SetPushed(h, false);
        if (type == BS_OWNERDRAW)
            DrawOwner(h, ODA_FOCUS);
        else
            InvalidateRect(h, nullptr, FALSE);
        if (w->style & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX) return 0;
        SetFocus(h);
        // With the capture, the release arrives here even when the cursor has left the button.
        // Tracking is set only afterwards, so a capture change during this call cannot cancel the
        // new press.
        SetCapture(h);
        d->tracking = true;
        SetPushed(h, true);
        if (msg == WM_LBUTTONDBLCLK && (w->style & BS_NOTIFY)) NotifyParent(h, BN_DBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        if (d->tracking && GetCapture() == h) {
            RECT r;
            GetClientRect(h, &r);
            // The button rises when the cursor leaves it and sinks again on return. The
            // coordinates are signed, so positions left of or above the client area are negative
            // and count as outside.
            SetPushed(h, PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != 0);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!d->tracking) return 0;
        // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be handled as a
        // cancelled press.
        d->tracking = false;
        RECT r;
        GetClientRect(h, &r);
        bool inside = PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != 0;
        SetPushed(h, false);
        if (GetCapture() == h) ReleaseCapture();
        // Runs after the button is up and the capture is released, so a handler that opens a
        // dialog does not find the mouse still held by this button.
        if (inside) Clicked(h);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the press is dropped without a click.
        if (d->tracking && reinterpret_cast<HWND>(lParam) != h) {
            d->tracking = false;
            SetPushed(h, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX) SetPushed(h, true);
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_SPACE && d->pushed) {
            SetPushed(h, false);
            Clicked(h);
        }
        return 0;
    case BM_CLICK:
        // The button gets the mouse press and release a click makes (it takes the focus
        // on the press), at its top-left corner.
        if (!IsWindowEnabled(h)) return 0;
        // An lParam of 0 is the point (0, 0), which lies inside any client area that is not empty,
        // so the release counts as a click.
        SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(h, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETCHECK:
        return IsCheckable(type) ? LRESULT(d->check) : 0;
    case BM_SETCHECK: {
        if (!IsCheckable(type)) return 0;
        UINT check = UINT(wParam) & 3;
        // Types with two states cannot be indeterminate: a value of 2 sent to BS_AUTOCHECKBOX is
        // stored as 1.
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
        if (check != d->check) {
            d->check = check;
            InvalidateRect(h, nullptr, FALSE);
        }
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            // A checked radio button is the group's tab stop.
            if (check == BST_CHECKED)
                w->style |= WS_TABSTOP;
            else
                w->style &= ~WS_TABSTOP;
        }
        return 0;
    }
    case BM_GETSTATE:
        // The check value sits in the low two bits with the flags above it: checked, pressed and
        // focused gives 1 | 4 | 8 = 13.
        return LRESULT(d->check | (d->pushed ? BST_PUSHED : 0) | (d->focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
        // Changes only the pressed look; no check changes and the parent gets no BN_CLICKED.
        SetPushed(h, wParam != 0);
        return 0;
    case BM_SETSTYLE:
        // Replaces the low 16 bits, which hold the button styles, and keeps the window styles
        // above them: 0x50010000 with a wParam of 1 becomes 0x50010001.
        w->style = (w->style & ~0xFFFFu) | (DWORD(wParam) & 0xFFFF);
        if (LOWORD(lParam)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case BM_SETIMAGE: {
        HGDIOBJ old = d->image;
        // The control does not delete either picture; the previous handle is returned to the
        // sender.
        d->image = reinterpret_cast<HGDIOBJ>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(d->image);
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

// Initialising this constant registers both classes at program start-up, and its value is not
// read. RegisterSystemClass therefore has to work during static initialisation, whose order across
// source files is not fixed.
const bool g_registered = [] {
    RegisterSystemClass(u"Static", &StaticProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr);
    RegisterSystemClass(u"Button", &ButtonProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr);
    return true;
}();

}  // namespace

}  // namespace plat::user
