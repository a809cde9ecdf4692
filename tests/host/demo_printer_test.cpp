// The demo printer as `vdlx demo` sets it up: settings contexts in each module flavour
// with the compiled demo model, its defaults and the DEVMODE the spooler keeps; a
// DEVMODE set through the printer information merged and refreshed; the paper items,
// zoom and resolution fallback that the demo model's pages give.
#include <cstring>
#include <vector>

#include "tests/common/settings/settings_fixture.h"
#include "tests/host/vdlx_run.h"

namespace {

using Bytes = std::vector<BYTE>;

enum : WORD {
    kOrientation = 7,
    kPaperSize = 8,
    kPrintQuality = 14,
    kResolutionW = 38,
    kSrcLength = 40,
    kSrcWidth = 41,
    kOutPaper = 46,
    kDstLength = 47,
    kDstWidth = 48,
    kSelectScale = 55,
    kScaleType = 87,
    kScaleH = 89,
    kScaleV = 90,
    kLoadShare = 227,
    kResolutionLock = 10425,
    kLockedResolution = 10434,
};
constexpr SHORT kA3 = 8, kA4 = 9, kA5 = 11;
constexpr WORD kDpi1200 = 4;  // resolution id of 1200 x 1200 dpi

struct Flavour {
    CmnFlavour flavour;
    DWORD mode;
    const char* name;
};
constexpr Flavour kFlavours[] = {
    {CMN_FLAVOUR_UI, STG_MODE_UI, "interface"},
    {CMN_FLAVOUR_RENDER, STG_MODE_PDEV_REQUEST, "rendering"},
    {CMN_FLAVOUR_SETTINGS, STG_MODE_DRIVER_API, "settings"},
};

class DemoPrinterTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        hosttest::Result demo = hosttest::Run(root_, {"demo"});
        ASSERT_EQ(demo.status, 0) << demo.err;
        printer_ = OpenPrinter(u"VDLX Demo Printer");
        ASSERT_NE(printer_, nullptr);
    }

    static DEVMODEW* Public(Bytes& dm) { return reinterpret_cast<DEVMODEW*>(dm.data()); }
    static const DEVMODEW* Public(SettingsContext* ctx) {
        return reinterpret_cast<const DEVMODEW*>(DmGetContextDevmode(ctx));
    }
    static Bytes DevmodeOf(SettingsContext* ctx) {
        return Bytes(ctx->buffer->bytes, ctx->buffer->bytes + STG_DEVMODE_SIZE);
    }
    static DWORD Layout(const BYTE* dm) {
        DWORD v = 0;
        for (int i = 0; i < 4; ++i) v |= DWORD(dm[DM_OFF_LAYOUT_VERSION + i]) << (8 * i);
        return v;
    }
    static void PutLayout(Bytes& dm, DWORD version) {
        for (int i = 0; i < 4; ++i) dm.at(DM_OFF_LAYOUT_VERSION + i) = BYTE(version >> (8 * i));
    }
    static uint64_t Get(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }
    static void Set(SettingsContext* ctx, WORD id, uint64_t value) { StgSetItemValue(ctx, id, value); }

    // The printer's DEVMODE through the spooler, as an application sets and reads it.
    void Store(Bytes dm) {
        PRINTER_INFO_2W pi{};
        pi.pDevMode = Public(dm);
        ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<BYTE*>(&pi), 0)) << GetLastError();
    }
    Bytes Stored() {
        DWORD needed = 0;
        GetPrinterW(printer_, 2, nullptr, 0, &needed);
        std::vector<BYTE> block(needed);
        if (!needed || !GetPrinterW(printer_, 2, block.data(), needed, &needed)) return {};
        const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDevMode;
        if (!dm) return {};
        auto* at = reinterpret_cast<const BYTE*>(dm);
        return Bytes(at, at + dm->dmSize + dm->dmDriverExtra);
    }
    // Items 40, 41, 47 and 48: the lengths and widths of the source and output paper in dots.
    static void ExpectPaperItems(SettingsContext* ctx, uint64_t srcLength, uint64_t srcWidth, uint64_t dstLength,
                                 uint64_t dstWidth) {
        EXPECT_EQ(Get(ctx, kSrcLength), srcLength);
        EXPECT_EQ(Get(ctx, kSrcWidth), srcWidth);
        EXPECT_EQ(Get(ctx, kDstLength), dstLength);
        EXPECT_EQ(Get(ctx, kDstWidth), dstWidth);
    }
    // A context of the flavour, destroyed when the test ends.
    SettingsContext* OpenIn(const Flavour& f, DWORD kind = 0) {
        CmnSetFlavourForTest(f.flavour);
        StgFlushContextCache(1);
        SettingsContext* ctx = Open(kind, f.mode);
        if (ctx) open_.push_back(ctx);
        return ctx;
    }
};

TEST_F(DemoPrinterTest, EachFlavourOpensWithTheCompiledModelAndItsDefaults) {
    for (const Flavour& f : kFlavours) {
        SCOPED_TRACE(f.name);
        SettingsContext* ctx = OpenIn(f);
        ASSERT_NE(ctx, nullptr);
        ASSERT_NE(ctx->model, nullptr);
        EXPECT_NE(MdlFindNode(kPaperSize, ctx), nullptr);  // the demo model's paper list
        EXPECT_TRUE(DmIsPrivateCurrent(DmGetContextDevmode(ctx), 0));
        EXPECT_EQ(Public(ctx)->dmPaperSize, kA4);
        EXPECT_EQ(Public(ctx)->dmCopies, 1);
        EXPECT_EQ(Get(ctx, kPrintQuality), 600u);
        ExpectPaperItems(ctx, 7016, 4960, 7016, 4960);  // A4 at 600 dpi from the demo model's pages
    }
}

TEST_F(DemoPrinterTest, StoredPrinterDevmodeIsTakenInEachFlavour) {
    SettingsContext* first = OpenIn(kFlavours[2]);
    ASSERT_NE(first, nullptr);
    Bytes dm = DevmodeOf(first);
    Public(dm)->dmCopies = 3;
    Public(dm)->dmPaperSize = kA3;
    Store(dm);
    Bytes foreign = dm;
    foreign[DM_OFF_MACHINE_ID] ^= 0x5a;
    for (const Flavour& f : kFlavours) {
        SCOPED_TRACE(f.name);
        Store(dm);
        SettingsContext* ctx = OpenIn(f);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(Public(ctx)->dmCopies, 3);
        EXPECT_EQ(Public(ctx)->dmPaperSize, kA3);
        Store(foreign);
        SettingsContext* fresh = OpenIn(f);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(Public(fresh)->dmCopies, 1);
        EXPECT_EQ(Public(fresh)->dmPaperSize, kA4);
        EXPECT_TRUE(DmIsPrivateCurrent(DmGetContextDevmode(fresh), 0));
    }
}

// An older driver's DEVMODE set through the printer information: a new context does not
// take it as it is, the refresh pass upgrades it, merges its public fields and derives
// the paper and resolution items from them; stored back, it is kept.
TEST_F(DemoPrinterTest, DevmodeSetThroughTheSpoolerComesBackMergedAndRefreshed) {
    SettingsContext* first = OpenIn(kFlavours[2]);
    ASSERT_NE(first, nullptr);
    const DWORD own = Layout(DmGetContextDevmode(first));
    Bytes dm = DevmodeOf(first);
    PutLayout(dm, 310);
    Public(dm)->dmCopies = 2;
    Public(dm)->dmPaperSize = kA3;
    Public(dm)->dmPrintQuality = 1200;
    Public(dm)->dmFields = DM_COPIES | DM_PAPERSIZE | DM_PRINTQUALITY;
    Store(dm);
    Bytes stored = Stored();
    ASSERT_EQ(stored.size(), size_t(STG_DEVMODE_SIZE));

    for (const Flavour& f : kFlavours) {
        SCOPED_TRACE(f.name);
        Store(stored);
        SettingsContext* ctx = OpenIn(f, 3);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(Public(ctx)->dmCopies, 1);  // not current: built from the defaults
        ASSERT_EQ(StgRefreshSettings(ctx, stored.data(), STG_REFRESH_ALL & ~STG_REFRESH_QUIET), 1);
        const BYTE* merged = DmGetContextDevmode(ctx);
        EXPECT_EQ(Layout(merged), own);
        EXPECT_TRUE(DmIsPrivateCurrent(merged, 0));
        EXPECT_EQ(Public(ctx)->dmCopies, 2);
        EXPECT_EQ(Public(ctx)->dmPaperSize, kA3);
        EXPECT_EQ(Public(ctx)->dmPrintQuality, 1200);
        EXPECT_EQ(Get(ctx, kPaperSize), uint64_t(kA3));
        EXPECT_EQ(Get(ctx, kPrintQuality), 1200u);
        EXPECT_EQ(Get(ctx, kResolutionW), 1200u);
        ExpectPaperItems(ctx, 19840, 14032, 14032, 9920);  // A3 at 1200 dpi onto the default output paper, A4
        // Stored back, the upgraded DEVMODE is current and a new context takes it as it is.
        Store(DevmodeOf(ctx));
        SettingsContext* again = OpenIn(f, 3);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Public(again)->dmCopies, 2);
        EXPECT_EQ(Layout(DmGetContextDevmode(again)), own);
    }
}

TEST_F(DemoPrinterTest, ZoomFollowsThePaperItems) {
    SettingsContext* ctx = OpenIn(kFlavours[2]);
    ASSERT_NE(ctx, nullptr);
    const struct {
        const char* what;
        SHORT paper;
        WORD out;
        int scale, scaleType;
        uint64_t zoom;
    } cases[] = {
        // A4 4960 x 7016 onto A5 3496 x 4960 dots: 70 % across, 70 % down.
        {"A4 on A5, zoom to the paper", kA4, kA5, 1, 2, 70},
        // A3 onto the automatic output paper (A4 in the A series).
        {"A3 on the automatic paper", kA3, 1025, 0, 0, 70},
        {"same as the paper", kA3, 1024, 0, 0, 100},
        {"A4 on A5, zoom by hand", kA4, kA5, 1, 1, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Set(ctx, kPaperSize, WORD(c.paper));
        Set(ctx, kOutPaper, c.out);
        Set(ctx, kSelectScale, c.scale);
        Set(ctx, kScaleType, c.scaleType);
        StgSetValueCode(ctx, kScaleH, 55);
        StgSetValueCode(ctx, kScaleV, 55);
        StgUpdatePaperDependents(ctx, 1);
        EXPECT_NE(Get(ctx, kSrcLength), 0u);
        EXPECT_NE(Get(ctx, kDstLength), 0u);
        EXPECT_EQ(StgGetValueCode(ctx, kScaleH, nullptr), c.zoom);
        EXPECT_EQ(StgGetValueCode(ctx, kScaleV, nullptr), c.zoom);
    }
}

// The fallback refreshes the paper items from the DEVMODE's own size before it tests
// them: 6800 tenths of a millimetre are 32124 dots at 1200 dpi, 6801 are 32130 (16065
// at 600 dpi); 6500 are 30708, 6501 are 30712.
TEST_F(DemoPrinterTest, ResolutionFallsBackFor1200DpiOnLargePaper) {
    SettingsContext* ctx = OpenIn(kFlavours[2]);
    ASSERT_NE(ctx, nullptr);
    auto* dm = reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx));
    const struct {
        const char* what;
        int loadShare;
        WORD out;
        SHORT quality, width, length;
        uint64_t srcLength;
        int fallback;
    } cases[] = {
        {"at the wide limit", 0, 1024, 1200, 6800, 6800, 32124, 0},
        {"beyond the wide limit", 0, 1024, 1200, 6800, 6801, 32130, 600},
        {"wide beyond the limit", 0, 1024, 1200, 6801, 6800, 32124, 600},
        {"600 dpi never falls back", 0, 1024, 600, 6801, 6801, 16065, 0},
        {"the output paper decides", 0, WORD(kA3), 1200, 6801, 6801, 32130, 0},
        {"shared load at the limit", 3, WORD(kA3), 1200, 6500, 6500, 30708, 0},
        {"shared load, the scaled paper beyond", 3, WORD(kA3), 1200, 6500, 6501, 30712, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Set(ctx, kLoadShare, c.loadShare);
        Set(ctx, kOutPaper, c.out);
        Set(ctx, kSelectScale, 0);
        Set(ctx, kPrintQuality, WORD(c.quality));
        dm->dmPaperWidth = c.width;
        dm->dmPaperLength = c.length;
        dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        EXPECT_EQ(CndGetResolutionFallbackExact(ctx, 0), c.fallback);
        EXPECT_EQ(Get(ctx, kSrcLength), c.srcLength);
        EXPECT_EQ(Get(ctx, kResolutionW), uint64_t(c.quality));
    }
}

// Under the administrator's 1200-dpi lock the examined resolution becomes 1200; the
// fallback answers only when it lies below what the settings held before.
TEST_F(DemoPrinterTest, ResolutionLockDecidesTheFallback) {
    SettingsContext* ctx = OpenIn(kFlavours[2]);
    ASSERT_NE(ctx, nullptr);
    auto* dm = reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx));
    Set(ctx, kResolutionLock, 1);
    Set(ctx, kLockedResolution, kDpi1200);
    Set(ctx, kOutPaper, 1024);
    dm->dmPaperWidth = 6801;
    dm->dmPaperLength = 6801;
    dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    for (WORD before : {600, 1200}) {
        SCOPED_TRACE(before);
        const int expected = before == 600 ? 0 : 600;
        Set(ctx, kPrintQuality, before);
        EXPECT_EQ(CndGetResolutionFallbackBelow(ctx, 0), expected);
        EXPECT_EQ(Get(ctx, kPrintQuality), 1200u);
        Set(ctx, kPrintQuality, before);
        EXPECT_EQ(CndGetResolutionFallbackExact(ctx, 0), expected);
        EXPECT_EQ(Get(ctx, kPrintQuality), 1200u);
        EXPECT_EQ(dm->dmPrintQuality, 1200);
    }
    Set(ctx, kResolutionLock, 0);
    Set(ctx, kPrintQuality, 600);
    EXPECT_EQ(CndGetResolutionFallbackExact(ctx, 0), 0);
    EXPECT_EQ(Get(ctx, kPrintQuality), 600u);
}

}  // namespace
