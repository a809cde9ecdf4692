// Text by name: which fonts go by name and which as outlines, the page's
// font-select cache, text-string records and character cells.
#include <string>

#include "render/gr_text.h"
#include "tests/render/render_fixture.h"
#include "tests/support/ddikit.h"

namespace {

using vdlxstream::Record;

// Text tests on the stream fixture, with version 6 as the default because the choice of kind
// depends on it. TearDown resets the profile, since a test may change its code page.
class DeviceFontText : public rtest::StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        p()->osVersion.dwMajorVersion = 6;
    }
    void TearDown() override {
        plattest::ResetProfile();
        StreamTest::TearDown();
    }
    Pdev* p() { return pdev_.get(); }

    // Selects the font for the string; the kind chosen, 0 on failure.
    uint8_t Select(FONTOBJ* font, STROBJ* string, FontSelectState* state) {
        GrTextMetrics m{};
        EXPECT_TRUE(GrComputeTextMetrics(font, FONTOBJ_pifi(font), &m));
        return GrSelectDeviceFont(p(), string, font, FONTOBJ_pifi(font), m, state) ? state->kind : 0;
    }
    uint8_t KindOf(const ddikit::SyntheticFontRequest& shape, const std::u16string& text = u"AB", FLONG accel = SO_HORIZONTAL) {
        auto font = ddikit::SyntheticFont(shape);
        auto string = ddikit::MakeString(font.get(), text, {0, 20}, true, 0, accel);
        FontSelectState state{};
        // The PDEV remembers the last font selected. Forgetting it makes each call a full
        // selection that cannot be answered from an earlier case.
        GrForgetFont(p());
        return Select(font.get(), string.get(), &state);
    }
    // Leaves out the records that open and close the page, so that a test can compare just the
    // text records.
    static std::vector<uint8_t> Ops(const std::vector<Record>& records) {
        std::vector<uint8_t> ops;
        for (const Record& r : records)
            if (r.op != 0x60 && r.op != 0x61) ops.push_back(r.op);
        return ops;
    }
};

// Among ordinary names, preview-and-print embedding gives kind 4, and editable embedding does so
// only before version 6. Mirrored fonts, full-width DFG names and strings of glyph indices give 4
// whatever the embedding. The EUDC and gaiji names follow the setting instead: the EUDC row with
// fsType 4 still gives 2 while the setting is off.
TEST_F(DeviceFontText, TheKindFollowsEmbeddingNamesAndTheEudcSetting) {
    // Code page 932 is Japanese, which suits the full-width and gaiji names in the table.
    plattest::Profile().acp = 932;
    struct Case {
        const char* what;
        USHORT fsType;
        DWORD major;
        std::u16string family, face;
        bool eudc, mirrored;
        FLONG accel;
        uint8_t kind;
    } cases[] = {
        {"installable", 0, 6, u"Test Sans", u"", false, false, SO_HORIZONTAL, 2},
        {"restricted licence", 0x0002, 6, u"Test Sans", u"", false, false, SO_HORIZONTAL, 2},
        {"preview and print", 0x0004, 6, u"Test Sans", u"", false, false, SO_HORIZONTAL, 4},
        {"editable on 6.0", 0x0008, 6, u"Test Sans", u"", false, false, SO_HORIZONTAL, 2},
        {"editable on 5.1", 0x0008, 5, u"Test Sans", u"", false, false, SO_HORIZONTAL, 4},
        {"mirrored", 0, 6, u"Test Sans", u"", false, true, SO_HORIZONTAL, 4},
        {"full-width DFG family", 0, 6, u"\uFF24\uFF26\uFF27Gothic", u"", false, false, SO_HORIZONTAL, 4},
        {"full-width DFG face", 0, 6, u"Test Sans", u"\uFF24\uFF26\uFF27Mincho", false, false, SO_HORIZONTAL, 4},
        {"EUDC without the setting", 0x0004, 6, u"EUDC", u"", false, false, SO_HORIZONTAL, 2},
        {"EUDC with the setting", 0, 6, u"EUDC", u"", true, false, SO_HORIZONTAL, 4},
        {"gaiji name with the setting", 0, 6, u"My\u5916\u5B57", u"", true, false, SO_HORIZONTAL, 4},
        {"gaiji name without the setting", 0, 6, u"My\u5916\u5B57", u"", false, false, SO_HORIZONTAL, 2},
        {"glyph indices", 0, 6, u"Test Sans", u"", false, false, SO_HORIZONTAL | SO_GLYPHINDEX_TEXTOUT, 4},
    };
    for (const Case& c : cases) {
        ddikit::SyntheticFontRequest shape;
        shape.fsType = c.fsType;
        shape.family = c.family;
        shape.face = c.face;
        shape.mirrored = c.mirrored;
        // Version and setting live in the PDEV and would carry over to the next row, so each row
        // sets both.
        p()->osVersion.dwMajorVersion = c.major;
        p()->eudc = c.eudc;
        EXPECT_EQ(KindOf(shape, u"AB", c.accel), c.kind) << c.what;
    }
}

// The character U+E000 is in the private use area, so with the setting on its string is selected
// as kind 4 under a name of its own. That replaces the remembered font, and the plain text after
// it must select again.
TEST_F(DeviceFontText, OneSelectAPageAndEudcTextAlwaysSelectsAgain) {
    ddikit::SyntheticFontRequest shape;
    shape.uniq = 0x2AF;
    shape.chars = u"AB\uE000";
    auto font = ddikit::SyntheticFont(shape);
    auto plain = ddikit::MakeString(font.get(), u"AB", {0, 20}, true, 0, SO_HORIZONTAL);
    auto eudc = ddikit::MakeString(font.get(), u"A\uE000", {0, 20}, true, 0, SO_HORIZONTAL);
    p()->eudc = 1;
    FontSelectState state{};
    vdlxstream::Page page = ReadBack([&] {
        EXPECT_EQ(Select(font.get(), plain.get(), &state), 2);
        EXPECT_EQ(Select(font.get(), plain.get(), &state), 2);
        EXPECT_EQ(Select(font.get(), eudc.get(), &state), 4);
        // The suffix is the font's uniq value in lower-case hex, so 0x2AF becomes _2af.
        EXPECT_EQ(std::string(state.familyName), "Test Sans_2af");
        EXPECT_EQ(Select(font.get(), plain.get(), &state), 2);
    });
    EXPECT_EQ(Ops(page.records), (std::vector<uint8_t>{0x50, 0x50, 0x50}))
        << "the second plain select is cached; after EUDC text the next one is written";
    // Record 0 opens the page and record 1 is the first plain select, so record 2 is the EUDC one.
    // Its first 13 characters are the name with the suffix.
    EXPECT_EQ(page.records[2].face.substr(0, 13), "Test Sans_2af");

    // A name that fills its field gets no suffix rather than one past it.
    shape.family = std::u16string(128, u'W');
    auto longFont = ddikit::SyntheticFont(shape);
    auto longString = ddikit::MakeString(longFont.get(), u"\uE000", {0, 20}, true, 0, SO_HORIZONTAL);
    FontSelectState longState{};
    EXPECT_EQ(Select(longFont.get(), longString.get(), &longState), 4);
    // 128 letters and 4 of the suffix make 132 characters, which fit. The zero at index 259 shows
    // that the text does not run that far.
    EXPECT_EQ(std::string(longState.familyName), std::string(128, 'W') + "_2af");
    EXPECT_EQ(longState.familyName[259], 0);
}

// Text on one unrotated line goes out as a single record with its advances. With an escapement
// each character gets a cell record of its own.
TEST_F(DeviceFontText, EvenTextIsOneStringRecordAndRotatedTextIsCells) {
    ddikit::SyntheticFontRequest shape;
    shape.cell = {6, 8};
    shape.ascent = 8;
    shape.height = 10;
    auto font = ddikit::SyntheticFont(shape);
    GrTextMetrics m{};
    ASSERT_TRUE(GrComputeTextMetrics(font.get(), FONTOBJ_pifi(font.get()), &m));
    FontSelectState state{};

    auto even = ddikit::MakeString(font.get(), u"ABC", {10, 50}, true, 0, SO_HORIZONTAL);
    auto fixed = ddikit::MakeString(font.get(), u"ABC", {10, 50}, true, 0,
                                    SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT | SO_REVERSED, 9);
    Record one = One([&] { EXPECT_TRUE(GrWriteTextString(p(), even.get(), m, 8, &state)); });
    EXPECT_EQ(one.op, 0x52);
    EXPECT_EQ(one.b2, 0x80) << "one advance per character";
    // The glyphs start 7 apart, which gives the first two advances; the last glyph has none after
    // it and gets 0.
    EXPECT_EQ(one.advances, (std::vector<int16_t>{7, 7, 0}));
    EXPECT_EQ(one.chars, u"ABC");
    EXPECT_EQ(one.x, 10);
    EXPECT_EQ(one.y, 42) << "the baseline less the ascent";

    one = One([&] { EXPECT_TRUE(GrWriteTextString(p(), fixed.get(), m, 8, &state)); });
    // With default placement the string's fixed increment of 9 counts instead of the glyph
    // positions, so one value serves all characters. SO_REVERSED makes it negative.
    EXPECT_EQ(one.advances, (std::vector<int16_t>{-9})) << "one shared advance, reversed";

    state.escapement = 90;
    vdlxstream::Page page = ReadBack([&] { EXPECT_TRUE(GrWriteTextString(p(), even.get(), m, 8, &state)); });
    ASSERT_EQ(Ops(page.records), (std::vector<uint8_t>{0x51, 0x51, 0x51}));
    // Unrotated, the ascent of 8 is taken from y, 50 to 42. At 90 degrees the same shift falls on
    // x, so left becomes 2 and top stays at 50.
    EXPECT_EQ(page.records[1].rect.left, 10 - 8) << "moved by the ascent along the rotation";
    EXPECT_EQ(page.records[1].rect.top, 50);
    EXPECT_EQ(page.records[3].ch, u'C');
}

TEST_F(DeviceFontText, UnevenOrFarApartGlyphsGoAsCells) {
    ddikit::SyntheticFontRequest shape;
    auto font = ddikit::SyntheticFont(shape);
    GrTextMetrics m{};
    ASSERT_TRUE(GrComputeTextMetrics(font.get(), FONTOBJ_pifi(font.get()), &m));
    FontSelectState state{};
    auto string = ddikit::MakeString(font.get(), u"AB", {10, 50}, true, 0, SO_HORIZONTAL);
    // One pixel off the baseline is enough, since a string record has a single y for all its
    // characters.
    string->pgp[1].ptl.y += 1;
    vdlxstream::Page page = ReadBack([&] { EXPECT_TRUE(GrWriteTextString(p(), string.get(), m, 0, &state)); });
    EXPECT_EQ(Ops(page.records), (std::vector<uint8_t>{0x51, 0x51})) << "a glyph off the line";
    // The glyph is back on the line at y 50, so only the distance matters now: 65536 does not fit
    // in the 16-bit advance of a string record.
    string->pgp[1].ptl = {10 + 0x10000, 50};
    page = ReadBack([&] { EXPECT_TRUE(GrWriteTextString(p(), string.get(), m, 0, &state)); });
    EXPECT_EQ(Ops(page.records), (std::vector<uint8_t>{0x51, 0x51})) << "an advance past 16 bits";
}

}  // namespace
