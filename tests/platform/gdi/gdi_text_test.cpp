// Text: the record of drawn lines, fixed metrics, the shell dialog font measured
// and drawn with the dialog face, character widths, the glyphs characters are
// drawn with, the font families of the machine, and text along an escapement.
#include <cmath>
#include <string>
#include <vector>

#include "platform/faces.h"
#include "tests/platform/gdi/gdi_fixture.h"
#include "tests/support/ink_pictures.h"

namespace gditest {
namespace {

class Text : public GdiTest {
protected:
    // An 8-point font of a face name (default: one of fixed cells, 6 x 13 pixels a
    // character).
    static HFONT Font8(std::u16string face = u"DejaVu Sans", LONG weight = FW_NORMAL) {
        LOGFONTW lf{};
        lf.lfHeight = -11;
        lf.lfWeight = weight;
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        return CreateFontIndirectW(&lf);
    }
    HFONT DialogFont() { return Font8(); }
    // Draws a line in a font, on a transparent background.
    void DrawDialogText(HDC dc, int x, int y, std::u16string_view text, COLORREF colour,
                        const std::u16string& face = u"DejaVu Sans") {
        HFONT font = Font8(face);
        HGDIOBJ old = SelectObject(dc, font);
        const int mode = SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colour);
        EXPECT_TRUE(ExtTextOutW(dc, x, y, 0, nullptr, text.data(), UINT(text.size()), nullptr));
        SetBkMode(dc, mode);
        SelectObject(dc, old);
        DeleteObject(font);
    }
};

TEST_F(Text, DrawnLinesAreRecordedAsDrawn) {
    HDC dc = Canvas(100, 40);
    HFONT font = DialogFont();
    HGDIOBJ old = SelectObject(dc, font);
    plattest::ClearTextLog();
    SetTextColor(dc, RGB(0, 0, 128));
    RECT r{5, 2, 5 + 6 * 8, 30};
    DrawTextW(dc, u"&Options of the page", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    ExtTextOutW(dc, 1, 20, 0, nullptr, u"abc", 3, nullptr);
    auto log = plattest::TextLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, u"Optio...");  // the prefix mark is gone and the end cut
    EXPECT_TRUE(Same(log[0].box, RECT{5, 2, 53, 15}));
    EXPECT_EQ(log[0].color, RGB(0, 0, 128));
    EXPECT_EQ(log[0].window, nullptr);  // a memory DC
    EXPECT_EQ(log[1].text, u"abc");
    EXPECT_TRUE(Same(log[1].box, RECT{1, 20, 19, 33}));
    // The glyph marks are in the text colour, inside the cell.
    EXPECT_GT(Count(dc, RECT{1, 20, 19, 33}, RGB(0, 0, 128)), 0);
    EXPECT_EQ(Count(dc, RECT{19, 20, 40, 33}, RGB(0, 0, 128)), 0);
    // Word breaks make one record a line.
    plattest::ClearTextLog();
    RECT narrow{0, 0, 6 * 7, 40};
    DrawTextW(dc, u"one two three", -1, &narrow, DT_WORDBREAK);
    log = plattest::TextLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, u"one two");
    EXPECT_EQ(log[1].box.top, 13);
    SelectObject(dc, old);
    DeleteObject(font);
}

// Each line records where it could show (the bitmap within the DC's clipping region and
// the call's rectangle), the bounds of its glyphs' pixels, whether any of them fell
// outside, and the characters no face of the machine has; a hook sees each line as it
// is drawn, until it is removed.
TEST_F(Text, DrawnLinesRecordWhereTheyShowWhetherWholeAndWhatNoFaceHas) {
    HDC dc = Canvas(100, 40);
    HFONT font = DialogFont();
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<plattest::TextRecord> hooked;
    plattest::SetTextHook([&hooked](const plattest::TextRecord& r) { hooked.push_back(r); });
    plattest::ClearTextLog();
    ExtTextOutW(dc, 2, 2, 0, nullptr, u"Recycled", 8, nullptr);
    const RECT room{2, 20, 30, 36};
    ExtTextOutW(dc, 2, 20, ETO_CLIPPED, &room, u"Recycled", 8, nullptr);
    IntersectClipRect(dc, 0, 0, 50, 40);
    ExtTextOutW(dc, 40, 2, 0, nullptr, u"paper", 5, nullptr);
    ExtTextOutW(dc, 2, 60, 0, nullptr, u"below", 5, nullptr);
    ExtTextOutW(dc, 2, 20, 0, nullptr, u"a\uE000\u2912", 3, nullptr);
    BeginPath(dc);
    ExtTextOutW(dc, 2, 2, 0, nullptr, u"path", 4, nullptr);
    EndPath(dc);
    plattest::SetTextHook({});
    ExtTextOutW(dc, 2, 2, 0, nullptr, u"unhooked", 8, nullptr);

    const auto log = plattest::TextLog();
    ASSERT_EQ(log.size(), 7u);
    ASSERT_EQ(hooked.size(), 6u);
    for (size_t i = 0; i < hooked.size(); ++i) {
        EXPECT_EQ(hooked[i].text, log[i].text);
        EXPECT_TRUE(Same(hooked[i].ink, log[i].ink)) << i;
    }
    // Whole: its pixels lie in its cell, within the bitmap.
    EXPECT_TRUE(Same(log[0].clip, RECT{0, 0, 100, 40}));
    EXPECT_FALSE(log[0].cut);
    EXPECT_GE(log[0].ink.left, log[0].box.left);
    EXPECT_LE(log[0].ink.right, log[0].box.right);
    EXPECT_GT(log[0].ink.right, log[0].ink.left);
    // Clipped to a rectangle narrower than the text: cut, its pixels reaching past it.
    EXPECT_TRUE(Same(log[1].clip, room));
    EXPECT_TRUE(log[1].cut);
    EXPECT_GT(log[1].ink.right, room.right);
    // The DC's clipping region cuts the end of a line; one below the bitmap shows nowhere.
    EXPECT_TRUE(Same(log[2].clip, RECT{0, 0, 50, 40}));
    EXPECT_TRUE(log[2].cut);
    EXPECT_TRUE(log[3].cut);
    EXPECT_GE(log[3].ink.top, 40);
    // The private-use character no face has is drawn with a default glyph; the arrow the
    // dialog face lacks comes from another face.
    EXPECT_EQ(log[4].missing, u"\uE000");
    EXPECT_EQ(log[0].missing, u"");
    // A path keeps the text as figures: nothing is drawn where it could be cut.
    EXPECT_FALSE(log[5].cut);
    EXPECT_TRUE(IsRectEmpty(&log[5].clip));
    EXPECT_TRUE(IsRectEmpty(&log[5].ink));
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST_F(Text, WidthsAreFixedAndAgree) {
    HDC dc = Canvas(10, 10);
    HFONT font = DialogFont();
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Wide", 4, &size));
    EXPECT_EQ(size.cx, 24);
    EXPECT_EQ(size.cy, 13);
    ABC abc[3];
    ASSERT_TRUE(GetCharABCWidthsW(dc, u'a', u'c', abc));
    EXPECT_EQ(abc[1].abcA + int(abc[1].abcB) + abc[1].abcC, 6);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_FALSE(GetCharABCWidthsW(dc, u'c', u'a', abc));
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST_F(Text, CharactersAreDrawnWithTheirOwnGlyphsNotOneMarkForAll) {
    HDC dc = Canvas(120, 20);
    // Characters no wider than the 6-pixel cell keep the face's own glyph, centred in the cell.
    const std::u16string text = u"lift it if I fit";
    DrawDialogText(dc, 2, 3, text, RGB(0, 0, 128));
    const plat::faces::FaceId face = plat::faces::MatchFace(u"DejaVu Sans", FW_NORMAL, false, 0);
    plat::faces::GlyphStyle em;
    em.height = 11;
    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(std::string(1, char(text[i])));
        const RECT cell{LONG(2 + 6 * i), 3, LONG(2 + 6 * i + 6), 16};
        if (text[i] == u' ') {
            EXPECT_EQ(Count(dc, cell, RGB(0, 0, 128)), 0);
            continue;
        }
        plat::faces::Glyph g;
        ASSERT_TRUE(plat::faces::RenderGlyph(face, text[i], em, &g));
        ASSERT_LE(g.advanceX, 6.5);
        EXPECT_EQ(testkit::InkPicture(dc, cell, RGB(0, 0, 128)), testkit::GlyphPicture(g));
    }
    // Nothing outside the cells.
    EXPECT_EQ(Count(dc, RECT{2 + 6 * LONG(text.size()), 0, 120, 20}, RGB(0, 0, 128)), 0);
    EXPECT_EQ(Count(dc, RECT{0, 16, 120, 20}, RGB(0, 0, 128)), 0);
}

TEST_F(Text, WideGlyphsAreNarrowedToTheirCellAndMissingCharactersComeFromAnotherFace) {
    HDC dc = Canvas(60, 40);
    // "m" and "W" are wider than a cell: each keeps to its own.
    DrawDialogText(dc, 0, 0, u"mW", 0);
    EXPECT_GT(Count(dc, RECT{0, 0, 6, 13}, 0), 8);
    EXPECT_GT(Count(dc, RECT{6, 0, 12, 13}, 0), 8);
    EXPECT_EQ(Count(dc, RECT{12, 0, 60, 20}, 0), 0);
    EXPECT_NE(testkit::InkPicture(dc, RECT{0, 0, 6, 13}, 0), testkit::InkPicture(dc, RECT{6, 0, 12, 13}, 0));
    // An arrow the dialog face lacks is drawn from a face that has it, not as
    // the default glyph that a character of no face shows.
    DrawDialogText(dc, 0, 20, u"\u2912 \uE000", 0);
    EXPECT_GT(Count(dc, RECT{0, 20, 6, 33}, 0), 4);
    EXPECT_GT(Count(dc, RECT{12, 20, 18, 33}, 0), 4);
    EXPECT_NE(testkit::InkPicture(dc, RECT{0, 20, 6, 33}, 0), testkit::InkPicture(dc, RECT{12, 20, 18, 33}, 0));
}

// The shell dialog font is the dialog face, measured as Windows measures a
// TrueType font: each character by its own hinted width, a cell of the face's
// ascent and descent; what is measured is what is drawn.
TEST_F(Text, TheShellDialogFontIsMeasuredAndDrawnCharacterByCharacterWithTheDialogFace) {
    const plat::faces::FaceId regular = plat::faces::DialogFace(FW_NORMAL, false);
    const plat::faces::FaceId bold = plat::faces::DialogFace(FW_BOLD, false);
    ASSERT_NE(regular, 0u);
    EXPECT_NE(bold, regular);
    EXPECT_EQ(plat::faces::FaceFamily(regular), u"DejaVu Sans");
    struct Case {
        const char16_t* face;
        LONG weight;
        plat::faces::FaceId drawnWith;
    } cases[] = {{u"MS Shell Dlg", FW_NORMAL, regular}, {u"ms shell dlg 2", FW_NORMAL, regular},
                 {u"MS Shell Dlg", FW_BOLD, bold}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.face) + " " + std::to_string(c.weight));
        HDC dc = Canvas(200, 20);
        HFONT font = Font8(c.face, c.weight);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        EXPECT_EQ(tm.tmHeight, 13);
        EXPECT_EQ(tm.tmAscent, 10);
        EXPECT_EQ(tm.tmInternalLeading, 2);
        EXPECT_EQ(tm.tmPitchAndFamily & 1, 1);  // the bit of a variable pitch
        // Each character advances by its glyph's width at the em of 11 pixels.
        const std::u16string text = u"Wil lift";
        plat::faces::GlyphStyle em;
        em.height = 11;
        LONG sum = 0;
        std::vector<LONG> pens;
        for (char16_t ch : text) {
            plat::faces::Glyph g;
            ASSERT_TRUE(plat::faces::RenderGlyph(c.drawnWith, ch, em, &g));
            pens.push_back(sum);
            sum += LONG(std::lround(g.advanceX));
        }
        SIZE size;
        ASSERT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size));
        EXPECT_EQ(size.cx, sum);
        EXPECT_EQ(size.cy, 13);
        SIZE wide, narrow;
        GetTextExtentPoint32W(dc, u"WWW", 3, &wide);
        GetTextExtentPoint32W(dc, u"iii", 3, &narrow);
        EXPECT_GT(wide.cx, 2 * narrow.cx);
        ABC abc[1];
        ASSERT_TRUE(GetCharABCWidthsW(dc, u'W', u'W', abc));
        EXPECT_EQ(LONG(abc[0].abcB), wide.cx / 3);
        // The glyphs stand at their pens, each the face's own.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 128));
        ExtTextOutW(dc, 2, 3, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u' ' || text[i] == u'i' || text[i] == u'f') continue;  // 'f' leans over its neighbour
            SCOPED_TRACE(std::string(1, char(text[i])));
            plat::faces::Glyph g;
            ASSERT_TRUE(plat::faces::RenderGlyph(c.drawnWith, text[i], em, &g));
            const LONG left = 2 + pens[i] + g.left;
            const RECT cell{left, 3 + 10 + g.top, left + g.width, 3 + 10 + g.top + g.height};
            EXPECT_EQ(testkit::InkPicture(dc, cell, RGB(0, 0, 128)), testkit::GlyphPicture(g));
        }
        EXPECT_EQ(Count(dc, RECT{2 + sum + 1, 0, 200, 20}, RGB(0, 0, 128)), 0);
        SelectObject(dc, old);
        DeleteObject(font);
    }
}

int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* out = reinterpret_cast<std::vector<std::pair<std::u16string, DWORD>>*>(param);
    out->emplace_back(std::u16string(lf->lfFaceName), type);
    return out->size() < 100 ? 1 : 0;
}

TEST_F(Text, FontFamiliesComeFromTheMachinesCatalogue) {
    HDC screen = GetDC(nullptr);
    std::vector<std::pair<std::u16string, DWORD>> seen;
    EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, &Collect, LPARAM(&seen)), 1);
    auto find = [&](const std::u16string& name) {
        for (auto& s : seen)
            if (s.first == name) return s.second;
        return DWORD(0);
    };
    EXPECT_EQ(find(u"Arial"), DWORD(TRUETYPE_FONTTYPE));
    EXPECT_EQ(find(u"@MS Gothic"), DWORD(TRUETYPE_FONTTYPE));  // a vertical font
    EXPECT_EQ(find(u"System") & TRUETYPE_FONTTYPE, 0u);
    // A family's styles.
    seen.clear();
    EnumFontFamiliesW(screen, u"courier new", &Collect, LPARAM(&seen));
    EXPECT_EQ(seen.size(), 4u);
    // Tests may set the catalogue; a callback answering 0 stops.
    plattest::SetFontFamilies({{u"One", true, ANSI_CHARSET, VARIABLE_PITCH}, {u"Two", true, ANSI_CHARSET, 0}});
    seen.assign(99, {});
    EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, &Collect, LPARAM(&seen)), 0);
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(seen.back().first, u"One");
    ReleaseDC(nullptr, screen);
}

// A font's escapement turns the text about its origin, counter-clockwise.
TEST_F(Text, EscapementTurnsTheText) {
    HDC dc = Canvas(60, 60);
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfEscapement = 900;  // upwards
    HFONT up = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, up);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, 30, 50, 0, nullptr, u"HHHH", 4, nullptr);
    EXPECT_GT(Count(dc, RECT{30, 20, 45, 50}, 0), 0);  // above the origin
    EXPECT_EQ(Count(dc, RECT{35, 50, 60, 60}, 0), 0);  // not to its right
    EXPECT_EQ(Count(dc, RECT{46, 0, 60, 60}, 0), 0);
    SelectObject(dc, old);
    DeleteObject(up);
}

}  // namespace
}  // namespace gditest
