// The lock note's window procedure: the hover and pressed cursors, the focus frame and
// the information box with the control's note.
#include "ui/engine/ui_lock_icon.h"

#include "ui/engine/ui_conditions.h"
#include "ui/engine/ui_preview.h"
#include "ui/setup/ui_messages.h"

namespace {

// The STATIC procedure every lock note replaced, and the note that last took the focus.
WNDPROC g_staticProc = nullptr;
HWND g_focusedIcon = nullptr;

constexpr uintptr_t kInformationPicture = 7006;

SettingsContext* ContextOf(HWND icon) {
    HWND page = GetParent(icon);
    return page ? reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
}

ControlRecord* ControlOf(HWND icon) { return reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(icon, GWLP_USERDATA)); }

LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return g_staticProc ? CallWindowProcW(g_staticProc, window, message, wParam, lParam)
                        : DefWindowProcW(window, message, wParam, lParam);
}

void InvalidateInParent(HWND icon) {
    HWND page = GetParent(icon);
    if (!page) return;
    RECT r{};
    GetWindowRect(icon, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(page, &r, TRUE);
}

// The note of the control: the administrator's when the control is locked, else its own.
void ShowNote(SettingsContext* ctx, ControlRecord* control) {
    if (!ctx || !ctx->state || !control) return;
    bool adminLocked = StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) &&
                       ((control->extraFlags & 1) || UiIsControlLocked(ctx, control));
    UINT id = adminLocked ? UINT(WORD(control->adminLockNoteId)) : control->lockNoteId;
    LPWSTR text = ctx->state->text;
    StgLoadUiString(ctx, id, text, STG_TEXT_CCH, 1);
    UiMessageBox(static_cast<HWND>(control->window), text, CmnGetPrinterName(ctx), MB_ICONINFORMATION);
}

}  // namespace

void UiInstallLockIconProc(HWND icon) {
    if (!icon) return;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiLockIconWindowProc)));
    if (previous && previous != &UiLockIconWindowProc) g_staticProc = previous;
}

LRESULT CALLBACK UiLockIconWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SettingsContext* ctx = ContextOf(window);
    SettingsState* state = ctx ? ctx->state : nullptr;
    switch (message) {
    case WM_NCPAINT:
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (message == WM_SETFOCUS) g_focusedIcon = window;
        InvalidateInParent(window);
        return PassOn(window, message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc && state) {
            // The information symbol, drawn into the paint DC of this icon.
            HDC outer = state->paintDc;
            state->paintDc = dc;
            UiPaintPreview(ctx, StgFindDialog(ctx, WORD(ctx->currentDialog)), ControlOf(window), window, nullptr,
                           kInformationPicture, 0, 0);
            state->paintDc = outer;
        }
        if (dc && g_focusedIcon == window && GetFocus() == window) {
            RECT r{};
            GetClientRect(window, &r);
            DrawFocusRect(dc, &r);
            g_focusedIcon = nullptr;
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_NCHITTEST: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT r{};
        GetWindowRect(window, &r);
        if (!PtInRect(&r, pt)) return PassOn(window, message, wParam, lParam);
        if (state && !state->savedCursor && state->lockHoverCursor) state->savedCursor = SetCursor(state->lockHoverCursor);
        SetCapture(window);
        return HTCLIENT;
    }
    case WM_MOUSEMOVE: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT r{};
        GetClientRect(window, &r);
        if (PtInRect(&r, pt)) return 1;
        ReleaseCapture();
        if (state && state->savedCursor) {
            SetCursor(state->savedCursor);
            state->savedCursor = nullptr;
        }
        return PassOn(window, message, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
        if (state && state->lockHoverCursor && GetCursor() == state->lockHoverCursor && state->lockPressedCursor)
            SetCursor(state->lockPressedCursor);
        return PassOn(window, message, wParam, lParam);
    case WM_KEYUP:
        if (wParam != VK_SPACE) break;
        [[fallthrough]];
    case WM_LBUTTONUP:
        if (state && state->lockPressedCursor && GetCursor() == state->lockPressedCursor) SetCursor(state->lockHoverCursor);
        ShowNote(ctx, ControlOf(window));
        return PassOn(window, message, wParam, lParam);
    case WM_DESTROY:
        if (g_focusedIcon == window) g_focusedIcon = nullptr;
        return PassOn(window, message, wParam, lParam);
    default:
        break;
    }
    return PassOn(window, message, wParam, lParam);
}
