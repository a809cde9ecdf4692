// Engine bitmaps and device surfaces: rows in both directions, association with a
// device, banding, erasing, palettes and the failure of each allocation; the
// bound of the engine's call log.
#include <gtest/gtest.h>

#include "tests/platform/ddi/ddi_fixture.h"

namespace {

using namespace dditest;

// Checks the surfaces the engine hands to a module, from creation to deletion, and the log of
// engine calls. Bitmaps are created by handle and locked to reach their SURFOBJ, whose pvScan0 and
// lDelta describe the rows in either direction. Device surfaces have no bits and get their device
// data by association. Other tests cover caller-supplied memory, banding, erasing, palettes and
// arranged failures. The last one shows how the log's bound decides which calls are kept.
class SurfaceTest : public EngineTest {};

TEST_F(SurfaceTest, BitmapsDescribeTheirRowsInBothDirections) {
    struct Case {
        ULONG format;
        LONG width;
        LONG stride;
    } cases[] = {{BMF_1BPP, 33, 8}, {BMF_4BPP, 9, 8}, {BMF_8BPP, 5, 8}, {BMF_16BPP, 3, 8}, {BMF_24BPP, 5, 16},
                 {BMF_32BPP, 3, 12}};
    for (const Case& c : cases) {
        for (bool topDown : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.format << (topDown ? " top-down" : " bottom-up"));
            // A stride of 0 asks the engine to work out the row length itself.
            HBITMAP h = EngCreateBitmap(SIZEL{c.width, 4}, 0, c.format, topDown ? BMF_TOPDOWN : 0, nullptr);
            ASSERT_NE(h, nullptr);
            SURFOBJ* so = EngLockSurface(h);
            ASSERT_NE(so, nullptr);
            EXPECT_EQ(so->hsurf, h);
            EXPECT_EQ(so->iType, STYPE_BITMAP);
            EXPECT_EQ(so->iBitmapFormat, c.format);
            EXPECT_EQ(so->cjBits, ULONG(c.stride * 4));
            // The stride is negative for a bottom-up bitmap, so adding it to pvScan0 moves one row
            // down the picture in both cases.
            EXPECT_EQ(so->lDelta, topDown ? c.stride : -c.stride);
            const BYTE* bits = static_cast<BYTE*>(so->pvBits);
            // pvScan0 is the top row of the picture. In a bottom-up bitmap of four rows that is
            // the last row in memory, three strides in: 3 * 16 = 48 bytes for the 24-bit case.
            EXPECT_EQ(static_cast<BYTE*>(so->pvScan0), topDown ? bits : bits + 3 * c.stride);
            EXPECT_EQ(so->fjBitmap & BMF_TOPDOWN, topDown ? BMF_TOPDOWN : 0);
            // A new bitmap is zero unless the caller said otherwise.
            EXPECT_EQ(std::vector<BYTE>(bits, bits + so->cjBits), std::vector<BYTE>(so->cjBits, 0));
            EngUnlockSurface(so);
            EXPECT_TRUE(EngDeleteSurface(h));
            // The handle is dead after the first deletion, so the second reports failure.
            EXPECT_FALSE(EngDeleteSurface(h));
        }
    }
}

TEST_F(SurfaceTest, AStrideTooShortForARowOrAnUnknownFormatGivesNoBitmap) {
    // The stride of 12 given here is shorter than the row.
    EXPECT_EQ(EngCreateBitmap(SIZEL{100, 2}, 12, BMF_8BPP, 0, nullptr), nullptr);  // 100 bytes a row
    EXPECT_EQ(EngCreateBitmap(SIZEL{10, 2}, 0, BMF_JPEG, 0, nullptr), nullptr);
    EXPECT_EQ(EngCreateBitmap(SIZEL{0, 2}, 0, BMF_8BPP, 0, nullptr), nullptr);
    // The byte count of such a bitmap doesn't fit in 32 bits, so the request has to be refused and
    // not wrapped round to a small allocation.
    EXPECT_EQ(EngCreateBitmap(SIZEL{0x7FFFFFFF, 0x7FFFFFFF}, 0, BMF_32BPP, 0, nullptr), nullptr);
    // A stride of the caller's choosing is kept.
    HBITMAP h = EngCreateBitmap(SIZEL{3, 2}, 20, BMF_24BPP, BMF_TOPDOWN, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(EngLockSurface(h)->lDelta, 20);
    EngDeleteSurface(h);
}

TEST_F(SurfaceTest, BitsOfTheCallerAreUsedAsTheyLie) {
    std::vector<BYTE> mine(2 * 4, 0);
    mine[4] = 0xAB;  // second row in memory
    HBITMAP h = EngCreateBitmap(SIZEL{4, 2}, 4, BMF_8BPP, 0, mine.data());
    ASSERT_NE(h, nullptr);
    SURFOBJ* so = EngLockSurface(h);
    EXPECT_EQ(so->pvBits, mine.data());
    // Bottom-up: the top row is the last one in memory.
    EXPECT_EQ(plat::raster::GetPixel(plat::eng::SurfacePixels(so), 0, 0), 0xABu);
    EXPECT_TRUE(EngDeleteSurface(h));
    // Deleting the bitmap leaves the caller's memory as it was.
    EXPECT_EQ(mine[4], 0xAB);
}

TEST_F(SurfaceTest, AssociationRecordsTheHooksAndTheDevicesPdev) {
    int pdev = 0;
    HDEV hdev = MakeDevice(&pdev);
    HSURF dev = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&pdev), SIZEL{4800, 6600}, BMF_24BPP);
    ASSERT_NE(dev, nullptr);
    // The association has to come before the checks below, because it gives the surface its device
    // handle, its hooks and the device's PDEV.
    ASSERT_TRUE(EngAssociateSurface(dev, hdev, 0x24EB));
    plat::eng::SurfaceState st;
    ASSERT_TRUE(plat::eng::SurfaceInfo(dev, &st));
    EXPECT_EQ(st.hooks, 0x24EBu);
    EXPECT_EQ(st.hdev, hdev);
    EXPECT_FALSE(st.banding);
    SURFOBJ* so = EngLockSurface(dev);
    EXPECT_EQ(so->dhpdev, &pdev);
    EXPECT_EQ(so->hdev, hdev);
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    // The pixels of a device surface belong to the device, so there is no memory to point at.
    EXPECT_EQ(so->pvBits, nullptr);
    EXPECT_EQ(ddikit::CallsNamed("EngAssociateSurface").back().args, "hooks=0x24EB");

    // An unknown device or hooks outside the defined ones are refused.
    SetLastError(0);
    EXPECT_FALSE(EngAssociateSurface(dev, reinterpret_cast<HDEV>(0x1234), 0x0B));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // The device is valid here, so the undefined top bit of the hooks is what gets the call
    // refused.
    EXPECT_FALSE(EngAssociateSurface(dev, hdev, 0x80000000));
    EXPECT_TRUE(EngDeleteSurface(dev));
    plat::eng::DeleteDevice(hdev);
}

TEST_F(SurfaceTest, ABandBitmapIsMarkedAndTheDeviceSurfaceCannotBe) {
    // The stride is exactly one row: 4800 pixels at one bit are 600 bytes.
    HBITMAP band = EngCreateBitmap(SIZEL{4800, 544}, 600, BMF_1BPP, BMF_TOPDOWN, nullptr);
    ASSERT_TRUE(EngMarkBandingSurface(band));
    plat::eng::SurfaceState st;
    ASSERT_TRUE(plat::eng::SurfaceInfo(band, &st));
    EXPECT_TRUE(st.banding);
    HSURF dev = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_1BPP);
    EXPECT_FALSE(EngMarkBandingSurface(dev));
    EngDeleteSurface(band);
    EngDeleteSurface(dev);
}

TEST_F(SurfaceTest, EraseSetsOnlyTheRectangleToWhite) {
    for (ULONG format : {ULONG(BMF_1BPP), ULONG(BMF_24BPP)}) {
        for (bool topDown : {true, false}) {
            SCOPED_TRACE(testing::Message() << format << " " << topDown);
            ddikit::Bitmap bm(format, 13, 5, topDown);
            // The right and bottom edges are exclusive, so columns 3 to 10 and rows 1 to 3 are
            // erased. At one bit a pixel both sides fall inside a byte, so neighbouring bits must
            // survive.
            RECTL r{3, 1, 11, 4};
            ASSERT_TRUE(EngEraseSurface(bm.so(), &r, 0xFFFFFFFF));
            // The colour passed has all its bits set, and a pixel keeps as many as its format
            // holds: 1 at one bit, 0xFFFFFF at 24.
            const uint32_t white = format == BMF_1BPP ? 1 : 0xFFFFFF;
            for (LONG y = 0; y < 5; ++y)
                for (LONG x = 0; x < 13; ++x)
                    ASSERT_EQ(bm.At(x, y), (x >= 3 && x < 11 && y >= 1 && y < 4) ? white : 0u) << x << "," << y;
        }
    }
}

TEST_F(SurfaceTest, PalettesKeepTheirColoursAndRefuseWhatTheyCannotHold) {
    ULONG mono[2] = {0x000000, 0xFFFFFF};
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
    ASSERT_NE(indexed, nullptr);
    plat::eng::PaletteInfo info;
    ASSERT_TRUE(plat::eng::GetPalette(indexed, &info));
    EXPECT_EQ(info.colours, (std::vector<uint32_t>{0, 0xFFFFFF}));
    // Indexed colours arrive red first and are kept blue first.
    ULONG red = 0x0000FF;
    HPALETTE one = EngCreatePalette(PAL_INDEXED, 1, &red, 0, 0, 0);
    ASSERT_TRUE(plat::eng::GetPalette(one, &info));
    EXPECT_EQ(info.colours, (std::vector<uint32_t>{0xFF0000}));
    // A BGR palette describes a pixel layout and needs no colours, whereas an indexed one without
    // colours is refused below.
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    EXPECT_NE(bgr, nullptr);
    SetLastError(0);
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // The first two masks share a bit: 0xF800 and 0x0FE0 both contain 0x0800.
    EXPECT_EQ(EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x0FE0, 0x001F), nullptr);  // overlapping fields
    EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);
    for (HPALETTE p : {indexed, one, bgr}) EXPECT_TRUE(EngDeletePalette(p));
    EXPECT_FALSE(EngDeletePalette(bgr));
}

// Each engine allocation can be made to fail once; the call reports it and the
// next call succeeds again.
TEST_F(SurfaceTest, EveryAllocationCanBeMadeToFail) {
    int pdev = 0;
    HDEV hdev = MakeDevice(&pdev);
    // The second argument picks the call that fails, counted from now: the first succeeds, the
    // second fails and the third succeeds again.
    ddikit::FailEngine("EngCreateBitmap", 2);
    EXPECT_NE(EngCreateBitmap(SIZEL{8, 8}, 0, BMF_8BPP, 0, nullptr), nullptr);
    EXPECT_EQ(EngCreateBitmap(SIZEL{8, 8}, 0, BMF_8BPP, 0, nullptr), nullptr);
    HBITMAP third = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_8BPP, 0, nullptr);
    EXPECT_NE(third, nullptr);

    ddikit::FailEngine("EngCreatePalette");
    EXPECT_EQ(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));

    ddikit::FailEngine("EngAssociateSurface");
    // The same call is made twice with the same arguments, so the arranged failure is the one
    // difference between them.
    EXPECT_FALSE(EngAssociateSurface(third, hdev, HOOK_BITBLT));
    EXPECT_TRUE(EngAssociateSurface(third, hdev, HOOK_BITBLT));

    ddikit::FailEngine("EngCreateDeviceSurface");
    EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{8, 8}, BMF_24BPP), nullptr);
    EngDeleteSurface(third);
    plat::eng::DeleteDevice(hdev);
}

// The call log keeps nothing while recording is off and only the most recent
// calls up to its bound while it is on, so that a long job cannot grow it.
TEST_F(SurfaceTest, TheCallLogKeepsOnlyTheMostRecentCallsUpToItsBound) {
    ddikit::Bitmap bm(BMF_8BPP, 4, 4, true);
    RECTL r{0, 0, 1, 1};
    // Makes one logged call for each colour in the range, so the colour identifies the call in the
    // log.
    auto erase = [&](int from, int to) {
        for (int colour = from; colour <= to; ++colour) ASSERT_TRUE(EngEraseSurface(bm.so(), &r, ULONG(colour)));
    };
    auto kept = [] {
        std::vector<std::string> out;
        for (const auto& c : plat::eng::Calls()) out.push_back(c.name + " " + c.args);
        return out;
    };
    // The log writes the colour in hexadecimal and this writes it in decimal. The two agree for 0
    // to 9, so the colours used here must stay below 10.
    auto line = [](int colour) { return "EngEraseSurface rect=0,0,1,1 colour=0x" + std::to_string(colour); };
    struct Case {
        size_t limit;
        std::vector<int> colours;  // of the calls kept of five
    } cases[] = {{0, {}}, {1, {5}}, {3, {3, 4, 5}}, {5, {1, 2, 3, 4, 5}}, {plat::eng::kCallLogLimit, {1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // The log is emptied before the new limit is set, so calls from the previous case can't
        // appear among those kept.
        plat::eng::ClearCalls();
        plat::eng::RecordCalls(c.limit);
        EXPECT_EQ(plat::eng::RecordingCalls(), c.limit != 0);
        erase(1, 5);
        std::vector<std::string> expected;
        for (int colour : c.colours) expected.push_back(line(colour));
        EXPECT_EQ(kept(), expected);
    }
    // A smaller bound drops the oldest calls kept so far; switching off keeps nothing more.
    plat::eng::RecordCalls(2);
    EXPECT_EQ(kept(), (std::vector<std::string>{line(4), line(5)}));
    // A limit of 0 also discards the two calls still held, and the erase that follows is not
    // recorded.
    plat::eng::RecordCalls(0);
    erase(6, 6);
    EXPECT_EQ(kept(), std::vector<std::string>());
}

}  // namespace
