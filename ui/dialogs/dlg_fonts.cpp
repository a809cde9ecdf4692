// TrueType font substitution: the two owner-drawn lists of the font page 1009 and the
// sub-dialog 4004 (TrueType faces with their substitutes, and the device fonts), the
// Default button, and the substitution table of the settings.
#include "ui/dialogs/dlg_fonts.h"

#include <cstring>
#include <initializer_list>

#include "common/persist/persist.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/setup/inst_printer_data.h"

namespace {
// Keeps the face list, the device font list and the substitution table of the settings in step.
// Messages reach DlgHandleFontDialogs, which fills the lists, draws their rows and reacts to
// selections. Choosing a face selects its substitute in the device list; choosing a device font
// rewrites the row of the selected face, and the table is then rebuilt from the rows. The row text
// is therefore the working data: BuildEntry lays it out in fixed columns, and FacePart and
// DevicePart take it apart again.
constexpr int kNameCch = 32;

// A copy of at most cch - 1 characters, always terminated.
void CopyName(LPWSTR out, LPCWSTR in, int cch) {
    int n = 0;
    for (; in && n < cch - 1 && in[n]; ++n) out[n] = in[n];
    out[n] = 0;
}

// The comparison is exact in case. Two fields that fill all cch characters without a zero also
// count as equal, so fixed-size names need no terminator.
bool Equal(LPCWSTR a, LPCWSTR b, int cch) {
    for (int i = 0; i < cch; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

// The records of a font list, with how many its block really holds.
template <class Record>
const Record* ListRecords(SettingsContext* ctx, WORD countItem, WORD listItem, int* count) {
    *count = int(int16_t(StgGetItemValue(ctx, countItem, nullptr)));
    void* block = StgFontListGet(DWORD(StgGetItemValue(ctx, listItem, nullptr)));
    if (!block || *count <= 0) {
        *count = 0;
        return nullptr;
    }
    // The declared count is cut to what the block can hold, so a count of 10 over a block of 8
    // records gives 8 and readers stay inside it.
    SIZE_T held = GlobalSize(block) / sizeof(Record);
    if (SIZE_T(*count) > held) *count = int(held);
    return static_cast<const Record*>(block);
}

// The entry text of a list, cut to the entry buffer; 0 when there is no such entry.
bool EntryText(HWND list, LRESULT entry, LPWSTR text) {
    text[0] = 0;
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(entry), 0);
    if (length == LB_ERR || length < 0) return false;
    // LB_GETTEXT takes no buffer size, so the length is measured first; an entry that is too long
    // goes through a temporary buffer and is cut from there.
    if (length < DLG_FONT_ENTRY_CCH) {
        SendMessageW(list, LB_GETTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(text));
        return true;
    }
    WCHAR* whole = static_cast<WCHAR*>(StgAllocZero(DWORD(length + 1) * sizeof(WCHAR)));
    if (!whole) return false;
    SendMessageW(list, LB_GETTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(whole));
    CopyName(text, whole, DLG_FONT_ENTRY_CCH);
    StgFree(whole);
    return true;
}

// The face part of an entry: its first 32 characters without trailing blanks.
void FacePart(LPCWSTR text, LPWSTR face) {
    // The face buffer needs 33 characters. For "Arial" the 32 copied are 5 letters and 27 blanks,
    // 26 of padding and the one before ">", and the loop below removes the blanks.
    CopyName(face, text, kNameCch + 1);
    for (int n = lstrlenW(face); n > 0 && face[n - 1] == u' '; --n) face[n - 1] = 0;
}

// The result can point into text and is good as long as that buffer is unchanged.
// DLG_FONT_DEVICE_AT has to agree with the column where BuildEntry puts the substitute, 31 + 3 =
// 34.
LPCWSTR DevicePart(LPCWSTR text) { return lstrlenW(text) > DLG_FONT_DEVICE_AT ? text + DLG_FONT_DEVICE_AT : u""; }

// "face" padded to 31 characters, " > ", then the substitute.
void BuildEntry(LPWSTR text, LPCWSTR face, LPCWSTR device) {
    // The face must not lie in text, which is overwritten from the start. The buffer needs room
    // for 34 characters, a name of up to 31 and its zero.
    int n = 0;
    for (; n < DLG_FONT_FACE_CCH && face[n]; ++n) text[n] = face[n];
    while (n < DLG_FONT_FACE_CCH) text[n++] = u' ';
    text[n++] = u' ';
    text[n++] = u'>';
    text[n++] = u' ';
    CopyName(text + n, device, kNameCch);
}

void ShowFace(HWND page, LPCWSTR entry) {
    WCHAR face[kNameCch + 1];
    FacePart(entry, face);
    // Both label ids are tried and one that the page lacks is skipped, so the page and the
    // sub-dialog can share this code.
    for (WORD id : {CTLID_TTF_SELECT_TTF, CTLID_USER_TTF_SELECT_TTF})
        if (HWND label = GetDlgItem(page, id)) SetWindowTextW(label, face);
}

HWND ListWindow(SettingsContext* ctx, DialogRecord* dialog, WORD id) {
    return UiControlWindow(StgFindControlById(ctx, dialog, id));
}

void MarkChanged(DialogRecord* dialog) {
    if (HWND page = UiDialogWindow(dialog)) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// ---- Substitution list 2385 ----

int InitSubstitutionList(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control) {
    HWND list = UiControlWindow(control);
    if (!list) return 1;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    WCHAR text[DLG_FONT_ENTRY_CCH];
    DlgFontEnumParam param{ctx, control, text};
    HDC screen = GetDC(nullptr);
    // A null family name gives one call per font family, and the calls are over when this returns,
    // so param and text can live on the stack.
    EnumFontFamiliesW(screen, nullptr, &DlgEnumTrueTypeProc, reinterpret_cast<LPARAM>(&param));
    ReleaseDC(nullptr, screen);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the label has to be set here directly.
    if (EntryText(list, 0, text)) ShowFace(UiDialogWindow(dialog), text);
    if (HWND devices = ListWindow(ctx, dialog, CTLID_TTF_CHOICE_DEVICEFONT)) {
        SendMessageW(devices, LB_SETTOPINDEX, 0, 0);
        SendMessageW(devices, LB_SETCURSEL, WPARAM(-1), 0);
    }
    InvalidateRect(list, nullptr, TRUE);
    return 1;
}

// The device font list selects the entry whose text is the substitute, exactly.
void SelectSubstitute(SettingsContext* ctx, DialogRecord* dialog, LPCWSTR device) {
    HWND devices = ListWindow(ctx, dialog, CTLID_TTF_CHOICE_DEVICEFONT);
    if (!devices) return;
    LRESULT count = SendMessageW(devices, LB_GETCOUNT, 0, 0);
    // The -1 does double duty: it keeps the search going and, if nothing matches, tells
    // LB_SETCURSEL to clear the selection.
    LRESULT found = -1;
    WCHAR text[DLG_FONT_ENTRY_CCH];
    for (LRESULT i = 0; i < count && found < 0; ++i)
        if (EntryText(devices, i, text) && Equal(text, device, DLG_FONT_ENTRY_CCH)) found = i;
    SendMessageW(devices, LB_SETCURSEL, WPARAM(found), 0);
    // A disabled list is also scrolled until the entry is on top; an enabled one is left to the
    // scrolling that LB_SETCURSEL does itself.
    if (found >= 0 && !IsWindowEnabled(devices)) SendMessageW(devices, LB_SETTOPINDEX, WPARAM(found), 0);
}

int OnSubstitutionSelected(SettingsContext* ctx, DialogRecord* dialog, HWND list) {
    LRESULT entry = SendMessageW(list, LB_GETCURSEL, 0, 0);
    WCHAR text[DLG_FONT_ENTRY_CCH];
    if (entry < 0 || !EntryText(list, entry, text)) return 1;
    ShowFace(UiDialogWindow(dialog), text);
    SelectSubstitute(ctx, dialog, DevicePart(text));
    return 1;
}

// ---- Device font list 2384 ----

int InitDeviceFontList(SettingsContext* ctx, ControlRecord* control) {
    HWND list = UiControlWindow(control);
    if (!list) return 1;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    int count = DlgGetDeviceFontCount(ctx);
    for (int i = 0; i < count; ++i) {
        LPCWSTR name = DlgGetDeviceFontName(ctx, i);
        // A leading "@" marks the vertical-writing variant of a font. As these are left out, a
        // position in the list need not equal the font's index.
        if (name[0] == u'@') continue;
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    return 1;
}

// The chosen device font becomes the substitute of the selected face.
int OnDeviceFontSelected(SettingsContext* ctx, DialogRecord* dialog, HWND devices) {
    HWND faces = ListWindow(ctx, dialog, CTLID_TTF_CHOICE_TTF);
    LRESULT face = faces ? SendMessageW(faces, LB_GETCURSEL, 0, 0) : -1;
    LRESULT device = SendMessageW(devices, LB_GETCURSEL, 0, 0);
    if (face < 0 || device < 0) return 1;
    WCHAR entry[DLG_FONT_ENTRY_CCH], name[DLG_FONT_ENTRY_CCH], faceName[kNameCch + 1];
    if (!EntryText(faces, face, entry) || !EntryText(devices, device, name)) return 1;
    FacePart(entry, faceName);
    BuildEntry(entry, faceName, name);
    // A list box has no message to replace a text: with face 3 the new entry goes in at 3, the old
    // one moves to 4 and is deleted there. LB_INSERTSTRING does not sort, so the row keeps its
    // place.
    SendMessageW(faces, LB_INSERTSTRING, WPARAM(face), reinterpret_cast<LPARAM>(entry));
    SendMessageW(faces, LB_DELETESTRING, WPARAM(face + 1), 0);
    SendMessageW(faces, LB_SETCURSEL, WPARAM(face), 0);
    // Reads the rows back from the list, so it has to follow the replacement above.
    DlgSaveFontSubstitutions(ctx, faces);
    MarkChanged(dialog);
    return 1;
}

// ---- Drawing ----

void DrawPart(HDC dc, const RECT& cell, LPCWSTR text, int cch) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, cch, &extent);
    // Centres the text: in a cell 20 high, text 16 high starts 2 below the top.
    int y = cell.top + ((cell.bottom - cell.top) - extent.cy) / 2;
    ExtTextOutW(dc, cell.left, y, ETO_OPAQUE | ETO_CLIPPED, &cell, text, UINT(cch), nullptr);
}

int OnDrawItem(ControlRecord* control, const DRAWITEMSTRUCT* item) {
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        // DrawFocusRect inverts pixels, so the same call draws the frame and, the next time,
        // removes it.
        if (item->itemAction & ODA_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
        return 1;
    }
    HDC dc = item->hDC;
    int background = COLOR_WINDOW, foreground = COLOR_MENUTEXT;
    // Disabled wins over selected, so a disabled list shows no highlight.
    if (!IsWindowEnabled(UiControlWindow(control)) || (item->itemState & ODS_DISABLED)) {
        background = COLOR_BTNFACE;
        foreground = COLOR_GRAYTEXT;
    } else if (item->itemState & ODS_SELECTED) {
        background = COLOR_HIGHLIGHT;
        foreground = COLOR_HIGHLIGHTTEXT;
    }
    COLORREF oldBack = SetBkColor(dc, GetSysColor(background));
    SetTextColor(dc, GetSysColor(foreground));
    RECT row = item->rcItem;
    FillRect(dc, &row, GetSysColorBrush(background));
    WCHAR text[DLG_FONT_ENTRY_CCH] = {};
    // An empty list box asks for drawing with itemID -1; there is no entry to read then, and the
    // text stays empty.
    if (item->itemID != UINT(-1)) EntryText(UiControlWindow(control), LRESULT(item->itemID), text);
    int length = lstrlenW(text);
    if (control->controlId == CTLID_TTF_CHOICE_TTF) {
        // The face takes the left half and the substitute the right: in a row from 0 to 200 the
        // cells are 0 to 99 and 100 to 200, with the dividing line at 99.
        int middle = row.left + (row.right - row.left) / 2;
        RECT left{row.left, row.top, middle - 1, row.bottom};
        DrawPart(dc, left, text, length < kNameCch ? length : kNameCch);
        MoveToEx(dc, middle - 1, row.top, nullptr);
        LineTo(dc, middle - 1, row.bottom);
        RECT right{middle, row.top, row.right, row.bottom - 1};
        LPCWSTR device = DevicePart(text);
        DrawPart(dc, right, device, lstrlenW(device));
        MoveToEx(dc, row.left, row.bottom - 1, nullptr);
        LineTo(dc, row.right, row.bottom - 1);
    } else {
        DrawPart(dc, row, text, length < kNameCch ? length : kNameCch);
    }
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBack);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &item->rcItem);
    return 1;
}

// The Default button: the default table again, the list rebuilt from it.
int OnDefault(SettingsContext* ctx, DialogRecord* dialog) {
    // A null table asks for the defaults. This has to come first, since filling the list looks up
    // the substitute of each face in the table.
    DlgSetFontSubstitutionTable(ctx, 0, nullptr);
    UiInitControl(ctx, dialog, StgFindControlById(ctx, dialog, CTLID_TTF_CHOICE_TTF));
    MarkChanged(dialog);
    UiRefreshPage(ctx, dialog, 1);
    return 1;
}

}  // namespace

int DlgFontHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
                LPARAM lParam, void*) {
    if (!dialog || (dialog->id != DLGID_TTF && dialog->id != DLGID_DIALOG_USER_TTF)) return 0;
    return DlgHandleFontDialogs(ctx, dialog, control, message, wParam, lParam);
}

int DlgHandleFontDialogs(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
    if (!ctx || !ctx->state || !dialog || !control) return 0;
    WORD id = control->controlId;
    if (id != CTLID_TTF_CHOICE_TTF && id != CTLID_TTF_CHOICE_DEVICEFONT && id != CTLID_TTF_BUTTON_DEFAULT) return 0;
    if (message == WM_COMMAND && LOWORD(wParam) != id) return 0;
    switch (message) {
    case WM_INITDIALOG:
        if (id == CTLID_TTF_CHOICE_TTF) return InitSubstitutionList(ctx, dialog, control);
        if (id == CTLID_TTF_CHOICE_DEVICEFONT) return InitDeviceFontList(ctx, control);
        return 0;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (id == CTLID_TTF_BUTTON_DEFAULT || !item || item->CtlID != id) return 0;
        return OnDrawItem(control, item);
    }
    case WM_COMMAND:
        // The button acts on the page DLGID_TTF; in the sub-dialog its command is reported as not
        // handled.
        if (id == CTLID_TTF_BUTTON_DEFAULT) return dialog->id == DLGID_TTF ? OnDefault(ctx, dialog) : 0;
        // LBN_SELCHANGE follows the user's choice, not LB_SETCURSEL, so the handlers can set
        // selections in either list without setting each other off.
        if (HIWORD(wParam) != LBN_SELCHANGE || !control->window) return 0;
        if (id == CTLID_TTF_CHOICE_TTF) return OnSubstitutionSelected(ctx, dialog, UiControlWindow(control));
        return OnDeviceFontSelected(ctx, dialog, UiControlWindow(control));
    default:
        return 0;
    }
}

// Returns 1 on every path, including skipped fonts and missing arguments, because 0 would end the
// enumeration.
int CALLBACK DlgEnumTrueTypeProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* p = reinterpret_cast<DlgFontEnumParam*>(param);
    if (!font || !p || !p->list || !p->text) return 1;
    if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@') return 1;
    HWND list = UiControlWindow(p->list);
    if (!list) return 1;
    WCHAR face[LF_FACESIZE];
    CopyName(face, font->lfFaceName, LF_FACESIZE);
    if (p->list->controlId != CTLID_TTF_CHOICE_TTF) {
        LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
        if (at >= 0) SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(at));
        return 1;
    }
    WCHAR device[kNameCch];
    DlgFindFontSubstitute(p->ctx, face, device);
    BuildEntry(p->text, face, device);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->text));
    return 1;
}

void DlgSaveFontSubstitutions(SettingsContext* ctx, HWND list) {
    if (!ctx || !list) return;
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (count < 0) return;
    WCHAR text[DLG_FONT_ENTRY_CCH], first[kNameCch];
    // The first device font stands for no substitution, so rows that name it are not stored. Of
    // three rows with one on that font, two records are saved.
    CopyName(first, DlgGetDeviceFontName(ctx, 0), kNameCch);
    int kept = 0;
    for (LRESULT i = 0; i < count; ++i)
        if (EntryText(list, i, text) && !Equal(DevicePart(text), first, kNameCch)) ++kept;
    // At least one record, so that no substitution at all is an empty table rather
    // than the missing table that stands for the defaults.
    auto* table = static_cast<FontSubstEntry*>(StgAllocZero(DWORD(kept > 0 ? kept : 1) * sizeof(FontSubstEntry)));
    if (table) {
        int n = 0;
        // The limit on n keeps the writes inside the table, which was sized by the first pass.
        for (LRESULT i = 0; i < count && n < kept; ++i) {
            if (!EntryText(list, i, text) || Equal(DevicePart(text), first, kNameCch)) continue;
            WCHAR face[kNameCch + 1];
            FacePart(text, face);
            CopyName(table[n].face, face, kNameCch);
            CopyName(table[n].deviceFont, DevicePart(text), kNameCch);
            ++n;
        }
        kept = n;
    }
    DlgSetFontSubstitutionTable(ctx, kept, table);
}

int DlgGetDeviceFontCount(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer) return 0;
    return int(int16_t(StgGetItemValue(ctx, QDV_qdmDeviceFontNum, nullptr))) +
           int(int16_t(StgGetItemValue(ctx, QDV_qdmOptionFontNum, nullptr)));
}

LPCWSTR DlgGetDeviceFontName(SettingsContext* ctx, int index) {
    // A bad index gives an empty string and not null, so callers can read the first character
    // without a test.
    if (!ctx || !ctx->buffer || index < 0) return u"";
    int devices = 0, options = 0;
    int declared = int(int16_t(StgGetItemValue(ctx, QDV_qdmDeviceFontNum, nullptr)));
    const FontListEntry* device =
        ListRecords<FontListEntry>(ctx, QDV_qdmDeviceFontNum, QDV_qdmDeviceFont, &devices);
    // The declared count, not the number held, separates device from option fonts. With 5 declared
    // but 3 held, index 4 gives an empty name and index 5 is option font 0.
    if (index < declared) return index < devices ? device[index].name : u"";
    if (declared > 0) index -= declared;
    const FontListEntry* option = ListRecords<FontListEntry>(ctx, QDV_qdmOptionFontNum, QDV_qdmOptionFont, &options);
    return index < options ? option[index].name : u"";
}

int DlgSetFontSubstitutionTable(SettingsContext* ctx, int count, FontSubstEntry* table) {
    if (!ctx || !ctx->state || !ctx->buffer) {
        // Ownership of the table passes in with the call, so it is released even when there is no
        // context to store it in.
        StgFree(table);
        return 0;
    }
    // The table the settings name now is kept with the context rather than freed: a
    // history step may name it, and a restore brings it back. Kept or not, it leaves
    // the item before anything frees the item's table.
    auto current = DWORD(StgGetItemValue(ctx, QDV_qdmFontTable, nullptr));
    auto release = [&] {
        if (current && !StgRetainFontTable(ctx, current)) StgFontListFree(current);
        StgSetItemValue(ctx, QDV_qdmFontTable, 0);
    };
    if (!table) {
        release();
        return InstLoadDefaultFontTable(ctx->printer, ctx);
    }
    // Registered before the old table is released, so a failure here leaves the current table in
    // use.
    DWORD handle = StgFontListAdd(table);
    if (!handle) return 0;
    release();
    StgSetItemValue(ctx, QDV_qdmFontTableNum, uint64_t(count > 0 ? count : 0));
    StgSetItemValue(ctx, QDV_qdmFontTable, handle);
    return 1;
}

void DlgFindFontSubstitute(SettingsContext* ctx, LPCWSTR face, LPWSTR out) {
    if (!out) return;
    out[0] = 0;
    if (!ctx || !ctx->buffer) return;
    int count = 0;
    const FontSubstEntry* table = ListRecords<FontSubstEntry>(ctx, QDV_qdmFontTableNum, QDV_qdmFontTable, &count);
    // A null face skips the search and gets the first device font. Of several records for one face
    // the first wins.
    for (int i = 0; face && i < count; ++i) {
        if (Equal(table[i].face, face, kNameCch)) {
            CopyName(out, table[i].deviceFont, kNameCch);
            return;
        }
    }
    // Must stay in step with DlgSaveFontSubstitutions, which leaves out rows on the first device
    // font and counts on getting it back here.
    CopyName(out, DlgGetDeviceFontName(ctx, 0), kNameCch);
}
