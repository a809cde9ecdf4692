// Paths and clips as the module enumerates them, and the engine's own drawing of
// paths on engine bitmaps.
#include <gtest/gtest.h>

#include "tests/platform/ddi/ddi_fixture.h"

namespace {

using namespace dditest;
using ddikit::Bitmap;
using ddikit::FigureBuilder;

// Checks the paths and clips a graphics module walks through, and the engine's own filling and
// stroking. FigureBuilder describes figures in whole pixels, MakePath turns them into a path, and
// Enumerate collects the batches to compare with points scaled by Pts. Drawing tests render onto
// small bitmaps and compare pixels with a formula. Coordinates inside paths are in sixteenths of a
// pixel, while clips and bitmaps use whole pixels.
class PathTest : public EngineTest {};

// Converts pixels to the path's fixed-point units: 10 becomes 160.
std::vector<POINTFIX> Pts(std::initializer_list<POINTL> px) {
    std::vector<POINTFIX> out;
    for (POINTL p : px) out.push_back(POINTFIX{p.x * 16, p.y * 16});
    return out;
}

bool SamePoints(const PATHDATA& pd, const std::vector<POINTFIX>& want) {
    // The count is compared first, so the loop can't run past the end of the batch's points.
    if (pd.count != want.size()) return false;
    for (size_t i = 0; i < want.size(); ++i)
        if (pd.pptfx[i].x != want[i].x || pd.pptfx[i].y != want[i].y) return false;
    return true;
}

TEST_F(PathTest, TwoSubpathsInThreeBatchesEnumerateAsBuilt) {
    // A closed triangle of lines cut after its second point, then an open figure
    // of two Beziers.
    auto path = ddikit::MakePath(
        {FigureBuilder(1, 2).Lines({{10, 2}}).Break().Lines({{5, 9}}).Close().Done(),
         FigureBuilder(20, 20).Beziers({{21, 25}, {25, 25}, {26, 20}, {27, 15}, {31, 15}, {32, 20}}).Done()});
    // The triangle's two drawn lines and the two Beziers make 4. The line that closes the triangle
    // is not counted.
    EXPECT_EQ(path->cCurves, 4u);
    EXPECT_EQ(path->fl, ULONG(PO_BEZIERS | PO_ALL_INTEGERS));
    const auto batches = ddikit::Enumerate(path.get());
    ASSERT_EQ(batches.size(), 3u);
    // The figure was cut by Break, so its first batch begins the subpath without ending it, and
    // the end and close flags come with the second.
    EXPECT_EQ(batches[0].flags, ULONG(PD_BEGINSUBPATH));
    EXPECT_TRUE(SamePoints(batches[0], Pts({{1, 2}, {10, 2}})));
    EXPECT_EQ(batches[1].flags, ULONG(PD_ENDSUBPATH | PD_CLOSEFIGURE));
    EXPECT_TRUE(SamePoints(batches[1], Pts({{5, 9}})));
    EXPECT_EQ(batches[2].flags, ULONG(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS));
    // A Bezier batch that begins a subpath carries the start point too: 1 + 2 * 3 = 7 points.
    EXPECT_TRUE(SamePoints(batches[2], Pts({{20, 20}, {21, 25}, {25, 25}, {26, 20}, {27, 15}, {31, 15}, {32, 20}})));
    RECTFX b;
    PATHOBJ_vGetBounds(path.get(), &b);
    EXPECT_EQ(b.xLeft, 16);
    EXPECT_EQ(b.yTop, 2 * 16);
    EXPECT_EQ(b.xRight, 32 * 16 + 1);  // exclusive of the right and bottom edges
    // The bounds enclose the control points and not just the curve: the first Bezier reaches down
    // to 23.75, but its control points at 25 decide the edge, 25 * 16 + 1 = 401.
    EXPECT_EQ(b.yBottom, 25 * 16 + 1);
    // Enumeration starts over.
    EXPECT_EQ(ddikit::Enumerate(path.get()).size(), 3u);
}

TEST_F(PathTest, BatchesNeverMixLinesAndBeziersAndKeepWholeCurves) {
    auto path = ddikit::MakePath(
        {FigureBuilder(0, 0).Lines({{1, 0}, {2, 0}}).Beziers({{3, 1}, {4, 1}, {5, 0}, {6, 1}, {7, 1}, {8, 0}}).Done()},
        5);
    const auto batches = ddikit::Enumerate(path.get());
    std::vector<std::pair<FLONG, ULONG>> got;
    for (const auto& b : batches) got.emplace_back(b.flags, b.count);
    // The limit of five points leaves room for two more after the three line points, but Beziers
    // need a batch of their own. Two curves would take six points, so they are split into three
    // and three.
    EXPECT_EQ(got, (std::vector<std::pair<FLONG, ULONG>>{
                       {PD_BEGINSUBPATH, 3}, {PD_BEZIERS, 3}, {PD_BEZIERS | PD_ENDSUBPATH, 3}}));
    // An empty path enumerates nothing and has empty bounds.
    auto empty = ddikit::MakePath({});
    PATHDATA pd;
    EXPECT_FALSE(PATHOBJ_bEnum(empty.get(), &pd));
    EXPECT_EQ(pd.count, 0u);
    // The rectangle starts with ones so that the zeros checked below must have been written by the
    // call.
    RECTFX b{1, 1, 1, 1};
    PATHOBJ_vGetBounds(empty.get(), &b);
    // Joining the four edges with OR gives zero just when they are all zero.
    EXPECT_EQ(b.xLeft | b.yTop | b.xRight | b.yBottom, 0);
}

TEST_F(PathTest, ClipsEnumerateTheirRectanglesAndGiveTheirOutline) {
    auto clip = ddikit::ComplexClip({RECTL{0, 10, 5, 20}, RECTL{10, 0, 20, 5}, RECTL{6, 0, 8, 5}}, 7);
    EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(clip->iFComplexity, FC_RECT4);
    EXPECT_EQ(clip->iUniq, 7u);
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 10), 3u);
    // A count followed by the rectangles, as CLIPOBJ_bEnum fills it. With space for two, the three
    // rectangles need two calls.
    struct {
        ULONG c;
        RECTL r[2];
    } buf;
    std::vector<RECTL> seen;
    BOOL more;
    // The last rectangles arrive together with FALSE, so the buffer has to be read before the
    // result is tested. buf.c says how many of its entries are filled this time.
    do {
        more = CLIPOBJ_bEnum(clip.get(), sizeof buf, reinterpret_cast<ULONG*>(&buf));
        seen.insert(seen.end(), buf.r, buf.r + buf.c);
    } while (more);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].left, 6);  // top to bottom, then left to right
    EXPECT_EQ(seen[1].left, 10);
    EXPECT_EQ(seen[2].top, 10);
    // The limit of 2 is below the three rectangles, so the count is not given and 0xFFFFFFFF comes
    // back.
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), FALSE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu);

    PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip.get());
    ASSERT_NE(outline, nullptr);
    const auto batches = ddikit::Enumerate(outline);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].flags, ULONG(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE));
    // The outline keeps the order in which the clip was built, so its first figure is the
    // rectangle that the sorted enumeration gave last.
    EXPECT_TRUE(SamePoints(batches[0], Pts({{0, 10}, {5, 10}, {5, 20}, {0, 20}})));
    // The outline was made for the caller, who has to delete it.
    EngDeletePath(outline);
    EXPECT_EQ(ddikit::CallsNamed("EngDeletePath").back().args, "");

    ddikit::FailEngine("CLIPOBJ_ppoGetPath");
    EXPECT_EQ(CLIPOBJ_ppoGetPath(clip.get()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

TEST_F(PathTest, FillsFollowTheFillModeAndPixelCentres) {
    // Two overlapping squares, the second one drawn the same way round: the
    // overlap is a hole in alternate mode and filled in winding mode.
    auto path = ddikit::MakePath({FigureBuilder(1, 1).Lines({{5, 1}, {5, 5}, {1, 5}}).Close().Done(),
                                  FigureBuilder(3, 3).Lines({{7, 3}, {7, 7}, {3, 7}}).Close().Done()});
    auto brush = ddikit::SolidBrush(1);
    for (FLONG mode : {FLONG(FP_ALTERNATEMODE), FLONG(FP_WINDINGMODE)}) {
        SCOPED_TRACE(mode);
        // A fresh bitmap for each mode keeps the pixels of the first fill from showing through the
        // hole of the second.
        Bitmap bm(BMF_1BPP, 9, 9, false);
        ASSERT_TRUE(EngFillPath(bm.so(), path.get(), nullptr, brush.get(), nullptr, 0x0D0D, mode));
        for (LONG y = 0; y < 9; ++y)
            for (LONG x = 0; x < 9; ++x) {
                // A pixel is filled when its centre is inside: for edges at 1 and 5 the centres
                // 1.5 to 4.5 qualify, so columns 1 to 4 are set and 5 is not.
                const bool a = x >= 1 && x < 5 && y >= 1 && y < 5, b = x >= 3 && x < 7 && y >= 3 && y < 7;
                // Pixel (3, 3) lies in both squares: it is set in winding mode and clear in
                // alternate mode. Pixel (1, 1) lies in one and is set in both modes.
                const bool want = mode == FP_WINDINGMODE ? (a || b) : (a != b);
                ASSERT_EQ(bm.At(x, y), want ? 1u : 0u) << x << "," << y;
            }
    }
}

TEST_F(PathTest, StrokesDrawCosmeticAndWideLines) {
    auto path = ddikit::MakePath({FigureBuilder(1, 2).Lines({{8, 2}}).Done()});
    auto pen = ddikit::SolidBrush(0xFF);
    Bitmap thin(BMF_8BPP, 10, 5);
    LINEATTRS cosmetic = ddikit::CosmeticLine();
    ASSERT_TRUE(EngStrokePath(thin.so(), path.get(), nullptr, nullptr, pen.get(), nullptr, &cosmetic, R2_COPYPEN));
    // Both end points are drawn, so a line from 1 to 8 sets eight pixels.
    EXPECT_EQ(thin.RowValues(2), (std::vector<uint32_t>{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
    EXPECT_EQ(thin.RowValues(1), std::vector<uint32_t>(10, 0));

    // A geometric line 2 pixels wide, butt ends, scaled by the transform to 4.
    Bitmap wide(BMF_8BPP, 10, 6);
    LINEATTRS geometric = ddikit::GeometricLine(2, JOIN_MITER, ENDCAP_BUTT);
    // The transform widens the pen but leaves the path where it is. The width of 4 is centred on y
    // = 2, covering rows 0 to 3, and the butt ends stop at 1 and 8, covering columns 1 to 7.
    auto scale = ddikit::ScaleXform(2, 2);
    ASSERT_TRUE(EngStrokePath(wide.so(), path.get(), nullptr, scale.get(), pen.get(), nullptr, &geometric, R2_COPYPEN));
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 10; ++x)
            ASSERT_EQ(wide.At(x, y), (x >= 1 && x < 8 && y >= 0 && y < 4) ? 0xFFu : 0u) << x << "," << y;
}

}  // namespace
