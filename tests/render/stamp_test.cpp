// Printed stamps: the stamp entry the settings select is drawn on the pages it
// applies to, as device text of its font, size, angle and colour at its place;
// a stamp that is off, missing or unreadable prints nothing and fails nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/system/system.h"
#include "data/item_ids.h"
#include "render/gr_stamp.h"
#include "tests/render/document_fixture.h"

namespace {

using rtest::Log;
using Entry = std::map<std::u16string, std::u16string>;

// The keys of a text stamp as the printing preferences save one.
Entry TextStamp(const char16_t* text) {
    // Values are decimal text, as an INI file holds them. The defaults give an upright, black,
    // full-density stamp in the centre of every page, and a test changes only the keys it is
    // about. The full key set matters when a section is rewritten: a key left out would keep its
    // earlier value there.
    return {{u"qdmWmKind", u"1"},        {u"wdmWmChar", text},      {u"wdmWmFontName", u"Arial"},
            {u"wdmWmFontPoint", u"36"},  {u"wdmWmAngle", u"0"},     {u"wdmWmColor", u"0"},
            {u"wdmWmDensity", u"100"},   {u"wdmWmPosi", u"0"},      {u"wdmWmPosiTile", u"0"},
            {u"wdmWmPage", u"0"},        {u"wdmWmStartPage", u"0"}, {u"wdmWmEndPage", u"0"},
            {u"wdmWmFontStyle", u"0"},   {u"wdmWmEffect", u"0"}};
}

// A test writes entries and their count to the settings INI, turns the stamp on in its own
// settings context, and prints a job from a copy of that context's DEVMODE. The decoded stream
// then shows the stamp as font, colour and character records, or as drawn pixels.
class StampTest : public rtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ctx_ = StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        ASSERT_NE(ctx_, nullptr);
        ini_ = CmnGetSettingsIniPath(ctx_);
        ASSERT_FALSE(ini_.empty());
        // The folder the printer's set-up makes for the settings INI.
        const std::u16string folder = ini_.substr(0, ini_.rfind(u'\\'));
        // The result is not checked, since the folder may exist already. It must be there before
        // the first write: WritePrivateProfileStringW makes a missing file but not a missing
        // folder.
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, so the context may be null here.
        if (ctx_) StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
        DocumentTest::TearDown();
    }

    // Entries count from 0, so entry 1 is the section Stamp1us. Keys the map does not name stay in
    // the section as they were. A failed assertion leaves only this helper, not the test that
    // called it.
    void WriteEntry(int n, const Entry& entry) {
        const std::u16string section = u"Stamp" + testkit::Utf16(std::to_string(n)) + u"us";
        for (const auto& [key, value] : entry)
            ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), ini_.c_str()));
    }
    // The count is written apart from the entries, so a test can list an entry that has no
    // section, or keep a section that the list does not cover.
    void SetCount(int count) {
        ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"StampCount", testkit::Utf16(std::to_string(count)).c_str(),
                                               ini_.c_str()));
    }
    // A DEVMODE of the printer with the stamp switch and entry number given.
    std::vector<BYTE> Devmode(uint64_t on, uint64_t entry) {
        StgSetItemValue(ctx_, QDV_qdmFuncSelectWaterMark, on);
        StgSetItemValue(ctx_, QDV_qdmWmID, entry);
        const BYTE* dm = DmGetContextDevmode(ctx_);
        // The bytes are copied out, so a later change to the context does not reach a DEVMODE
        // already made.
        return std::vector<BYTE>(dm, dm + DmGetDevmodeSize());
    }
    // Prints a job of empty pages with that DEVMODE; the decoded stream.
    vdlxstream::Stream Print(const std::vector<BYTE>& devmode, int pages) {
        Device d = Open(reinterpret_cast<const DEVMODEW*>(devmode.data()));
        EXPECT_NE(d.pdev, nullptr);
        // An empty stream has no pages, so the callers' assertions on the page count stop them
        // here.
        if (!d.pdev) return {};
        EXPECT_TRUE(StartDoc(d));
        for (int p = 0; p < pages; ++p) {
            EXPECT_TRUE(StartPage(d));
            EXPECT_TRUE(SendPage(d)) << "page " << p + 1;
        }
        EXPECT_TRUE(EndDoc(d));
        Close(d);
        // The log is read after Close, so anything written while closing would be decoded too. It
        // is shared between jobs: a test that prints in a loop empties it before each one.
        return Decoded(Log().bytes);
    }
    static std::u16string Cells(const vdlxstream::Page& page) {
        std::u16string text;
        // A 0x51 record is one character cell; the text is joined in stream order, not by place on
        // the page.
        for (const auto& r : page.records)
            if (r.op == 0x51) text += char16_t(r.ch);
        return text;
    }
    // Gives the first match only. The pointer is into the page's own records, so the decoded
    // stream must outlive it.
    static const vdlxstream::Record* Find(const vdlxstream::Page& page, uint8_t op) {
        for (const auto& r : page.records)
            if (r.op == op) return &r;
        return nullptr;
    }

    // The box of the page's pixels of one colour (0x00RRGGBB); right < 0 when none.
    static RECTL PixelBox(const vdlxstream::Page& page, uint32_t colour, vdlxstream::Picture* picture) {
        vdlxstream::Error error;
        // The box starts inside out, so the first matching pixel sets all four sides. The sides
        // are inclusive: a single pixel at (5, 4) gives 5, 4, 5, 4.
        RECTL box{LONG(1) << 30, LONG(1) << 30, -1, -1};
        EXPECT_TRUE(vdlxstream::Draw(page, picture, &error)) << error.message;
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x)
                if ((picture->pixels[size_t(y) * picture->width + x] & 0xFFFFFF) == colour) {
                    box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x);
                    box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y);
                }
        return box;
    }

    SettingsContext* ctx_ = nullptr;
    std::u16string ini_;
};

TEST_F(StampTest, ATextStampIsDrawnOnEveryPageInItsFontSizeAngleAndColour) {
    Entry entry = TextStamp(u"TOP SECRET");
    entry[u"wdmWmAngle"] = u"30";
    entry[u"wdmWmColor"] = u"3";  // blue
    entry[u"wdmWmFontStyle"] = u"1";
    // Entry 0 is a decoy: had the entry number been ignored, the cells would read OTHER.
    WriteEntry(0, TextStamp(u"OTHER"));
    WriteEntry(1, entry);
    SetCount(2);
    const vdlxstream::Stream s = Print(Devmode(1, 1), 2);
    ASSERT_EQ(s.pages.size(), 2u);
    for (const auto& page : s.pages) {
        // Ten characters with one blank among them give nine cells.
        EXPECT_EQ(Cells(page), u"TOPSECRET") << "a cell a character, none for the blank";
        const vdlxstream::Record* font = Find(page, 0x50);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->face, "Arial");
        EXPECT_EQ(font->escapement, 30);
        // 36 points are half an inch, so 300 pixels at 600 dpi.
        EXPECT_EQ(font->emHeight, 36 * 600 / 72) << "points at the device resolution";
        // Font style 1 comes out as weight 700.
        EXPECT_EQ(font->weight, 700);
        const vdlxstream::Record* colour = Find(page, 0x30);
        ASSERT_NE(colour, nullptr);
        ASSERT_FALSE(colour->colours.empty());
        // The stream reader gives colours as 0x00RRGGBB, so blue is the low byte.
        EXPECT_EQ(colour->colours.back(), 0x0000FFu) << "blue at full density";
        // The stamp is drawn over the page: after every record but the page end.
        EXPECT_EQ(page.records.back().op, 0x61);
    }
    // Turned by 30 degrees: each character higher on the page than the one before.
    std::vector<const vdlxstream::Record*> cells;
    for (const auto& r : s.pages[0].records)
        if (r.op == 0x51) cells.push_back(&r);
    ASSERT_GE(cells.size(), 2u);
    // Device y grows downwards, so a higher character has the smaller y while x still advances.
    EXPECT_GT(cells[1]->x, cells[0]->x);
    EXPECT_LT(cells[1]->y, cells[0]->y);
    // In the centre, turned as it is: the blue pixels' box is centred on the page.
    vdlxstream::Picture picture;
    const RECTL blue = PixelBox(s.pages[0], 0x0000FF, &picture);
    ASSERT_GE(blue.right, 0) << "no blue pixel";
    EXPECT_NEAR((blue.left + blue.right) / 2, picture.width / 2, 40);
    EXPECT_NEAR((blue.top + blue.bottom) / 2, picture.height / 2, 40);
    // A level line of this size would stay within its 300 pixels of height.
    EXPECT_GT(blue.bottom - blue.top, 36 * 600 / 72) << "higher than one line: turned";
}

TEST_F(StampTest, ReadingTheStampLeavesTheSettingsAsTheyWere) {
    Entry entry = TextStamp(u"COPY");
    entry[u"wdmWmAngle"] = u"30";
    WriteEntry(0, TextStamp(u"OTHER"));
    WriteEntry(1, entry);
    SetCount(2);
    StgSetItemValue(ctx_, QDV_qdmFuncSelectWaterMark, 1);
    StgSetItemValue(ctx_, QDV_qdmWmID, 1);
    // 77 differs from the entry's 30, so the checks can tell the entry's angle, which belongs in
    // the stamp, from the context's own, which must survive the load.
    StgSetItemValue(ctx_, QDV_wdmWmAngle, 77);
    GrStamp stamp{};
    ASSERT_EQ(GrLoadStamp(ctx_, &stamp), 1);
    EXPECT_EQ(std::u16string(stamp.text), u"COPY");
    EXPECT_EQ(stamp.angle, 30u);
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_wdmWmAngle, nullptr), 77u);
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmWmID, nullptr), 1u);
}

TEST_F(StampTest, AListedEntryWhoseSectionIsGoneIsNoStampNotTheOneTheSettingsStillHold) {
    WriteEntry(0, TextStamp(u"FIRST"));
    // The count covers entry 1 although only section 0 has been written.
    SetCount(2);
    StgSetItemValue(ctx_, QDV_qdmFuncSelectWaterMark, 1);
    StgSetItemValue(ctx_, QDV_qdmWmID, 1);
    StgSetItemValue(ctx_, QDV_qdmWmKind, 1);
    // Together with the kind set above, this makes the context itself look like a usable text
    // stamp. A loader that fell back on it would return STALE instead of reporting none.
    ASSERT_NE(StgWriteItemText(ctx_, StgFindItem(ctx_, QDV_wdmWmChar), u"STALE"), nullptr);
    GrStamp stamp{};
    EXPECT_EQ(GrLoadStamp(ctx_, &stamp), 0);
    // The entry once it is there.
    WriteEntry(1, TextStamp(u"SECOND"));
    // The same context is loaded again with no reset between, so the earlier miss must not be
    // remembered. The count needs no change, as 2 covers entry 1 already.
    EXPECT_EQ(GrLoadStamp(ctx_, &stamp), 1);
    EXPECT_EQ(std::u16string(stamp.text), u"SECOND");
}

TEST_F(StampTest, APageLimitedStampGoesOnlyOnItsPages) {
    struct Case {
        const char16_t *limit, *first, *last;
        std::vector<bool> stamped;
    } cases[] = {
        {u"0", u"2", u"2", {true, true, true}},
        {u"1", u"1", u"1", {true, false, false}},
        {u"1", u"2", u"3", {false, true, true}},
        {u"1", u"0", u"0", {true, false, false}},  // no first page: the first
        {u"1", u"3", u"1", {false, false, true}},  // a last page before the first: the first alone
    };
    // With limit 0 the range is ignored: 2-2 still stamps three pages. With limit 1 both ends are
    // inclusive and pages count from 1, so 2-3 leaves out the first page.
    for (const Case& c : cases) {
        SCOPED_TRACE(testkit::Utf8(std::u16string(c.limit) + u" " + c.first + u"-" + c.last));
        Log() = rtest::ConsumerLog{};
        Entry entry = TextStamp(u"X");
        entry[u"wdmWmPage"] = c.limit;
        entry[u"wdmWmStartPage"] = c.first;
        entry[u"wdmWmEndPage"] = c.last;
        // Each case overwrites the same section. TextStamp supplies the full key set, so nothing
        // of the previous case stays.
        WriteEntry(0, entry);
        SetCount(1);
        const vdlxstream::Stream s = Print(Devmode(1, 0), 3);
        ASSERT_EQ(s.pages.size(), 3u);
        // An unstamped page has no cells, so its text is empty and the comparison gives false.
        for (size_t p = 0; p < 3; ++p) EXPECT_EQ(Cells(s.pages[p]) == u"X", c.stamped[p]) << "page " << p + 1;
    }
}

TEST_F(StampTest, AStampThatIsOffMissingOrNoTextPrintsNothingAndTheJobGoesOn) {
    struct Case {
        const char* what;
        uint64_t on, entry;
        int count;
        bool writeEntry;
        const char16_t *kind, *text;
    } cases[] = {
        {"switched off", 0, 0, 1, true, u"1", u"DRAFT"},
        {"entry past the list", 1, 3, 1, true, u"1", u"DRAFT"},
        {"entry listed but its section missing", 1, 1, 2, false, u"1", u"DRAFT"},
        {"no list at all", 1, 0, 0, true, u"1", u"DRAFT"},
        {"a picture stamp", 1, 0, 1, true, u"2", u"DRAFT"},
        {"an overlay", 1, 0, 1, true, u"3", u"DRAFT"},
        {"blanks only", 1, 0, 1, true, u"1", u"   "},
        {"empty text", 1, 0, 1, true, u"1", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log() = rtest::ConsumerLog{};
        // A null key deletes the whole section. Without this the entry of the case before would
        // still be there for the case that writes none.
        ASSERT_TRUE(WritePrivateProfileStringW(u"Stamp0us", nullptr, nullptr, ini_.c_str()));
        ASSERT_TRUE(WritePrivateProfileStringW(u"Stamp1us", nullptr, nullptr, ini_.c_str()));
        Entry entry = TextStamp(c.text);
        // The picture and overlay cases still carry the text DRAFT, so it is the kind that must
        // rule them out.
        entry[u"qdmWmKind"] = c.kind;
        if (c.writeEntry) WriteEntry(0, entry);
        SetCount(c.count);
        // Print itself expects the document and page calls to succeed, which covers the job going
        // on.
        const vdlxstream::Stream s = Print(Devmode(c.on, c.entry), 1);
        ASSERT_EQ(s.pages.size(), 1u);
        // Blanks make no cells even in a stamp that prints, so for the blanks-only case the
        // missing font record is the check that counts.
        EXPECT_EQ(Find(s.pages[0], 0x50), nullptr);
        EXPECT_EQ(Cells(s.pages[0]), u"");
    }
}

TEST_F(StampTest, TheStampsPixelsShowItAtItsPlace) {
    Entry entry = TextStamp(u"HH");
    entry[u"wdmWmPosi"] = u"32";  // bottom right
    entry[u"wdmWmColor"] = u"1";  // red
    WriteEntry(0, entry);
    SetCount(1);
    const vdlxstream::Stream s = Print(Devmode(1, 0), 1);
    ASSERT_EQ(s.pages.size(), 1u);
    vdlxstream::Picture picture;
    // The red pixels' box lies in the page's bottom right corner.
    const RECTL red = PixelBox(s.pages[0], 0xFF0000, &picture);
    ASSERT_GE(red.right, 0) << "no red pixel";
    EXPECT_GT(red.left, picture.width * 3 / 4);
    EXPECT_GT(red.top, picture.height * 9 / 10);
    EXPECT_GT(red.right, picture.width - 60);
    // H reaches down only to the baseline, so blank descent can lie between its pixels and the
    // bottom of the text's box; 120 pixels leave room for that.
    EXPECT_GT(red.bottom, picture.height - 120);
}

TEST_F(StampTest, ATiledStampCoversThePageInRowsAndColumns) {
    Entry entry = TextStamp(u"X");
    entry[u"wdmWmPosiTile"] = u"1";
    WriteEntry(0, entry);
    SetCount(1);
    const vdlxstream::Stream s = Print(Devmode(1, 0), 1);
    ASSERT_EQ(s.pages.size(), 1u);
    std::map<int32_t, int> perRow;
    // The stamp is one upright character, so each cell is one tile and the cells of a row share
    // one y.
    for (const auto& r : s.pages[0].records)
        if (r.op == 0x51) ++perRow[r.y];
    // This must stop the test when there are no rows, because begin() of an empty map may not be
    // read.
    ASSERT_GT(perRow.size(), 10u) << "rows down the page";
    const int columns = perRow.begin()->second;
    EXPECT_GT(columns, 10) << "columns across it";
    // The top row sets the number, so a gap or a short row further down shows up.
    for (const auto& [y, n] : perRow) EXPECT_EQ(n, columns) << "row at " << y;
}

// The result has red in the low byte, as a COLORREF has: code 3, blue, is 0xFF0000 here but
// 0x0000FF in the decoded stream. Density fades towards white: at 50 a channel of 0 becomes 0x80
// and a full one stays 0xFF, so red gives 0x8080FF, and at 0 the result is white. Codes 0 and 7
// are both black.
TEST(StampGeometry, ColoursFollowTheColourCodeAndDensity) {
    struct Case {
        uint32_t colour, density, expected;
    } cases[] = {
        {1, 100, 0x0000FF}, {2, 100, 0x00FF00}, {3, 100, 0xFF0000}, {4, 100, 0xFFFF00},
        {5, 100, 0xFF00FF}, {6, 100, 0x00FFFF}, {0, 100, 0x000000}, {7, 100, 0x000000},
        {0, 50, 0x808080},  {1, 0, 0xFFFFFF},   {1, 50, 0x8080FF},
    };
    for (const Case& c : cases) {
        GrStamp stamp{};
        stamp.colour = c.colour;
        stamp.density = c.density;
        EXPECT_EQ(GrStampColour(stamp), c.expected) << c.colour << " at " << c.density;
    }
}

// A box of 20 by 10 on a page of 100 by 100 leaves 80 across and 90 down. Right and bottom take
// the whole of that, centre takes half, 40 and 45, and the codes 1 and 64 give the top left
// corner.
TEST(StampGeometry, APositionCodePlacesTheBoxOnThePage) {
    struct Case {
        uint32_t position;
        LONG x, y;
    } cases[] = {
        {kGrStampCentre, 40, 45},   {kGrStampTopCentre, 40, 0},    {kGrStampTopRight, 80, 0},
        {kGrStampBottomLeft, 0, 90}, {kGrStampBottomCentre, 40, 90}, {kGrStampBottomRight, 80, 90},
        {1, 0, 0},                  {64, 0, 0},
    };
    for (const Case& c : cases) {
        const POINTL at = GrStampPlace(c.position, 100, 100, 20, 10);
        EXPECT_EQ(at.x, c.x) << c.position;
        EXPECT_EQ(at.y, c.y) << c.position;
    }
}

}  // namespace
