// Whole jobs through a printer context: the module loaded by its driver
// information and driven in the engine's order, vector or banded; the printer's
// DEVMODE a context takes from the spooler's information block.
#include <gtest/gtest.h>

#include "tests/host/print/print_fixture.h"
#include "tests/support/broken_devmodes.h"

namespace {

using namespace printtest;
namespace hp = host::print;

using Lines = std::vector<std::string>;

TEST_F(PrintTest, AVectorJobRunsEndToEndInTheEnginesOrder) {
    RecConfig c;
    HDC dc = Open(c);
    ASSERT_NE(dc, nullptr) << GetLastError();
    EXPECT_EQ(hp::GetDeviceCaps(dc, HORZRES), 200);
    EXPECT_EQ(hp::GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(hp::GetDeviceCaps(dc, PHYSICALOFFSETX), 10);
    const DOCINFOW di = Doc(u"Report");
    const int job = hp::StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    ASSERT_EQ(hp::StartPage(dc), 1);
    ASSERT_TRUE(hp::Rectangle(dc, 10, 10, 50, 40));
    ASSERT_EQ(hp::EndPage(dc), 1);
    ASSERT_EQ(hp::StartPage(dc), 1);
    ASSERT_EQ(hp::EndPage(dc), 1);
    ASSERT_EQ(hp::EndDoc(dc), 1);
    ASSERT_TRUE(hp::DeleteDC(dc));
    dc_ = nullptr;
    // The module is loaded (its entry told of the attach), driven, and unloaded again.
    EXPECT_EQ(Names(), (Lines{"DllMain", "DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface",
                              "DrvStartDoc", "DrvStartPage", "DrvStrokeAndFillPath", "DrvSendPage", "DrvStartPage",
                              "DrvSendPage", "DrvEndDoc", "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver",
                              "DllMain"}));
    EXPECT_EQ(Calls("DllMain"), (Lines{"DllMain reason=1", "DllMain reason=0"}));
    EXPECT_EQ(Calls("DrvStartDoc"), (Lines{"DrvStartDoc name=Report job=" + std::to_string(job)}));
    EXPECT_EQ(Calls("DrvEnableDriver"), (Lines{"DrvEnableDriver version=0x30000 size=16"}));
    EXPECT_EQ(Calls("DrvEnableSurface"), (Lines{"DrvEnableSurface vector"}));
    EXPECT_EQ(Calls("DrvEnablePDEV")[0],
              "DrvEnablePDEV devmode=none color=0 patterns=6 gdiinfo=320 devinfo=312 printer=yes device=yes");
    // The rectangle as one closed figure of four points with a solid pen and brush.
    EXPECT_EQ(Calls("DrvStrokeAndFillPath")[0],
              "DrvStrokeAndFillPath batches=B:4@10,10 clip=trivial uniq=0 bounds=9,9,52,42 pen=solid(0x000000) "
              "brush=solid(0xFFFFFF) mix=0xD0D mode=1");
}

TEST_F(PrintTest, TheChosenEngineBufferSizesReachTheModule) {
    RecConfig c;
    hp::Options o;
    o.gdiInfoSize = 400;
    o.devInfoSize = 100;
    ASSERT_NE(Open(c, &o), nullptr);
    EXPECT_EQ(Calls("DrvEnablePDEV")[0],
              "DrvEnablePDEV devmode=none color=0 patterns=6 gdiinfo=400 devinfo=100 printer=yes device=yes");
}

TEST_F(PrintTest, ABandedPageIsDrawnBandByBandWithoutSendPage) {
    RecConfig c;
    c.banded = 1;
    c.width = 64;
    c.height = 80;
    c.bandHeight = 32;
    c.hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
    HDC dc = Open(c);
    ASSERT_NE(dc, nullptr);
    const DOCINFOW di = Doc(u"Bands");
    ASSERT_GT(hp::StartDocW(dc, &di), 0);
    ASSERT_EQ(hp::StartPage(dc), 1);
    // A black rectangle across the first band boundary and a red fill in the last band.
    hp::Brush black;
    black.colour = RGB(0, 0, 0);
    hp::SetBrush(dc, black);
    hp::SetPen(dc, hp::Pen{PS_NULL, 0, 0});
    ASSERT_TRUE(hp::Rectangle(dc, 4, 20, 12, 40));
    hp::Brush red;
    red.colour = RGB(255, 0, 0);
    hp::SetBrush(dc, red);
    ASSERT_TRUE(hp::PatBlt(dc, 30, 66, 10, 4, 0x00F00021));
    ASSERT_EQ(hp::EndPage(dc), 1);
    ASSERT_EQ(hp::EndDoc(dc), 1);
    // Only the band the fill touches gets it, in the band's coordinates.
    EXPECT_EQ(Names(), (Lines{"DllMain", "DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface",
                              "DrvStartDoc", "DrvStartPage", "DrvStartBanding", "DrvNextBand", "DrvNextBand",
                              "DrvBitBlt", "DrvNextBand", "DrvEndDoc"}));
    EXPECT_EQ(Calls("DrvBitBlt"), (Lines{"DrvBitBlt rop4=0xF0F0 rect=30,2,40,6 src=none xlate=none "
                                         "brush=solid(0xFF0000) clip=trivial uniq=0 bounds=30,2,40,6"}));
    EXPECT_EQ(Calls("DrvNextBand"), (Lines{"DrvNextBand band=0,0", "DrvNextBand band=0,32", "DrvNextBand band=0,64"}));
    // The page the bands drew: the rectangle spans both bands, the fill sits in the last.
    SURFOBJ* page = Page();
    ASSERT_NE(page, nullptr);
    const plat::raster::Pixels px = plat::eng::SurfacePixels(page);
    for (LONG y = 0; y < 80; ++y)
        for (LONG x = 0; x < 64; ++x) {
            uint32_t want = 0xFFFFFF;
            if (x >= 4 && x < 12 && y >= 20 && y < 40) want = 0;
            if (x >= 30 && x < 40 && y >= 66 && y < 70) want = 0xFF0000;
            ASSERT_EQ(plat::raster::GetPixel(px, x, y), want) << x << "," << y;
        }
    // The rectangle went to the engine in the two bands it touches: the band
    // surface does not hook paths.
    EXPECT_EQ(ddikit::CallsNamed("EngFillPath").size(), 2u);
}

TEST_F(PrintTest, APageOfAModuleThatPlaysMetafilesStartsWithoutDrvStartPage) {
    RecConfig c;
    c.banded = 1;
    c.hooks = 0x0B;
    hp::Options o;
    o.startPageBeforeBanding = false;
    HDC dc = Open(c, &o);
    const DOCINFOW di = Doc(u"Emf");
    ASSERT_GT(hp::StartDocW(dc, &di), 0);
    ASSERT_EQ(hp::StartPage(dc), 1);
    ASSERT_EQ(hp::EndPage(dc), 1);
    EXPECT_TRUE(Calls("DrvStartPage").empty());
    EXPECT_EQ(Calls("DrvStartBanding").size(), 1u);
}

TEST_F(PrintTest, AFailedStartDocAndCallsOutOfOrderAreRefused) {
    RecConfig c;
    c.failStartDoc = 1;
    HDC dc = Open(c);
    const DOCINFOW di = Doc(u"No");
    EXPECT_EQ(hp::StartDocW(dc, &di), SP_ERROR);
    EXPECT_EQ(hp::StartPage(dc), SP_ERROR);
    EXPECT_FALSE(hp::Rectangle(dc, 0, 0, 5, 5));  // no page
    EXPECT_EQ(hp::EndDoc(dc), SP_ERROR);
    EXPECT_EQ(hp::StartDocW(reinterpret_cast<HDC>(0x1234), &di), SP_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(PrintTest, AContextNeedsAPrinterWithAGraphicsModule) {
    EXPECT_EQ(hp::CreateDCW(nullptr, u"Nobody", nullptr, nullptr), nullptr);
    // A module without DrvEnableDriver gives no context.
    const std::u16string dir = testkit::kDriverVersionDir;
    WriteFile(dir + u"\\empty.dll", testkit::ReadHostFile(testkit::BuildDir() + "/tests/modules/SampleModule.dll"));
    InstallPrinter(u"Empty", u"Empty Driver", u"empty.dll");
    EXPECT_EQ(hp::CreateDCW(nullptr, u"Empty", nullptr, nullptr), nullptr);
}

TEST_F(PrintTest, EscapesOfTheContextReachTheModulesPdev) {
    RecConfig c;
    HDC dc = Open(c);
    const char in[3] = {7, 8, 9};
    char out[4] = {};
    EXPECT_EQ(ExtEscape(dc, 122, 3, in, 4, out), 4);
    EXPECT_EQ(Calls("DrvEscape"), (Lines{"DrvEscape escape=122 in=3 first=7 out=4"}));
    EXPECT_EQ(out[3], 0x5A);
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));
    EXPECT_EQ(ExtEscape(reinterpret_cast<HDC>(0x4321), 122, 0, nullptr, 0, nullptr), -1);
}

TEST_F(PrintTest, ResetMakesANewPdevHandsTheJobOverAndDropsTheOld) {
    RecConfig c;
    HDC dc = Open(c);
    const DOCINFOW di = Doc(u"Reset");
    ASSERT_GT(hp::StartDocW(dc, &di), 0);
    ASSERT_EQ(hp::StartPage(dc), 1);
    EXPECT_EQ(hp::ResetDCW(dc, nullptr), nullptr);  // not inside a page
    ASSERT_EQ(hp::EndPage(dc), 1);
    const DHPDEV old = hp::PdevOf(dc);
    ClearCalls();
    ASSERT_EQ(hp::ResetDCW(dc, nullptr), dc);
    EXPECT_NE(hp::PdevOf(dc), old);
    EXPECT_EQ(Names(), (Lines{"DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface", "DrvResetPDEV",
                              "DrvDisableSurface", "DrvDisablePDEV"}));
    ASSERT_EQ(hp::StartPage(dc), 1);
    ASSERT_EQ(hp::EndPage(dc), 1);
    ASSERT_EQ(hp::EndDoc(dc), 1);
}

// A DEVMODE in an information block of the spooler is read only within the block:
// one whose sizes give more bytes than the block holds after it (cut short, a size
// 0xFFFF, zeros, noise) is taken as none; a whole one is taken without what follows
// it. The block is exactly as long as its bytes, so that the memory checker stops a
// read past it.
TEST(PrinterDevmodeTest, ADevmodeOfTheSpoolersBlockIsReadOnlyWithinTheBlock) {
    DEVMODEW whole{};
    whole.dmSize = sizeof(DEVMODEW);
    whole.dmDriverExtra = 40;
    whole.dmFields = DM_ORIENTATION;
    whole.dmOrientation = DMORIENT_LANDSCAPE;
    std::string good(reinterpret_cast<const char*>(&whole), sizeof whole);
    good.append(whole.dmDriverExtra, '\x42');
    struct Case {
        const char* what;
        std::string bytes;
        size_t taken;
    };
    std::vector<Case> cases = {{"whole", good, good.size()}, {"followed by more", good + "tail", good.size()}};
    for (const testkit::BrokenDevmode& broken : testkit::BrokenDevmodes(good))
        cases.push_back({broken.what, broken.bytes, 0});
    constexpr size_t kBefore = 16;  // the fixed record the DEVMODE follows
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> block(kBefore, 0);
        block.insert(block.end(), c.bytes.begin(), c.bytes.end());
        const std::vector<BYTE> taken =
            hp::DevmodeInBlock(block, reinterpret_cast<const DEVMODEW*>(block.data() + kBefore));
        EXPECT_EQ(taken.size(), c.taken);
        if (c.taken) {
            EXPECT_EQ(std::string(taken.begin(), taken.end()), good);
        }
    }
    // A DEVMODE the block does not hold at all is none.
    const std::vector<BYTE> block(good.begin(), good.end());
    EXPECT_TRUE(hp::DevmodeInBlock(block, &whole).empty());
    EXPECT_TRUE(hp::DevmodeInBlock(block, nullptr).empty());
}

}  // namespace
