// The path entries of the DRVFN table on a PDEV enabled as the engine enables it.
#include "tests/render/pdev_fixture.h"
#include "tests/support/ddikit.h"

namespace rtest {
namespace {

using DrawEntryTest = PdevTest;

// Calls the three path entries through the function table in a fixed order. The stream's record
// counter runs on from call to call, so each expected total builds on the state the earlier calls
// left.
TEST_F(DrawEntryTest, PathEntriesDrawOnAnEnabledPdev) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    ASSERT_NE(e.pdev->clipCache, nullptr) << "the clip cache comes with the PDEV";
    GrStreamReset(&e.pdev->stream);  // as the page start leaves it
    SURFOBJ so{};
    so.dhpdev = e.pdev;
    ddikit::Path path = ddikit::MakePath({ddikit::FigureBuilder(1, 1).Lines({{9, 1}, {1, 9}}).Close().Done()});
    ddikit::Brush black = ddikit::SolidBrush(0);
    ddikit::Clip rect = ddikit::RectClip(RECTL{0, 0, 5, 5});
    LINEATTRS line = ddikit::CosmeticLine();
    constexpr MIX kCopy = 0x0D0D;

    EXPECT_EQ(Fn<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(&so, path.get(), nullptr, nullptr, black.get(), nullptr,
                                                         &line, kCopy),
              TRUE);
    // The line state takes four records; brush, background, ROP, colours and path add one each,
    // which makes 9.
    EXPECT_EQ(e.pdev->stream.records, 9) << "line, brush, background, ROP, colours, path";
    EXPECT_EQ(Fn<PFN_DrvFillPath>(INDEX_DrvFillPath)(&so, path.get(), rect.get(), black.get(), nullptr, kCopy,
                                                     FP_WINDINGMODE),
              TRUE);
    // Brush, background and ROP still stand from the stroke, so 9 + 3 = 12. The colours go out
    // again although both brushes are black.
    EXPECT_EQ(e.pdev->stream.records, 12) << "colours, clip, path";
    EXPECT_EQ(Fn<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)(&so, path.get(), nullptr, nullptr, black.get(),
                                                                       &line, black.get(), nullptr, kCopy, 0),
              TRUE);
    EXPECT_EQ(e.pdev->stream.records, 15) << "clip reset, colours, path";

    // A surface whose dhpdev is null. The last error is cleared first, so the value read
    // afterwards comes from this call.
    SURFOBJ stranger{};
    SetLastError(0);
    EXPECT_EQ(Fn<PFN_DrvFillPath>(INDEX_DrvFillPath)(&stranger, path.get(), nullptr, black.get(), nullptr, kCopy, 0),
              static_cast<BOOL>(DDI_ERROR));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace rtest
