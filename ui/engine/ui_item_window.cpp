// The item window procedure: hover cursor and tips, clicks on pictures that change a
// linked control, the character and paste filters of text and number fields, arrow-key
// stepping, the auto-repeat of step buttons and the painting of picture sliders; and
// the lock icon's procedure.
#include "ui/engine/ui_item_window.h"

#include <utility>

#include "common/persist/persist.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_feature_dialogs.h"
#include "ui/engine/ui_hover_tips.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_kind_handlers.h"
#include "ui/engine/ui_picture_controls.h"
#include "ui/engine/ui_preview.h"
#include "ui/engine/ui_settings.h"
#include "ui/engine/ui_sheet_pages.h"
#include "ui/engine/ui_tray_labels.h"

namespace {

constexpr UINT_PTR kRepeatTimer = 2;
constexpr UINT kRepeatPeriod = 100;
// Ticks that only wait before the first repeated step.
constexpr int kRepeatDelayTicks = 3;
constexpr uint32_t kLengthFlag = 0x80000000u;
constexpr uint32_t kNoArrowStepping = 0x200000u;
constexpr WORD kStringAscii = 2;



LRESULT CallSaved(const ControlRecord* control, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto saved = reinterpret_cast<WNDPROC>(control->savedProc);
    return saved ? CallWindowProcW(saved, window, message, wParam, lParam)
                 : DefWindowProcW(window, message, wParam, lParam);
}

void PostPaint(HWND window) {
    if (window) PostMessageW(window, WM_PAINT, 0, 0);
}

// The value of a number setting with its sign, by the item's width.


// Bytes that the text takes in the item's own form (no terminator).
int ItemBytes(const ItemDescriptor* item, LPCWSTR text, int length) {
    if (length <= 0) return 0;
    if (UiIsWideTextItem(item)) return length * 2;
    return WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
}

// The window text with the selection taken out, and its length.
int TextWithoutSelection(HWND window, WCHAR* text, int cch) {
    int length = GetWindowTextW(window, text, cch);
    if (length < 0) length = 0;
    DWORD start = 0, end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start > end) std::swap(start, end);
    if (end > DWORD(length)) end = DWORD(length);
    if (start < end) {
        for (int i = int(start); i + int(end - start) <= length; ++i) text[i] = text[i + int(end - start)];
        length -= int(end - start);
    }
    return length;
}

// The typed character passes the text field's filters: ASCII fields take letters and
// digits, and no character may make the text outgrow the item (its terminator kept).
bool TextFieldAccepts(HWND window, const ControlRecord* control, WCHAR character) {
    ItemDescriptor* item = UiControlItem(control);
    UiStringSpec spec;
    if (!item || !UiGetStringSpec(control, &spec)) return true;
    if (character == 8) return true;
    if (spec.textKind & kStringAscii) {
        bool plain = (character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z') ||
                     (character >= 'a' && character <= 'z');
        if (!plain) return false;
    }
    WCHAR text[STG_TEXT_CCH];
    int length = TextWithoutSelection(window, text, STG_TEXT_CCH);
    int itemBytes = int(STG_TYPE_LENGTH(item->typeWord));
    int terminator = UiIsWideTextItem(item) ? 2 : 1;
    int used = ItemBytes(item, text, length);
    int needed = ItemBytes(item, &character, 1);
    return itemBytes - terminator >= used + needed;
}

// A paste into a full text field (nothing selected) is refused.
bool TextFieldTakesPaste(HWND window, const ControlRecord* control) {
    ItemDescriptor* item = UiControlItem(control);
    UiStringSpec spec;
    if (!item || !UiGetStringSpec(control, &spec)) return true;
    DWORD start = 0, end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != end) return true;
    WCHAR text[STG_TEXT_CCH];
    int length = GetWindowTextW(window, text, STG_TEXT_CCH);
    int terminator = UiIsWideTextItem(item) ? 2 : 1;
    return ItemBytes(item, text, length) < int(STG_TYPE_LENGTH(item->typeWord)) - terminator;
}

// The up and down keys of a number field step its setting within the node's range.
bool StepNumberField(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, bool up) {
    ItemDescriptor* item = UiControlItem(control);
    UiNumericSpec spec;
    if (!item || !UiGetNumericSpec(control, &spec)) return false;
    int64_t value = UiSignedItemValue(ctx, item);
    int64_t step = 1;
    int64_t maximum = spec.maximum, minimum = spec.minimum;
    if (control->flags & kLengthFlag) {
        step = int64_t(StgUserUnitsToItem(ctx, 0, 1));
        // A user paper size keeps within the limits of the tray and feed direction it
        // is for.
        int32_t high = 0, low = 0;
        if (UiGetFeatureDialogs().getFreeSizeRange(ctx, control, &high, &low)) maximum = high, minimum = low;
    }
    int64_t next;
    if (up) {
        if (value >= maximum) return true;
        next = value + step > maximum ? maximum : value + step;
    } else {
        if (value <= minimum) return true;
        next = value - step < minimum ? minimum : value - step;
    }
    ExtControlValue told{control, next};
    StgBroadcastEvent(ctx, EXT_EVENT_STEPPED, &told);
    StgWriteValueCode(ctx, item, uint64_t(next));
    PostPaint(window);
    PostPaint(UiDialogWindow(page));
    return true;
}

bool StepButton(const ControlRecord* control) {
    return control->kind == UI_KIND_BUTTON && UiGetControlKindData(control, 5) != nullptr;
}

// ---- Auto-repeat of step buttons ----

// One running auto-repeat loop; the window procedure ends it when the window loses
// the capture, is cancelled or is destroyed.
struct RepeatFrame {
    HWND window;
    bool stop;
    RepeatFrame* outer;
};
RepeatFrame* g_repeat = nullptr;

void StopRepeats(HWND window) {
    for (RepeatFrame* f = g_repeat; f; f = f->outer)
        if (f->window == window) f->stop = true;
}

// Steps at once, then every 100 ms after three ticks of waiting while the button is
// held and the pointer stays on it. The loop waits for messages and ends with the
// release message, the loss of the capture, the button no longer held, or the window's
// end; every other message is dispatched from here.
void RunAutoRepeat(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, UINT started) {
    const bool byKey = started == WM_KEYDOWN;
    const int heldKey = byKey ? VK_SPACE : VK_LBUTTON;
    UiStepLinkedFields(ctx, page, control);
    PostPaint(UiDialogWindow(page));
    if (!SetTimer(window, kRepeatTimer, kRepeatPeriod, nullptr)) return;
    RepeatFrame frame{window, false, g_repeat};
    g_repeat = &frame;
    int countdown = kRepeatDelayTicks;
    bool active = true;
    MSG msg;
    while (!frame.stop && IsWindow(window) && GetKeyState(heldKey) < 0) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(int(msg.wParam));  // the outer loop must see it too
            break;
        }
        if (got < 0) break;
        if (msg.hwnd == window && msg.message == UI_WM_AUTOREPEAT) break;
        const bool tick = msg.hwnd == window && msg.message == WM_TIMER && msg.wParam == kRepeatTimer;
        if (frame.stop || !IsWindow(window)) {
            // Ended while waiting: the message belongs to the outer loop.
            if (!tick) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            break;
        }
        if (msg.message == WM_MOUSEMOVE && !byKey) active = UiFindControlAtPoint(page, msg.pt.x, msg.pt.y) == control;
        if (tick) {
            if (countdown > 0) {
                --countdown;
            } else if (active) {
                UiStepLinkedFields(ctx, page, control);
                PostPaint(UiDialogWindow(page));
            }
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    g_repeat = frame.outer;
    if (IsWindow(window)) KillTimer(window, kRepeatTimer);
}

// ---- Hit testing, hand cursor and clicks ----

bool RectHolds(const RECT& r, POINT p, bool edges) {
    if (edges) return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool IsGroupBox(HWND window) {
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    static const char16_t kButton[] = u"button";
    for (int i = 0; i < 7; ++i) {
        WCHAR c = name[i] >= 'A' && name[i] <= 'Z' ? WCHAR(name[i] + 32) : name[i];
        if (c != kButton[i]) return false;
    }
    return (GetWindowLongW(window, GWL_STYLE) & 0x0F) == BS_GROUPBOX;
}

// Another window covers the point: the topmost shown child of the page there (group
// boxes let the point through) that is not a bound control, or a bound control later
// in the page's list.
bool PointCovered(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND parent, POINT screen) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child) || IsGroupBox(child)) continue;
        RECT r;
        GetWindowRect(child, &r);
        if (!RectHolds(r, screen, false)) continue;
        if (!UiFindControlByWindow(ctx, page, child)) return true;
        break;
    }
    bool later = false;
    for (int i = 0; page->controls && i < page->controlCount; ++i) {
        ControlRecord* other = &page->controls[i];
        if (other == control) {
            later = true;
            continue;
        }
        if (!later || other->kind == UI_KIND_TAB || UiIsControlHidden(other) || !other->window) continue;
        RECT r;
        GetWindowRect(static_cast<HWND>(other->window), &r);
        if (RectHolds(r, screen, true)) return true;
    }
    return false;
}

void ShowHand(SettingsState* state, bool on) {
    HCURSOR current = GetCursor();
    bool showing = current && (current == state->lockHoverCursor || current == state->lockPressedCursor);
    if (on) {
        if (!showing && state->lockHoverCursor) state->savedCursor = SetCursor(state->lockHoverCursor);
    } else if (state->savedCursor) {
        SetCursor(state->savedCursor);
        state->savedCursor = nullptr;
    }
}

// The member of the radio group in the dialog after the selected one (wrapping), shown
// and enabled; null when the dialog has no selected member or no other member to take.
ControlRecord* NextMemberIn(SettingsContext* ctx, DialogRecord& dialog, int16_t key) {
    int selected = -1;
    uint64_t value = 0;
    for (int i = 0; dialog.controls && i < dialog.controlCount; ++i) {
        ControlRecord& member = dialog.controls[i];
        if (member.symbolKey != key) continue;
        value = UiGetControlValue(ctx, &member);
        if (member.controlId == value) {
            selected = i;
            break;
        }
    }
    if (selected < 0) return nullptr;
    auto usable = [&](const ControlRecord& member) {
        return member.symbolKey == key && !UiIsControlHidden(&member) && !UiIsControlGreyed(&member);
    };
    for (int i = selected + 1; i < dialog.controlCount; ++i)
        if (usable(dialog.controls[i])) return &dialog.controls[i];
    for (int i = 0; i < dialog.controlCount; ++i)
        if (usable(dialog.controls[i]) && dialog.controls[i].controlId != value) return &dialog.controls[i];
    return nullptr;
}

// The radio group member after the selected one. A page that shows the group steps its
// own buttons, the ones the user sees, whatever other dialogs show the group too; other
// dialogs are asked, in table order, only for a group the page does not show.
ControlRecord* NextRadioMember(SettingsContext* ctx, DialogRecord* page, int16_t key, DialogRecord** targetPage) {
    bool pageShowsGroup = false;
    for (int i = 0; page && page->controls && i < page->controlCount && !pageShowsGroup; ++i)
        pageShowsGroup = page->controls[i].symbolKey == key;
    if (pageShowsGroup) {
        *targetPage = page;
        return NextMemberIn(ctx, *page, key);
    }
    DialogTable* table = ctx->dialogTable;
    for (int d = 0; table && table->dialogs && d < table->count; ++d) {
        if (ControlRecord* member = NextMemberIn(ctx, table->dialogs[d], key)) {
            *targetPage = &table->dialogs[d];
            return member;
        }
    }
    return nullptr;
}

// A click on a picture (or on any control while the hand shows) works the control it
// stands for: 1 when that control took it.
bool ClickLinked(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                 LPARAM lParam) {
    ControlRecord* target = control;
    DialogRecord* targetPage = page;
    if (control->linkedId != 0) {
        target = StgFindControlById(ctx, nullptr, WORD(control->linkedId));
        if (!target) target = NextRadioMember(ctx, page, control->linkedId, &targetPage);
    }
    if (!target || UiIsControlHidden(target) || UiIsControlGreyed(target)) return false;
    const ItemKindHandler* kind = UiFindItemKind(target->kind);
    if (!kind || !kind->onClick || !kind->onClick(ctx, targetPage, target, message, wParam, lParam)) return false;
    if (target->window) SetFocus(static_cast<HWND>(target->window));
    PostPaint(UiDialogWindow(page));
    return true;
}

// The dead arrows of a picture slider: the left one at the minimum, the right one at
// the maximum (x in the control's client coordinates).
bool OnDeadArrow(SettingsContext* ctx, ControlRecord* control, HWND window, int x) {
    UiNumericSpec spec;
    if (!UiControlItem(control) || !UiGetNumericSpec(control, &spec)) return false;
    RECT client;
    GetClientRect(window, &client);
    int arrow = UiGetArrowWidth();
    LONG shown = UiSliderShownValue(ctx, control, spec.minimum, spec.maximum);
    if (x <= client.left + arrow) return shown <= spec.minimum;
    if (x >= client.right - arrow) return shown >= spec.maximum;
    return false;
}

// The paper-path pictures: their areas stand for the paper sources of combo box 2007
// and the output trays of combo box 2066.
bool IsPaperPath(const ControlRecord* control) {
    return control->kind == 2 && (control->controlId == 2067 || control->controlId == 3203);
}

// A screen point in the picture's coordinates: from its top-left corner, or for 3203
// (laid out from the right) from its top-right corner, which makes x negative.
POINT PaperPathPoint(const ControlRecord* control, const RECT& rect, POINT screen) {
    return POINT{screen.x - (control->controlId == 3203 ? rect.right : rect.left), screen.y - rect.top};
}

// The area under the point for the list of combo box comboId when the page has that
// list enabled.
const PictureAreaRow* PaperPathArea(SettingsContext* ctx, DialogRecord* page, WORD comboId, POINT point, RECT* area) {
    ControlRecord* combo = StgFindControlById(ctx, page, comboId);
    if (!combo || UiIsControlHidden(combo) || UiIsControlGreyed(combo)) return nullptr;
    return UiFindPictureArea(ctx, area, point, comboId == 2007 ? TblPictureAreasSource() : TblPictureAreasOutput());
}

// The tip of the area under the point becomes the picture's tip, anchored at the area's
// outer top corner; false (and no tip) when no area is there.
bool PaperPathTip(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const RECT& rect, POINT screen,
                  POINT* anchor) {
    control->tipId = 0;
    POINT point = PaperPathPoint(control, rect, screen);
    RECT area{};
    const PictureAreaRow* row = PaperPathArea(ctx, page, 2007, point, &area);
    if (!row) row = PaperPathArea(ctx, page, 2066, point, &area);
    if (!row) return false;
    control->tipId = row->tray;
    LONG originX = control->controlId == 3203 ? rect.right : rect.left;
    *anchor = POINT{originX + (control->controlId == 3203 ? area.left : area.right), rect.top + area.top};
    return true;
}

// A click on a paper-path picture chooses the source and the output tray drawn under
// it; a locked paper source keeps every other source out. False when the click is
// left to the picture's own procedure.
bool PaperPathClick(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, POINT client) {
    RECT rect;
    GetWindowRect(window, &rect);
    POINT screen = client;
    ClientToScreen(window, &screen);
    POINT point = PaperPathPoint(control, rect, screen);
    HWND pageWindow = UiDialogWindow(page);
    for (WORD comboId : {WORD(2007), WORD(2066)}) {
        RECT area{};
        const PictureAreaRow* row = PaperPathArea(ctx, page, comboId, point, &area);
        if (!row) continue;
        if (comboId == 2007 && StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) &&
            StgGetValueCode(ctx, QDV_qdmLock000InfoBitTray, nullptr) != 0) {
            ItemDescriptor* source = StgFindItem(ctx, QDV_dmDefaultSource);
            uint64_t locked = StgStoredToValueCode(ctx, source, StgGetItemValue(ctx, QDV_wdmLock001Info, nullptr));
            if (row->tray != locked) return false;
        }
        UiSelectComboItemByData(ctx, page, comboId, LPARAM(row->tray));
        PostPaint(pageWindow);
        if (pageWindow) SendMessageW(GetParent(pageWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(pageWindow), 0);
    }
    return true;
}

// Whether the point (from the picture's top-left corner) lies on the picture of an
// option the user can choose: the area its row of the preview picture table gives, for
// every option of the node that is neither disabled nor hidden.
bool OnOptionPicture(SettingsContext* ctx, const ControlRecord* control, POINT point) {
    const BYTE* node = static_cast<const BYTE*>(control->node);
    if (control->linkedId == 0 || control->controlId == 0 || control->controlId == CTLID_STAMP_PREVIEW || !node ||
        !MdlIsListKind(MdlNodeKindWord(node)))
        return false;
    for (const BYTE* option = MdlNodeData(node); option; option = MdlOptionNext(option)) {
        const WORD value = UiGetChoiceValue(node, option, nullptr);
        if (value == 0 || MdlIsOptionDisabled(node, SHORT(value), ctx) || MdlIsOptionHidden(node, SHORT(value), ctx))
            continue;
        const PreviewPictureRow* row = UiFindPreviewPicture(value);
        if (row && RectHolds(RECT{row->x, row->y, row->x + row->width, row->y + row->height}, point, false)) return true;
    }
    return false;
}

// A picture stands for its linked control: while that control is hidden or greyed, a
// click on the picture would do nothing.
bool LinkedUnusable(SettingsContext* ctx, const ControlRecord* control) {
    ControlRecord* linked = StgFindControlById(ctx, nullptr, WORD(control->linkedId));
    return linked && (UiIsControlHidden(linked) || UiIsControlGreyed(linked));
}

LRESULT OnHitTest(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, WPARAM wParam,
                  LPARAM lParam) {
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HWND parent = GetParent(window);
    if (PointCovered(ctx, page, control, parent, screen)) return CallSaved(control, window, WM_NCHITTEST, wParam, lParam);
    RECT rect;
    GetWindowRect(window, &rect);
    // The hand shows over lists of pictures and presets; pictures show it over the
    // areas that stand for an option, which their own painting reports.
    bool usable = !UiIsControlHidden(control) && !UiIsControlGreyed(control);
    bool hand = usable && ((control->kind == UI_KIND_PICTURE_LIST && control->controlId != 2164) ||
                           control->kind == UI_KIND_PRESET_LIST);
    // The tip's anchor: under the control, at the paper-path area under the pointer,
    // or in a preset list at the centre of the cell column under the pointer.
    POINT anchor{rect.left, rect.bottom + 4};
    bool onArea = usable && IsPaperPath(control) && PaperPathTip(ctx, page, control, rect, screen, &anchor);
    hand = hand || onArea;
    if (usable && !IsPaperPath(control) &&
        (control->kind == UI_KIND_PICTURE || control->kind == UI_KIND_PICTURE_OPTION))
        hand = OnOptionPicture(ctx, control, POINT{screen.x - rect.left, screen.y - rect.top});
    if (hand && control->kind == UI_KIND_PICTURE && control->linkedId != 0 && LinkedUnusable(ctx, control))
        hand = false;
    if (ctx->state) ShowHand(ctx->state, hand);
    const ControlCellRow* cell = control->kind == UI_KIND_PRESET_LIST ? UiFindControlCell(control->controlId) : nullptr;
    if (cell && cell->width > 0 && screen.y < rect.top + cell->height) {
        anchor.x = rect.left + ((screen.x - rect.left) / cell->width) * cell->width + cell->width / 2;
        anchor.y = screen.y;
    }
    ScreenToClient(parent, &anchor);
    UiTrackHoverTip(ctx, control, parent, anchor.x, anchor.y);
    if (control->kind >= 1 && control->kind <= 4) return HTCLIENT;
    if (control->kind == UI_KIND_PICTURE_SLIDER && OnDeadArrow(ctx, control, window, screen.x - rect.left))
        return HTERROR;
    return CallSaved(control, window, WM_NCHITTEST, wParam, lParam);
}

// The press of a picture slider: the scroll bar tracks it while the pressed arrow
// shows over its arrow; a dead arrow takes no press.
LRESULT OnSliderPress(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, UINT message,
                      WPARAM wParam, LPARAM lParam) {
    if (UiIsControlHidden(control) || UiIsControlGreyed(control)) return 0;
    UiNumericSpec spec;
    if (!UiControlItem(control) || !UiGetNumericSpec(control, &spec)) return CallSaved(control, window, message, wParam, lParam);
    RECT client;
    GetClientRect(window, &client);
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!RectHolds(client, p, false) || OnDeadArrow(ctx, control, window, p.x)) return 0;
    UiTrackHoverTip(ctx, nullptr, GetParent(window), 0, 0);
    HWND popup = nullptr;
    UiSliderMessage(ctx, page, control, WM_LBUTTONDOWN, reinterpret_cast<WPARAM>(&popup), lParam);
    LRESULT result = CallSaved(control, window, message, wParam, lParam);
    if (popup) DestroyWindow(popup);
    return result;
}

// A mouse message handed to the parent at the same point.
LRESULT ToParent(HWND window, HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    MapWindowPoints(window, parent, &p, 1);
    return SendMessageW(parent, message, wParam, MAKELPARAM(p.x, p.y));
}

LRESULT OnButtonUp(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, UINT message,
                   WPARAM wParam, LPARAM lParam) {
    SettingsState* state = ctx->state;
    PostMessageW(window, UI_WM_AUTOREPEAT, 0, 0);
    if (state && state->lockPressedCursor && GetCursor() == state->lockPressedCursor) SetCursor(state->lockHoverCursor);
    if (control->kind == UI_KIND_CHECK_LIST) {
        UiControlMessage(ctx, page, control, message, wParam, lParam);
        return CallSaved(control, window, message, wParam, lParam);
    }
    if (control->kind == UI_KIND_PICTURE_SLIDER && (UiIsControlHidden(control) || UiIsControlGreyed(control))) return 0;
    bool picture = control->kind == 2 || control->kind == 3;
    if (message == WM_LBUTTONUP && (picture || (state && state->savedCursor))) {
        RECT client;
        GetClientRect(window, &client);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (RectHolds(client, p, false)) {
            if (IsPaperPath(control)) {
                if (PaperPathClick(ctx, page, control, window, p)) return 0;
                return CallSaved(control, window, message, wParam, lParam);
            }
            if (ClickLinked(ctx, page, control, message, wParam, lParam)) return 0;
        }
    }
    return CallSaved(control, window, message, wParam, lParam);
}

void ExcludeCoveringSiblings(HWND window, HDC dc) {
    RECT own;
    GetWindowRect(window, &own);
    for (HWND sibling = GetWindow(window, GW_HWNDPREV); sibling; sibling = GetWindow(sibling, GW_HWNDPREV)) {
        if (!IsWindowVisible(sibling)) continue;
        RECT r;
        GetWindowRect(sibling, &r);
        // Siblings that enclose the control (group boxes) stay.
        if (r.left <= own.left && r.top <= own.top && r.right >= own.right && r.bottom >= own.bottom) continue;
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
}

LRESULT OnPaint(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (dc) {
        ExcludeCoveringSiblings(window, dc);
        if (ctx->state) ctx->state->paintDc = nullptr;
        if (control->kind == UI_KIND_PICTURE) {
            if (ctx->state) ctx->state->paintDc = dc;
            UiPaintPictureControl(ctx, page, control, nullptr, nullptr);
        } else if (UiIsSliderReversed(ctx, control))
            UiPaintSliderReversed(ctx, page, control);
        else
            UiPaintSlider(ctx, page, control);
    }
    if (ctx->state) ctx->state->paintDc = nullptr;
    EndPaint(window, &ps);
    return 0;
}

LRESULT OnEraseBackground(SettingsContext* ctx, ControlRecord* control, HWND window, HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    SettingsState* state = ctx->state;
    HBRUSH brush;
    if (UiIsControlGreyed(control))
        brush = state && state->buttonFaceBrush ? state->buttonFaceBrush : GetSysColorBrush(COLOR_BTNFACE);
    else if (control->kind == UI_KIND_PICTURE_LIST || !state || !state->whiteBrush)
        brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    else
        brush = state->whiteBrush;
    FillRect(dc, &client, brush);
    return 1;
}

}  // namespace

BOOL UiIsNumericChar(SettingsContext* ctx, WCHAR character) {
    if (character >= '0' && character <= '9') return TRUE;
    if (character == 8) return TRUE;
    return character == (CndIsDecimalCommaLanguage(ctx) ? u',' : u'.');
}

int UiStepLinkedFields(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    auto* steps = static_cast<const KindDataSteps*>(UiGetControlKindData(control, 5));
    for (int i = 0; steps && steps->entries && i < steps->count; ++i) {
        const StepEntry& entry = steps->entries[i];
        ControlRecord* field = page ? StgFindControlById(ctx, page, entry.controlId) : nullptr;
        ItemDescriptor* item = UiControlItem(field);
        UiNumericSpec spec;
        if (!item || !UiGetNumericSpec(field, &spec)) continue;
        int64_t value = UiSignedItemValue(ctx, item) + entry.step;
        if (value > spec.maximum) value = spec.maximum;
        if (value < spec.minimum) value = spec.minimum;
        UiSetControlValue(ctx, field, uint64_t(value));
    }
    return 1;
}

LRESULT CALLBACK UiItemWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!control) return 0;
    // A running auto-repeat ends when its window loses the capture or goes.
    if (message == WM_CAPTURECHANGED || message == WM_CANCELMODE || message == WM_DESTROY) StopRepeats(window);
    HWND parent = GetParent(window);
    auto* ctx = parent ? reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(parent, DWLP_USER)) : nullptr;
    DialogRecord* page = ctx ? UiFindPageByWindow(ctx, parent) : nullptr;
    if (!ctx || !page) return CallSaved(control, window, message, wParam, lParam);
    if (UiRunMessageHooks(ctx, page, control, message, wParam, lParam) == 1) return 0;
    SettingsState* state = ctx->state;

    switch (message) {
        case WM_CHAR:
            if (control->kind == UI_KIND_CHECK_LIST) UiControlMessage(ctx, page, control, message, wParam, lParam);
            if (control->kind == UI_KIND_NUMBER_FIELD && !UiIsNumericChar(ctx, WCHAR(wParam))) return 0;
            if (control->kind == UI_KIND_TEXT_FIELD && !TextFieldAccepts(window, control, WCHAR(wParam))) return 0;
            break;
        case WM_PASTE:
            if (control->kind == UI_KIND_TEXT_FIELD && !TextFieldTakesPaste(window, control)) return 0;
            break;
        case WM_KILLFOCUS:
            if (control->kind == UI_KIND_NUMBER_FIELD) UiControlMessage(ctx, page, control, message, wParam, lParam);
            if (control->kind == UI_KIND_PICTURE_SLIDER) InvalidateRect(window, nullptr, FALSE);
            break;
        case WM_PAINT:
            if (control->kind == UI_KIND_PICTURE_SLIDER || control->kind == UI_KIND_PICTURE)
                return OnPaint(ctx, page, control, window);
            break;
        case WM_ERASEBKGND:
            if (control->kind == UI_KIND_PRESET_LIST || control->kind == UI_KIND_PICTURE_LIST ||
                (control->kind == 2 && (control->controlId == CTLID_STAMP_PREVIEW || control->controlId == 0)))
                return OnEraseBackground(ctx, control, window, reinterpret_cast<HDC>(wParam));
            break;
        case WM_SETCURSOR: {
            HCURSOR current = GetCursor();
            if (state && current && (current == state->lockHoverCursor || current == state->lockPressedCursor))
                return 1;
            break;
        }
        case WM_NCHITTEST:
            return OnHitTest(ctx, page, control, window, wParam, lParam);
        case WM_MOUSEMOVE:
            if (state && state->lockHoverCursor && GetCursor() == state->lockHoverCursor && (wParam & MK_LBUTTON))
                SetCursor(state->lockPressedCursor);
            break;
        case WM_KEYDOWN:
            if (control->kind == UI_KIND_NUMBER_FIELD && (wParam == VK_UP || wParam == VK_DOWN) &&
                !(control->flags & kNoArrowStepping)) {
                if (StepNumberField(ctx, page, control, window, wParam == VK_UP)) return 0;
                break;
            }
            if (wParam != VK_SPACE || !StepButton(control)) break;
            [[fallthrough]];
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (message != WM_LBUTTONDBLCLK && state && state->lockHoverCursor && GetCursor() == state->lockHoverCursor)
                SetCursor(state->lockPressedCursor);
            if (StepButton(control)) PostMessageW(window, UI_WM_AUTOREPEAT, message, 0);
            if (control->kind == UI_KIND_PICTURE_SLIDER && message != WM_KEYDOWN)
                return OnSliderPress(ctx, page, control, window, message, wParam, lParam);
            break;
        case WM_KEYUP:
            if (wParam != VK_SPACE || !StepButton(control)) break;
            [[fallthrough]];
        case WM_LBUTTONUP:
            return OnButtonUp(ctx, page, control, window, message, wParam, lParam);
        case WM_RBUTTONDBLCLK:
        case WM_RBUTTONUP:
            // Statics take the mouse only for their tips and left clicks: the right
            // button still works the dialog under them (context help, double click).
            if (control->kind >= 1 && control->kind <= 4 && parent) return ToParent(window, parent, message, wParam, lParam);
            break;
        case WM_RBUTTONDOWN:
            // A right press ends a left press.
            if (wParam & MK_LBUTTON) PostMessageW(window, WM_LBUTTONUP, wParam, lParam);
            if (control->kind >= 1 && control->kind <= 4 && parent) return ToParent(window, parent, message, wParam, lParam);
            break;
        case UI_WM_AUTOREPEAT:
            if (LOWORD(wParam) != 0 && StepButton(control)) RunAutoRepeat(ctx, page, control, window, LOWORD(wParam));
            return 0;
        default:
            break;
    }
    return CallSaved(control, window, message, wParam, lParam);
}

LRESULT CALLBACK UiButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!GetWindowLongPtrW(window, GWLP_USERDATA)) return 0;
    return UiItemWindowProc(window, message, wParam, lParam);
}
