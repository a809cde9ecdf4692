// The PDEV life cycle on the demo printer: enable, complete, reset and disable
// through the DRVFN table, what the engine learns in GDIINFO and DEVINFO, the
// PDEV's copy of the caller's DEVMODE, and the settings context it gives back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "render/gr_settings.h"
#include "tests/support/ddikit.h"
#include "tests/render/pdev_fixture.h"
#include "tests/render/render_fixture.h"

namespace {

using rtest::PdevTest;

// The buffer starts zeroed, so an item for which nothing is written comes back as an empty string.
// The result ends at the first null character, which lets the tests compare it with a plain
// literal.
std::u16string ItemText(SettingsContext* ctx, WORD id) {
    WCHAR text[STG_TEXT_CCH] = {};
    StgReadItemText(ctx, StgFindItem(ctx, id), text);
    return text;
}

// A failed ASSERT leaves only this helper, not the test that called it; the failure is recorded
// and the test goes on. The function returns void because the ASSERT macros need that.
void WriteText(SettingsContext* ctx, WORD id, const char16_t* text) {
    ASSERT_NE(StgWriteItemText(ctx, StgFindItem(ctx, id), text), nullptr) << id;
}

using Settings = std::vector<std::pair<WORD, uint64_t>>;

// Sets items in the PDEV's context and reads its settings again.
void Apply(Pdev* pdev, const Settings& settings) {
    // Items are written in the order listed, and those not listed keep their values, so successive
    // calls add up. The reload comes after the last write, so the PDEV derives its fields from the
    // complete set and not from a half-changed one.
    for (const auto& [item, value] : settings) StgSetItemValue(pdev->settings, item, value);
    GrLoadPdevSettings(pdev);
}

// The DEVMODE of a fresh context of the printer: this driver's own layout.
std::vector<BYTE> OwnDevmode(HANDLE printer) {
    // The context is opened without a DEVMODE, so the bytes reflect the printer's own settings.
    // They are copied out before the context they came from is destroyed. When no context can be
    // made the result is empty, which the callers that assert a size of 1236 (220 public and 1016
    // private bytes) notice.
    SettingsContext* ctx = StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
    if (!ctx) return {};
    const BYTE* dm = DmGetContextDevmode(ctx);
    std::vector<BYTE> bytes(dm, dm + DmGetDevmodeSize());
    StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    return bytes;
}

// A buffer whose last byte is followed by a page that cannot be read: a read
// beyond it faults.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size) : size_(size) {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        // The size is rounded up to whole pages and one more page is added as the guard. With
        // 4096-byte pages, 1236 bytes give 4096 + 4096 = 8192, and 4220 bytes give 8192 + 4096 =
        // 12288.
        span_ = (size + page_ - 1) / page_ * page_ + page_;
        base_ = static_cast<BYTE*>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // mmap reports failure with MAP_FAILED, which is not null. Turning it into nullptr leaves
        // one value for the destructor and data() to test.
        if (base_ == MAP_FAILED) base_ = nullptr;
        if (base_) mprotect(base_ + span_ - page_, page_, PROT_NONE);
    }
    ~GuardedBuffer() {
        if (base_) munmap(base_, span_);
    }
    // The data ends exactly where the guard page begins: for 1236 bytes and 4096-byte pages it
    // starts at offset 2860 and its last byte is at 4095. Reads in front of the start are not
    // caught. The start is aligned only as far as the size allows; the sizes used here are
    // multiples of 4, which suits a DEVMODEW.
    BYTE* data() const { return base_ ? base_ + span_ - page_ - size_ : nullptr; }

private:
    size_t size_, page_ = 0, span_ = 0;
    BYTE* base_ = nullptr;
};

TEST_F(PdevTest, TheEngineEnablesCompletesAndDisablesAPdevForTheDemoPrinter) {
    Enabled e = Enable();
    Pdev* pdev = e.pdev;
    ASSERT_NE(pdev, nullptr) << GetLastError();
    EXPECT_TRUE(GrCheckPdev(pdev));
    EXPECT_EQ(pdev->printer, printer_);
    EXPECT_EQ(pdev->stream.printer, printer_);
    EXPECT_EQ(pdev->stream.owner, pdev);
    EXPECT_EQ(pdev->engineDevice, device_) << "DrvCompletePDEV keeps the engine's device";
    EXPECT_EQ(pdev->module, reinterpret_cast<HMODULE>(this));
    ASSERT_NE(pdev->settings, nullptr);
    EXPECT_NE(pdev->settings->model, nullptr) << "the context has the printer's compiled model";
    EXPECT_EQ(pdev->devmode, nullptr) << "no DEVMODE, no copy";
    EXPECT_EQ(std::u16string(pdev->consumerName), u"Kepla.DLL");
    // 276 is the size of OSVERSIONINFOW: five DWORDs and a text of 128 WCHARs.
    EXPECT_EQ(pdev->osVersion.dwOSVersionInfoSize, 276u);
    EXPECT_EQ(pdev->osVersion.dwMajorVersion, 10u);

    // The demo model's A4 page at 600 dpi, portrait, on a vector colour surface.
    const GDIINFO& g = e.gdi;
    EXPECT_EQ(g.ulVersion, 0x500u);
    EXPECT_EQ(g.ulTechnology, ULONG(DT_RASPRINTER));
    // The printable area is the sheet less the offset on both sides: 4760 + 2 * 100 = 4960 dots,
    // which is 210 mm at 600 dpi, and 6816 + 2 * 100 = 7016 dots, which is 297 mm.
    EXPECT_EQ(g.ulHorzRes, 4760u);
    EXPECT_EQ(g.ulVertRes, 6816u);
    // 4760 dots at 600 dpi are 201.5067 mm. The expected value is that width cut to tenths of a
    // millimetre, 2015 as in printableWidthMm10, times 100.
    EXPECT_EQ(LONG(g.ulHorzSize), -201500) << "4760 px at 600 dpi, in negative micrometres";
    EXPECT_EQ(g.ptlPhysOffset.x, 100);
    EXPECT_EQ(g.ptlPhysOffset.y, 100);
    EXPECT_EQ(g.ulLogPixelsX, 600u);
    EXPECT_EQ(g.flTextCaps, 0x581Fu);
    EXPECT_EQ(g.ciDevice.Red.x, 6380);
    EXPECT_EQ(g.ciDevice.AlignmentWhite.y, 3290);
    EXPECT_EQ(g.ciDevice.BlueGamma, 12500);
    EXPECT_EQ(g.ciDevice.MagentaInCyanDye, 585);
    EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000);
    EXPECT_EQ(g.ulPrimaryOrder, ULONG(PRIMARY_ORDER_CBA));
    EXPECT_EQ(g.flHTFlags, ULONG(HT_FLAG_HAS_BLACK_DYE));
    EXPECT_EQ(pdev->bandPageWidth, 4760);
    EXPECT_EQ(pdev->pageWidth, 2100) << "the page size of A4 from the model";
    EXPECT_EQ(pdev->pageLength, 2970);
    EXPECT_EQ(pdev->printableWidthMm10, 2015);
    plat::eng::PaletteInfo palette;
    ASSERT_TRUE(plat::eng::GetPalette(e.dev.hpalDefault, &palette));
    EXPECT_EQ(palette.mode, ULONG(PAL_BGR));
    EXPECT_EQ(pdev->defaultPalette, e.dev.hpalDefault);

    // Disabled, the PDEV gives its context back to the cache and deletes its palette.
    SettingsContext* ctx = pdev->settings;
    Disable(pdev);
    EXPECT_FALSE(plat::eng::GetPalette(e.dev.hpalDefault, &palette));
    SettingsContext* again = StgOpenSettingsContext(printer_, printer_, nullptr, STG_MODE_PDEV_REQUEST);
    EXPECT_EQ(again, ctx) << "the next PDEV's context comes from the cache";
    // Destroying the context, instead of giving it back once more, keeps it out of the cache when
    // the test ends.
    StgReleaseSettingsContext(again, STG_RELEASE_DESTROY);
}

// What the caller's DEVMODE asks reaches the settings and the engine.
TEST_F(PdevTest, TheCallersDevmodeIsMergedIntoTheSettings) {
    std::vector<BYTE> own = OwnDevmode(printer_);
    ASSERT_EQ(own.size(), 1236u);
    struct Case {
        const char* name;
        short paper, orientation, quality;
        ULONG dpi, width, length;
        int16_t orientationIndex;
    };
    // Letter is 5100 x 6600 dots at 600 dpi, and less 100 on each side that leaves 4900 x 6400.
    // Landscape swaps width and length, and 1200 dpi doubles both, as in 2 * 4760 = 9520. The
    // DEVMODE counts orientations from 1 and the PDEV from 0, so 2 is expected as 1.
    const Case cases[] = {
        {"A4 portrait 600", 9, 1, 600, 600, 4760, 6816, 0},
        {"Letter", 1, 1, 600, 600, 4900, 6400, 0},
        {"A4 landscape", 9, 2, 600, 600, 6816, 4760, 1},
        {"A4 at 1200 dpi", 9, 1, 1200, 1200, 9520, 13632, 0},
        {"Letter at 1200 dpi", 1, 1, 1200, 1200, 9800, 12800, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an unchanged copy. Replacing dmFields as a whole leaves just the
        // three members set below marked as valid, so whatever else the printer's DEVMODE holds is
        // not put forward as a request.
        std::vector<BYTE> bytes = own;
        auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
        dm->dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
        dm->dmPaperSize = c.paper;
        dm->dmOrientation = c.orientation;
        dm->dmPrintQuality = c.quality;
        Enabled e = Enable(dm);
        ASSERT_NE(e.pdev, nullptr);
        EXPECT_EQ(e.gdi.ulLogPixelsX, c.dpi);
        EXPECT_EQ(e.gdi.ulHorzRes, c.width);
        EXPECT_EQ(e.gdi.ulVertRes, c.length);
        EXPECT_EQ(e.pdev->paperSize, uint32_t(c.paper));
        EXPECT_EQ(e.pdev->orientation, c.orientationIndex);
        EXPECT_EQ(e.gdi.ulHTPatternSize, GrHalftonePatternSize(c.dpi, c.dpi));
        Disable(e.pdev);
    }
}

// GDIINFO and DEVINFO over the settings that shape the surface, read into the
// PDEV again after they were set in its context.
TEST_F(PdevTest, GdiInfoAndDevInfoFollowTheSurfaceSettings) {
    struct Case {
        const char* name;
        Settings settings;
        ULONG bits, planes, colours, registers, pattern, htFormat, ditherFormat;
        USHORT dither;
        FLONG caps;
    };
    constexpr ULONG kFull = 0xFFFFFF;
    // Where the dither format is BMF_1BPP the dither size is the pattern number plus one: 7 gives
    // 8, 11 gives 12 and 3 gives 4. Elsewhere it is 0. The halftone and dither formats are
    // separate results: "vector mono surface" halftones at 1 bpp but dithers at 24 bpp. Both cases
    // that set item 193 to 0 expect the bit 0x2000 on top of the usual capabilities, as in 0x430
    // and 0x2430.
    const Case cases[] = {
        {"banded mono 600", {{174, 1}, {175, 1}, {15, 1}}, 1, 1, 2, 2, 7, HT_FORMAT_1BPP, BMF_1BPP, 8, 0x800430},
        {"banded mono 1200", {{174, 1}, {175, 1}, {15, 1}, {14, 1200}}, 1, 1, 2, 2, 11, HT_FORMAT_1BPP, BMF_1BPP, 12,
         0x800430},
        {"banded mono 150", {{174, 1}, {175, 1}, {15, 1}, {14, 150}}, 1, 1, 2, 2, 3, HT_FORMAT_1BPP, BMF_1BPP, 4,
         0x800430},
        {"banded colour", {{174, 1}, {175, 1}, {15, 2}}, 8, 3, kFull, kFull, 7, HT_FORMAT_24BPP, BMF_24BPP, 0, 0x430},
        {"banded, not journalled without EMF spooling",
         {{174, 1}, {175, 0}, {15, 2}, {193, 0}},
         8, 3, kFull, kFull, 7, HT_FORMAT_24BPP, BMF_24BPP, 0, 0x2430},
        {"vector mono", {{174, 0}, {175, 1}, {15, 1}}, 1, 1, 2, 2, 7, HT_FORMAT_24BPP, BMF_24BPP, 0, 0x1F},
        {"vector mono surface", {{174, 0}, {175, 1}, {15, 1}, {379, 1}}, 1, 1, 2, 2, 7, HT_FORMAT_1BPP, BMF_24BPP, 0,
         0x1F},
        {"vector colour process 1", {{174, 0}, {175, 1}, {15, 2}}, 1, 1, 8, 20, 7, HT_FORMAT_24BPP, BMF_24BPP, 0, 0x1F},
        {"vector colour process 2", {{174, 0}, {175, 2}, {15, 2}}, 24, 1, kFull, kFull, 7, HT_FORMAT_24BPP, BMF_24BPP,
         0, 0x1F},
        {"vector process 0 made 2 by the hidden function",
         {{174, 0}, {175, 0}, {456, 1}},
         24, 1, kFull, kFull, 7, HT_FORMAT_24BPP, BMF_24BPP, 0, 0x1F},
        {"job binder forces vector", {{174, 1}, {175, 1}, {15, 1}, {704, 1}, {193, 0}}, 1, 1, 2, 2, 7,
         HT_FORMAT_24BPP, BMF_24BPP, 0, 0x201F},
        {"colour matched by the host", {{174, 0}, {175, 2}, {15, 2}, {130, 1}, {131, 1}}, 24, 1, kFull, kFull, 7,
         HT_FORMAT_24BPP, BMF_24BPP, 0, 0x200001F},
    };
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    Pdev* pdev = e.pdev;
    SettingsContext* ctx = pdev->settings;
    // A snapshot of the context's raw bytes, put back before each case. Without it the items of
    // one case would leak into the next, and cases that leave items out, such as the one for the
    // hidden function, which does not set item 15, would depend on the order of the table.
    const std::vector<BYTE> start(ctx->buffer->bytes, ctx->buffer->bytes + sizeof ctx->buffer->bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restoring the bytes does not touch the PDEV's own fields. They catch up in Apply, which
        // reads the settings again after adding those of the case.
        std::memcpy(ctx->buffer->bytes, start.data(), start.size());
        Apply(pdev, c.settings);
        GDIINFO g{};
        DEVINFO d{};
        GrFillGdiInfo(pdev, &g, sizeof g);
        ASSERT_TRUE(GrFillDevInfo(pdev, &d, sizeof d));
        EXPECT_EQ(g.cBitsPixel, c.bits);
        EXPECT_EQ(g.cPlanes, c.planes);
        EXPECT_EQ(g.ulNumColors, c.colours);
        EXPECT_EQ(g.ulNumPalReg, c.registers);
        EXPECT_EQ(g.ulHTPatternSize, c.pattern);
        EXPECT_EQ(g.ulHTOutputFormat, c.htFormat);
        EXPECT_EQ(d.iDitherFormat, c.ditherFormat);
        EXPECT_EQ(d.cxDither, c.dither);
        EXPECT_EQ(d.cyDither, c.dither);
        EXPECT_EQ(d.flGraphicsCaps, c.caps);
        // The banded monochrome surface draws with black and white only.
        plat::eng::PaletteInfo palette;
        ASSERT_TRUE(plat::eng::GetPalette(d.hpalDefault, &palette));
        // The dither format column also tells which palette to expect, so a new case that expects
        // BMF_1BPP must come with an indexed palette of two entries, black first and then white.
        if (c.ditherFormat == BMF_1BPP) {
            EXPECT_EQ(palette.mode, ULONG(PAL_INDEXED));
            EXPECT_EQ(palette.colours, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
        } else {
            EXPECT_EQ(palette.mode, ULONG(PAL_BGR));
        }
    }
}

TEST_F(PdevTest, ResolutionZeroWorksAt600AndSizesFollowTheExtendedPrintArea) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    Pdev* pdev = e.pdev;
    // The 0 is read as 600 dpi. The diagonal is then the square root of 600² + 600², 848.5,
    // expected as 848, and 4800 dots are 8 inches or 203.2 mm, expected as -203200 micrometres.
    Apply(pdev, {{14, 0}, {43, 4800}});
    // The engine's buffer is larger than a GDIINFO: nothing beyond the record is written.
    BYTE buffer[400];
    // The 0xAB filling makes writes visible: a byte that still holds it after the call was not
    // replaced by the zeros or small values the record would have there.
    std::memset(buffer, 0xAB, sizeof buffer);
    GrFillGdiInfo(pdev, reinterpret_cast<GDIINFO*>(buffer), sizeof buffer);
    GDIINFO g;
    std::memcpy(&g, buffer, sizeof g);
    for (size_t i = sizeof(GDIINFO); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xAB) << i;
    EXPECT_EQ(g.ulLogPixelsX, 600u);
    EXPECT_EQ(g.ulAspectXY, 848u);
    EXPECT_EQ(g.denStyleStep, 24);
    EXPECT_EQ(LONG(g.ulHorzSize), -203200);
    // The two items set before still hold, so this is the same 203.2 mm width. Only the unit
    // changes: a positive value is in whole millimetres, hence 203.
    Apply(pdev, {{173, 2}});
    GrFillGdiInfo(pdev, &g, sizeof g);
    EXPECT_EQ(g.ulHorzSize, 203u) << "millimetres with the extended print area";

    // A smaller buffer receives only its size.
    std::memset(buffer, 0xAB, sizeof buffer);
    // Eight bytes are offered, so bytes 0 to 7 may change and byte 8 must not. The version 0x500
    // is stored low byte first, as 0x00 and then 0x05. The DEVINFO check below does the same at
    // its limit of 100, with byte 99 written and byte 100 untouched.
    GrFillGdiInfo(pdev, reinterpret_cast<GDIINFO*>(buffer), 8);
    EXPECT_EQ(buffer[0], 0x00) << "ulVersion 0x500";
    EXPECT_EQ(buffer[1], 0x05);
    EXPECT_EQ(buffer[8], 0xAB);
    std::memset(buffer, 0xAB, sizeof buffer);
    ASSERT_TRUE(GrFillDevInfo(pdev, reinterpret_cast<DEVINFO*>(buffer), 100));
    EXPECT_EQ(buffer[99], 0x00);
    EXPECT_EQ(buffer[100], 0xAB);
}

TEST_F(PdevTest, VectorPagesInTheFirstLanguageGetTheDevicesFace) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    Pdev* pdev = e.pdev;
    const Settings deviceFace = {{174, 0}, {169, 0}, {353, 1}};
    Apply(pdev, deviceFace);
    struct Case {
        UINT codePage;
        BYTE charset;
    };
    // The default font's charset follows the ANSI code page at the time of the call, without
    // another Apply. 932 gives 128 and 1251 gives 204; 437 has no entry in the charset table, so
    // the charset stays 0. The other two fonts keep charset 0 whatever the page.
    for (const Case c : {Case{932, 128}, Case{437, 0}, Case{1251, 204}}) {
        SCOPED_TRACE(c.codePage);
        Profile().acp = c.codePage;
        DEVINFO d{};
        ASSERT_TRUE(GrFillDevInfo(pdev, &d, sizeof d));
        EXPECT_EQ(d.lfDefaultFont.lfHeight, 87);
        EXPECT_EQ(d.lfDefaultFont.lfWidth, 43);
        EXPECT_EQ(d.lfDefaultFont.lfWeight, 400);
        EXPECT_EQ(d.lfDefaultFont.lfPitchAndFamily, 0x11);
        EXPECT_EQ(d.lfDefaultFont.lfOutPrecision, 1);
        EXPECT_EQ(d.lfDefaultFont.lfClipPrecision, 2);
        EXPECT_EQ(std::u16string(d.lfDefaultFont.lfFaceName), u"\u660E\u671D");
        EXPECT_EQ(d.lfDefaultFont.lfCharSet, c.charset);
        EXPECT_EQ(d.lfAnsiVarFont.lfCharSet, 0);
        EXPECT_EQ(d.lfAnsiFixFont.lfCharSet, 0);
        EXPECT_EQ(d.lfAnsiFixFont.lfHeight, 87);
        EXPECT_EQ(std::u16string(d.lfAnsiVarFont.lfFaceName), u"\u660E\u671D");
    }
    // Another language, or device fonts not allowed: no default face.
    for (const Settings& without : {Settings{{169, 1}}, Settings{{353, 0}}, Settings{{174, 1}}}) {
        // All three items are set again before one of them is changed. Because Apply adds to what
        // is there, the 1 left in item 169 by the first pass would otherwise suppress the face in
        // the later passes, and they would prove nothing about items 353 and 174.
        Apply(pdev, deviceFace);
        Apply(pdev, without);
        DEVINFO d{};
        ASSERT_TRUE(GrFillDevInfo(pdev, &d, sizeof d));
        EXPECT_EQ(d.lfDefaultFont.lfHeight, 0) << without[0].first;
        EXPECT_EQ(d.lfDefaultFont.lfFaceName[0], 0) << without[0].first;
    }
}

TEST(PdevTables, HalftonePatternSizeByTheSmallerResolution) {
    struct Case {
        ULONG x, y, size;
    };
    // Neighbouring values pin the borders: 2400 gives 15 and 2399 gives 13, 400 gives 7 and 399
    // gives 5, 180 gives 5 and 179 gives 3. In the unequal pairs the smaller value decides, so 600
    // x 1200 counts as 600. Zero is accepted and gets the smallest pattern.
    const Case cases[] = {{2400, 2400, 15}, {2399, 4800, 13}, {1800, 1800, 13}, {1200, 1200, 11}, {900, 900, 9},
                          {600, 1200, 7},   {400, 400, 7},    {399, 399, 5},    {180, 180, 5},   {179, 600, 3},
                          {150, 150, 3},    {0, 0, 3}};
    for (const Case& c : cases) EXPECT_EQ(GrHalftonePatternSize(c.x, c.y), c.size) << c.x << " x " << c.y;
}

TEST(PdevTables, CharsetsAndCodePagesBothWays) {
    struct Case {
        UINT value;
        int direction;
        int found;
        UINT charset, codePage;
    };
    // A value is looked up only in the column the direction names: 932 is found as a code page but
    // not as a charset. A direction that is neither of the two constants finds nothing, even for
    // 128.
    const Case cases[] = {
        {128, kGrLookUpCharset, 1, 128, 932},  {932, kGrLookUpCodePage, 1, 128, 932},
        {0, kGrLookUpCharset, 1, 0, 1252},     {1252, kGrLookUpCodePage, 1, 0, 1252},
        {130, kGrLookUpCharset, 1, 130, 1361}, {874, kGrLookUpCodePage, 1, 222, 874},
        {437, kGrLookUpCodePage, 0, 7, 7},     {2, kGrLookUpCharset, 0, 7, 7},
        {932, kGrLookUpCharset, 0, 7, 7},      {128, 3, 0, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Both entries are preset to 7, a value no row that is found expects, so the rows that are
        // not found also show that a failed lookup leaves the caller's pair alone.
        UINT pair[2] = {7, 7};
        EXPECT_EQ(GrCharsetCodePage(c.value, pair, c.direction), c.found);
        EXPECT_EQ(pair[0], c.charset);
        EXPECT_EQ(pair[1], c.codePage);
    }
}

// The PDEV keeps the caller's DEVMODE, read only within its own sizes and never
// beyond a DEVMODE of this driver.
TEST_F(PdevTest, TheDevmodeCopyIsBoundByTheDevmodesOwnSizes) {
    std::vector<BYTE> own = OwnDevmode(printer_);
    ASSERT_EQ(own.size(), 1236u);
    struct Case {
        const char* name;
        WORD dmSize, dmDriverExtra;  // as the DEVMODE claims
        size_t buffer;               // bytes really there
        WORD keptPublic, keptPrivate;
    };
    // The copy keeps at most 220 public and 1016 private bytes. With claims of 220 and 4000 over a
    // 1236-byte buffer, it reads 220 + 1016 = 1236 bytes and stops right at the guard page. With a
    // public part of 188 bytes the private part begins at offset 188, in the source and in the
    // copy.
    const Case cases[] = {
        {"this driver's DEVMODE", 220, 1016, 1236, 220, 1016},
        {"an older public part", 188, 1016, 1204, 188, 1016},
        {"no private part", 220, 0, 220, 220, 0},
        {"an oversized private part (another driver's) keeps this driver's size", 220, 4000, 4220, 220, 1016},
        {"a private part claiming more than the buffer", 220, 4000, 1236, 220, 1016},
        {"a public part claiming more than the buffer", 6000, 0, 220, 220, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBuffer buffer(c.buffer);
        BYTE* dm = buffer.data();
        ASSERT_NE(dm, nullptr);
        // The public part of the driver's own DEVMODE, then its private part.
        const size_t publicBytes = std::min<size_t>(c.dmSize, 220);
        std::memcpy(dm, own.data(), std::min(publicBytes, c.buffer));
        // The private part goes where the shortened public part ends, not at a fixed offset. The
        // oversized case has 4000 bytes to fill: 1016 come from the driver's own DEVMODE and the
        // other 2984 are set to 0xA5.
        if (c.buffer > publicBytes) {
            const size_t privateBytes = std::min(c.buffer - publicBytes, own.size() - 220);
            std::memcpy(dm + publicBytes, own.data() + 220, privateBytes);
            std::memset(dm + publicBytes + privateBytes, 0xA5, c.buffer - publicBytes - privateBytes);
        }
        // The claimed sizes are written after the copying, which would otherwise overwrite them
        // with the real ones.
        reinterpret_cast<DEVMODEW*>(dm)->dmSize = c.dmSize;
        reinterpret_cast<DEVMODEW*>(dm)->dmDriverExtra = c.dmDriverExtra;
        // A read past the buffer shows up here as a fault that stops the test program, not as a
        // failed expectation.
        Enabled e = Enable(reinterpret_cast<DEVMODEW*>(dm));
        ASSERT_NE(e.pdev, nullptr) << GetLastError();
        const DEVMODEW* copy = e.pdev->devmode;
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->dmSize, c.keptPublic);
        EXPECT_EQ(copy->dmDriverExtra, c.keptPrivate);
        const BYTE* bytes = reinterpret_cast<const BYTE*>(copy);
        // Bytes 68 to 71 are dmSize and dmDriverExtra. They are left out of the comparison because
        // the copy holds the sizes it kept, not those claimed: 4000 becomes 1016. The two
        // expectations above check them.
        EXPECT_TRUE(testkit::BytesEqual(bytes, dm, 68)) << "the public part up to its sizes";
        EXPECT_TRUE(testkit::BytesEqual(bytes + 72, dm + 72, c.keptPublic - 72));
        if (c.keptPrivate) {
            EXPECT_TRUE(testkit::BytesEqual(bytes + c.keptPublic, dm + c.dmSize, c.keptPrivate));
        }
        Disable(e.pdev);
    }
    // A DEVMODE too short for its own size fields is not taken: the PDEV prints
    // with the printer's settings.
    GuardedBuffer tiny(72);
    std::memcpy(tiny.data(), own.data(), 72);
    // The buffer reaches just past the two size fields, but a dmSize of 40 ends before them. The
    // enable must still succeed, without a copy and with the printer's own A4 width.
    reinterpret_cast<DEVMODEW*>(tiny.data())->dmSize = 40;
    reinterpret_cast<DEVMODEW*>(tiny.data())->dmDriverExtra = 0;
    Enabled e = Enable(reinterpret_cast<DEVMODEW*>(tiny.data()));
    ASSERT_NE(e.pdev, nullptr);
    EXPECT_EQ(e.pdev->devmode, nullptr);
    EXPECT_EQ(e.gdi.ulHorzRes, 4760u);
}

// Passwords, the authentication user name and the network key never stay in a
// context that the next PDEV of the process may take from the cache.
TEST_F(PdevTest, SecretsAreClearedBeforeTheContextGoesBackToTheCache) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    SettingsContext* ctx = e.pdev->settings;
    const WORD secrets[] = {207, 208, 1112, 1113, 1114, 1115, 1116};
    for (WORD id : secrets) WriteText(ctx, id, u"Secret1");
    WriteText(ctx, 203, u"Code42");
    StgPushHistory(ctx);  // a history step holds them too
    // The history step is pushed while the secrets are still set, so the disable has two sets to
    // clear: the current values and the saved step.
    Disable(e.pdev);

    SettingsContext* again = StgOpenSettingsContext(printer_, printer_, nullptr, STG_MODE_PDEV_REQUEST);
    // This has to be the same context. A new one would have empty items anyway, and the checks
    // below would pass without showing that anything was cleared. Item 203, which keeps its text,
    // likewise shows that the context was not simply reset.
    ASSERT_EQ(again, ctx);
    for (WORD id : secrets) EXPECT_EQ(ItemText(again, id), u"") << id;
    EXPECT_EQ(ItemText(again, 203), u"Code42") << "the user code is no secret";
    // Going back one step makes the saved values current, so the same reading function can look at
    // them.
    StgPopHistory(again, 1);
    for (WORD id : secrets) EXPECT_EQ(ItemText(again, id), u"") << "history step, item " << id;
    StgReleaseSettingsContext(again, STG_RELEASE_DESTROY);
}

TEST_F(PdevTest, EnableFailsWithoutProcessAttachAndUndoesEveryStepOnShortage) {
    GrSetModuleHandle(nullptr);
    const long before = plattest::LiveHeapBlocks();
    // The last error is zeroed first so that a value left by an earlier call cannot pass for the
    // one expected.
    SetLastError(0);
    EXPECT_EQ(Enable().pdev, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(plattest::LiveHeapBlocks(), before);
    GrSetModuleHandle(reinterpret_cast<HMODULE>(this));

    // Warm the caches so that a failing enable leaves the same blocks behind as a good one.
    std::vector<BYTE> own = OwnDevmode(printer_);
    Disable(Enable(reinterpret_cast<DEVMODEW*>(own.data())).pdev);
    StgFlushContextCache(1);
    const long settled = plattest::LiveHeapBlocks();
    // Every allocation of an enable fails once in turn, until the enable makes
    // no allocation that the count reaches.
    int failures = 0, lastFailure = 0;
    // The limit moves with the last failure: if allocation 37 makes the enable fail, the loop runs
    // on to 87, so it ends after 50 successes in a row. One success is not enough to stop, because
    // an enable may get by without a particular allocation and still fail on a later one.
    for (int n = 1; n <= lastFailure + 50; ++n) {
        plattest::FailAllocationAfter(n);
        // The last argument keeps the PDEV out of open_, so the fixture's own list does not grow
        // while allocations are set to fail. The loop disables the PDEV itself.
        Enabled e = Enable(reinterpret_cast<DEVMODEW*>(own.data()), sizeof(GDIINFO), sizeof(DEVINFO), false);
        // The failure is switched off at once, so a count that was not reached cannot strike in
        // the disable or the flush below.
        plattest::FailAllocationAfter(0);
        if (e.pdev) {
            Disable(e.pdev);
        } else {
            ++failures;
            lastFailure = n;
        }
        // A context given back to the cache still holds heap blocks. Flushing it makes the count
        // comparable with the settled one after successes and failures alike.
        StgFlushContextCache(1);
        ASSERT_EQ(plattest::LiveHeapBlocks(), settled) << "allocation " << n;
    }
    // Guards the test itself: if the failures were not injected, the loop would pass without
    // having tried a single way back.
    EXPECT_GT(failures, 10);
    ddikit::FailEngine("EngCreatePalette");
    EXPECT_EQ(Enable().pdev, nullptr) << "no default palette, no PDEV";
    StgFlushContextCache(1);
    EXPECT_EQ(plattest::LiveHeapBlocks(), settled);
}

// A printer whose model description cannot serve printing gets no PDEV, and
// the engine learns why from the last error: a description that does not
// compile, or one without the JobStart group whose job header opens the stream.
TEST_F(PdevTest, APrinterWhoseModelCannotPrintGetsNoPdevAndSaysWhy) {
    const std::string demo = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
    const size_t jobStart = demo.find("*CommandGroup: JobStart");
    ASSERT_NE(jobStart, std::string::npos);
    const struct {
        const char* name;
        std::string model;
    } cases[] = {
        {"cut inside a statement", demo.substr(0, demo.size() / 2)},
        {"cut cleanly before its job header", demo.substr(0, jobStart)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", c.model);
        // The file on disk has changed, but a cached context or compiled model would still serve
        // the old description. Both caches are emptied before the blocks are counted, and again
        // before the count is compared.
        StgFlushContextCache(1);
        MdlFreeModelCache();
        const long before = plattest::LiveHeapBlocks();
        SetLastError(0);
        EXPECT_EQ(Enable().pdev, nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
        StgFlushContextCache(1);
        MdlFreeModelCache();
        EXPECT_EQ(plattest::LiveHeapBlocks(), before);
    }
    WriteFile(DriverFolder() + u"VDLXDEMO.VDM", demo);
    MdlFreeModelCache();
    // With the whole description back the same enable succeeds, so the failures above came from
    // the model text and not from something the loop left behind.
    EXPECT_NE(Enable().pdev, nullptr) << GetLastError();
}

// A reset during a document hands the job to the new PDEV.
TEST_F(PdevTest, AResetCarriesTheJobOverToTheNewPdev) {
    for (int16_t banded : {0, 1}) {
        SCOPED_TRACE(banded ? "banded" : "vector");
        Enabled o = Enable();
        Enabled n = Enable();
        ASSERT_TRUE(o.pdev && n.pdev);
        Pdev* old = o.pdev;
        Pdev* fresh = n.pdev;
        EXPECT_NE(old->settings, fresh->settings);
        // Set directly on the new PDEV, whose value decides whether the text items are carried
        // over: they are when it is banded and are not when it is vector.
        fresh->banded = banded;

        // Nothing started: nothing moves.
        EXPECT_TRUE(Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(old, fresh));
        // Without kGrPdevDocStarted on the old PDEV a reset succeeds and does nothing, not even
        // setting kGrPdevReset on the new one.
        EXPECT_EQ(fresh->flags, 0u);

        // A document with a page counter, a job name, records pending and a consumer.
        rtest::Consumer consumer;
        old->stream.consumer = reinterpret_cast<HMODULE>(&consumer);
        old->stream.spool = &consumer;
        old->stream.write = &rtest::Consumer::Write;
        old->flags |= kGrPdevDocStarted;
        old->pageCounter = 3;
        old->jobId = 77;
        old->glyphGeneration = 9;
        ASSERT_NE(GrGlyphCacheAdd(old, 4, 1, 9, 3, 2), nullptr);
        // The name is six bytes without a terminator, so its length has to travel with it. It lies
        // in the old PDEV's pool, so handing over the pointer would not do; the new PDEV needs its
        // own copy.
        old->jobName = static_cast<char*>(GrPoolAlloc(old->pool, 6));
        std::memcpy(old->jobName, "Report", 6);
        old->jobNameLength = 6;
        ASSERT_NE(GrRecRop(&old->stream, 0xF0), nullptr);
        WriteText(old->settings, 203, u"Code42");
        WriteText(old->settings, 207, u"Job1");
        WriteText(old->settings, 1112, u"alice");

        ASSERT_TRUE(Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(old, fresh));
        // One record of 12 bytes; the 4 in its second word equals the number of bytes that follow.
        // It must reach the consumer before the stream changes hands, so that the job's records
        // stay in order.
        EXPECT_EQ(consumer.bytes, (std::vector<uint8_t>{245, 0, 0, 0, 4, 0, 0, 0, 0x31, 0xCC, 0, 0}))
            << "the old PDEV's records are flushed first";
        EXPECT_EQ(fresh->pageCounter, 3);
        EXPECT_EQ(fresh->jobId, 77u);
        EXPECT_EQ(fresh->flags, kGrPdevDocStarted | kGrPdevReset);
        EXPECT_NE(old->flags & kGrPdevReset, 0u);
        // The generation goes from 9 to 10, and the glyph added under 9 can no longer be found in
        // the old PDEV either.
        EXPECT_EQ(fresh->glyphGeneration, 10) << "the glyphs sent before the reset are not taken as held";
        EXPECT_EQ(GrGlyphCacheFind(old, 4, 1, 9, 3, 2), 0);
        ASSERT_NE(fresh->jobName, nullptr);
        EXPECT_NE(fresh->jobName, old->jobName) << "the name lives in the new PDEV's pool";
        EXPECT_EQ(std::string(fresh->jobName, size_t(fresh->jobNameLength)), "Report");
        EXPECT_EQ(fresh->stream.spool, &consumer);
        EXPECT_EQ(fresh->stream.write, &rtest::Consumer::Write);
        EXPECT_EQ(old->stream.write, nullptr) << "one PDEV at a time writes to the job";
        const std::u16string carried = banded ? u"Code42" : u"";
        EXPECT_EQ(ItemText(fresh->settings, 203), carried);
        EXPECT_EQ(ItemText(fresh->settings, 207), banded ? u"Job1" : u"");
        EXPECT_EQ(ItemText(fresh->settings, 1112), banded ? u"alice" : u"");

        // The old PDEV goes; the new one goes on writing the job.
        Disable(old);
        ASSERT_NE(GrRecPageEnd(&fresh->stream), nullptr);
        EXPECT_TRUE(GrFlushStream(&fresh->stream));
        EXPECT_EQ(consumer.bytes.size(), 12u + 12u);
        Disable(fresh);
    }
}

// The engine goes on using the colour transforms it made before a reset; the
// old PDEV, which the engine disables next, must not take them with it.
TEST_F(PdevTest, AResetHandsTheColourTransformsToTheNewPdev) {
    // Just enough of an ICC profile to be accepted: the size in the first four bytes and the
    // signature "acsp" at offset 36. Everything else stays zero.
    std::vector<uint8_t> profile(200, 0);
    profile[3] = 200;  // big-endian size
    std::memcpy(&profile[36], "acsp", 4);
    LOGCOLORSPACEW space{};
    space.lcsSignature = LCS_SIGNATURE;
    space.lcsSize = sizeof space;
    space.lcsCSType = LCS_sRGB;
    auto create = Fn<PFN_DrvIcmCreateColorTransform>(INDEX_DrvIcmCreateColorTransform);
    auto remove = Fn<PFN_DrvIcmDeleteColorTransform>(INDEX_DrvIcmDeleteColorTransform);

    Enabled o = Enable();
    Enabled n = Enable();
    ASSERT_TRUE(o.pdev && n.pdev);
    HANDLE first = create(o.pdev, &space, nullptr, 0, profile.data(), ULONG(profile.size()), nullptr, 0, 0);
    // Two transforms are made so that the test covers the whole chain moving to the new PDEV and
    // not just its first entry.
    HANDLE second = create(o.pdev, &space, nullptr, 0, profile.data(), ULONG(profile.size()), nullptr, 0, 0);
    ASSERT_TRUE(first && second);
    o.pdev->flags |= kGrPdevDocStarted;
    ASSERT_TRUE(Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(o.pdev, n.pdev));
    EXPECT_EQ(o.pdev->colourTransforms, nullptr);
    // Counted after the reset and just before the disable, so an increase can be put down to the
    // old PDEV alone. The same numbers then serve as the base for the two removals, which add one
    // deletion and one closed profile each.
    const size_t deleted = ddikit::CallsNamed("DeleteColorTransform").size();
    const size_t closed = ddikit::CallsNamed("CloseColorProfile").size();
    Disable(o.pdev);
    EXPECT_EQ(ddikit::CallsNamed("DeleteColorTransform").size(), deleted) << "the old PDEV deletes none of them";
    EXPECT_TRUE(remove(n.pdev, first)) << "the new PDEV holds the first transform";
    EXPECT_TRUE(remove(n.pdev, second)) << "and the second";
    EXPECT_EQ(ddikit::CallsNamed("DeleteColorTransform").size(), deleted + 2);
    EXPECT_EQ(ddikit::CallsNamed("CloseColorProfile").size(), closed + 2) << "each with its own profile";

    // A shortage in the new PDEV's pool fails the reset and moves nothing.
    Enabled a = Enable();
    Enabled b = Enable();
    ASSERT_TRUE(a.pdev && b.pdev);
    HANDLE kept = create(a.pdev, &space, nullptr, 0, profile.data(), ULONG(profile.size()), nullptr, 0, 0);
    ASSERT_NE(kept, nullptr);
    a.pdev->flags |= kGrPdevDocStarted;
    // The very next allocation fails, so it is set immediately before the reset, after both PDEVs
    // and the transform exist. That the old PDEV can still remove the transform shows that its
    // list was left whole.
    plattest::FailAllocationAfter(1);
    EXPECT_FALSE(Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(a.pdev, b.pdev));
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(b.pdev->colourTransforms, nullptr);
    EXPECT_TRUE(remove(a.pdev, kept)) << "still the old PDEV's";
}

TEST_F(PdevTest, AResetWhoseFlushFailsAnswersFalse) {
    Enabled o = Enable();
    Enabled n = Enable();
    ASSERT_TRUE(o.pdev && n.pdev);
    rtest::Consumer consumer;
    consumer.refuse = true;
    o.pdev->stream.consumer = reinterpret_cast<HMODULE>(&consumer);
    o.pdev->stream.spool = &consumer;
    o.pdev->stream.write = &rtest::Consumer::Write;
    o.pdev->flags |= kGrPdevDocStarted;
    // A pending record is needed here: with an empty stream there would be nothing for the
    // consumer to refuse, and the flush could not fail.
    ASSERT_NE(GrRecRop(&o.pdev->stream, 0xF0), nullptr);
    EXPECT_FALSE(Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(o.pdev, n.pdev));
    EXPECT_EQ(n.pdev->stream.write, nullptr) << "the job stays with the old PDEV";
}

}  // namespace
