// Surfaces of vector and banded PDEVs, the band size, and the band loop: each
// band goes out as an image record at its place and the last band ends the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "render/gr_draw.h"
#include "tests/render/document_fixture.h"

namespace {

using rtest::DocumentTest;
using rtest::Log;

// A row is padded to 32 bits, so 4801 pixels take 604 bytes. 307200 bytes divided by the row size
// gives the rows, which are rounded down to a multiple of 32, raised by 32 and capped at the page
// height. For 16 bytes a row that is 19200 + 32. A width of zero gives no rows.
TEST(BandSize, BandsHoldAbout300KBOfOneBitRowsAndNeverPassThePage) {
    struct Case {
        LONG width, pageHeight, rows;
    };
    const Case cases[] = {
        {4800, 7000, 544},   // 600 bytes a row: 512 rows, and 32 more
        {4800, 400, 400},    // capped at the page
        {4801, 7000, 512},   // 604 bytes a row: 508 rows rounded down to 480, and 32
        {100, 20000, 19232}, // 16 bytes a row
        {0, 100, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GrBandHeight(c.width, c.pageHeight), c.rows) << c.width;
}

// The tests call the driver through its function table, as the engine does. A test takes a bare
// PDEV, sets its mode and only then enables the surface, because format, size and hooks are fixed
// at that moment.
class SurfaceTest : public DocumentTest {
protected:
    // A PDEV without its surface, for a test to set its mode first.
    Pdev* Bare() { return Enable().pdev; }
    HSURF EnableSurface(Pdev* pdev) { return Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev); }
    static plat::eng::SurfaceState State(HSURF surface) {
        plat::eng::SurfaceState st;
        EXPECT_TRUE(plat::eng::SurfaceInfo(surface, &st));
        return st;
    }
    // A banded PDEV on a page of the given size.
    Device Banded(LONG width, LONG height, bool mono = true) {
        // The returned device has a null pdev when enabling failed, so a test that uses it should
        // check that first.
        Device d;
        d.pdev = Bare();
        if (!d.pdev) return d;
        d.pdev->banded = 1;
        d.pdev->colourProcess = 1;
        // Together with colourProcess 1, a colourJob of 1 gives a 1-bit band and 2 gives a 24-bit
        // one.
        d.pdev->colourJob = mono ? 1 : 2;
        // The band bitmap takes its width and height from these fields, so they must be set before
        // the surface is enabled.
        d.pdev->bandPageWidth = d.pdev->printableWidthPx = width;
        d.pdev->bandPageHeight = d.pdev->printableLengthPx = height;
        d.surface = EnableSurface(d.pdev);
        EXPECT_NE(d.surface, nullptr);
        // The banding calls are handed this surface object, so it needs both the PDEV and the
        // surface handle.
        d.so.dhpdev = d.pdev;
        d.so.hsurf = d.surface;
        return d;
    }
    BOOL StartBanding(Device& d, POINTL* origin) {
        return Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(&d.so, origin);
    }
    BOOL NextBand(Device& d, POINTL* origin) { return Fn<PFN_DrvNextBand>(INDEX_DrvNextBand)(&d.so, origin); }
};

TEST_F(SurfaceTest, AVectorSurfaceHooksTheDrawingCallsItTurnsIntoRecords) {
    struct Case {
        int16_t noStretchBltRop;
        FLONG hooks;
    };
    // The two masks differ only in 0x2000, the StretchBltROP hook, which the PDEV field turns off.
    for (const Case c : {Case{0, 0x24EB}, Case{1, 0x04EB}}) {
        Pdev* pdev = Bare();
        ASSERT_NE(pdev, nullptr);
        ASSERT_FALSE(pdev->banded);
        pdev->noStretchBltRopHook = c.noStretchBltRop;
        HSURF surface = EnableSurface(pdev);
        ASSERT_NE(surface, nullptr);
        const plat::eng::SurfaceState st = State(surface);
        EXPECT_EQ(st.hooks, c.hooks);
        EXPECT_EQ(st.hdev, device_);
        EXPECT_EQ(st.so->iType, STYPE_DEVICE);
        EXPECT_EQ(st.so->sizlBitmap.cx, pdev->printableWidthPx);
        EXPECT_EQ(st.so->sizlBitmap.cy, pdev->printableLengthPx);
        EXPECT_EQ(pdev->surface, surface);
        Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev);
        EXPECT_EQ(pdev->surface, nullptr);
        plat::eng::SurfaceState gone;
        EXPECT_FALSE(plat::eng::SurfaceInfo(surface, &gone)) << "the surface is deleted";
    }
}

// A surface has 1 bit a pixel only when colourProcess and colourJob are both 1. A vector surface
// needs monoVectorSurface as well; without it, even a mono job draws on 24 bits.
TEST_F(SurfaceTest, TheSurfaceFormatFollowsTheColourSettings) {
    struct Case {
        int16_t banded, monoVector, colourProcess;
        uint32_t colourJob;
        ULONG format;
    };
    const Case cases[] = {
        {1, 0, 1, 1, BMF_1BPP}, {1, 0, 1, 2, BMF_24BPP}, {1, 0, 2, 1, BMF_24BPP},
        {0, 0, 1, 1, BMF_24BPP}, {0, 1, 1, 1, BMF_1BPP},  {0, 1, 1, 2, BMF_24BPP},
    };
    for (const Case& c : cases) {
        Pdev* pdev = Bare();
        ASSERT_NE(pdev, nullptr);
        pdev->banded = c.banded;
        pdev->monoVectorSurface = c.monoVector;
        pdev->colourProcess = c.colourProcess;
        pdev->colourJob = c.colourJob;
        HSURF surface = EnableSurface(pdev);
        ASSERT_NE(surface, nullptr);
        const plat::eng::SurfaceState st = State(surface);
        EXPECT_EQ(st.so->iBitmapFormat, c.format) << c.banded << c.monoVector << c.colourProcess << c.colourJob;
        if (c.banded) {
            EXPECT_TRUE(st.banding);
            // A banded surface hooks just these three calls; the engine draws everything else into
            // the band bitmap itself.
            EXPECT_EQ(st.hooks, FLONG(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT));
            EXPECT_EQ(st.so->sizlBitmap.cx, pdev->bandPageWidth);
            EXPECT_EQ(st.so->sizlBitmap.cy, GrBandHeight(pdev->bandPageWidth, pdev->bandPageHeight));
            EXPECT_EQ(st.so->fjBitmap & BMF_TOPDOWN, BMF_TOPDOWN);
        }
        Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev);
    }
}

// When the association fails, the surface already exists. Enabling must delete it and leave the
// PDEV's handle null, or the surface would leak and the PDEV would point to one that is not
// usable.
TEST_F(SurfaceTest, ASurfaceTheEngineCannotAssociateIsDeleted) {
    for (int16_t banded : {0, 1}) {
        Pdev* pdev = Bare();
        ASSERT_NE(pdev, nullptr);
        pdev->banded = banded;
        plattest::FailCall("EngAssociateSurface", ERROR_NOT_ENOUGH_MEMORY, 1, false);
        // The call log is cleared so that a delete from the previous round cannot satisfy the
        // check below.
        plat::eng::ClearCalls();
        EXPECT_EQ(EnableSurface(pdev), nullptr);
        EXPECT_EQ(pdev->surface, nullptr);
        bool deleted = false;
        for (const auto& c : plat::eng::Calls()) deleted = deleted || c.name == "EngDeleteSurface";
        EXPECT_TRUE(deleted) << banded;
    }
    // A page without height leaves no rows for a band, so no surface is made.
    Pdev* pdev = Bare();
    pdev->banded = 1;
    pdev->bandPageHeight = 0;
    EXPECT_EQ(EnableSurface(pdev), nullptr);
}

TEST_F(SurfaceTest, EachBandGoesOutAtItsPlaceAndTheLastBandEndsThePage) {
    // Two full bands of 544 rows: the band after them starts at the page's end
    // and still goes out, white, before the loop ends.
    Device d = Banded(4800, 1088);
    ASSERT_NE(d.pdev, nullptr);
    ASSERT_EQ(d.pdev->bandHeight, 544);
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(StartPage(d));
    SURFOBJ* band = d.pdev->bandBitmap;
    ASSERT_NE(band, nullptr);
    // The odd start values show that StartBanding itself sets the origin to 0, 0.
    POINTL origin{9, 9};
    ASSERT_TRUE(StartBanding(d, &origin));
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    std::vector<POINTL> origins;
    for (int i = 0; i < 3; ++i) {
        // The engine's drawing: band i gets a black byte at row i, column 8 + i.
        auto* bits = static_cast<uint8_t*>(band->pvScan0);
        // From the second round on this also proves that NextBand cleared the bitmap; otherwise
        // the black byte of the band before would show. The bitmap is top-down, so pvScan0 is also
        // the start of its memory.
        EXPECT_TRUE(std::all_of(bits, bits + band->cjBits, [](uint8_t b) { return b == 0xFF; }))
            << "band " << i << " starts white";
        bits[size_t(band->lDelta) * size_t(i) + size_t(i)] = 0x00;
        ASSERT_TRUE(NextBand(d, &origin));
        // NextBand sends the band just drawn and returns the origin of the next. The band at 1088
        // is the first to start at or past the page height, so after it the origin is -1, -1,
        // which tells the engine to stop.
        origins.push_back(origin);
    }
    EXPECT_EQ(origins[0].y, 544);
    EXPECT_EQ(origins[1].y, 1088);
    EXPECT_EQ(origins[2].x, -1);
    EXPECT_EQ(origins[2].y, -1);
    EXPECT_EQ(d.pdev->bandCounter, 3);
    ASSERT_TRUE(EndDoc(d));

    const vdlxstream::Stream s = Decoded(Log().bytes);
    ASSERT_EQ(s.pages.size(), 1u);
    std::vector<uint8_t> ops;
    for (const auto& r : s.pages[0].records) ops.push_back(r.op);
    // The page opens with 0x60 and closes with 0x61. Source copy, 0x31 with 0xCC, is written once
    // before the first image, because the device still holds it for the other two.
    EXPECT_EQ(ops, (std::vector<uint8_t>{0x60, 0x31, 0x20, 0x20, 0x20, 0x61}));
    EXPECT_EQ(s.pages[0].records[1].b1, 0xCC);
    for (int i = 0; i < 3; ++i) {
        const vdlxstream::Record& r = s.pages[0].records[size_t(2 + i)];
        EXPECT_EQ(r.b3 & 0x04, 0x04) << "a band's image says so";
        EXPECT_EQ(r.bits, 1u);
        EXPECT_EQ(r.pixels, 4800u);
        EXPECT_EQ(r.rows, 544u);
        EXPECT_EQ(r.dest, (vdlxstream::Rect{0, 544 * i, 4800, 544}));
        ASSERT_EQ(r.pixelData.size(), size_t(600 * 544));
        for (size_t at = 0; at < r.pixelData.size(); ++at) {
            // A row has 600 bytes, so byte i of row i is at 600 * i + i: 0, 601 and 1202. Every
            // other byte must be white, which shows that no band carries pixels of another.
            const uint8_t expected = at == size_t(600 * i + i) ? 0x00 : 0xFF;
            if (r.pixelData[at] != expected) {
                ADD_FAILURE() << "band " << i << " byte " << at;
                break;
            }
        }
    }
    Close(d);
}

// The bands are copied as they are: the band loop resets a clip the device
// holds and sets source copy, each only when the device holds something else.
TEST_F(SurfaceTest, BandsStartUnclippedWithSourceCopy) {
    struct Case {
        bool clipped;  // the device holds a clip when the bands start
        std::vector<uint8_t> ops;
    };
    // The page is one band high and a second white band follows, hence two images. A clip and its
    // reset add the records 0x10 and 0x37 before the source copy.
    const Case cases[] = {
        {false, {0x60, 0x31, 0x20, 0x20, 0x61}},
        {true, {0x60, 0x10, 0x37, 0x31, 0x20, 0x20, 0x61}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipped);
        // Both cases write to the same log, so without this the second decode would also see the
        // first document.
        Log() = {};
        Device d = Banded(64, 40);
        ASSERT_TRUE(StartDoc(d));
        ASSERT_TRUE(StartPage(d));
        if (c.clipped) {
            CLIPOBJ clip{};
            clip.iUniq = 3;
            clip.iDComplexity = DC_RECT;
            clip.rclBounds = RECTL{2, 2, 20, 20};
            ASSERT_NE(GrSetClip(d.pdev, &clip), kGrClipFailed);
        }
        POINTL origin{};
        ASSERT_TRUE(StartBanding(d, &origin));
        while (origin.y != -1) ASSERT_TRUE(NextBand(d, &origin));
        ASSERT_TRUE(EndDoc(d));
        const vdlxstream::Stream s = Decoded(Log().bytes);
        ASSERT_EQ(s.pages.size(), 1u);
        std::vector<uint8_t> ops;
        for (const auto& r : s.pages[0].records) ops.push_back(r.op);
        EXPECT_EQ(ops, c.ops);
        Close(d);
    }
}

TEST_F(SurfaceTest, AColourBandGoesOutAsTrueColour) {
    Device d = Banded(64, 40, false);
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(StartPage(d));
    POINTL origin{};
    ASSERT_TRUE(StartBanding(d, &origin));
    // The page is one band high: a white band below it goes out too.
    ASSERT_TRUE(NextBand(d, &origin));
    EXPECT_EQ(origin.y, 40);
    ASSERT_TRUE(NextBand(d, &origin));
    EXPECT_EQ(origin.y, -1);
    ASSERT_TRUE(EndDoc(d));
    const vdlxstream::Stream s = Decoded(Log().bytes);
    ASSERT_EQ(s.pages.size(), 1u);
    // Page start, source copy, two bands and page end; the first band is therefore record 2.
    ASSERT_EQ(s.pages[0].records.size(), 5u);
    const vdlxstream::Record& r = s.pages[0].records[2];
    EXPECT_EQ(r.op, 0x20);
    EXPECT_EQ(r.rows, 40u);
    EXPECT_EQ(r.dest, (vdlxstream::Rect{0, 0, 64, 40}));
    Close(d);
}

// A lost band is not forgotten: the loop ends at once, and the document refuses a further page and
// reports failure at its end.
TEST_F(SurfaceTest, ABandThatCannotBeWrittenFailsThePageAndTheDocument) {
    Device d = Banded(4800, 1088);
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(StartPage(d));
    POINTL origin{};
    ASSERT_TRUE(StartBanding(d, &origin));
    plattest::FailAllocationAfter(1, true);
    const BOOL sent = NextBand(d, &origin);
    // Allocation works again from here, so the failures of StartPage and EndDoc below come from
    // the lost band and not from lack of memory.
    plattest::FailAllocationAfter(0);
    EXPECT_FALSE(sent);
    EXPECT_EQ(origin.x, -1) << "the engine stops the band loop";
    EXPECT_EQ(origin.y, -1);
    EXPECT_FALSE(StartPage(d));
    EXPECT_FALSE(EndDoc(d));
    Close(d);
}

// No StartPage is called here. With spoolEmf set, StartBanding starts the page itself, and
// pageCounter and the StartPage in the call log show that it does so once.
TEST_F(SurfaceTest, AJobSpooledAsEmfStartsThePageAtItsFirstBand) {
    Device d = Banded(64, 40);
    d.pdev->spoolEmf = 1;
    ASSERT_TRUE(StartDoc(d));
    POINTL origin{};
    ASSERT_TRUE(StartBanding(d, &origin));
    EXPECT_EQ(d.pdev->pageCounter, 1);
    EXPECT_EQ(d.pdev->bandingPageStarted, 0);
    while (origin.y != -1) ASSERT_TRUE(NextBand(d, &origin));
    ASSERT_TRUE(EndDoc(d));
    EXPECT_EQ(Log().calls, (std::vector<std::string>{"StartDocEx", "StartPage", "write", "EndPage", "write",
                                                     "EndDoc", "Close"}));
    EXPECT_EQ(Decoded(Log().bytes).pages.size(), 1u);
    Close(d);
}

}  // namespace
