// Chapter pages: merging pages and ranges into the list with its refusals, deleting and
// clearing, the list in the settings INI and in settings files, the tray attributes of
// the device tray query and the driver API's chapter operations.
#include <cstring>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "tests/common/persist/persist_fixture.h"

namespace {

// The numbers don't follow the names: kTray2 is 3 and kTray3 is 2. Expected INI texts below
// therefore show "3" for kTray2.
constexpr WORD kTray1 = 1, kTray2 = 3, kTray3 = 2;

// A copy of one chapter entry with the range as a string, so that whole lists can be compared by
// value and kept while the context's own array changes.
struct Page {
    WORD page;
    BYTE kind;
    WORD tray;
    BYTE print;
    std::u16string range;
    bool operator==(const Page&) const = default;
};

// Used by googletest to print a failed comparison. Kind and print mode are bytes and would come
// out as characters without the cast to int.
std::ostream& operator<<(std::ostream& os, const Page& p) {
    return os << "{" << p.page << " kind " << int(p.kind) << " tray " << p.tray << " print " << int(p.print) << " '"
              << testkit::Utf8(p.range) << "'}";
}

class ChapterPagesTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        // Item 994 limits the number of chapters and 995 the number of different trays they may
        // use; both have to be set before the first merge.
        Set(994, 10);
        Set(995, 8);
    }

    void Set(WORD item, uint64_t value) { StgSetItemValue(ctx_, item, value); }
    uint64_t Get(WORD item) { return StgGetItemValue(ctx_, item, nullptr); }

    // Merges one page (or a range for kind 3) with the given chapter items.
    int Add(WORD page, BYTE kind = 0, WORD tray = kTray1, BYTE print = 0, const char16_t* range = nullptr) {
        // The merge takes kind, tray and print mode from these three items, not from its
        // arguments, so they have to be set before each call.
        Set(1002, kind);
        Set(1003, tray);
        Set(1004, print);
        // Zeroed in full, so the copy below needs no closing zero of its own; the range has to be
        // shorter than one row.
        WCHAR ranges[2][EXT_CHAPTER_RANGE_CCH] = {};
        if (range) std::memcpy(ranges[0], range, std::char_traits<char16_t>::length(range) * 2);
        if (!range && kind == 3) ranges[0][0] = 0;
        // The page list ends with a 0, and the range rows run beside it, which is why there are
        // two of each.
        const DWORD pages[2] = {page, 0};
        return ExtMergeChapterPages(ctx_, nullptr, pages, 0, range ? &ranges[0][0] : nullptr);
    }

    // The list up to its first unused entry.
    std::vector<Page> List() {
        std::vector<Page> out;
        ChapterEntry* a = ctx_->state->chapters;
        // The count is the size of the array, not the number of chapters in use: a page of 0 marks
        // the first free entry. The array may also not exist yet, hence the test for null.
        for (int n = 0; a && n < ctx_->state->chapterCount && a[n].page; ++n) {
            out.push_back({a[n].page, a[n].kind, a[n].tray, a[n].printMode, std::u16string(a[n].range)});
        }
        return out;
    }

    std::u16string Ini() { return CmnGetSettingsIniPath(ctx_); }
    std::u16string Section() { return CmnGetPrinterName(ctx_); }

    std::u16string IniText(const std::u16string& path, const std::u16string& key) {
        WCHAR text[64] = {};
        // The default text separates a key that is missing from one that is there with an empty
        // value, which the written page ranges need.
        GetPrivateProfileStringW(Section().c_str(), key.c_str(), u"<absent>", text, 64, path.c_str());
        return text;
    }

    SettingsContext* ctx_ = nullptr;
};

TEST_F(ChapterPagesTest, PagesMergeInOrderAndASamePageTakesTheCurrentItems) {
    ASSERT_EQ(Add(3), 0);
    ASSERT_EQ(Add(8), 0);
    ASSERT_EQ(Add(5), 0);
    EXPECT_EQ(List(), (std::vector<Page>{{3, 0, kTray1, 0, u""}, {5, 0, kTray1, 0, u""}, {8, 0, kTray1, 0, u""}}));
    // Item 996 is the number of chapters in use and follows the merges.
    EXPECT_EQ(Get(996), 3u);

    // Page 5 is already in the list, so its entry is replaced and the count stays 3. The range "5"
    // is handed over but not kept, because the kind is 0.
    ASSERT_EQ(Add(5, 0, kTray2, 1, u"5"), 0);
    EXPECT_EQ(List(), (std::vector<Page>{{3, 0, kTray1, 0, u""}, {5, 0, kTray2, 1, u""}, {8, 0, kTray1, 0, u""}}));
    EXPECT_EQ(Get(996), 3u);
    // Kinds other than 0 and 3 keep neither tray nor print mode.
    ASSERT_EQ(Add(9, 1, kTray2, 1), 0);
    EXPECT_EQ(List().back(), (Page{9, 1, 0, 0, u""}));
}

TEST_F(ChapterPagesTest, AMergeThatConflictsIsRefusedAndLeavesTheListAsItWas) {
    // Both ends of a range belong to it: 2-3 and 3-7 share page 3 and are refused, while 1-3 and
    // 4-6 merely touch and are accepted. With the front cover on, a range from page 1 is refused
    // for cover type 2 but not for type 1. Print modes 1 and 2 may both occur, but not on the same
    // tray.
    const struct {
        const char* name;
        std::vector<Page> before;  // merged one by one
        Page added;
        int frontCover;  // item 65 on with this cover type (item 124), -1 off
        int expected;
    } cases[] = {
        {"range over a page", {{6, 0, kTray1, 0, u""}}, {4, 3, kTray1, 0, u"4-9"}, -1, 1},
        {"range beside a page", {{6, 0, kTray1, 0, u""}}, {7, 3, kTray1, 0, u"7-9"}, -1, 0},
        {"range meeting a range", {{3, 3, kTray1, 0, u"3-7"}}, {2, 3, kTray1, 0, u"2-3"}, -1, 1},
        {"page inside a range", {{3, 3, kTray1, 0, u"3-7"}}, {5, 0, kTray1, 0, u"5"}, -1, 1},
        {"range enclosing a range", {{4, 3, kTray1, 0, u"4-5"}}, {2, 3, kTray1, 0, u"2-9"}, -1, 1},
        {"range after a range", {{1, 3, kTray1, 0, u"1-3"}}, {4, 3, kTray1, 0, u"4-6"}, -1, 0},
        {"range from page 1 with a front cover", {}, {1, 3, kTray1, 0, u"1-4"}, 2, 1},
        {"range from page 1, cover type 1", {}, {1, 3, kTray1, 0, u"1-4"}, 1, 0},
        {"range from page 2 with a front cover", {}, {2, 3, kTray1, 0, u"2-4"}, 2, 0},
        {"print modes 1 and 2 on one tray", {{3, 0, kTray1, 1, u""}}, {5, 0, kTray1, 2, u""}, -1, 1},
        {"print modes 1 and 2 on two trays", {{3, 0, kTray1, 1, u""}}, {5, 0, kTray2, 2, u""}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is emptied first and the cover items set before any page is merged, so that
        // each case starts from its own state alone.
        ExtClearChapters(ctx_);
        Set(65, c.frontCover >= 0 ? 1 : 0);
        Set(124, c.frontCover >= 0 ? uint64_t(c.frontCover) : 0);
        for (const Page& p : c.before) {
            ASSERT_EQ(Add(p.page, p.kind, p.tray, p.print, p.range.empty() ? nullptr : p.range.c_str()), 0);
        }
        std::vector<Page> before = List();
        uint64_t count = Get(996);
        const Page& a = c.added;
        EXPECT_EQ(Add(a.page, a.kind, a.tray, a.print, a.range.c_str()), c.expected);
        // A refusal has to leave both the entries and the count in item 996 as they were; an
        // accepted merge adds exactly one entry.
        if (c.expected == 1) {
            EXPECT_EQ(List(), before);
            EXPECT_EQ(Get(996), count);
        } else {
            EXPECT_EQ(List().size(), before.size() + 1);
        }
    }
}

TEST_F(ChapterPagesTest, AFullListOrOneTrayTooManyRefusesAndKeepsTheTrayItems) {
    // With room for two chapters the third is refused wherever it would go: page 7 at the end as
    // well as page 1 at the front.
    Set(994, 2);
    ASSERT_EQ(Add(3), 0);
    ASSERT_EQ(Add(5), 0);
    EXPECT_EQ(Add(7), 1);
    EXPECT_EQ(Add(1), 1);
    EXPECT_EQ(List().size(), 2u);
    EXPECT_EQ(Add(5), 0);  // a page already there only replaces

    ExtClearChapters(ctx_);
    Set(994, 10);
    // Now the trays run out before the chapters do: ten chapters are allowed but just two
    // different trays.
    Set(995, 2);
    ASSERT_EQ(Add(3, 0, kTray1), 0);
    ASSERT_EQ(Add(5, 0, kTray3), 0);
    // Item 1000 counts the trays in use, and the items from 997 on name them. Trays 1 and 2 fill
    // 997 and 998; a third would need 999, which therefore has to stay 0 after the refusal.
    EXPECT_EQ(Get(1000), 2u);
    EXPECT_EQ(Get(997), kTray1);
    EXPECT_EQ(Get(998), kTray3);
    std::vector<Page> before = List();
    EXPECT_EQ(Add(7, 0, kTray2), 1);
    EXPECT_EQ(List(), before);
    EXPECT_EQ(Get(1000), 2u);
    EXPECT_EQ(Get(997), kTray1);
    EXPECT_EQ(Get(998), kTray3);
    EXPECT_EQ(Get(999), 0u);
    EXPECT_EQ(Add(7, 0, kTray3), 0);  // a tray already counted
}

TEST_F(ChapterPagesTest, DeletingMovesTheLaterChaptersDownAndKeepsTheOldCount) {
    for (WORD page : {3, 5, 8}) ASSERT_EQ(Add(page), 0);
    DWORD record[6] = {};
    // Without the driver API's handle record there is nowhere to say which one.
    record[0] = 0;
    // Operation 3 deletes the chapter whose index, counted from 0, is in word 0, and reports in
    // word 1, where 1 means refused.
    ExtModuleOperation(ctx_, 3, record);
    EXPECT_EQ(record[1], 1u);

    ApiHandleRecord handle{};
    ctx_->state->apiHandle = &handle;
    // Three chapters have the indexes 0 to 2, so 3 is the first one past the end. The largest
    // DWORD would turn into -1 if it were read as a signed number. The operation returns 1 even
    // so; only word 1 tells of the refusal.
    for (DWORD bad : {3u, 9u, 0xffffffffu}) {
        record[0] = bad;
        record[1] = 0;
        EXPECT_EQ(ExtModuleOperation(ctx_, 3, record), 1);
        EXPECT_EQ(record[1], 1u) << bad;
    }
    EXPECT_EQ(List().size(), 3u);
    // Removes page 3, the first entry, and the two later ones move down by one place.
    record[0] = 0;
    ExtModuleOperation(ctx_, 3, record);
    EXPECT_EQ(record[1], 0u);
    EXPECT_EQ(handle.chapterWork, 0u);
    EXPECT_EQ(List(), (std::vector<Page>{{5, 0, kTray1, 0, u""}, {8, 0, kTray1, 0, u""}}));
    EXPECT_EQ(Get(996), 2u);
    // The old count is the number from before the deletion, 3, while item 996 already says 2.
    EXPECT_EQ(ctx_->state->chapterOldCount, 3);

    // Operation 4 clears the whole list. The 7 is there to show that word 0 is overwritten with
    // the result 0.
    record[0] = 7;
    EXPECT_EQ(ExtModuleOperation(ctx_, 4, record), 1);
    EXPECT_EQ(record[0], 0u);
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(Get(996), 0u);
    EXPECT_EQ(ctx_->state->chapterOldCount, 2);
    // The handle record lives in this function, so the context has to let go of it before the test
    // ends.
    ctx_->state->apiHandle = nullptr;
}

// In the interface module a deletion takes the row selected in the chapter dialog's list.
TEST_F(ChapterPagesTest, TheInterfaceModuleDeletesTheChapterSelectedInItsList) {
    for (WORD page : {3, 5, 8}) ASSERT_EQ(Add(page), 0);
    ApiHandleRecord handle{};
    // Taken as a choice, 0 would delete page 3; the selection further down deletes page 5, which
    // shows that this field is passed over in the interface module.
    handle.chapterWork = 0;  // not the interface module's choice
    ctx_->state->apiHandle = &handle;
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    DialogRecord* dialog = StgFindDialog(ctx_, 1044);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ExtDeleteChapter(ctx_), 1);  // no list control

    HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    // Ten rows for three chapters, so that a row without a chapter behind it can be selected later
    // on.
    for (int n = 0; n < 10; ++n) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"ABCDEFG"));
    // Allocated with the library's own function because it takes the place of a block that is
    // released with StgFree, and from here on the dialog holds it.
    auto* controls = static_cast<ControlRecord*>(StgAllocZero(sizeof(ControlRecord)));
    ASSERT_NE(controls, nullptr);
    controls[0].controlId = 2800;
    StgFree(dialog->controls);
    dialog->controls = controls;
    dialog->controlCount = 1;
    EXPECT_EQ(ExtDeleteChapter(ctx_), 1);  // a list without a window
    // The window is filled in but no row is selected yet, which has to count as a refusal and not
    // as row 0.
    controls[0].window = list;
    EXPECT_EQ(ExtDeleteChapter(ctx_), 1);  // nothing selected
    EXPECT_EQ(List().size(), 3u);

    // Rows count from 0, so row 1 is page 5, the middle chapter.
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(ExtDeleteChapter(ctx_), 0);
    EXPECT_EQ(List(), (std::vector<Page>{{3, 0, kTray1, 0, u""}, {8, 0, kTray1, 0, u""}}));
    EXPECT_EQ(Get(996), 2u);
    EXPECT_EQ(ctx_->state->chapterOldCount, 3);
    SendMessageW(list, LB_SETCURSEL, 9, 0);  // past the array's last place
    // With the limit at 9 the places run from 0 to 8, so the selected row 9 is refused and the two
    // chapters stay.
    Set(994, 9);
    EXPECT_EQ(ExtDeleteChapter(ctx_), 1);
    EXPECT_EQ(List().size(), 2u);

    // The flavour is set back and the handle record detached before the local variables they
    // concern go away.
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
    DestroyWindow(list);
    ctx_->state->apiHandle = nullptr;
}

TEST_F(ChapterPagesTest, WritingStopsAtTheFirstUnusedEntryAndLowersTheCount) {
    ASSERT_EQ(Add(3, 0, kTray2, 1), 0);
    ASSERT_EQ(Add(5, 3, kTray1, 2, u"5-9"), 0);
    // Claims four chapters where two exist. Writing goes by the entries themselves and corrects
    // the item to 2.
    Set(996, 4);
    EXPECT_EQ(ExtWriteChaptersIni(ctx_, nullptr), 0);
    EXPECT_EQ(Get(996), 2u);
    // Keys count from 1, so chapter index 0 is found under "1". The first unused entry is still
    // written, with page 0 and an empty range, which marks the end of the list in the file;
    // nothing follows it, so key 4 is absent.
    const struct {
        const char16_t* key;
        const char16_t* value;
    } keys[] = {
        {u"wdmChapterPage1", u"3"},      {u"wdmChapterTray1", u"3"},      {u"wdmChapterKind1", u"0"},
        {u"wdmChapterPrint1", u"1"},     {u"wdmChapterPageRange1", u""},  {u"wdmChapterPage2", u"5"},
        {u"wdmChapterTray2", u"1"},      {u"wdmChapterKind2", u"3"},      {u"wdmChapterPrint2", u"2"},
        {u"wdmChapterPageRange2", u"5-9"}, {u"wdmChapterPage3", u"0"},    {u"wdmChapterPageRange3", u""},
        {u"wdmChapterPage4", u"<absent>"},
    };
    for (const auto& k : keys) EXPECT_EQ(IniText(Ini(), k.key), k.value) << testkit::Utf8(k.key);

    // Read back into a list that held more.
    ExtClearChapters(ctx_);
    for (WORD page : {1, 2, 4, 6}) ASSERT_EQ(Add(page), 0);
    // Item 996 tells the reader how many chapters to fetch, so it has to be set before the call.
    Set(996, 2);
    EXPECT_EQ(ExtReadChaptersIni(ctx_, nullptr), 2);
    EXPECT_EQ(List(), (std::vector<Page>{{3, 0, kTray2, 1, u""}, {5, 3, kTray1, 2, u"5-9"}}));
    // Nothing of the longer list is left behind the used entries to come back later.
    for (int n = 2; n < ctx_->state->chapterCount; ++n) EXPECT_EQ(ctx_->state->chapters[n].page, 0) << n;
}

// The work items are the items the feature modules keep by name: the chapter list
// among them reaches the settings INI.
TEST_F(ChapterPagesTest, SavingTheWorkItemsWritesTheChapterListByName) {
    ASSERT_EQ(Add(4, 0, kTray2, 1), 0);
    ASSERT_EQ(Add(7), 0);
    // Merging changes just the list in memory; until the work items are saved, the settings INI
    // knows nothing of it.
    EXPECT_EQ(IniText(Ini(), u"wdmChapterPage1"), u"<absent>");
    EXPECT_TRUE(StgSaveWorkItems(ctx_));
    EXPECT_EQ(IniText(Ini(), u"wdmChapterPage1"), u"4");
    EXPECT_EQ(IniText(Ini(), u"wdmChapterTray1"), u"3");
    EXPECT_EQ(IniText(Ini(), u"wdmChapterPage2"), u"7");
    // The count from item 996 is saved along with the entries, under a name of its own.
    EXPECT_EQ(IniText(Ini(), u"wdmChapterNum"), u"2");
}

TEST_F(ChapterPagesTest, ASettingsFileCannotMakeTheListRunPastItsArray) {
    // The array was made for item 994 = 10.
    ASSERT_EQ(Add(3), 0);
    // One entry more than the limit: 10 + 1 = 11. The extra place stays free, so that the list has
    // an end mark even when it is full.
    ASSERT_EQ(ctx_->state->chapterCount, 11);
    std::string text = "[" + testkit::Utf8(Section()) + "]\r\n";
    // Offers more chapters than any limit that is successfully applied here, with pages 2, 4 up to
    // 80, and with ranges of 30 digits, longer than an entry can hold.
    for (int n = 1; n <= 40; ++n) {
        text += "wdmChapterPage" + std::to_string(n) + "=" + std::to_string(n * 2) + "\r\n";
        text += "wdmChapterPageRange" + std::to_string(n) + "=123456789012345678901234567890\r\n";
    }
    WriteFile(u"C:\\_vdlx\\big.ini", text);

    // A count above the limit is held to the limit.
    Set(996, 60000);
    EXPECT_EQ(ExtReadChaptersIni(ctx_, u"C:\\_vdlx\\big.ini"), 10);
    // Reading also corrects the item, so later code that loops up to the count stays inside the
    // array.
    EXPECT_EQ(Get(996), 10u);
    EXPECT_EQ(List().size(), 10u);
    // Of the 30 digits the first 15 are kept, and the text still ends properly.
    EXPECT_EQ(List()[9].range, u"123456789012345");

    // A larger limit grows the array.
    Set(994, 30);
    Set(996, 40);
    // The item asks for 40 and the new limit is 30, so 30 are read and the array grows to 30 + 1
    // places.
    EXPECT_EQ(ExtReadChaptersIni(ctx_, u"C:\\_vdlx\\big.ini"), 30);
    EXPECT_EQ(ctx_->state->chapterCount, 31);
    EXPECT_EQ(List().size(), 30u);
    // Index 29 is the thirtieth chapter, whose page in the file is 30 * 2 = 60.
    EXPECT_EQ(List()[29].page, 60);
    // Index 30 is the place kept for the end mark; it exists in the array but isn't given out as a
    // chapter.
    EXPECT_EQ(ExtGetChapterEntry(ctx_, 30), nullptr);
    ASSERT_NE(ExtGetChapterEntry(ctx_, 29), nullptr);

    // Without memory for a larger array the old one stays and the limit follows it.
    Set(994, 1000);
    plattest::FailAllocationAfter(1, true);
    EXPECT_EQ(ExtReadChaptersIni(ctx_, u"C:\\_vdlx\\big.ini"), 30);
    EXPECT_EQ(ExtGetChapterEntry(ctx_, 29)->page, 60);
    plattest::FailAllocationAfter(0);
    // The limit is taken back from 1000 to what the kept array can hold. Left at 1000, it would
    // let later reads and merges run past 31 places.
    EXPECT_EQ(Get(994), 30u);
    EXPECT_EQ(ctx_->state->chapterCount, 31);
}

TEST_F(ChapterPagesTest, TrayAttributesOfTheDeviceTrayQuery) {
    // Kind 0 accepts each of the bits 0x20, 0x40 and 0x80, but not 0. Kind 1 asks for 0x20, kind 2
    // for 0x40 and kind 3 for 0x80. Other kinds match nothing, not even with 0xff.
    const struct {
        DWORD flags, kind;
        WORD result;
    } tests[] = {{0x40, 0, 1}, {0x80, 0, 1}, {0x20, 0, 1}, {0x00, 0, 0}, {0x20, 1, 1}, {0x40, 1, 0},
                 {0x20, 2, 0}, {0x40, 2, 1}, {0x80, 3, 1}, {0x20, 3, 0}, {0x20, 4, 0}, {0xff, 9, 0}};
    for (const auto& t : tests) {
        // The result starts with a value that is neither 0 nor 1, so an event that no module
        // answered fails the comparison.
        ExtTrayFlagEvent event{t.flags, t.kind, 0xeeee};
        StgBroadcastEvent(ctx_, EXT_EVENT_TRAY_FLAG_TEST, &event);
        EXPECT_EQ(event.result, t.result) << std::hex << t.flags << " kind " << t.kind;
    }

    // Bit 0x80 is set in each row but decides just the last: 0x20 and 0x40 come before it and
    // choose their own item and mark.
    const struct {
        DWORD flags;
        WORD item;
        BYTE bit;
    } records[] = {{0x20 | 0x80, 10278, 4}, {0x40 | 0x80, 10279, 8}, {0x80, 10280, 16}};
    for (const auto& r : records) {
        // Starts with a bit already set, because the mark has to be added and not stored over it:
        // in the first row 1 becomes 1 | 4 = 5.
        BYTE bits = 1;
        ExtTrayRecordEvent event{r.flags, 262, &bits};
        StgBroadcastEvent(ctx_, EXT_EVENT_TRAY_RECORDED, &event);
        EXPECT_EQ(Get(r.item), 262u);
        EXPECT_EQ(bits, BYTE(1 | r.bit));
    }
    // The reset puts 1 into the three items, not 0.
    StgBroadcastEvent(ctx_, EXT_EVENT_TRAYS_RESET, nullptr);
    for (WORD item : {10278, 10279, 10280}) EXPECT_EQ(Get(item), 1u) << item;
}

TEST_F(ChapterPagesTest, MediaTypeCommandsCopyOneIntoTheOthers) {
    // The place in this list fits the command number: 303 copies from item 404, and 307 from 409,
    // since 408 is not among them.
    const WORD media[] = {404, 405, 406, 407, 409};
    for (int k = 0; k < 5; ++k) {
        for (WORD item : media) Set(item, 1);
        // Just the source differs from the rest before the command, so finding 258 in all five
        // items shows the direction of the copy.
        Set(media[k], 258);
        StgBroadcastCommand(ctx_, WORD(303 + k));
        for (WORD item : media) EXPECT_EQ(Get(item), 258u) << k << " " << item;
    }
}

TEST_F(ChapterPagesTest, StoredChaptersAndListComparisonsThroughTheModuleOperations) {
    ASSERT_EQ(Add(2, 3, kTray2, 1, u"2-6"), 0);
    ASSERT_EQ(Add(8, 3, kTray1, 0, u""), 0);
    ASSERT_EQ(Add(12), 0);
    ExtWriteChaptersIni(ctx_, nullptr);
    const struct {
        DWORD index;
        // The words are the index, first page, kind, tray, print mode and last page. Chapter "2-6"
        // gives 2 and 6; an index without a chapter gives zeros and leaves the last word alone.
        DWORD expected[6];
    } cases[] = {
        {0, {0, 2, 3, kTray2, 1, 6}},
        {1, {1, 8, 3, kTray1, 0, 8}},         // an empty range: the first page
        {2, {2, 12, 0, kTray1, 0, 0xaaaa}},  // not a range: word 5 stays
        {5, {5, 0, 0, 0, 0, 0xaaaa}},
    };
    for (const auto& c : cases) {
        // The last word is filled beforehand to show when the operation doesn't write it.
        DWORD record[6] = {c.index, 0, 0, 0, 0, 0xaaaa};
        EXPECT_EQ(ExtModuleOperation(ctx_, 5, record), 1);
        for (int w = 0; w < 6; ++w) EXPECT_EQ(record[w], c.expected[w]) << c.index << " word " << w;
    }

    // Four entries are copied for three chapters, so that both copies include the free entry that
    // ends the list.
    std::vector<ChapterEntry> a(ctx_->state->chapters, ctx_->state->chapters + 4);
    std::vector<ChapterEntry> b = a;
    auto compare = [&](const ChapterEntry* x, const ChapterEntry* y) {
        DWORD record[6] = {};
        // Each pointer takes two words of the record, 0 and 1 for the first list, 2 and 3 for the
        // second. The answer comes back in word 2, over the second pointer, so the record is built
        // anew for each comparison.
        std::memcpy(&record[0], &x, sizeof x);
        std::memcpy(&record[2], &y, sizeof y);
        EXPECT_EQ(ExtModuleOperation(ctx_, 6, record), 1);
        return record[2];
    };
    EXPECT_EQ(compare(a.data(), b.data()), 0u);
    b[1].range[0] = u'9';  // the range text is not compared
    EXPECT_EQ(compare(a.data(), b.data()), 0u);
    b[1].printMode = 2;
    EXPECT_EQ(compare(a.data(), b.data()), 1u);
    EXPECT_EQ(compare(a.data(), nullptr), 1u);
    // An operation number that isn't known returns 0, where the known ones above return 1,
    // whatever their outcome.
    EXPECT_EQ(ExtModuleOperation(ctx_, 7, b.data() ? reinterpret_cast<DWORD*>(b.data()) : nullptr), 0);
}

TEST_F(ChapterPagesTest, AddingThroughTheModuleOperationChecksThePagesItGets) {
    Set(1002, 3);
    // A last page of 0 means a single page, as does a last page equal to the first. Reversed
    // ranges and page 0 are refused. So are numbers above 65535: cut to the 16 bits of an entry's
    // page, 70000 would turn into 4464 and 65536 into 0.
    const struct {
        DWORD first, last;
        DWORD result;
        const char16_t* range;
    } cases[] = {
        {1, 3, 0, u"1-3"}, {5, 5, 0, u"5"}, {7, 0, 0, u"7"}, {0, 0, 1, nullptr},
        {9, 8, 1, nullptr}, {70000, 0, 1, nullptr}, {10, 65536, 1, nullptr},
    };
    for (const auto& c : cases) {
        // Words 0 and 2 carry the pages and word 3 takes the result; its starting value shows that
        // the result is written even when it is 0.
        DWORD record[6] = {c.first, 0, c.last, 0xaaaa, 0, 0};
        EXPECT_EQ(ExtModuleOperation(ctx_, 2, record), 1);
        EXPECT_EQ(record[3], c.result) << c.first << "-" << c.last;
        if (!c.range) continue;
        ChapterEntry* entry = nullptr;
        // Looked up by first page, because the place in the list depends on the order of the pages
        // and not on the order of the calls.
        for (int n = 0; n < int(Get(996)); ++n) {
            if (ExtGetChapterEntry(ctx_, n)->page == c.first) entry = ExtGetChapterEntry(ctx_, n);
        }
        ASSERT_NE(entry, nullptr) << c.first;
        EXPECT_EQ(std::u16string(entry->range), c.range);
    }
    // The three accepted cases are in the list; the four refused ones have left nothing behind.
    EXPECT_EQ(Get(996), 3u);
}

// Chapter pages "1-3,5" set through the driver API's operation, written with the
// settings into a settings file and read back by another context.
TEST_F(ChapterPagesTest, ChapterPagesTravelThroughASettingsFile) {
    // Kind, tray and print mode are taken from these items by both operations below, so the two
    // chapters share them.
    Set(1002, 3);
    Set(1003, kTray2);
    Set(1004, 1);
    DWORD range[6] = {1, 0, 3, 0, 0, 0};
    DWORD single[6] = {5, 0, 0, 0, 0, 0};
    ExtModuleOperation(ctx_, 2, range);
    ExtModuleOperation(ctx_, 2, single);
    ASSERT_EQ(range[3], 0u);
    ASSERT_EQ(single[3], 0u);
    ASSERT_TRUE(PrsTransferItemsIni(printer_, u"C:\\_vdlx\\job.qst", PRS_WRITE, ctx_));

    SettingsContext* other = Keep(0, STG_MODE_DRIVER_API);
    ASSERT_NE(other, nullptr);
    // Were both the same context, reading back would prove nothing, as the chapters would be there
    // already.
    ASSERT_NE(other, ctx_);
    // Shows that the chapters aren't in the second context before the file is read, so what is
    // found afterwards came from the file.
    EXPECT_EQ(StgGetItemValue(other, 996, nullptr), 0u);
    PrsTransferItemsIni(printer_, u"C:\\_vdlx\\job.qst", PRS_READ, other);
    EXPECT_EQ(StgGetLastStatus(other), 0);
    ASSERT_EQ(StgGetItemValue(other, 996, nullptr), 2u);
    const struct {
        WORD page;
        const char16_t* range;
    } expected[] = {{1, u"1-3"}, {5, u"5"}};
    for (int n = 0; n < 2; ++n) {
        ChapterEntry* entry = ExtGetChapterEntry(other, n);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->page, expected[n].page);
        EXPECT_EQ(entry->kind, 3);
        EXPECT_EQ(entry->tray, kTray2);
        EXPECT_EQ(entry->printMode, 1);
        EXPECT_EQ(std::u16string(entry->range), expected[n].range);
    }
}

// A fresh printer of the demo driver: nothing but the model INI the driver ships says
// how many chapters a job may hold, and pages are taken as a user sets them.
class FreshPrinterChaptersTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        // The INI that ships with the driver is copied in before a context is opened, so these
        // tests depend on the real file and fail if its chapter limits change.
        WriteFile(DriverFolder() + u"Semvik.ini",
                  testkit::ReadHostFile(testkit::SourceDir() + "/models/Semvik.ini"));
    }
    // Adds "first-last" (or a single page) as the driver API's chapter operation does.
    static DWORD Add(SettingsContext* ctx, DWORD first, DWORD last = 0) {
        // Kind 3 is set each time, since the operation stores a single page as a range of its own.
        // The result is word 3 of the record, 0 when the page was taken.
        StgSetItemValue(ctx, 1002, 3);
        DWORD record[6] = {first, 0, last, 0, 0, 0};
        ExtModuleOperation(ctx, 2, record);
        return record[3];
    }
};

TEST_F(FreshPrinterChaptersTest, TheChapterLimitsComeFromTheDemoModelIni) {
    // Both language sections have to carry the limits, since a context might read either one.
    for (const char* language : {"us", "gm"}) {
        SCOPED_TRACE(language);
        std::u16string section = testkit::Utf16(language);
        EXPECT_EQ(Ini(DriverFolder() + u"Semvik.ini", section, u"wdmChapterMax"), u"10");
        EXPECT_EQ(Ini(DriverFolder() + u"Semvik.ini", section, u"wdmChapterTrayMax"), u"4");
    }
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    // The printer's own section comes first when limits are looked up, so it has to be without one
    // for the 10 below to come from the model INI.
    ASSERT_EQ(Ini(persisttest::kSettingsIni, u"P1", u"wdmChapterMax"), u"(absent)");
    // Loading the modules is what brings the limits into the items, so it has to come before they
    // are read.
    StgEnsureModulesLoaded(ctx);
    EXPECT_EQ(Get(ctx, 994), 10u);
    EXPECT_EQ(Get(ctx, 995), 4u);
    EXPECT_EQ(Add(ctx, 1, 3), 0u);
    EXPECT_EQ(Add(ctx, 5), 0u);
    EXPECT_EQ(Get(ctx, 996), 2u);
}

TEST_F(FreshPrinterChaptersTest, ThePrintersOwnLimitsComeBeforeTheModels) {
    SetIni(persisttest::kSettingsIni, u"P1", u"wdmChapterMax", u"2");
    // A 0 given for the printer counts as a value and not as "nothing set": the model's 4 doesn't
    // replace it.
    SetIni(persisttest::kSettingsIni, u"P1", u"wdmChapterTrayMax", u"0");
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    StgEnsureModulesLoaded(ctx);
    EXPECT_EQ(Get(ctx, 994), 2u);
    EXPECT_EQ(Get(ctx, 995), 0u);
    // Without a model INI the limits are 0 and every page is refused.
    DeleteFileW((DriverFolder() + u"Semvik.ini").c_str());
    // A null key removes the printer's whole section, so neither source of limits is left.
    ASSERT_TRUE(WritePrivateProfileStringW(u"P1", nullptr, nullptr, persisttest::kSettingsIni));
    // A new context is needed, because the first one has its limits loaded already.
    SettingsContext* bare = Keep();
    ASSERT_NE(bare, nullptr);
    StgEnsureModulesLoaded(bare);
    EXPECT_EQ(Get(bare, 994), 0u);
    EXPECT_NE(Add(bare, 1), 0u);
}

}  // namespace
