// Covers, separator sheets and chapter pages: the page-list parser, feature module 4's
// commands in the chapter dialog, its events (the Delete button's state, the end of the
// dialog, the history), the warning of the chapter check box and the cover tray lists.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/ui/feature_fixture.h"
#include "ui/dialogs/dlg_chapters.h"
#include "ui/engine/ui_dialog_table.h"

namespace {

using uitest::FeatureDialogTest;

// Fixes the limits that the expected results rest on, at most ten chapters from at most four
// trays, and gives the tests a way to build a chapter list, read it back and collect the message
// boxes.
class ChaptersTest : public FeatureDialogTest {
protected:
    void SetUp() override {
        FeatureDialogTest::SetUp();
        // The table of the parser and the refused additions count against this 10, and the chapter
        // dialog shows as many rows.
        Set(QDV_wdmChapterMax, 10);
        Set(QDV_wdmChapterTrayMax, 4);
        // Drops what the set-up itself may have logged, so that Boxes() reports only what a test
        // causes.
        plattest::ClearUserLogs();
    }

    // Reading empties the log, so each call returns just the boxes shown since the last one. A
    // test that calls it twice for the same action gets nothing the second time.
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        for (const auto& box : plattest::MessageBoxLog()) texts.push_back(box.text);
        plattest::ClearUserLogs();
        return texts;
    }
    // The used entries' first pages.
    std::vector<int> Chapters() {
        // The stored count decides how many entries are used, so lowering the count alone already
        // shortens this list. A chapter made from a range appears with its first page only.
        std::vector<int> pages;
        for (int i = 0; i < int(Get(QDV_wdmChapterNum)); ++i)
            if (ChapterEntry* entry = ExtGetChapterEntry(ctx_, i)) pages.push_back(entry->page);
        return pages;
    }
    // Chapters of kind 0 on the pages with the trays.
    void MakeChapters(const std::vector<std::pair<DWORD, WORD>>& pages) {
        // Starts from an empty list and merges one page at a time, because kind and tray are read
        // from the context's items at the moment of merging. The print mode is not set here and
        // stays whatever the context holds. The page array ends with a 0, and single pages need no
        // text.
        ExtClearChapters(ctx_);
        for (const auto& [page, tray] : pages) {
            Set(QDV_wdmChapterKind, 0);
            Set(QDV_wdmChapterTray, tray);
            DWORD list[2] = {page, 0};
            WCHAR texts[2][16] = {};
            // 0 means that the page was taken. The ASSERT leaves only this helper, so the calling
            // test runs on with a shorter list but is marked as failed.
            ASSERT_EQ(ExtMergeChapterPages(ctx_, nullptr, list, 1, &texts[0][0]), 0);
        }
    }
};

// ---- The parser ----

std::vector<int> Pages(const DlgPageList& list) {
    // The entries end at the first page of 0 or at the last slot, whichever comes first; 0 can
    // serve as the end because it is no valid page number.
    std::vector<int> pages;
    for (int i = 0; i < DLG_PAGE_SLOTS && list.pages[i]; ++i) pages.push_back(int(list.pages[i]));
    return pages;
}

std::vector<std::u16string> Texts(const DlgPageList& list) {
    std::vector<std::u16string> texts;
    // The pages decide where the list ends, not the texts, since an entry may have an empty text.
    for (int i = 0; i < DLG_PAGE_SLOTS && list.pages[i]; ++i) texts.push_back(list.texts[i]);
    return texts;
}

TEST_F(ChaptersTest, ThePageListParserTable) {
    // Kind 0 turns a range into its single pages, kind 3 keeps it as one entry with its first page
    // and its text; in both, 3-1 is read as 1-3. Pages run from 1 to 30000. A page given twice
    // counts once, and one comma at the end is accepted, but not one at the start or two in a row.
    struct Case {
        const char16_t* text;
        uint64_t kind;
        // Ranges are parsed before single pages, so 1-3,7,9-10 gives 1, 2, 3, 9, 10 and only then
        // 7. Within each group the typed order stays.
        std::vector<int> unsorted;  // the entries as parsed
        std::vector<int> sorted;
        std::vector<std::u16string> texts;  // after sorting; empty: not compared
        // 10073 answers a text that is malformed or out of range, 10065 one with more than ten
        // entries. For kind 3 the ranges are counted, not their pages: the last row has eleven of
        // them.
        UINT message;                       // 0: none
    } cases[] = {
        {u"3-1", 0, {1, 2, 3}, {1, 2, 3}, {}, 0},
        {u"3-1", 3, {1}, {1}, {u"1-3"}, 0},
        {u"1-3-5", 0, {}, {}, {}, 10073},
        {u"-5", 0, {}, {}, {}, 10073},
        {u"5-", 0, {}, {}, {}, 10073},
        {u"5-,6", 0, {}, {}, {}, 10073},
        {u",1-3", 0, {}, {}, {}, 10073},
        {u"0", 0, {}, {}, {}, 10073},
        {u"30001", 0, {}, {}, {}, 10073},
        {u"30000", 0, {30000}, {30000}, {}, 0},
        {u"5,,6", 0, {}, {}, {}, 10073},
        {u"2,2,4", 0, {2, 4}, {2, 4}, {}, 0},
        {u"5,", 0, {5}, {5}, {}, 0},
        {u"", 0, {}, {}, {}, 0},
        {u"1-3,7,9-10", 0, {1, 2, 3, 9, 10, 7}, {1, 2, 3, 7, 9, 10}, {}, 0},
        {u"6,2-3,1", 3, {2, 6, 1}, {1, 2, 6}, {u"1", u"2-3", u"6"}, 0},
        {u"1-11", 0, {}, {}, {}, 10065},
        {u"1,2,3,4,5,6,7,8,9,10,11", 0, {}, {}, {}, 10065},
        {u"1-2,3-4,5-6,7-8,9-10,11-12,13-14,15-16,17-18,19-20,21-22", 3, {}, {}, {}, 10065},
    };
    HWND field = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, host_, nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.text) + " kind " + std::to_string(c.kind));
        // The parser takes the kind from the context, not from an argument, so it has to be set
        // before the call.
        Set(QDV_wdmChapterKind, c.kind);
        DlgPageList list{};
        WCHAR text[DLG_PAGE_FIELD_CCH] = {};
        lstrcpynW(text, c.text, DLG_PAGE_FIELD_CCH);
        // Each row passes the character check, so a refusal further down comes from the parser
        // itself.
        ASSERT_TRUE(DlgCheckPageChars(text));
        int n = DlgParsePageList(ctx_, text, &list);
        // Fetched before the two outcomes part, so that the log is empty again for the next row in
        // either case.
        std::vector<std::u16string> boxes = Boxes();
        if (c.message) {
            // A refusal is -1, which differs from the 0 of an empty text: that is accepted without
            // a message. What a refused list holds is not compared.
            EXPECT_EQ(n, -1);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], UiString(ctx_, c.message));
            continue;
        }
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(n, int(c.unsorted.size()));
        EXPECT_EQ(Pages(list), c.unsorted);
        // Sorting has to move the texts together with their pages. For 6,2-3,1 the pages 2, 6, 1
        // become 1, 2, 6, and 2-3 must still stand beside page 2.
        DlgSortPages(&list, n, c.kind == 3);
        EXPECT_EQ(Pages(list), c.sorted);
        if (!c.texts.empty()) {
            EXPECT_EQ(Texts(list), c.texts);
        }
    }
    DestroyWindow(field);
}

TEST_F(ChaptersTest, OnlyDigitsCommasAndHyphensPassTheCharacterCheck) {
    // U+0661 is a digit in Unicode but not one of 0 to 9, so a general digit test would wrongly
    // let it through.
    for (const char16_t* text : {u"1 2", u"1.2", u"a", u"1;2", u"\u0661"}) EXPECT_FALSE(DlgCheckPageChars(text));
    // Only the characters are looked at. A text such as "-," passes here although it makes no
    // sense as a list; order and range are left to the parser.
    for (const char16_t* text : {u"", u"1-3,7", u"-,"}) EXPECT_TRUE(DlgCheckPageChars(text));
}

TEST_F(ChaptersTest, AListExpandsToNoMoreThan511EntriesWhateverTheModelAllows) {
    // Far above 511, so that the fixed limit is met before the model's own.
    Set(QDV_wdmChapterMax, 1000);
    Set(QDV_wdmChapterKind, 0);
    DlgPageList list{};
    WCHAR text[DLG_PAGE_FIELD_CCH] = u"1-511";
    EXPECT_EQ(DlgParsePageList(ctx_, text, &list), 511);
    EXPECT_TRUE(Boxes().empty());
    DlgPageList more{};
    WCHAR longer[DLG_PAGE_FIELD_CCH] = u"1-512";
    EXPECT_EQ(DlgParsePageList(ctx_, longer, &more), -1);
    // The fixed limit is reported with the same message as the model's, and 512 pages are refused
    // as a whole instead of being cut to 511.
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{UiString(ctx_, 10065)});
}

// ---- Commands in the chapter dialog ----

TEST_F(ChaptersTest, PagesTypedInTheChapterDialogAreAddedAndBadTextIsRefused) {
    // Tray and print mode set here are what the added chapters take over; the first entry is
    // checked for both after the dialog has closed.
    Set(QDV_wdmChapterKind, 0);
    Set(QDV_wdmChapterTray, 2);
    Set(QDV_wdmChapterPrint, 1);
    // The steps build on each other: each starts from the list the one before it left, and a
    // refused text must leave that list as it was.
    struct Step {
        const char16_t* text;
        std::vector<int> chapters;
        UINT message;
    } steps[] = {
        {u"9-10,3", {3, 9, 10}, 0},
        {u"1 2", {3, 9, 10}, 12049},
        {u"5-", {3, 9, 10}, 10073},
        {u"5", {3, 5, 9, 10}, 0},
    };
    // Kept outside the callback, which runs again and again while the dialog is open: each run
    // takes one step, and the run after the last one presses OK.
    size_t at = 0;
    HWND focusAfterRefusal = nullptr;
    INT_PTR result = RunDialog(ctx_, 1044, [&](HWND dialog, int) {
        if (at == sizeof steps / sizeof steps[0]) {
            plattest::Click(GetDlgItem(dialog, IDOK));
            return;
        }
        const Step& s = steps[at++];
        SCOPED_TRACE(testkit::Utf8(s.text));
        SetDlgItemTextW(dialog, 2776, s.text);
        // Command 300 adds the pages in field 2776. It is sent to the context directly, so the
        // test does not depend on a button.
        StgBroadcastCommand(ctx_, 300);
        EXPECT_EQ(Chapters(), s.chapters);
        std::vector<std::u16string> boxes = Boxes();
        if (s.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], UiString(ctx_, s.message));
            focusAfterRefusal = GetFocus();
            // After a refusal the focus is back in the page field, where the text can be
            // corrected.
            EXPECT_EQ(focusAfterRefusal, GetDlgItem(dialog, 2776));
        } else {
            EXPECT_TRUE(boxes.empty());
            // The last entry of the list is selected.
            EXPECT_EQ(plattest::Selection(GetDlgItem(dialog, 2800)), int(s.chapters.size()) - 1);
        }
    });
    EXPECT_EQ(result, IDOK);
    ChapterEntry* entry = ExtGetChapterEntry(ctx_, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->tray, 2);
    EXPECT_EQ(entry->printMode, 1);
    // OK counted the trays.
    EXPECT_EQ(Get(QDV_wdmChapterTrayNum), 1u);
    // All four chapters use tray 2, so one tray is counted and it takes the first place.
    EXPECT_EQ(Get(QDV_wdmChapterUseTray1), 2u);
}

TEST_F(ChaptersTest, DeletingAsksFirstAndCancelOfTheDialogBringsTheCountBack) {
    MakeChapters({{3, 1}, {5, 2}, {8, 1}});
    INT_PTR result = RunDialog(ctx_, 1044, [&](HWND dialog, int step) {
        HWND list = GetDlgItem(dialog, 2800);
        if (step == 0) {
            plattest::PickList(list, 1);
            // The queued answer serves one box only. The first delete is therefore cancelled, and
            // the second gets the default answer.
            plattest::QueueMessageBoxAnswer(IDCANCEL);
            StgBroadcastCommand(ctx_, 301);
            EXPECT_EQ(Chapters(), (std::vector<int>{3, 5, 8}));
            StgBroadcastCommand(ctx_, 301);  // the box's default: OK
            // Row 1 held page 5. Rows count from 0 in the order of the pages.
            EXPECT_EQ(Chapters(), (std::vector<int>{3, 8}));
            EXPECT_EQ(Boxes(), (std::vector<std::u16string>{UiString(ctx_, 10064), UiString(ctx_, 10064)}));
        } else {
            plattest::Click(GetDlgItem(dialog, IDCANCEL));
        }
    });
    EXPECT_EQ(result, IDCANCEL);
    // Cancel undoes the delete by bringing the count from 2 back to 3.
    EXPECT_EQ(Get(QDV_wdmChapterNum), 3u);

    // A dialog that deleted nothing leaves the count as it is on Cancel.
    Set(QDV_wdmChapterNum, 2);
    // The count was changed to 2 by hand before this dialog opened. If the 3 kept by the earlier
    // dialog were still in use, Cancel would bring it back here.
    result = RunDialog(ctx_, 1044, [&](HWND dialog, int) { plattest::Click(GetDlgItem(dialog, IDCANCEL)); });
    EXPECT_EQ(Get(QDV_wdmChapterNum), 2u);
}

TEST_F(ChaptersTest, OkOfTheChapterDialogRecordsTheTraysInOrderOfFirstUse) {
    // The trays come in the order 3, 1, 3, 2. The second use of tray 3 adds nothing, so three
    // trays are recorded as 3, 1, 2.
    MakeChapters({{2, 3}, {4, 1}, {6, 3}, {9, 2}});
    // Cleared first, so that the trays found afterwards can only come from the event.
    for (WORD item : {997, 998, 999, 1000}) Set(item, 0);
    DialogRecord* page = StgFindDialog(ctx_, 1044);
    // The event is sent by hand with IDOK, so the counting is tested without opening a dialog. It
    // carries the page record, by which a closing chapter dialog is told from any other.
    UiCommandEvent ok{page, nullptr, IDOK};
    StgBroadcastEvent(ctx_, EXT_EVENT_DIALOG_CLOSING, &ok);
    EXPECT_EQ(Get(QDV_wdmChapterTrayNum), 3u);
    EXPECT_EQ(Get(QDV_wdmChapterUseTray1), 3u);
    EXPECT_EQ(Get(QDV_wdmChapterUseTray2), 1u);
    EXPECT_EQ(Get(QDV_wdmChapterUseTray3), 2u);
    // Another dialog's end changes nothing.
    Set(QDV_wdmChapterTrayNum, 0);
    UiCommandEvent other{StgFindDialog(ctx_, 1042), nullptr, IDOK};
    StgBroadcastEvent(ctx_, EXT_EVENT_DIALOG_CLOSING, &other);
    EXPECT_EQ(Get(QDV_wdmChapterTrayNum), 0u);
}

TEST_F(ChaptersTest, TheDeleteButtonIsDisabledWithoutAChapterSelected) {
    MakeChapters({{3, 1}});
    DialogRecord* page = StgFindDialog(ctx_, 1044);
    ControlRecord* list = Control(ctx_, 1044, 2800);
    ControlRecord* button = Control(ctx_, 1044, 2802);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(button, nullptr);
    HWND window = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS, 0, 0, 100, 100, host_,
                                  nullptr, nullptr, nullptr);
    // Three rows but only one chapter: like the real list, this one has rows that stand for no
    // entry.
    for (int i = 0; i < 3; ++i) SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"ABCDEFG"));
    // The record now leads the event's handler to this window, where it finds the selected row.
    list->window = window;
    struct Case {
        int selection;
        bool disabled;
    } cases[] = {{-1, true}, {0, false}, {1, true}};
    // No selection disables the button, and so does row 1, which is a row without a chapter.
    // Checking only that something is selected would not be enough.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        SendMessageW(window, LB_SETCURSEL, WPARAM(c.selection), 0);
        // The handler sets a bit in the state, and one left from the case before would hide a
        // missing answer.
        button->state = 0;
        ExtHiddenQuery query{button, page, 0};
        StgBroadcastEvent(ctx_, EXT_EVENT_CONTROL_STATE, &query);
        EXPECT_EQ(query.answered, c.disabled ? 1 : 0);
        // Two state bits are looked at together: a disabled button has 0x4 and not 0x8, an enabled
        // one has neither.
        EXPECT_EQ(button->state & 0xC, c.disabled ? 0x4 : 0);
    }
    // Taken back before the window is destroyed, so that the record never keeps a dead handle.
    list->window = nullptr;
    DestroyWindow(window);
}

TEST_F(ChaptersTest, TheHistoryCarriesTheChapterList) {
    MakeChapters({{3, 1}, {5, 1}});
    // The push records the list with pages 3 and 5. Replacing it afterwards by page 7 must not
    // reach the recorded copy, which the pop brings back.
    StgPushHistory(ctx_);
    MakeChapters({{7, 2}});
    StgPopHistory(ctx_, 1);
    EXPECT_EQ(Chapters(), (std::vector<int>{3, 5}));
}

// ---- The chapter check box ----

TEST_F(ChaptersTest, ChapterSheetsOnWhileAChapterUsesTheDocumentsTrayWarnOnce) {
    // The chapters use trays 1 and 2. Only a document tray of 2 is shared with a chapter in the
    // cases below; 4 and 7 are not.
    MakeChapters({{3, 1}, {5, 2}});
    DialogRecord* page = StgFindDialog(ctx_, 1042);
    ControlRecord* check = Control(ctx_, 1042, 2726);
    ASSERT_NE(check, nullptr);
    HWND box = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 100, 20, host_,
                               reinterpret_cast<HMENU>(2726), nullptr, nullptr);
    check->window = box;
    struct Case {
        uint64_t tray;
        int checked;
        // The warning needs both conditions: the box has just been checked, and a chapter uses the
        // document's tray. Unchecking with tray 2 stays silent.
        bool warned;
    } cases[] = {{2, BST_CHECKED, true}, {2, BST_UNCHECKED, false}, {4, BST_CHECKED, false}, {7, BST_CHECKED, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tray << " " << c.checked);
        Set(QDV_dmDefaultSource, c.tray);
        // An automatic check box has already changed its state when it sends BN_CLICKED, so the
        // new state is set before the click is reported.
        SendMessageW(box, BM_SETCHECK, WPARAM(c.checked), 0);
        EXPECT_EQ(UiRunMessageHooks(ctx_, page, check, WM_COMMAND, MAKEWPARAM(2726, BN_CLICKED), LPARAM(box)), 0);
        std::vector<std::u16string> boxes = Boxes();
        EXPECT_EQ(boxes.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(boxes[0], UiString(ctx_, 10074));
        }
    }
    check->window = nullptr;
    DestroyWindow(box);
}

// ---- Media copy ----

TEST_F(ChaptersTest, TheMediaCommandsCopyOneMediaTypeIntoTheOtherFour) {
    // The order matches the commands: 303 copies item 404 and so on up to 307 for item 409. The
    // item numbers skip 408, so they cannot be worked out from the command by adding a constant.
    const WORD media[] = {404, 405, 406, 407, 409};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        // Reset to 1 in each round, so only the source holds 3. A copy in the wrong direction
        // would leave 1 in some item.
        for (WORD item : media) Set(item, 1);
        Set(media[k], 3);
        StgBroadcastCommand(ctx_, WORD(303 + k));
        for (WORD item : media) EXPECT_EQ(Get(item), 3u);
    }
    // 308 is the first number after the media commands, and it must not be taken for a sixth one.
    EXPECT_EQ(DlgChapterCommand(ctx_, 308, nullptr), 0);
}

}  // namespace

namespace {

// The chapter dialog and the user-size dialog drawn for a person to look at (written
// into the build folder's "pictures"); the chapter list's selected row and the current
// user size are painted in the highlight colour.
TEST_F(ChaptersTest, TheChapterAndUserSizeDialogsArePaintedWithTheirRows) {
    MakeChapters({{3, 1}, {5, 2}});
    const std::string folder = testkit::BuildDir() + "/pictures";
    std::error_code made;
    // With an error code the call does not throw. If the folder could not be made, the failed
    // capture below reports it.
    std::filesystem::create_directories(folder, made);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    RunDialog(ctx_, 1044, [&](HWND dialog, int) {
        HWND list = GetDlgItem(dialog, 2800);
        // Two chapters, but ten rows: the list shows a row for each entry that could be made, up
        // to the limit from SetUp.
        EXPECT_EQ(plattest::Items(list).size(), 10u);
        plattest::PickList(list, 1);
        EXPECT_TRUE(plattest::CaptureWindow(dialog, folder + "/chapters_1044.png"));
        RECT row{};
        SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
        // The point lies near the right edge of the row at half its height, to hit the background
        // rather than the text. If the highlight covered only the text, this pixel would not have
        // its colour.
        EXPECT_EQ(plattest::WindowPixel(list, row.right - 3, (row.top + row.bottom) / 2), LONG(highlight));
        SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
        // The row above must stay plain, which rules out a list painted in the highlight colour
        // throughout.
        EXPECT_NE(plattest::WindowPixel(list, row.right - 3, (row.top + row.bottom) / 2), LONG(highlight));
        plattest::Click(GetDlgItem(dialog, IDCANCEL));
    });
    RunDialog(ctx_, 1017, [&](HWND dialog, int step) {
        HWND list = GetDlgItem(dialog, 2364);
        if (step == 0) {
            plattest::PickList(list, 2);
            // The picture and the pixel wait for the next run of the callback, after the dialog
            // has had time to deal with the new selection.
            return;
        }
        EXPECT_TRUE(plattest::CaptureWindow(dialog, folder + "/user_sizes_1017.png"));
        RECT row{};
        SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
        EXPECT_EQ(plattest::WindowPixel(list, row.right - 3, (row.top + row.bottom) / 2), LONG(highlight));
        plattest::Click(GetDlgItem(dialog, IDCANCEL));
    });
}

}  // namespace

namespace {

// The demo printer's own cover tray list, which the test's list of three trays replaces.
constexpr char kDemoCoverTrayNode[] =
    "*OpenUI *QDV_qdmCoverInputTray: PickOne\r\n"
    "*OptionCommand: {\"@PJL SET COVERSOURCE=\" \"<0D0A>\"}\r\n"
    "*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_AUTO: \"AUTO\"\r\n"
    "*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_TRAY1: \"TRAY1\"\r\n"
    "*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_TRAY2: \"TRAY2\"\r\n"
    "*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_LCT: \"LCT\"\r\n"
    "*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_MANUAL: \"BYPASS\"\r\n"
    "*DefaultQDV_qdmCoverInputTray: IDS_COVERINPUTTRAY_AUTO\r\n"
    "*CloseUI\r\n"
    "*Item 181=CoverTrayRules: { IDS_COVERINPUTTRAY_LCT NoLargeCapacityTray NULL NULL }\r\n"
    "*Exclusive: { QDV_qdmCoverInputTray NULL NULL CoverTrayRules NULL NULL NULL NULL }\r\n";

// Three trays with no automatic choice and no commands. The demo's rule and its exclusion line are
// left out as well, since the rule names the large-capacity tray, which this list no longer has.
constexpr char kCoverTrayNode[] =
    "*OpenUI *QDV_qdmCoverInputTray: PickOne\r\n"
    "*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_TRAY1: \"\"\r\n"
    "*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_TRAY2: \"\"\r\n"
    "*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_TRAY3: \"\"\r\n"
    "*DefaultQDV_qdmCoverInputTray: IDS_COVERINPUTTRAY_TRAY1\r\n"
    "*CloseUI\r\n";

// The cover tray list marks the tray the device reports as its default for covers,
// and only while the device's report says so.
TEST_F(ChaptersTest, TheCoverTrayListNotesTheDevicesDefaultTray) {
    // The fixture has already opened a context with the demo model. Contexts, context cache and
    // model cache are cleared before the new model is written, so that opening again reads that
    // file and not a model still held in memory.
    for (SettingsContext* ctx : open_) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    // The pointers are no longer valid after the release and must not stay in the fixture's list.
    open_.clear();
    StgFlushContextCache(1);
    MdlFreeModelCache();
    WriteModel(DemoModelWith(kDemoCoverTrayNode, kCoverTrayNode));
    OpenFeatureContext();
    // The mark is three spaces and string 916, put directly behind the tray's name.
    const std::u16string note = u"   " + UiString(ctx_, 916);
    // Tray 2 (value code 2103) is stored as 3.
    Set(10276, 3);
    // The stored default tray stays the same in both rounds. Only the two-way communication flag
    // changes, and without it the note must disappear.
    for (LONG bidi : {1, 0}) {
        SCOPED_TRACE(bidi);
        DmPutBidiFunc(ctx_, bidi);
        std::vector<std::u16string> items;
        std::vector<LONG_PTR> data;
        RunDialog(ctx_, 1030, [&](HWND dialog, int) {
            // Copied while the dialog is open, because its controls are gone once RunDialog
            // returns.
            items = plattest::Items(GetDlgItem(dialog, 2440));
            data = plattest::ItemData(GetDlgItem(dialog, 2440));
            plattest::Click(GetDlgItem(dialog, IDCANCEL));
        });
        ASSERT_EQ(items.size(), 3u);
        // Each row carries its value code as item data, so adding the note to the text does not
        // change which tray the row stands for.
        EXPECT_EQ(data, (std::vector<LONG_PTR>{2102, 2103, 2104}));
        EXPECT_EQ(items[0], UiString(ctx_, 2102));
        EXPECT_EQ(items[1], UiString(ctx_, 2103) + (bidi ? note : u""));
        EXPECT_EQ(items[2], UiString(ctx_, 2104));
    }
}

}  // namespace

namespace {

// Pages the list cannot take are refused with the reason, and the list stays.
TEST_F(ChaptersTest, ARefusedAddTellsWhyAndKeepsTheList) {
    struct Case {
        const char* what;
        const char16_t* text;
        uint64_t kind, tray, print;
        UINT message;
    } cases[] = {
        {"more entries than the list holds", u"20-27", 0, 2, 1, 10065},
        {"a tray printed on and not printed", u"20", 0, 2, 2, 10068},
        {"a fourth tray where three are allowed", u"20", 0, 11, 1, 10066},  // the large-capacity tray
        {"a range over a range", u"6-7", 3, 2, 1, 12045},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same four entries: pages 3, 9 and 11 on trays 1, 3 and 4, then
        // the range 5-8 on tray 2.
        MakeChapters({{3, 1}, {9, 3}, {11, 4}});
        Set(QDV_wdmChapterKind, 3);
        Set(QDV_wdmChapterTray, 2);
        Set(QDV_wdmChapterPrint, 1);
        DWORD range[2] = {5, 0};
        // A range is stored by its first page and its text. The 5 in the page array and the 5-8
        // here describe the same entry, which Chapters() later shows as 5.
        WCHAR texts[2][16] = {u"5-8"};
        ASSERT_EQ(ExtMergeChapterPages(ctx_, nullptr, range, 1, &texts[0][0]), 0);
        Set(QDV_wdmChapterKind, c.kind);
        // The range already uses tray 2 with print mode 1. The second case asks for the same tray
        // with mode 2, which contradicts it.
        Set(QDV_wdmChapterTray, c.tray);
        Set(QDV_wdmChapterPrint, c.print);
        // Three trays are allowed only in the case about the tray limit; tray 11 is one that the
        // list does not use yet.
        Set(QDV_wdmChapterTrayMax, c.message == 10066 ? 3 : 4);
        // Throws away any box from building the list, so that exactly one remains to be compared
        // after the dialog.
        Boxes();
        RunDialog(ctx_, 1044, [&](HWND dialog, int) {
            SetDlgItemTextW(dialog, 2776, c.text);
            StgBroadcastCommand(ctx_, 300);
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 2776));
            plattest::Click(GetDlgItem(dialog, IDCANCEL));
        });
        EXPECT_EQ(Boxes(), std::vector<std::u16string>{UiString(ctx_, c.message)});
        // No part of a refused list may be kept: neither the first pages of 20-27 nor a 6-7 inside
        // 5-8.
        EXPECT_EQ(Chapters(), (std::vector<int>{3, 5, 9, 11}));
    }
}

}  // namespace
