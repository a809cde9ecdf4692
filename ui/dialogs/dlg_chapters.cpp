// Feature module 4 of the interface module: the cover and separator-sheet dialogs with
// their tray lists, the cover-mark dialog 1042 and the chapter dialog 1044: the chapter
// list, its tray list, and the page list the user types, parsed into chapter entries.
#include "ui/dialogs/dlg_chapters.h"

#include <cstring>

#include "common/persist/persist.h"
#include "common/settings/dm_validate.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_kind_handlers.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"
#include "ui/engine/ui_tray_labels.h"
#include "ui/setup/ui_messages.h"

namespace {

// In WarnOwnTray a document set to this tray brings up no warning, whatever trays the chapters
// take.
constexpr WORD kAutomaticTray = 7;
// Under this chapter kind a typed range stays one entry with its own text; under the other kinds
// it is split into single pages.
constexpr BYTE kRangeKind = 3;
// Number stops at one above this value, so a number that is too large still fails InRange.
constexpr DWORD kLastPage = 30000;
constexpr int kTextCch = 1025;

// Strings.
constexpr UINT kKindStrings[] = {906, 907, 908, 13535};
// Indexed by an entry's printMode, so the row drawing tests the mode against 3 first.
constexpr UINT kPrintModeStrings[] = {915, 909, 910};
constexpr UINT kChapterTrayNotes[] = {912, 913, 914};
constexpr UINT kDeleteQuestion = 10064;
constexpr UINT kDeleteAllQuestion = 12001;
constexpr UINT kBadCharacters = 12049;
constexpr UINT kBadPage = 10073;
constexpr UINT kTooManyPages = 10065;
constexpr UINT kOwnTrayWarning = 10074;

// Chapter-sheet trays 1-3: the device's default tray, its BidiFunc bit, the mask of
// trays set up for it.
constexpr WORD kChapterDefaultTrays[] = {10278, 10279, 10280};
constexpr LONG kChapterBidiBits[] = {4, 8, 16};
constexpr WORD kChapterTrayMasks[] = {10285, 10286, 10287};
// DlgCountChapterTrays fills these in the order in which distinct trays first appear in the
// chapter list.
constexpr WORD kUseTrayItems[] = {997, 998, 999, 1005, 1006, 1007, 1008, 1009};

// The tray lists of the cover dialogs: the device's default tray item, its BidiFunc
// bit and the note that marks it.
struct CoverTrayList {
    WORD control;
    WORD defaultTray;
    LONG bit;
    UINT note;
};
// Two controls share the first default tray and its bit. A control id missing here gets no list
// filled by HandleCoverDialogs.
constexpr CoverTrayList kCoverTrayLists[] = {
    {2440, 10276, 1, 916}, {2752, 10276, 1, 916}, {2443, 10277, 2, 911}, {2846, 10288, 64, 919}};

// Tray labels: painter 0 the whole label, 1 with the paper size only, 2 the text only.
struct TrayLabel {
    WORD control;
    int mode;
};
constexpr TrayLabel kCoverLabels[] = {{2458, 0}, {2462, 0}, {2518, 0}, {2754, 0}, {2847, 0}, {2459, 1},
                                      {2519, 1}, {2760, 1}, {2848, 1}, {2463, 2}};
constexpr TrayLabel kChapterLabels[] = {{2772, 0}, {2462, 0}, {2782, 1}, {2463, 2}};

// The module's storage: the copy of the chapter list kept over a history step.
struct ChapterStorage {
    // Owned here: allocated at the first history push, reused by later pushes and freed when the
    // modules are destroyed. It holds one step, so a new push overwrites the one before.
    ChapterEntry* copy;
};

uint64_t Get(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

// A run of digits as a number; anything above the last page stays above it.
DWORD Number(LPCWSTR text, int first, int end) {
    // The characters must be digits already, since u'0' is subtracted without a test. An empty run
    // gives 0, which InRange turns down; this is how "1,,2" and "1,-5" are caught.
    DWORD value = 0;
    for (int i = first; i < end; ++i) {
        value = value * 10 + DWORD(text[i] - u'0');
        // The cap is applied after each digit, so a long run cannot wrap around to a valid page:
        // "300000" reaches 30000, then becomes 30001 and stays there.
        if (value > kLastPage) value = kLastPage + 1;
    }
    return value;
}

// Page 0 has to be refused because 0 marks the end of the page list.
bool InRange(DWORD page) { return page >= 1 && page <= kLastPage; }

int Fail(UINT* message, UINT id) {
    if (message) *message = id;
    return -1;
}

// One entry appended: the page and its text.
bool Append(DlgPageList* list, int limit, DWORD page, DWORD last) {
    // The last slot is held back for the closing 0 written below. DlgIsNewPage and other walks
    // over the pages stop at that 0.
    if (list->count >= limit || list->count >= DLG_PAGE_SLOTS - 1) return false;
    WCHAR* text = list->texts[list->count];
    // A range of one page, such as "5-5", gets the plain text "5".
    if (last == page)
        wsprintfW(text, u"%d", int(page));
    else
        wsprintfW(text, u"%d-%d", int(page), int(last));
    list->pages[list->count++] = page;
    list->pages[list->count] = 0;
    return true;
}

// The ranges of the text one by one; each is cut out of the text with its ','. One
// entry per range (kind 3), or every page of it not yet listed.
int ParseRanges(LPWSTR text, DlgPageList* list, int limit, UINT* message, bool expand) {
    // Works on the text in place until no '-' is left, so the caller gets back just the single
    // pages. With "1,3-5,8" the dash is at 3, start is 2 and end is 5; the cut leaves "1,8" for
    // DlgParseSinglePages. After a failure the list may hold entries from earlier ranges, so a
    // result of -1 means the list must not be used.
    int appended = 0;
    for (;;) {
        int length = lstrlenW(text);
        int dash = 0;
        while (dash < length && text[dash] != u'-') ++dash;
        // No '-' remains. The rest may still hold wrong single pages or doubled commas, which
        // DlgParseSinglePages judges.
        if (dash == length) return appended;
        WCHAR after = text[dash + 1];
        // Refuses a '-' with nothing before it, as in "-5", or nothing usable after it, as in
        // "3-", "3-,5" or "3--5". A leading ',' is refused too.
        if (dash == 0 || after == u',' || after == u'-' || after == 0 || text[0] == u',') return Fail(message, kBadPage);
        int start = dash;
        while (start > 0 && text[start - 1] != u',') --start;
        int end = dash + 1;
        while (end < length && text[end] != u',') ++end;
        // A second '-' before the next ',' means something like "1-3-5", which has no single
        // meaning as a range.
        for (int i = dash + 1; i < end; ++i)
            if (text[i] == u'-') return Fail(message, kBadPage);
        DWORD first = Number(text, start, dash), last = Number(text, dash + 1, end);
        // A range typed backwards is accepted: "9-4" is read as 4 to 9.
        if (last < first) {
            DWORD t = first;
            first = last;
            last = t;
        }
        if (!InRange(first) || !InRange(last)) return Fail(message, kBadPage);
        if (expand) {
            for (DWORD page = first; page <= last; ++page) {
                // A page already listed is skipped and not counted, so "2-4,3-5" yields 2, 3, 4
                // and 5 and a count of 4.
                if (!DlgIsNewPage(list, page)) continue;
                if (!Append(list, limit, page, page)) return Fail(message, kTooManyPages);
                ++appended;
            }
        } else {
            // The entry is listed under its first page alone. For "3-5,3" the later 3 therefore
            // counts as already listed, while in "3-5,4" the 4 becomes an entry of its own.
            if (!Append(list, limit, first, last)) return Fail(message, kTooManyPages);
            ++appended;
        }
        // What follows the range's ',' takes the range's place; a range at the end goes
        // with the ',' before it.
        if (end < length) {
            // The length - end characters moved include the terminating 0, so the text stays
            // closed after the cut.
            std::memmove(text + start, text + end + 1, size_t(length - end) * sizeof(WCHAR));
        } else {
            // Dropping the ',' as well turns "1,3-5" into "1"; a lone "3-5" becomes the empty
            // text, which ends the loop on the next pass.
            text[start > 0 ? start - 1 : 0] = 0;
        }
    }
}

ChapterStorage* StorageOf(void* storage) { return static_cast<ChapterStorage*>(storage); }

// The array and how many entries it holds beside its end entry.
ChapterEntry* Entries(SettingsContext* ctx, int* rows) {
    ChapterEntry* array = ExtEnsureChapterArray(ctx);
    *rows = array ? ctx->state->chapterCount - 1 : 0;
    return array;
}

void FocusPageField(DialogRecord* page) {
    if (HWND field = GetDlgItem(UiDialogWindow(page), CTLID_CHAPTER_PAGE)) SetFocus(field);
}

// ---- Commands ----

int AddPages(SettingsContext* ctx) {
    // The typed text is checked for characters, parsed, sorted and then merged into the chapter
    // array. A step that fails leaves the later ones undone and puts the focus back in the page
    // field. The result is 1 in every case, as the command has been dealt with.
    DialogRecord* page = StgFindDialog(ctx, DLGID_DIALOG_CHAPTER);
    if (!page) return 1;
    auto* text = static_cast<LPWSTR>(StgAllocZero(DLG_PAGE_FIELD_CCH * sizeof(WCHAR)));
    // The list must start zeroed: DlgIsNewPage reads pages up to the first 0 and Append starts
    // from a count of 0.
    auto* list = static_cast<DlgPageList*>(StgAllocZero(sizeof(DlgPageList)));
    if (text && list) {
        // The field's setting holds the text; a field bound to none holds it itself.
        if (!UiGetControlText(ctx, CTLID_CHAPTER_PAGE, text)) {
            ControlRecord* field = StgFindControlById(ctx, page, CTLID_CHAPTER_PAGE);
            if (HWND window = UiControlWindow(field)) GetWindowTextW(window, text, DLG_PAGE_FIELD_CCH);
        }
        text[DLG_PAGE_FIELD_CCH - 1] = 0;
        // This must come before parsing, because Number does not test what it converts.
        if (!DlgCheckPageChars(text)) {
            UiShowWarningBox(ctx, UiDialogWindow(page), kBadCharacters, 0);
            FocusPageField(page);
        } else {
            // At -1 DlgParsePageList has already shown its message and set the focus, and an empty
            // field gives 0. Neither case needs anything more here.
            int n = DlgParsePageList(ctx, text, list);
            if (n > 0) {
                // The parser lists ranges before single pages, so the order typed is lost and must
                // be restored by page number. The texts move along under the range kind, where
                // they hold the typed ranges; otherwise they stay behind and no longer match the
                // pages.
                DlgSortPages(list, n, Get(ctx, QDV_wdmChapterKind) == kRangeKind);
                UINT reason = 0;
                // A result of 0 means the pages were merged. On any other result a box appears if
                // a reason was given, and the focus returns to the field either way.
                if (ExtMergeChapterPages(ctx, page, list->pages, n, &list->texts[0][0], &reason) == 0) {
                    ControlRecord* chapters = StgFindControlById(ctx, page, CTLID_CHAPTER_CHOICE_CHAPTER);
                    if (HWND window = UiControlWindow(chapters)) {
                        // Rows count from 0, so with 5 chapters row 4 is selected. LB_SETCURSEL
                        // sends no LBN_SELCHANGE, so the page refresh that a click would cause has
                        // to be made by hand below.
                        SendMessageW(window, LB_SETCURSEL, WPARAM(DlgGetChapterCount(ctx) - 1), 0);
                        InvalidateRect(window, nullptr, TRUE);
                    }
                    // The row chosen here is chosen as a click chooses it: Delete can act on it.
                    UiRefreshPage(ctx, page, 1);
                } else {
                    if (reason) UiShowWarningBox(ctx, UiDialogWindow(page), reason, 0);
                    FocusPageField(page);
                }
            }
        }
    }
    StgFree(list);
    StgFree(text);
    return 1;
}

int DeleteChapters(SettingsContext* ctx, bool all) {
    DialogRecord* page = StgFindDialog(ctx, DLGID_DIALOG_CHAPTER);
    if (!page) return 1;
    // Any answer but OK leaves the chapters as they are.
    if (UiShowWarningBox(ctx, UiDialogWindow(page), all ? kDeleteAllQuestion : kDeleteQuestion, MB_OKCANCEL) != IDOK) return 1;
    if (all)
        ExtClearChapters(ctx);
    else
        ExtDeleteChapter(ctx);
    if (HWND window = UiControlWindow(StgFindControlById(ctx, page, CTLID_CHAPTER_CHOICE_CHAPTER)))
        InvalidateRect(window, nullptr, TRUE);
    // Delete acts only on a row that still holds a chapter.
    UiRefreshPage(ctx, page, 1);
    return 1;
}

// ---- Tray lists ----

bool IsCombo(HWND window) {
    // A longer class name is cut to 15 characters and so cannot match by accident. Any class other
    // than ComboBox is handled as a list box.
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    return _wcsicmp(name, u"ComboBox") == 0;
}

// Combo boxes and list boxes use different message numbers for the same three steps; keeping them
// together lets one fill loop serve both.
struct ListMessages {
    UINT reset, add, data;
};

ListMessages MessagesOf(HWND window) {
    if (IsCombo(window)) return {CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA};
    return {LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA};
}

void AddEntry(HWND window, const ListMessages& m, LPCWSTR text, WORD value) {
    // The returned position is used rather than a running count, since a sorted list may insert
    // the text elsewhere. A negative result means nothing was added, so there is no entry to tie
    // the value to.
    LRESULT at = SendMessageW(window, m.add, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(window, m.data, WPARAM(at), LPARAM(value));
}

// Three blanks and the note after a choice's text, within the text's room.
void AppendNote(SettingsContext* ctx, LPWSTR text, UINT note) {
    // A text of 1021 characters or more gets no note, as no room would be left for a note
    // character after the blanks and the closing 0.
    int length = lstrlenW(text);
    if (length + 3 >= kTextCch - 1) return;
    lstrcpynW(text + length, u"   ", 4);
    StgLoadUiString(ctx, note, text + length + 3, kTextCch - length - 3, 1);
}

const BYTE* ChoicesOf(const ControlRecord* control) {
    // Null stands for a control without a node or with a node that is not a list; the fill
    // functions then leave the list empty.
    const BYTE* node = static_cast<const BYTE*>(control->node);
    return node && MdlIsListKind(MdlNodeKindWord(node)) ? MdlNodeData(node) : nullptr;
}

// The range test comes first because shifting by a negative or too large count is undefined. A
// tray code outside 0 to 31 counts as not in the mask.
bool TrayInMask(uint64_t mask, int tray) { return tray >= 0 && tray <= 31 && (mask >> tray) & 1; }

int FillChapterTrayList(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    HWND window = UiControlWindow(control);
    auto* item = static_cast<ItemDescriptor*>(const_cast<void*>(control->item));
    if (!window) return 1;
    ListMessages m = MessagesOf(window);
    // The list is emptied before the item and choices are looked at, so a control lacking either
    // shows an empty list, not old entries.
    SendMessageW(window, m.reset, 0, 0);
    const BYTE* node = static_cast<const BYTE*>(control->node);
    if (!item || !ChoicesOf(control)) return 1;
    auto trays = int(WORD(Get(ctx, QDV_wdmChapterTrayMax)));
    LONG bidi = DmGetBidiFunc(ctx);
    WCHAR text[kTextCch];
    for (const BYTE* option = ChoicesOf(control); option; option = MdlOptionNext(option)) {
        WORD value = UiGetChoiceValue(node, option, nullptr);
        if (MdlIsOptionDisabled(node, SHORT(value), ctx)) continue;
        StgLoadUiString(ctx, value, text, kTextCch, 1);
        int tray = ExtTrayCodeOfValue(value);
        // The device's default trays are compared in stored form, while the masks are read by tray
        // code, so both forms of the value are needed.
        uint64_t stored = StgValueCodeToStored(ctx, item, value);
        for (int k = 0; k < 3; ++k) {
            // The tray count limits the device's report but not the mask: with trays at 2, k = 2
            // can still match through its mask. The first match ends the search, so a choice
            // carries at most one note even if it serves several chapter trays.
            bool reported = trays > k && (bidi & kChapterBidiBits[k]) && Get(ctx, kChapterDefaultTrays[k]) == stored;
            if (reported || TrayInMask(StgGetValueCode(ctx, kChapterTrayMasks[k], nullptr), tray)) {
                AppendNote(ctx, text, kChapterTrayNotes[k]);
                break;
            }
        }
        AddEntry(window, m, text, value);
    }
    // Emptying the list dropped its selection, so the entry for the current value is selected
    // again once all choices are in.
    UiSelectComboByValue(ctx, page, control);
    return 1;
}

int PaintLabel(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, int mode) {
    // The tray comes from the label control's own value, and the message is passed on for the
    // painter to judge.
    int tray = ExtTrayCodeOfValue(WORD(UiGetControlValue(ctx, control)));
    switch (mode) {
    case 0: return UiPaintTrayLabelFull(ctx, page, control, message, tray);
    case 1: return UiPaintTrayLabelSize(ctx, page, control, message, tray);
    default: return UiPaintTrayLabelText(ctx, page, control, message, tray);
    }
}

template <size_t N>
const TrayLabel* LabelOf(const TrayLabel (&labels)[N], WORD id) {
    for (const TrayLabel& label : labels)
        if (label.control == id) return &label;
    return nullptr;
}

// ---- Dialogs ----

int HandleCoverDialogs(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message) {
    if (!control) return 0;
    // Labels are looked up before the WM_INITDIALOG test because their painters need the other
    // messages too.
    if (const TrayLabel* label = LabelOf(kCoverLabels, control->controlId))
        return PaintLabel(ctx, page, control, message, label->mode);
    if (message != WM_INITDIALOG) return 0;
    for (const CoverTrayList& list : kCoverTrayLists) {
        if (list.control == control->controlId)
            return DlgFillCoverTrayList(ctx, page, control, list.defaultTray, list.bit, list.note);
    }
    return 0;
}

int InitChapterList(SettingsContext* ctx, ControlRecord* control) {
    HWND window = UiControlWindow(control);
    if (!window) return 1;
    SendMessageW(window, LB_RESETCONTENT, 0, 0);
    StgNotifyCode11(ctx);
    int rows = 0;
    Entries(ctx, &rows);
    int shown = int(WORD(Get(ctx, QDV_wdmChapterMax)));
    // There is a row for every entry the list can hold, used or not, up to the array's real size.
    // With a maximum of 20 and 15 entries, 15 rows are added.
    if (shown > rows) shown = rows;
    // The text is a filler that is not shown: DlgDrawChapterRow paints each row from the chapter
    // entry with the row's index.
    for (int i = 0; i < shown; ++i) SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"ABCDEFG"));
    SendMessageW(window, LB_SETCURSEL, 0, 0);
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

// Turning chapter sheets on while a chapter takes the document's own tray is told once;
// the change still goes through.
void WarnOwnTray(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    HWND window = UiControlWindow(control);
    // The button is already checked while the setting still reads 0 at the moment of switching on.
    // This test must therefore run before the new state is stored; afterwards the warning would
    // not appear.
    if (!window || SendMessageW(window, BM_GETCHECK, 0, 0) != BST_CHECKED || UiGetControlValue(ctx, control) != 0)
        return;
    auto tray = WORD(Get(ctx, QDV_dmDefaultSource));
    int used = DlgGetChapterCount(ctx);
    // Without chapters, or with the automatic tray, no conflict with the document's tray is looked
    // for.
    if (tray == kAutomaticTray || used <= 0) return;
    for (int i = 0; i < used; ++i) {
        ChapterEntry* entry = ExtGetChapterEntry(ctx, i);
        // Unused entries have page 0 and are passed over, whatever tray value they hold. The
        // return after the first match keeps it to one box.
        if (entry && entry->page && entry->tray == tray) {
            UiShowWarningBox(ctx, UiDialogWindow(page), kOwnTrayWarning, 0);
            return;
        }
    }
}

int HandleChapterDialogs(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
    // A null control means the message is for the dialog itself. The -1 set here tells the closing
    // event that there is no earlier chapter count to put back.
    if (!control) {
        // A new chapter dialog has deleted nothing yet.
        if (message == WM_INITDIALOG && page->id == DLGID_DIALOG_CHAPTER) ctx->state->chapterOldCount = -1;
        return 0;
    }
    WORD id = control->controlId;
    if (const TrayLabel* label = LabelOf(kChapterLabels, id)) return PaintLabel(ctx, page, control, message, label->mode);
    switch (id) {
    case CTLID_CHAPTER_PAGE:
        if (message == WM_INITDIALOG && page->id == DLGID_DIALOG_CHAPTER)
            UiSetControlText(ctx, CTLID_CHAPTER_PAGE, u"");
        return 0;
    case CTLID_CHAPTER_CHOICE_CHAPTER:
    case CTLID_CVRMARK_04:
        if (message == WM_DRAWITEM) {
            DlgDrawChapterRow(ctx, page, control, 0, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        }
        if (message == WM_INITDIALOG) return InitChapterList(ctx, control);
        // Whether Delete is enabled depends on the selected row, so a new selection calls for a
        // page refresh.
        if (message == WM_COMMAND && LOWORD(wParam) == id && HIWORD(wParam) == LBN_SELCHANGE) {
            UiRefreshPage(ctx, page, 1);
            return 1;
        }
        return 0;
    case CTLID_CHAPTER_CHOICE_TRAY:
        return message == WM_INITDIALOG ? FillChapterTrayList(ctx, page, control) : 0;
    case CTLID_CVRMARK_03:
        if (message == WM_COMMAND && LOWORD(wParam) == id) WarnOwnTray(ctx, page, control);
        return 0;
    default:
        return 0;
    }
}

// ---- Drawing a chapter row ----

void DrawColumn(HDC dc, const RECT& row, LONG left, LPCWSTR text) {
    SIZE size{};
    int n = lstrlenW(text);
    // An empty text keeps the zero size, and the call below then just fills the background.
    if (n > 0) GetTextExtentPoint32W(dc, text, n, &size);
    // The fill runs from the column's left edge to the end of the row, not to the next column.
    // Drawing the columns from left to right lets each one cover what spilled over from the text
    // before it.
    RECT clip{left, row.top, row.right, row.bottom};
    // A column starting past the row's right edge gets an empty rectangle instead of an inverted
    // one.
    if (clip.left > clip.right) clip.left = clip.right;
    int y = row.top + (row.bottom - row.top - size.cy) / 2;
    ExtTextOutW(dc, left, y, ETO_OPAQUE | ETO_CLIPPED, &clip, text, UINT(n), nullptr);
}

// The tray of an entry as its list shows it: through the value map of the chapter tray
// list's setting (the chapter tray item when the list has none).
void TrayText(SettingsContext* ctx, WORD tray, LPWSTR text) {
    ControlRecord* list = StgFindControlById(ctx, nullptr, CTLID_CHAPTER_CHOICE_TRAY);
    auto* item = list ? static_cast<const ItemDescriptor*>(list->item) : nullptr;
    if (!item) item = StgFindItem(ctx, QDV_wdmChapterTray);
    // The value code doubles as the string id of the tray's name, as in the tray lists. Without an
    // item the stored tray is used as it is.
    uint64_t code = item ? StgStoredToValueCode(ctx, item, tray) : tray;
    StgLoadUiString(ctx, UINT(code), text, kTextCch, 1);
}

}  // namespace

// ---- Parser ----

BOOL DlgCheckPageChars(LPCWSTR text) {
    // Checks characters only: "1,,2" or "3--5" passes here and is refused by the parsers. An empty
    // or null text passes.
    for (int i = 0; text && text[i]; ++i) {
        WCHAR c = text[i];
        if (!((c >= u'0' && c <= u'9') || c == u',' || c == u'-')) return FALSE;
    }
    return TRUE;
}

BOOL DlgIsNewPage(const DlgPageList* list, DWORD page) {
    // The first 0 ends the search, so pages must be kept without gaps, as Append does.
    for (int i = 0; i < DLG_PAGE_SLOTS && list->pages[i]; ++i)
        if (list->pages[i] == page) return FALSE;
    return TRUE;
}

// Cuts the ranges out of the caller's text, so the buffer must be writable and its first contents
// are lost.
int DlgExpandPageRanges(LPWSTR text, DlgPageList* list, int limit, UINT* message) {
    return ParseRanges(text, list, limit, message, true);
}

// Also shortens the text in place, but "2-4,3-5" gives two overlapping entries here, with a count
// of 2.
int DlgParsePageRanges(LPWSTR text, DlgPageList* list, int limit, UINT* message) {
    return ParseRanges(text, list, limit, message, false);
}

// Expects the text left by the range parsers, as a '-' is not recognised here. "1,8" gives two
// entries, a trailing ',' as in "1," is accepted, and an empty place as in "1,,8" reads as 0 and
// fails.
int DlgParseSinglePages(LPCWSTR text, DlgPageList* list, int limit, UINT* message) {
    int appended = 0;
    int length = lstrlenW(text);
    int at = 0;
    for (;;) {
        int comma = at;
        while (comma < length && text[comma] != u',') ++comma;
        if (comma == length && at == length) return appended;
        DWORD page = Number(text, at, comma);
        if (!InRange(page)) return Fail(message, kBadPage);
        // A repeated page is passed over without an error, so "7,7" counts as 1.
        if (DlgIsNewPage(list, page)) {
            if (!Append(list, limit, page, page)) return Fail(message, kTooManyPages);
            ++appended;
        } else if (comma == length) {
            return appended;
        }
        if (comma == length) return appended;
        at = comma + 1;
    }
}

int DlgParsePageList(SettingsContext* ctx, LPWSTR text, DlgPageList* list) {
    // The maximum from the settings is used, but never more than DLG_PAGE_LIMIT.
    int limit = int(WORD(Get(ctx, QDV_wdmChapterMax)));
    if (limit > DLG_PAGE_LIMIT) limit = DLG_PAGE_LIMIT;
    UINT message = 0;
    // The ranges go first because they are removed from the text, leaving single pages for the
    // second step. "1,3-5,8" gives 1 + 2 = 3 entries under the range kind and 3 + 2 = 5 otherwise,
    // listed as 3, 4, 5, 1, 8 until sorted.
    int ranges = Get(ctx, QDV_wdmChapterKind) == kRangeKind ? DlgParsePageRanges(text, list, limit, &message)
                                                             : DlgExpandPageRanges(text, list, limit, &message);
    // After a failed range the single pages are not tried, so the message shown is the one for the
    // range.
    int singles = ranges < 0 ? -1 : DlgParseSinglePages(text, list, limit, &message);
    if (singles < 0) {
        DialogRecord* page = StgFindDialog(ctx, DLGID_DIALOG_CHAPTER);
        UiShowWarningBox(ctx, UiDialogWindow(page), message, 0);
        FocusPageField(page);
        return -1;
    }
    return ranges + singles;
}

void DlgSortPages(DlgPageList* list, int n, BOOL withTexts) {
    if (n > DLG_PAGE_SLOTS) n = DLG_PAGE_SLOTS;
    // A Shell sort with the gap halved down to 1. For 3, 4, 5, 1, 8 the gap 2 pass swaps 4 and 1,
    // and the gap 1 pass then moves 1 to the front and 4 before 5, giving 1, 3, 4, 5, 8.
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < n; ++i) {
            for (int j = i - gap; j >= 0 && list->pages[j] > list->pages[j + gap]; j -= gap) {
                DWORD page = list->pages[j];
                list->pages[j] = list->pages[j + gap];
                list->pages[j + gap] = page;
                // The continue still steps j down by the gap, so the pages go on sorting without
                // their texts.
                if (!withTexts) continue;
                WCHAR text[DLG_PAGE_TEXT_CCH];
                std::memcpy(text, list->texts[j], sizeof text);
                std::memcpy(list->texts[j], list->texts[j + gap], sizeof text);
                std::memcpy(list->texts[j + gap], text, sizeof text);
            }
        }
    }
    // Clears every slot from n on, which closes the list again. With a negative n nothing is
    // sorted and the whole list is emptied.
    for (int i = n < 0 ? 0 : n; i < DLG_PAGE_SLOTS; ++i) list->pages[i] = 0;
}

// ---- The module ----

int DlgChapterHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void*) {
    if (!ctx || !ctx->state || !page) return 0;
    switch (page->id) {
    case DLGID_DIALOG_COVER:
    case DLGID_DIALOG_MARK:
    case DLGID_DIALOG_BACKCOVER:
    case DLGID_DIALOG_REVERSECOVER:
        return HandleCoverDialogs(ctx, page, control, message);
    case DLGID_CVRMARK:
    case DLGID_DIALOG_CHAPTER:
        return HandleChapterDialogs(ctx, page, control, message, wParam, lParam);
    default:
        return 0;
    }
}

int DlgChapterCommand(SettingsContext* ctx, WORD command, void* storage) {
    // The three ids handled here start from the chapter dialog's controls; all others go on to
    // ExtChapterCommand with the module's storage.
    switch (command) {
    case 300: return AddPages(ctx);
    case 301: return DeleteChapters(ctx, false);
    case 302: return DeleteChapters(ctx, true);
    default: return ExtChapterCommand(ctx, command, storage);
    }
}

int DlgChapterEvent(SettingsContext* ctx, int32_t event, void* param, void* storage) {
    ChapterStorage* kept = StorageOf(storage);
    switch (event) {
    case EXT_EVENT_MODULES_CREATED:
        // The pointer has to be null before the first history push, which allocates just when it
        // finds none.
        if (kept) kept->copy = nullptr;
        return 0;
    case EXT_EVENT_MODULES_DESTROYING:
        if (kept) {
            StgFree(kept->copy);
            kept->copy = nullptr;
        }
        return 0;
    case EXT_EVENT_CONTROL_STATE: {
        auto* query = static_cast<ExtHiddenQuery*>(param);
        if (!query || !query->control || query->control->controlId != CTLID_CHAPTER_BUTTON_DELL) return 0;
        ControlRecord* list = StgFindControlById(ctx, query->dialog, CTLID_CHAPTER_CHOICE_CHAPTER);
        HWND window = UiControlWindow(list);
        LRESULT selected = window ? SendMessageW(window, LB_GETCURSEL, 0, 0) : LB_ERR;
        // LB_ERR is negative, so a missing window or selection ends in a null entry and disables
        // Delete, as does a row whose page is 0.
        ChapterEntry* entry = selected >= 0 ? ExtGetChapterEntry(ctx, int(selected)) : nullptr;
        if (!entry || !entry->page) {
            // The enabled bits are cleared before the disabled bit is set, so the two states
            // cannot stand together. For a row with a chapter, the state and the answered flag are
            // left untouched.
            query->control->state = uint16_t((query->control->state & ~UI_CONTROL_ENABLED_BITS) | UI_CONTROL_DISABLED);
            query->answered = 1;
        }
        return 1;
    }
    case EXT_EVENT_DIALOG_CLOSING: {
        auto* closing = static_cast<UiCommandEvent*>(param);
        if (!closing || !closing->page || closing->page->id != DLGID_DIALOG_CHAPTER || !ctx || !ctx->state) return 0;
        // The tray items and their count are brought up to date on OK, not after each change in
        // the dialog.
        if (closing->command == IDOK) DlgCountChapterTrays(ctx);
        // Only a deletion made in this dialog is taken back.
        if (closing->command == IDCANCEL && ctx->state->chapterOldCount >= 0)
            StgSetItemValue(ctx, QDV_wdmChapterNum, uint64_t(ctx->state->chapterOldCount));
        return 0;
    }
    case EXT_EVENT_HISTORY_PUSHED:
    case EXT_EVENT_HISTORY_RESTORED: {
        int rows = 0;
        ChapterEntry* array = kept ? Entries(ctx, &rows) : nullptr;
        auto records = int(WORD(Get(ctx, QDV_wdmChapterMax)));
        // The copy is limited to entries the array really has, and the end entry is not part of
        // it.
        if (records > rows) records = rows;
        if (!array || records <= 0) return 0;
        size_t bytes = size_t(records) * sizeof(ChapterEntry);
        if (event == EXT_EVENT_HISTORY_PUSHED) {
            // Allocated once at full size, so a later push with a higher chapter maximum still
            // fits. If this fails, the push is skipped and a later restore has nothing to put
            // back.
            if (!kept->copy) kept->copy = static_cast<ChapterEntry*>(StgAllocZero(uint32_t(DLG_PAGE_SLOTS * sizeof(ChapterEntry))));
            if (kept->copy) std::memcpy(kept->copy, array, bytes < DLG_PAGE_SLOTS * sizeof(ChapterEntry) ? bytes : DLG_PAGE_SLOTS * sizeof(ChapterEntry));
        } else if (kept->copy) {
            std::memcpy(array, kept->copy, bytes < DLG_PAGE_SLOTS * sizeof(ChapterEntry) ? bytes : DLG_PAGE_SLOTS * sizeof(ChapterEntry));
        }
        return 0;
    }
    default:
        return ExtChapterEvent(ctx, event, param, storage);
    }
}

int DlgGetChapterCount(SettingsContext* ctx) { return int(WORD(Get(ctx, QDV_wdmChapterNum))); }

void DlgCountChapterTrays(SettingsContext* ctx) {
    int rows = 0;
    ChapterEntry* array = Entries(ctx, &rows);
    if (!array) return;
    int32_t seen[DLG_PAGE_SLOTS];
    int distinct = 0;
    // Used entries stand at the front, so the first page of 0 ends the walk. Chapters of trays 1,
    // 2, 1 with different codes store 1 and 2 and a count of 2.
    for (int i = 0; i < rows && array[i].page; ++i) {
        if (array[i].kind != 0) continue;
        // Two stored trays count as one when they have the same tray code; the stored value of the
        // first is the one kept.
        int32_t code = ExtChapterTrayCode(ctx, array[i].tray);
        bool known = false;
        for (int k = 0; k < distinct && !known; ++k) known = seen[k] == code;
        if (known) continue;
        // Trays past the eighth are counted but have no item to go to. Items beyond the count keep
        // their former values, so the count must be read along with them.
        if (distinct < int(sizeof kUseTrayItems / sizeof kUseTrayItems[0]))
            StgSetItemValue(ctx, kUseTrayItems[distinct], array[i].tray);
        seen[distinct++] = code;
    }
    StgSetItemValue(ctx, QDV_wdmChapterTrayNum, uint64_t(distinct));
}

int DlgFillCoverTrayList(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WORD defaultTrayItem,
                         LONG bidiBit, UINT noteString) {
    HWND window = UiControlWindow(control);
    auto* item = control ? static_cast<ItemDescriptor*>(const_cast<void*>(control->item)) : nullptr;
    if (!item || !window) return 1;
    ListMessages m = MessagesOf(window);
    SendMessageW(window, m.reset, 0, 0);
    const BYTE* node = static_cast<const BYTE*>(control->node);
    if (!ChoicesOf(control)) return 1;
    // Without this bit the default tray item is not compared, and no choice gets the note.
    bool reported = (DmGetBidiFunc(ctx) & bidiBit) != 0;
    WCHAR text[kTextCch];
    for (const BYTE* option = ChoicesOf(control); option; option = MdlOptionNext(option)) {
        WORD value = UiGetChoiceValue(node, option, nullptr);
        if (MdlIsOptionDisabled(node, SHORT(value), ctx)) continue;
        StgLoadUiString(ctx, value, text, kTextCch, 1);
        if (reported && Get(ctx, defaultTrayItem) == StgValueCodeToStored(ctx, item, value))
            AppendNote(ctx, text, noteString);
        AddEntry(window, m, text, value);
    }
    UiSelectComboByValue(ctx, page, control);
    return 1;
}

void DlgDrawChapterRow(SettingsContext* ctx, DialogRecord* page, ControlRecord*, int, const DRAWITEMSTRUCT* item) {
    // A call for a change of focus alone draws nothing.
    if (!item || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || !page) return;
    HDC dc = item->hDC;
    const RECT& row = item->rcItem;
    LONG width = row.left + row.right;
    // Column edges scale from a layout 320 wide. For a row from 0 to 480 they fall at 0, 36, 75,
    // 213 and 369.
    const LONG bounds[] = {row.left, width * 24 / 320, width * 50 / 320, width * 142 / 320, width * 246 / 320};
    int background, foreground;
    // The cover-mark dialog shows its chapters in grey, whether or not a row is selected.
    if (page->id == DLGID_CVRMARK) {
        background = COLOR_BTNFACE, foreground = COLOR_GRAYTEXT;
    } else if (item->itemState & ODS_SELECTED) {
        background = COLOR_HIGHLIGHT, foreground = COLOR_HIGHLIGHTTEXT;
    } else {
        background = COLOR_WINDOW, foreground = COLOR_MENUTEXT;
    }
    // The background colour also fills the columns, as DrawColumn draws with ETO_OPAQUE. The old
    // one is kept to be put back at the end.
    COLORREF oldBackground = SetBkColor(dc, GetSysColor(background));
    SetTextColor(dc, GetSysColor(foreground));

    int index = int(item->itemID);
    const ChapterEntry* entry = ExtGetChapterEntry(ctx, index);
    // A row without a chapter shows its number alone; its other columns stay empty but are still
    // painted over.
    bool used = entry && entry->page;
    // Tray and print mode are shown for kinds 0 and 3; for the others both columns stay blank.
    bool trayed = used && (entry->kind == 0 || entry->kind == kRangeKind);
    WCHAR texts[5][kTextCch] = {};
    wsprintfW(texts[0], u"%d", index + 1);
    if (used && entry->kind == kRangeKind) {
        lstrcpynW(texts[1], entry->range, DLG_PAGE_TEXT_CCH);
    } else if (used) {
        wsprintfW(texts[1], u"%d", int(entry->page));
    }
    // The kind is tested against the table's four strings, so an unexpected value leaves the
    // column empty instead of reading past the end.
    if (used && entry->kind < 4) StgLoadUiString(ctx, kKindStrings[entry->kind], texts[2], kTextCch, 1);
    if (trayed) TrayText(ctx, entry->tray, texts[3]);
    if (trayed && entry->printMode < 3) StgLoadUiString(ctx, kPrintModeStrings[entry->printMode], texts[4], kTextCch, 1);
    for (int c = 0; c < 5; ++c) DrawColumn(dc, row, bounds[c], texts[c]);

    // The column lines and the row's bottom line.
    for (int c = 1; c < 5; ++c) {
        // The lines come after the texts, whose opaque fill would otherwise wipe them out. LineTo
        // leaves out its end point, so each line stops within the row.
        MoveToEx(dc, bounds[c] - 1, row.top, nullptr);
        LineTo(dc, bounds[c] - 1, row.bottom);
    }
    MoveToEx(dc, row.left, row.bottom - 1, nullptr);
    LineTo(dc, row.right, row.bottom - 1);

    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBackground);
    if (item->itemState & ODS_FOCUS) {
        RECT focus = row;
        DrawFocusRect(dc, &focus);
    }
}
