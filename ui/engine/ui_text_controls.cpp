// Text fields (kinds 61 and 62), the static texts that show a setting through their
// option's text, and the owner-drawn push buttons (kinds 21 and 24).
#include <cstring>
#include <string>

#include "common/system/system.h"
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_item_window.h"
#include "ui/engine/ui_kind_handlers.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_preview.h"
#include "ui/setup/ui_messages.h"

namespace {

constexpr uint32_t kKeepBlanks = 0x800000u;
constexpr uint32_t kPathLimit = 0x400000u;
constexpr WPARAM kPathCch = 260;
constexpr WORD kDisplayPassword = 0x100;
constexpr int kTextCch = STG_TEXT_CCH;
constexpr int kCaptionInset = 8;
constexpr int kCaptionGap = 7;
constexpr int kSeparatorRise = 4;
constexpr DWORD kCentredPicture = 81;
constexpr DWORD kPlacedPicture = 1;

bool IsStored(const ItemDescriptor* item) { return item && STG_TYPE_BLOCK(item->typeWord) != 0; }

bool IsMultiLine(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & ES_MULTILINE) != 0; }

bool SameText(LPCWSTR a, LPCWSTR b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// A line break is kept in the setting as backslash and small n; both forms take two
// characters, so the conversions work in place.
void BreaksToStored(LPWSTR text) {
    for (; text[0] && text[1]; ++text)
        if (text[0] == u'\r' && text[1] == u'\n') text[0] = u'\\', text[1] = u'n', ++text;
}
void BreaksToShown(LPWSTR text) {
    for (; text[0] && text[1]; ++text)
        if (text[0] == u'\\' && text[1] == u'n') text[0] = u'\r', text[1] = u'\n', ++text;
}

// The stored text of the item into text (kTextCch characters); false when the item is
// longer than the buffer could take.
bool ReadStoredText(SettingsContext* ctx, const ItemDescriptor* item, LPWSTR text) {
    text[0] = 0;
    if (STG_TYPE_LENGTH(item->typeWord) + 1 > uint32_t(kTextCch)) return false;
    return StgReadItemText(ctx, item, text) != nullptr;
}

// Cuts the text to what the item holds with its terminator: an ANSI item by its bytes
// in the ANSI code page (a character is never split), a wide item by its characters.
void CutToItem(const ItemDescriptor* item, LPWSTR text) {
    const int bytes = int(STG_TYPE_LENGTH(item->typeWord));
    if (UiIsWideTextItem(item)) {
        int chars = bytes / 2 - 1;
        if (chars < 0) chars = 0;
        for (int i = 0; i < chars; ++i)
            if (!text[i]) return;
        text[chars] = 0;
        return;
    }
    char ansi[kTextCch * 2];
    CmnWideToAnsi(ansi, text, bytes < int(sizeof ansi) ? bytes : int(sizeof ansi));
    CmnAnsiToWide(text, ansi, kTextCch);
}

// The window text as the setting keeps it: line breaks of a multi-line edit stored.
int FieldText(HWND window, LPWSTR text, int cch) {
    text[0] = 0;
    int length = GetWindowTextW(window, text, cch);
    if (length < 0) length = 0;
    if (IsMultiLine(window)) BreaksToStored(text);
    return length;
}

INT_PTR OnTextChanged(SettingsContext* ctx, ItemDescriptor* item, HWND window) {
    WCHAR text[kTextCch];
    FieldText(window, text, kTextCch);
    CutToItem(item, text);
    WCHAR stored[kTextCch];
    if (ReadStoredText(ctx, item, stored) && !SameText(text, stored)) StgWriteItemText(ctx, item, text);
    return 1;
}

// The field shows the stored text (its line breaks as breaks) when it differs.
void ShowStoredText(SettingsContext* ctx, const ItemDescriptor* item, HWND window) {
    WCHAR text[kTextCch];
    if (IsStored(item)) {
        if (!ReadStoredText(ctx, item, text)) return;
    } else {
        GetWindowTextW(window, text, kTextCch);
    }
    if (IsMultiLine(window)) BreaksToShown(text);
    WCHAR shown[kTextCch];
    GetWindowTextW(window, shown, kTextCch);
    if (!SameText(text, shown)) SetWindowTextW(window, text);
}

// Leading and trailing blanks go when the field loses the focus, and the field then
// shows what the setting keeps of the text (cut to the item, in its code page).
INT_PTR OnTextLeft(SettingsContext* ctx, ControlRecord* control, ItemDescriptor* item, HWND window) {
    WCHAR text[kTextCch];
    int cch = int(STG_TYPE_LENGTH(item->typeWord)) + 1;
    if (cch > kTextCch) cch = kTextCch;
    int length = FieldText(window, text, cch);
    int start = 0, end = length;
    if (!(control->flags & kKeepBlanks)) {
        while (start < end && text[start] == u' ') ++start;
        while (end > start && text[end - 1] == u' ') --end;
    }
    if (end - start != length) {
        std::memmove(text, text + start, size_t(end - start) * sizeof(WCHAR));
        text[end - start] = 0;
        StgWriteItemText(ctx, item, text);
    }
    ShowStoredText(ctx, item, window);
    return 0;
}

// The caption of a two-string button: its two strings and the separator flag.
const KindDataCaptions* Captions(const ControlRecord* control) {
    return static_cast<const KindDataCaptions*>(UiGetControlKindData(control, KDC_CAPTIONS));
}

// One caption drawn word-wrapped in the rectangle; a disabled button draws it in white
// one pixel down and right first, then greyed. Answers the caption's height.
int DrawCaption(HDC dc, LPCWSTR text, RECT rect, bool enabled) {
    const UINT format = DT_WORDBREAK | DT_EXPANDTABS;
    if (!enabled) {
        RECT shadow{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextW(dc, text, -1, &shadow, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    return DrawTextW(dc, text, -1, &rect, format);
}

void DrawTwoCaptions(SettingsContext* ctx, HWND window, HDC dc, const RECT& item, const KindDataCaptions* captions,
                     bool enabled) {
    WCHAR first[kTextCch], second[kTextCch];
    StgLoadUiString(ctx, captions->first, first, kTextCch, 1);
    StgLoadUiString(ctx, captions->second, second, kTextCch, 1);
    HGDIOBJ oldFont = nullptr;
    if (auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0))) oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(dc);
    // The square on the left holds the option picture.
    const LONG height = item.bottom - item.top;
    RECT r{item.left + height, item.top + kCaptionInset, item.right - kCaptionInset, item.bottom - kCaptionInset};
    r.top += DrawCaption(dc, first, r, enabled) + kCaptionGap;
    DrawCaption(dc, second, r, enabled);
    if (captions->separator) {
        HPEN pen = CreatePen(PS_SOLID, 1, enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, r.left, r.top - kSeparatorRise, nullptr);
        LineTo(dc, r.right, r.top - kSeparatorRise);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
}

INT_PTR OnDrawButton(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const DRAWITEMSTRUCT* draw) {
    if (!(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return 1;
    const BOOL focused = (draw->itemAction & ODA_FOCUS) || (draw->itemState & ODS_FOCUS);
    const BOOL pressed = (draw->itemState & ODS_SELECTED) != 0;
    HWND window = UiControlWindow(control) ? UiControlWindow(control) : draw->hwndItem;
    HDC dc = draw->hDC;
    const RECT item = draw->rcItem;
    const LONG width = item.right - item.left, height = item.bottom - item.top;
    const KindDataCaptions* captions = Captions(control);
    int captionWidth = 0;
    if (captions) {
        UiDrawButtonFace(ctx, page, control, nullptr, dc, &item, 2, pressed, focused);
        const bool enabled = !(draw->itemState & ODS_DISABLED) && IsWindowEnabled(window);
        DrawTwoCaptions(ctx, window, dc, item, captions, enabled);
    } else {
        // The face draws the string of the current control code: the button's own.
        UiSetCurrentControlCode(ctx, control);
        captionWidth = UiDrawButtonFace(ctx, page, control, window, dc, &item, 2, pressed, focused);
        UiClearCurrentControlCode(ctx);
    }
    UiForEachShownOption(ctx, control, [&](WORD value) {
        if (captions)
            UiRenderPreviewImage(ctx, page, control, dc, &item, height / 2, height / 2, value, kCentredPicture, 0);
        else if (captionWidth > 0)
            UiRenderPreviewImage(ctx, page, control, dc, &item, width / 2 - captionWidth / 2 - height, 2, value,
                                 kPlacedPicture, 0);
        else
            UiRenderPreviewImage(ctx, page, control, dc, &item, (width - height) / 2, 2, value, kPlacedPicture, 0);
        return true;
    });
    return 1;
}

}  // namespace

INT_PTR UiInitTextField(SettingsContext*, DialogRecord*, ControlRecord* control) {
    ItemDescriptor* item = UiControlItem(control);
    HWND window = UiControlWindow(control);
    if (!item || !window) return 0;
    UiStringSpec spec;
    if (control->node && UiGetStringSpec(control, &spec)) {
        WPARAM limit = spec.maxLength;
        if (limit > kPathCch && (control->flags & kPathLimit)) limit = kPathCch;
        SendMessageW(window, EM_LIMITTEXT, limit, 0);
        // Any display form with the password bit hides the text.
        if ((spec.display & kDisplayPassword) && SendMessageW(window, EM_GETPASSWORDCHAR, 0, 0) != u'*')
            SendMessageW(window, EM_SETPASSWORDCHAR, u'*', 0);
        return 0;
    }
    const WPARAM bytes = STG_TYPE_LENGTH(item->typeWord);
    const WPARAM limit = UiIsWideTextItem(item) ? bytes / 2 : bytes;
    SendMessageW(window, EM_LIMITTEXT, limit > 0 ? limit - 1 : 0, 0);
    return 0;
}

void UiUpdateTextField(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    HWND window = UiControlWindow(control);
    if (!window || UiGetControlKindData(control, KDC_LIST)) return;
    // While the user types, the field keeps the text as typed: writing back what the
    // setting keeps of it would move the caret to the start under the user's keys.
    // The stored text shows when the focus leaves.
    if (GetFocus() == window) return;
    ShowStoredText(ctx, UiControlItem(control), window);
}

INT_PTR UiTextFieldCommand(SettingsContext* ctx, DialogRecord*, ControlRecord* control, WPARAM wParam, LPARAM) {
    ItemDescriptor* item = UiControlItem(control);
    HWND window = UiControlWindow(control);
    if (!IsStored(item) || !window) return 0;
    switch (UiHiWord(wParam)) {
        case EN_CHANGE:
        case EN_UPDATE: return OnTextChanged(ctx, item, window);
        case EN_KILLFOCUS: return OnTextLeft(ctx, control, item, window);
        default: return 0;
    }
}

void UiUpdateLabel(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    HWND window = UiControlWindow(control);
    if (!window) return;
    const int value = int(UiGetControlValue(ctx, control));
    // Every shown option formats its text; the window keeps the last one's.
    UiForEachShownOption(ctx, control, [&](WORD code) {
        WCHAR loaded[kTextCch], decorated[kTextCch], text[kTextCch];
        StgLoadUiString(ctx, code, loaded, kTextCch, 0);
        if (!loaded[0]) return true;
        std::memcpy(decorated, loaded, sizeof loaded);
        StgDecorateUiString(ctx, code, decorated, kTextCch);
        UiFormatDecoratedNumbers(loaded, decorated, &value, 1, text, kTextCch);
        SetWindowTextW(window, text);
        return true;
    });
}

INT_PTR UiInitCodeButton(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    UiSetCurrentControlCode(ctx, control);
    WORD code = UiGetCurrentControlCode(ctx);
    HWND window = UiControlWindow(control);
    // 0xFFFF gives no text of its own: the button keeps the caption its template has.
    if (code != 0 && code != 0xFFFF && window) {
        WCHAR text[kTextCch];
        StgLoadUiString(ctx, code, text, kTextCch, 1);
        SetWindowTextW(window, text);
    }
    UiClearCurrentControlCode(ctx);
    return 1;
}

INT_PTR UiInitTwoLineButton(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    const KindDataCaptions* captions = Captions(control);
    HWND window = UiControlWindow(control);
    if (!captions || !window) return 1;
    WCHAR text[kTextCch * 2 + 1];
    StgLoadUiString(ctx, captions->first, text, kTextCch, 0);
    size_t length = std::char_traits<char16_t>::length(text);
    text[length++] = u' ';
    StgLoadUiString(ctx, captions->second, text + length, kTextCch, 0);
    SetWindowTextW(window, text);
    return 1;
}

INT_PTR UiButtonCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM, LPARAM) {
    if (control && control->node && UiResolveNodeConflict(ctx, page, control->node) == 0)
        UiNotifyNodeChange(ctx, page, control->node, control->command);
    return 1;
}

INT_PTR UiButtonMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM,
                        LPARAM lParam) {
    if (!control || !lParam) return 0;
    if (message == WM_MEASUREITEM) {
        RECT client{};
        if (!GetClientRect(UiControlWindow(control), &client)) return 0;
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        measure->itemWidth = UINT(client.right - client.left);
        measure->itemHeight = UINT(client.bottom - client.top);
        return 1;
    }
    if (message == WM_DRAWITEM) return OnDrawButton(ctx, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return 0;
}
