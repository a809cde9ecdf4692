// Drawing calls of a printer context as the module receives them: clips, brushes,
// hooks respected, pictures, text and wide lines; and what the bands draw.
#include <gtest/gtest.h>

#include "tests/host/print/print_fixture.h"

namespace {

using namespace printtest;
namespace hp = host::print;
using Lines = std::vector<std::string>;

// Start opens a document and its first page, then empties the recorded calls, so the call lines a
// test reads come from its own drawing. Tests check those lines, the pixels of the finished page,
// or both.
class DrawTest : public PrintTest {
protected:
    // The checks here are EXPECT and not ASSERT because the method returns a value, and a fatal
    // assertion needs a void function. After a failure the test therefore carries on with the
    // handle it got.
    HDC Start(const RecConfig& c) {
        HDC dc = Open(c);
        EXPECT_NE(dc, nullptr);
        const DOCINFOW di = Doc(u"Draw");
        EXPECT_GT(hp::StartDocW(dc, &di), 0);
        EXPECT_EQ(hp::StartPage(dc), 1);
        ClearCalls();
        return dc;
    }
    // A device drawn in horizontal strips of bandHeight rows: the defaults give two strips of 32
    // rows on a 64-row page. The hooks are replaced, not added to, so paths are not among the
    // calls asked for here.
    static RecConfig Banded(LONG width = 64, LONG height = 64, LONG band = 32) {
        RecConfig c;
        c.banded = 1;
        c.width = width;
        c.height = height;
        c.bandHeight = band;
        c.hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
        return c;
    }
    // The value is in the surface's own format: 0xRRGGBB on the colour devices of these tests, a
    // palette index of 0 or 1 on a monochrome one.
    uint32_t PagePixel(LONG x, LONG y) { return plat::raster::GetPixel(plat::eng::SurfacePixels(Page()), x, y); }
};

// A 24-bit picture, rows top-down, from pixel values 0x00RRGGBB.
hp::Image Picture(LONG w, LONG h, const std::vector<uint32_t>& px) {
    hp::Image img;
    img.header.biSize = sizeof(BITMAPINFOHEADER);
    img.header.biWidth = w;
    // A negative height marks the rows as top-down, so the first w values of px are the top row.
    // With a positive height the same bytes would show upside down.
    img.header.biHeight = -h;
    img.header.biPlanes = 1;
    img.header.biBitCount = 24;
    // DIB rows are padded to four bytes: two pixels take 6 bytes, and (6 + 3) / 4 * 4 gives a
    // stride of 8.
    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    img.bits.assign(stride * size_t(h), 0);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const uint32_t v = px[size_t(y * w + x)];
            BYTE* p = &img.bits[size_t(y) * stride + size_t(x) * 3];
            // DIB pixels lie as blue, green, red: 0x123456 is stored as 56 34 12.
            p[0] = BYTE(v), p[1] = BYTE(v >> 8), p[2] = BYTE(v >> 16);
        }
    return img;
}

TEST_F(DrawTest, ClipsAreTrivialRectangularOrComplexAndKeepTheirIds) {
    HDC dc = Start(RecConfig{});
    // Without an outline a rectangle yields its fill alone, which keeps the call list to one line
    // for a shape that is drawn.
    hp::SetPen(dc, hp::Pen{PS_NULL, 0, 0});
    hp::SetClipRects(dc, {RECT{10, 10, 60, 60}});
    ASSERT_TRUE(hp::Rectangle(dc, 0, 0, 100, 100));
    ASSERT_TRUE(hp::Rectangle(dc, 5, 5, 90, 90));
    ASSERT_TRUE(hp::Rectangle(dc, 20, 20, 30, 30));  // inside the clip: nothing to clip
    ASSERT_TRUE(hp::Rectangle(dc, 70, 70, 80, 80));  // outside it: not drawn at all
    // Two rectangles cannot be told as one, so the clip becomes complex. Its bounds are the box
    // around both, 0,0,60,60, which also covers area outside either of them.
    hp::SetClipRects(dc, {RECT{0, 0, 10, 10}, RECT{50, 50, 60, 60}});
    ASSERT_TRUE(hp::Rectangle(dc, 0, 0, 100, 100));
    hp::SetClipRects(dc, {});
    ASSERT_TRUE(hp::Rectangle(dc, 0, 0, 100, 50));
    const Lines fills = Calls("DrvFillPath");
    // Six rectangles were asked for and five arrive. The one at 70,70 lies outside the clip, so
    // fills[3] belongs to the first rectangle drawn after the clip was changed.
    ASSERT_EQ(fills.size(), 5u);
    // Both words must be in the line: without "clip=" the substr call throws.
    auto clipOf = [](const std::string& line) {
        const size_t a = line.find("clip="), b = line.find(" brush=");
        return line.substr(a, b - a);
    };
    // The first two fills share id 1 because the clip did not change between them. A module may
    // keep what it derived from a clip under that id, so a changed clip must come with a new one,
    // as 2 and 3 below.
    EXPECT_EQ(clipOf(fills[0]), "clip=rect uniq=1 bounds=10,10,60,60");
    EXPECT_EQ(clipOf(fills[1]), "clip=rect uniq=1 bounds=10,10,60,60");
    EXPECT_EQ(clipOf(fills[2]), "clip=trivial uniq=0 bounds=19,19,32,32");
    EXPECT_EQ(clipOf(fills[3]), "clip=complex uniq=2 bounds=0,0,60,60");
    // Without a clip the surface still bounds a drawing that leaves it.
    EXPECT_EQ(clipOf(fills[4]), "clip=rect uniq=3 bounds=0,0,200,100");
}

TEST_F(DrawTest, APatternBrushIsRealisedOnceForAllItsUses) {
    HDC dc = Start(RecConfig{});
    hp::Brush hatch;
    hatch.kind = hp::Brush::Hatched;
    hatch.hatch = HS_CROSS;
    hatch.colour = RGB(0, 0, 255);
    hp::SetBrush(dc, hatch);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(hp::PatBlt(dc, 10 * i, 0, 8, 8, 0x00F00021));
    // The whole list is compared, so a second realisation for the second or third PatBlt would
    // fail here.
    EXPECT_EQ(Calls("DrvRealizeBrush"), (Lines{"DrvRealizeBrush hatch=4 pattern=8x8 format=1 xlate=2"}));
    const Lines blts = Calls("DrvBitBlt");
    ASSERT_EQ(blts.size(), 3u);
    EXPECT_NE(blts[2].find("brush=pattern(realised)"), std::string::npos) << blts[2];

    hp::Brush picture;
    picture.kind = hp::Brush::Pattern;
    picture.pattern = Picture(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    hp::SetBrush(dc, picture);
    ASSERT_TRUE(hp::PatBlt(dc, 0, 20, 8, 8, 0x00F00021));
    // The list still holds the hatch's realisation, so the new brush is looked up at the end.
    EXPECT_EQ(Calls("DrvRealizeBrush").back(), "DrvRealizeBrush hatch=6 pattern=2x2 format=5 xlate=0");
}

// The same 2 x 2 picture takes four routes: unscaled, scaled, scaled with another raster
// operation, and copied straight to the device. Each must arrive at a different entry of the
// module, in the order drawn.
TEST_F(DrawTest, PicturesGoToTheTransferTheSurfaceHooks) {
    RecConfig c;
    HDC dc = Start(c);
    const hp::Image img = Picture(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    const std::vector<BYTE> info = hp::InfoOf(img);
    // This points into info, which must outlive every use of it below.
    auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
    // The result counts source rows, not rows drawn: it stays 2 in the next call, where the
    // picture is 8 rows high on the page.
    EXPECT_EQ(hp::StretchDIBits(dc, 10, 10, 2, 2, 0, 0, 2, 2, img.bits.data(), bmi, DIB_RGB_COLORS, 0x00CC0020), 2);
    EXPECT_EQ(hp::StretchDIBits(dc, 10, 10, 8, 8, 0, 0, 2, 2, img.bits.data(), bmi, DIB_RGB_COLORS, 0x00CC0020), 2);
    // A width of -8 from x = 18 covers columns 10 to 17 mirrored. The module is given the
    // rectangle unsorted, 18,10,10,18, and must read the mirroring from left being greater than
    // right.
    EXPECT_EQ(hp::StretchDIBits(dc, 18, 10, -8, 8, 0, 0, 2, 2, img.bits.data(), bmi, DIB_RGB_COLORS, 0x008800C6), 2);
    EXPECT_EQ(hp::SetDIBitsToDevice(dc, 40, 40, 2, 2, 0, 0, 0, 2, img.bits.data(), bmi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(Names(), (Lines{"DrvBitBlt", "DrvStretchBlt", "DrvStretchBltROP", "DrvCopyBits"}));
    // The prefix length is that of the expected text, so the two must be changed together. The
    // raster operation's third byte appears twice in rop4: 0x00CC0020 gives 0xCCCC, and 0x008800C6
    // gives 0x8888 further down.
    EXPECT_EQ(Calls("DrvBitBlt")[0].substr(0, 60), "DrvBitBlt rop4=0xCCCC rect=10,10,12,12 src=yes xlate=trivial");
    EXPECT_EQ(Calls("DrvStretchBlt")[0], "DrvStretchBlt dst=10,10,18,18 src=0,0,2,2 mode=3 ca=none");
    EXPECT_EQ(Calls("DrvStretchBltROP")[0].substr(0, 51), "DrvStretchBltROP dst=18,10,10,18 mode=3 rop4=0x8888");
    hp::EndPage(dc);
    hp::EndDoc(dc);
    hp::DeleteDC(dc);
    // The handle was deleted just above, so the fixture must not keep it when a second context is
    // opened.
    dc_ = nullptr;

    // Without the StretchBltROP hook the engine stretches first and transfers with the ROP.
    c.hooks = 0x04EB;
    dc = Start(c);
    EXPECT_EQ(hp::StretchDIBits(dc, 18, 10, -8, 8, 0, 0, 2, 2, img.bits.data(), bmi, DIB_RGB_COLORS, 0x008800C6), 2);
    // The rectangle is now sorted, 10,10,18,18: the stretch has already done the mirroring, and
    // what is left is a plain transfer that keeps the raster operation. Start emptied the list, so
    // nothing of the first device is in it.
    EXPECT_EQ(Calls(), (Lines{"DrvBitBlt rop4=0x8888 rect=10,10,18,18 src=yes xlate=none brush=none clip=trivial "
                              "uniq=0 bounds=10,10,18,18"}));
}

// The picture covers rows 4 to 11 and the bands are 8 rows high, so the border at row 8 cuts it in
// half. A band that stretched from its own origin would show wrong rows.
TEST_F(DrawTest, BandsShowPicturesStretchedAndMirroredAcrossTheirBorder) {
    HDC dc = Start(Banded(32, 32, 8));
    const hp::Image img = Picture(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456});
    const std::vector<BYTE> info = hp::InfoOf(img);
    // Mirrored: the right edge comes first.
    ASSERT_EQ(hp::StretchDIBits(dc, 12, 4, -8, 8, 0, 0, 2, 2, img.bits.data(),
                                reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, 0x00CC0020),
              2);
    ASSERT_EQ(hp::EndPage(dc), 1);
    for (LONG y = 0; y < 32; ++y)
        for (LONG x = 0; x < 32; ++x) {
            uint32_t want = 0xFFFFFF;
            if (x >= 4 && x < 12 && y >= 4 && y < 12) {
                // Each source pixel becomes a 4 x 4 block, with the columns swapped by the
                // mirroring. At (5, 5) col is 1 and row is 0, so entry 1, green, is expected.
                const int col = x < 8 ? 1 : 0, row = y < 8 ? 0 : 1;
                want = std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x123456}[size_t(row * 2 + col)];
            }
            ASSERT_EQ(PagePixel(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(Calls("DrvStretchBlt").size(), 2u);  // the two bands the picture touches
}

// A photograph on a monochrome device the engine draws in bands: its greys
// come out halftoned by the device's pattern, each grey's share of black as
// dark as it is, not cut into black and white at one level.
TEST_F(DrawTest, APictureOnAMonochromeBandIsHalftonedNotThresholded) {
    RecConfig c = Banded(32, 32, 8);
    c.format = BMF_1BPP;
    c.htPatternSize = HT_PATSIZE_4x4;
    HDC dc = Start(c);
    const std::vector<uint32_t> greys{0x202020, 0x626262, 0xA0A0A0, 0xE0E0E0};
    const hp::Image img = Picture(2, 2, greys);
    const std::vector<BYTE> info = hp::InfoOf(img);
    ASSERT_EQ(hp::StretchDIBits(dc, 0, 0, 32, 32, 0, 0, 2, 2, img.bits.data(),
                                reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, 0x00CC0020),
              2);
    ASSERT_EQ(hp::EndPage(dc), 1);
    for (int q = 0; q < 4; ++q) {
        // Quarters run left to right, then down: q = 2 starts at 0,16 and shows greys[2], 0xA0.
        const LONG left = (q % 2) * 16, top = (q / 2) * 16;
        int white = 0;
        for (LONG y = top; y < top + 16; ++y)
            for (LONG x = left; x < left + 16; ++x) {
                // On this one-bit surface white reads as 1, so the sum counts white pixels.
                white += int(PagePixel(x, y));
                // The device's 4 x 4 pattern, tiled.
                EXPECT_EQ(PagePixel(x, y), PagePixel(left + x % 4, top + y % 4)) << x << "," << y;
            }
        // A quarter has 16 x 16 = 256 pixels, so the grey level is itself the expected count of
        // white ones: 0x20 means about 32. One cell of the 4 x 4 pattern recurs 16 times in a
        // quarter, so the tolerance is one step of the pattern.
        EXPECT_NEAR(white, int(greys[size_t(q)] & 0xFF), 16) << "quarter " << q;
    }
    // A picture of grey levels with a colour table (a grey PNG) likewise.
    hp::Image levels;
    levels.header = img.header;
    levels.header.biBitCount = 8;
    levels.header.biWidth = 2;
    // One top-down row, so the StretchDIBits call below returns 1.
    levels.header.biHeight = -1;
    // Entry g holds grey g, so a pixel's index is also its brightness.
    for (int g = 0; g < 256; ++g) levels.colours.push_back(RGBQUAD{BYTE(g), BYTE(g), BYTE(g), 0});
    // Two pixels, then two bytes that fill the row up to four.
    levels.bits = {0x40, 0xC0, 0, 0};
    const std::vector<BYTE> table = hp::InfoOf(levels);
    ASSERT_EQ(hp::StartPage(dc), 1);
    ASSERT_EQ(hp::StretchDIBits(dc, 0, 0, 32, 16, 0, 0, 2, 1, levels.bits.data(),
                                reinterpret_cast<const BITMAPINFO*>(table.data()), DIB_RGB_COLORS, 0x00CC0020),
              1);
    ASSERT_EQ(hp::EndPage(dc), 1);
    int white[2] = {0, 0};
    // Each half of the 32 x 16 area has 256 pixels again, so the levels 0x40 and 0xC0 can be
    // compared with the counts directly.
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 32; ++x) white[x / 16] += int(PagePixel(x, y));
    EXPECT_NEAR(white[0], 0x40, 16);
    EXPECT_NEAR(white[1], 0xC0, 16);
}

TEST_F(DrawTest, TextReachesTheModuleWithItsPlacementBackgroundAndLines) {
    HDC dc = Start(RecConfig{});
    LOGFONTW lf{};
    // A negative height asks for the em size, 20 units, not for the height of the whole character
    // cell.
    lf.lfHeight = -20;
    const std::u16string face = u"DejaVu Sans";
    // The copy brings no terminator. The zeroed structure supplies it, as long as the name is
    // shorter than the array.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    lf.lfUnderline = 1;
    ASSERT_TRUE(hp::SelectFont(dc, lf));
    hp::SetTextAlign(dc, TA_BASELINE);
    ASSERT_TRUE(hp::TextOutW(dc, 10, 50, u"Hello", 5));
    hp::SetBkMode(dc, TRANSPARENT);
    const INT dx[3] = {15, 15, 15};
    ASSERT_TRUE(hp::ExtTextOutW(dc, 10, 80, 0, nullptr, u"abc", 3, dx));
    const Lines texts = Calls("DrvTextOut");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].substr(0, 102), "DrvTextOut glyphs=5 first=10,50 accel=0x3 family=DejaVu Sans opaque=yes extra=yes "
                                       "fore=solid(0x000000)");
    // The second hexadecimal byte of the mix follows the background mode: 0xD0D for this opaque
    // text, 0xB0D for the transparent one below.
    EXPECT_NE(texts[0].find("mix=0xD0D"), std::string::npos);
    EXPECT_NE(texts[1].find("glyphs=3 first=10,80 accel=0x2"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("opaque=none"), std::string::npos);
    EXPECT_NE(texts[1].find("mix=0xB0D"), std::string::npos);
}

TEST_F(DrawTest, BandsShowTextInItsColourAroundTheBaseline) {
    // The bands cover rows 0 to 15, 16 to 31 and 32 to 39. With the baseline at 25 and an em of 24
    // the capitals stay within rows 1 to 24, so the third band has no text to draw.
    HDC dc = Start(Banded(120, 40, 16));
    LOGFONTW lf{};
    lf.lfHeight = -24;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    ASSERT_TRUE(hp::SelectFont(dc, lf));
    hp::SetTextAlign(dc, TA_BASELINE);
    hp::SetBkMode(dc, TRANSPARENT);
    hp::SetTextColor(dc, RGB(255, 0, 0));
    ASSERT_TRUE(hp::TextOutW(dc, 5, 25, u"HH", 2));
    ASSERT_EQ(hp::EndPage(dc), 1);
    int red = 0;
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 120; ++x) {
            const uint32_t p = PagePixel(x, y);
            if (p == 0xFF0000) {
                ++red;
                // Capital letters stand on the baseline and reach no higher than the em.
                EXPECT_TRUE(y < 25 && y >= 25 - 24 && x >= 5 && x < 5 + 2 * 24) << x << "," << y;
            } else {
                // Pixels are pure red or untouched white: blended edges, or text in another
                // colour, would fail here.
                ASSERT_EQ(p, 0xFFFFFFu) << x << "," << y;
            }
        }
    // A blank page would pass the loop above, so this makes sure that letters were drawn.
    EXPECT_GT(red, 100);
    EXPECT_EQ(Calls("DrvTextOut").size(), 2u);  // the glyphs touch the first two bands
}

TEST_F(DrawTest, AWideLineTheModuleLeavesToTheEngineIsFilledAsItsOutline) {
    RecConfig c;
    // The module turns the wide stroke down, so the same line must show up twice: as the refused
    // DrvStrokePath, then as a DrvFillPath.
    c.refuseWideLines = 1;
    HDC dc = Start(c);
    hp::SetPen(dc, hp::Pen{PS_SOLID | PS_ENDCAP_FLAT, 6, RGB(0, 0, 0)});
    ASSERT_TRUE(hp::MoveToEx(dc, 10, 10, nullptr));
    ASSERT_TRUE(hp::LineTo(dc, 90, 10));
    EXPECT_EQ(Names(), (Lines{"DrvStrokePath", "DrvFillPath"}));
    EXPECT_NE(Calls("DrvFillPath")[0].find("mode=2"), std::string::npos);
    // Half the width of 6 on either side of y = 10 gives an outline from 7 to 13. Its four corners
    // start at 10,13, and the flat ends add nothing beyond x = 10.
    EXPECT_NE(Calls("DrvFillPath")[0].find("batches=B:4@10,13"), std::string::npos) << Calls("DrvFillPath")[0];
}

TEST_F(DrawTest, PathsKeepTheirFiguresAndCurves) {
    HDC dc = Start(RecConfig{});
    ASSERT_TRUE(hp::BeginPath(dc));
    hp::MoveToEx(dc, 10, 10, nullptr);
    hp::LineTo(dc, 40, 10);
    hp::LineTo(dc, 40, 40);
    ASSERT_TRUE(hp::CloseFigure(dc));
    hp::MoveToEx(dc, 60, 60, nullptr);
    const POINT curve[3] = {{70, 50}, {80, 70}, {90, 60}};
    ASSERT_TRUE(hp::PolyBezierTo(dc, curve, 3));
    ASSERT_TRUE(hp::EndPath(dc));
    ASSERT_TRUE(hp::StrokePath(dc));
    EXPECT_FALSE(hp::StrokePath(dc));  // the path is used up
    // Closing the first figure adds no fourth point, so it stays at three. The curve's figure has
    // four: its start and the three points given. The text is cut in the middle of a word because
    // the comparison covers 47 characters.
    EXPECT_EQ(Calls("DrvStrokePath")[0].substr(0, 47), "DrvStrokePath batches=B:3@10,10,13:4 clip=trivi");
}

TEST_F(DrawTest, AMonochromeDeviceGetsColoursAsItsPaletteIndices) {
    RecConfig c;
    c.format = BMF_1BPP;
    HDC dc = Start(c);
    hp::Brush b;
    b.colour = RGB(200, 200, 200);
    hp::SetBrush(dc, b);
    ASSERT_TRUE(hp::PatBlt(dc, 0, 0, 5, 5, 0x00F00021));
    b.colour = RGB(255, 0, 0);
    hp::SetBrush(dc, b);
    ASSERT_TRUE(hp::PatBlt(dc, 0, 0, 5, 5, 0x00F00021));
    const Lines blts = Calls("DrvBitBlt");
    // The brush carries a palette index, not a colour: 0x000001 is the light entry that the grey
    // of 200 becomes, while pure red falls to 0, the dark one.
    EXPECT_NE(blts[0].find("brush=solid(0x000001)"), std::string::npos) << blts[0];
    EXPECT_NE(blts[1].find("brush=solid(0x000000)"), std::string::npos) << blts[1];
}

// Selecting the pen, brush or font in force again keeps it; any change of
// colour, width, style, kind or size still reaches the module.
TEST_F(DrawTest, StateSelectedAgainKeepsItsObjectAndAChangeReachesTheModule) {
    HDC dc = Start(RecConfig{});
    // Returns "key=value" up to the next blank or the end of the line, and an empty string when
    // the key is absent. Two lines that both lack the key thus compare equal.
    auto word = [](const std::string& line, const std::string& key) {
        const size_t at = line.find(key + "=");
        return at == std::string::npos ? std::string() : line.substr(at, line.find(' ', at) - at);
    };
    // The null pen in fifth place yields no stroke, so strokes[4] comes from the sixth pen. It
    // must match strokes[3], although another pen was selected in between.
    const hp::Pen pens[] = {{PS_SOLID, 0, RGB(255, 0, 0)}, {PS_SOLID, 0, RGB(255, 0, 0)},
                            {PS_SOLID, 6, RGB(255, 0, 0)}, {PS_SOLID, 6, RGB(0, 0, 255)},
                            {PS_NULL, 6, RGB(0, 0, 255)},  {PS_SOLID, 6, RGB(0, 0, 255)}};
    for (const hp::Pen& pen : pens) {
        ASSERT_TRUE(hp::SetPen(dc, pen));
        hp::MoveToEx(dc, 10, 10, nullptr);
        ASSERT_TRUE(hp::LineTo(dc, 20, 20));
    }
    const Lines strokes = Calls("DrvStrokePath");
    ASSERT_EQ(strokes.size(), 5u);  // the null pen draws nothing
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(strokes[i]);
        // The pen word follows the colour and not the width: strokes 0 to 2 are red, 3 and 4 blue.
        // The change of width from 0 to 6 shows in the geometric word instead.
        EXPECT_EQ(word(strokes[i], "pen"), word(strokes[i < 3 ? 0 : 3], "pen"));
        EXPECT_EQ(word(strokes[i], "geometric"), i < 2 ? "geometric=0" : "geometric=1");
    }
    // This also fails if the word is missing from both lines, which the equalities above would let
    // through.
    EXPECT_NE(word(strokes[0], "pen"), word(strokes[3], "pen"));

    hp::Brush solid;
    solid.colour = RGB(0, 255, 0);
    hp::Brush hatch = solid;
    hatch.kind = hp::Brush::Hatched;
    hp::Brush other = solid;
    other.colour = RGB(0, 0, 0);
    for (const hp::Brush& b : {solid, solid, hatch, solid, other}) {
        ASSERT_TRUE(hp::SetBrush(dc, b));
        ASSERT_TRUE(hp::PatBlt(dc, 0, 0, 5, 5, PATCOPY));
    }
    const Lines fills = Calls("DrvBitBlt");
    ASSERT_EQ(fills.size(), 5u);
    EXPECT_EQ(word(fills[0], "brush"), word(fills[1], "brush"));
    EXPECT_EQ(word(fills[2], "brush"), "brush=pattern(realised)");
    // Going back to the first brush after a hatched one must bring back the same solid colour,
    // with nothing left of the pattern.
    EXPECT_EQ(word(fills[3], "brush"), word(fills[0], "brush"));
    EXPECT_EQ(word(fills[4], "brush"), "brush=solid(0x000000)");
    EXPECT_NE(word(fills[0], "brush"), word(fills[4], "brush"));

    LOGFONTW lf{};
    lf.lfHeight = -20;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    LOGFONTW mono = lf;
    const std::u16string monoFace = u"DejaVu Sans Mono";
    std::copy(monoFace.begin(), monoFace.end(), mono.lfFaceName);
    LOGFONTW larger = lf;
    larger.lfHeight = -40;
    for (const LOGFONTW& f : {lf, lf, mono, larger}) {
        ASSERT_TRUE(hp::SelectFont(dc, f));
        ASSERT_TRUE(hp::TextOutW(dc, 10, 10, u"H", 1));
    }
    const Lines texts = Calls("DrvTextOut");
    ASSERT_EQ(texts.size(), 4u);
    // The complete lines are compared: selecting an equal font again may change nothing that the
    // module is told.
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_NE(texts[2].find("family=DejaVu Sans Mono "), std::string::npos) << texts[2];
    EXPECT_NE(texts[3].find("family=DejaVu Sans "), std::string::npos) << texts[3];
    EXPECT_NE(word(texts[1], "first"), word(texts[3], "first"));  // the larger font's baseline lies lower
}

}  // namespace
