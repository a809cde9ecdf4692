// The path calls: state, clip and path records of strokes and fills, read back
// through the stream reader.
#include <algorithm>
#include <functional>

#include "tests/render/draw_fixture.h"

namespace rtest {
namespace {

using ddikit::FigureBuilder;
using vdlxstream::Record;

// DDI_ERROR as the BOOL the calls return. It is neither TRUE nor FALSE, so tests compare with the
// exact value; a plain truth test would take it for success.
constexpr BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);
constexpr MIX kCopy = 0x0D0D;  // copy pen, opaque background

// Lays words out as little-endian bytes, the form in which records are compared. 0x000A0012
// becomes 12 00 0A 00: the opcode 0x12 first and the flag byte b2 = 0x0A third.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

// Picks out path records: 0x12 for straight lines, 0x11 once a curve has occurred. The outline of
// a complex clip uses the same opcodes, so a test with such a clip must also look at the mode in
// the low three bits of b2.
std::vector<Record> PathRecords(const std::vector<Record>& records) {
    std::vector<Record> out;
    for (const Record& r : records)
        if (r.op == 0x11 || r.op == 0x12) out.push_back(r);
    return out;
}

// The cast turns count_if's signed result into the unsigned type the tests compare with.
size_t Count(const std::vector<Record>& records, uint8_t op) {
    return static_cast<size_t>(std::count_if(records.begin(), records.end(), [op](const Record& r) { return r.op == op; }));
}

// Short forms of the three path calls on the fixture's surface. State already written is
// remembered between calls, also across separate Records blocks of one test, so the order of the
// calls decides which state records appear. GrResetDrawingCaches stands for the start of a new
// page.
class PathTest : public DrawTest {
protected:
    // A null brush selects solid_, and a null clip is passed on as it is, meaning no clipping. The
    // mix defaults to an opaque copy.
    BOOL Fill(PATHOBJ* path, CLIPOBJ* clip = nullptr, BRUSHOBJ* brush = nullptr, FLONG options = FP_ALTERNATEMODE,
              MIX mix = kCopy) {
        return DrvFillPath(so(), path, clip, brush ? brush : solid_.get(), nullptr, mix, options);
    }
    // Strokes with the cosmetic line and no transform; a null pen selects solid_. Geometric lines
    // need the direct call, since neither the line nor the transform can be given here.
    BOOL Stroke(PATHOBJ* path, CLIPOBJ* clip = nullptr, BRUSHOBJ* pen = nullptr, MIX mix = kCopy) {
        return DrvStrokePath(so(), path, clip, nullptr, pen ? pen : solid_.get(), nullptr, &cosmetic_, mix);
    }
    // Pen and fill have no default here, because their combination decides between one record and
    // two.
    BOOL StrokeAndFill(PATHOBJ* path, BRUSHOBJ* pen, BRUSHOBJ* fill, FLONG options = FP_ALTERNATEMODE) {
        return DrvStrokeAndFillPath(so(), path, nullptr, nullptr, pen, &cosmetic_, fill, nullptr, kCopy, options);
    }
    // A brush that RealizeTwoColour realises as a one-bit pattern, so unlike solid_ it has to be
    // sent as pattern data.
    ddikit::Brush Hatch() { return ddikit::HatchBrush(HS_CROSS, 0x0000FF, 0xFFFFFF, so(), &RealizeTwoColour); }

    ddikit::Brush solid_ = ddikit::SolidBrush(0x00FF0000);  // red in the engine's blue-low form
    LINEATTRS cosmetic_ = ddikit::CosmeticLine();
};

TEST_F(PathTest, FilledClosedTriangleWritesItsStateAndOnePathRecord) {
    ddikit::Path path = Triangle(10, 20);
    std::vector<Record> records = Records([&] { EXPECT_EQ(Fill(path.get(), nullptr, nullptr, FP_WINDINGMODE), TRUE); });
    // A fill writes its state before its path: brush, colours, background mode, ROP. This is an
    // ASSERT because the checks below index the records by position.
    ASSERT_EQ(Ops(records), (std::vector<uint8_t>{0x40, 0x30, 0x32, 0x31, 0x12}));
    // Twelve bytes: opcode, length, flags 0x09, a zero, three bytes of foreground, three of
    // background and two zeros that round the record up to whole words.
    EXPECT_EQ(records[1].bytes, (std::vector<uint8_t>{0x30, 12, 0x09, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}))
        << "red first, then the white background of an opaque fill";
    EXPECT_EQ(records[2].b1, 2);
    EXPECT_EQ(records[3].b1, 0xCC);
    // The flag byte 0x0A is 0x08 for closed plus mode 2 for a winding fill. Bounds are whole
    // pixels but points are in sixteenths, so (10, 20) is stored as 160, 320. The closing edge is
    // not a segment of its own: three corners give two segments. In all 7 + 3 + 6 = 16 words, the
    // 64 bytes of the second word.
    EXPECT_EQ(records[4].bytes, Words({0x000A0012, 64, 10, 20, 20, 30, 9,  // head: winding, closed; bounds; estimate
                                       2, 160, 320,                         // two segments from (10, 20)
                                       0, 320, 320, 0, 160, 480}));
}

TEST_F(PathTest, StrokedFiguresGoOnePerRecordWhenClosedFilledOnesTogether) {
    ddikit::Path two = ddikit::MakePath({FigureBuilder(0, 0).Lines({{10, 0}, {0, 10}}).Close().Done(),
                                         FigureBuilder(30, 40).Lines({{40, 40}, {30, 50}}).Close().Done()});
    std::vector<Record> stroked = PathRecords(Records([&] { EXPECT_EQ(Stroke(two.get()), TRUE); }));
    ASSERT_EQ(stroked.size(), 2u);
    // Each record repeats the union of both figures, 0, 0 to 40, 50, although the first triangle
    // alone ends at 10, 10. The estimate, by contrast, covers the record's own figure.
    for (const Record& r : stroked) {
        EXPECT_EQ(r.op, 0x12);
        EXPECT_EQ(r.b2, 0x08);
        EXPECT_EQ(r.rect, (vdlxstream::Rect{0, 0, 40, 50})) << "the bounds of the whole path";
        EXPECT_EQ(r.estimate, 9u);
    }
    // Points are in sixteenths of a pixel, so the second figure starts at x = 480.
    EXPECT_EQ(stroked[1].subpaths[0].x, 30 * 16);

    std::vector<Record> filled = PathRecords(Records([&] { EXPECT_EQ(Fill(two.get()), TRUE); }));
    ASSERT_EQ(filled.size(), 1u);
    // 0x19 is 0x10 for more than one subpath, 0x08 for closed and mode 1 for an alternate fill.
    EXPECT_EQ(filled[0].b2, 0x19);
    EXPECT_EQ(filled[0].estimate, 3 * 4 + 3 + 3 + 1u);

    ddikit::Path open = ddikit::MakePath({FigureBuilder(0, 0).Lines({{10, 0}}).Done(),
                                          FigureBuilder(30, 40).Lines({{40, 40}}).Done()});
    std::vector<Record> openStroke = PathRecords(Records([&] { EXPECT_EQ(Stroke(open.get()), TRUE); }));
    ASSERT_EQ(openStroke.size(), 1u) << "open figures stay in one record";
    // 0x10 alone: several subpaths, not closed, mode 0 for a stroke.
    EXPECT_EQ(openStroke[0].b2, 0x10);
}

// Stroking closed figures gives one record per figure, which makes the opcode of each visible. The
// first is written before a curve has been seen and keeps 0x12; the third has only a line but
// follows the curve.
TEST_F(PathTest, CurveOpcodeFromTheFirstSubpathWithACurve) {
    ddikit::Path path = ddikit::MakePath(
        {FigureBuilder(0, 0).Lines({{10, 0}, {10, 10}}).Close().Done(),
         FigureBuilder(20, 20).Beziers({{30, 20}, {30, 30}, {20, 30}}).Close().Done(),
         FigureBuilder(50, 50).Lines({{60, 50}}).Close().Done()});
    std::vector<Record> paths = PathRecords(Records([&] { EXPECT_EQ(Stroke(path.get()), TRUE); }));
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0].op, 0x12);
    EXPECT_EQ(paths[1].op, 0x11);
    EXPECT_EQ(paths[1].estimate, 10u);
    EXPECT_EQ(paths[2].op, 0x11) << "the curve opcode holds for the rest of the path";
}

// The engine may hand a path over in pieces of any size, even cut in the middle of a figure. The
// record must depend on the points alone, so the whole path's bytes serve as the reference for
// each way of cutting it.
TEST_F(PathTest, BatchSplitsDoNotChangeTheRecord) {
    auto figures = [](bool breaks) {
        FigureBuilder a(1, 2);
        a.Lines({{5, 2}, {5, 6}});
        if (breaks) a.Break();
        a.Lines({{7, 7}}).Beziers({{8, 8}, {9, 9}, {10, 8}, {11, 7}, {12, 6}, {13, 5}});
        if (breaks) a.Break();
        a.Lines({{1, 9}}).Close();
        return std::vector<plat::eng::Figure>{a.Done(), FigureBuilder(20, 20).Lines({{25, 25}}).Done()};
    };
    ddikit::Path whole = ddikit::MakePath(figures(false));
    const std::vector<Record> expected = PathRecords(Records([&] { EXPECT_EQ(Fill(whole.get()), TRUE); }));
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(expected[0].op, 0x11);
    EXPECT_EQ(expected[0].subpaths.size(), 2u);
    // Three lines, two curves from the six Bezier points, and one more line make six; closing the
    // figure adds none.
    EXPECT_EQ(expected[0].subpaths[0].segments.size(), 6u);
    for (size_t batch : {1, 2, 3, 4, 7}) {
        for (bool breaks : {false, true}) {
            SCOPED_TRACE(testing::Message() << "batches of " << batch << (breaks ? " with breaks" : ""));
            ddikit::Path split = ddikit::MakePath(figures(breaks), batch);
            // Without this the comparison could pass on a path that was never cut: more than two
            // batches means that at least one of the two figures really was divided.
            ASSERT_GT(ddikit::Enumerate(split.get()).size(), 2u);
            std::vector<Record> got = PathRecords(Records([&] { EXPECT_EQ(Fill(split.get()), TRUE); }));
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].bytes, expected[0].bytes);
        }
    }
}

// Bezier points come in threes, so a batch of four cannot be turned into curves. The state goes
// out before the points are read and therefore stays, but the path record begun after it must
// vanish completely.
TEST_F(PathTest, MalformedCurveBatchLeavesNoPartOfARecord) {
    ddikit::Path bad = ddikit::MakePath({FigureBuilder(0, 0).Beziers({{1, 1}, {2, 2}, {3, 3}, {4, 4}}).Done()});
    std::vector<Record> records = Records([&] { EXPECT_EQ(Fill(bad.get()), FALSE); });
    EXPECT_EQ(PathRecords(records).size(), 0u);
    EXPECT_EQ(Ops(records), (std::vector<uint8_t>{0x40, 0x30, 0x32, 0x31})) << "only whole state records";
    // A path without figures and a null path give a plain FALSE, not DDI_ERROR.
    ddikit::Path empty = ddikit::MakePath({});
    EXPECT_EQ(Fill(empty.get()), FALSE);
    EXPECT_EQ(Fill(nullptr), FALSE);
}

// A stroke of two closed figures needs two records, and a failure must take back both. The first
// stroke puts the state on the page, so that the second has nothing but path records left to
// write.
TEST_F(PathTest, PathRecordThatCannotBeReservedLeavesNothing) {
    ddikit::Path two = ddikit::MakePath({FigureBuilder(0, 0).Lines({{10, 0}, {0, 10}}).Close().Done(),
                                         FigureBuilder(30, 40).Lines({{40, 40}, {30, 50}}).Close().Done()});
    ASSERT_EQ(Stroke(two.get()), TRUE);  // the state is on the page
    // A closed triangle takes 64 bytes, so 100 bytes hold the first record but not the second. The
    // position and count are read after this call, since making the room itself moves the write
    // position.
    LeaveRoom(100);
    const uint8_t* before = s()->current->write;
    const int32_t records = s()->records;
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(Stroke(two.get()), FALSE);
    plattest::FailAllocationAfter(0);
    // Both the write position and the record count must be as before; a first figure left behind
    // would show up in either.
    EXPECT_EQ(s()->current->write, before);
    EXPECT_EQ(s()->records, records);
}

TEST_F(PathTest, RectangleClipIsWrittenOnceAndResetOnce) {
    ddikit::Path path = Triangle(10, 10);
    ddikit::Clip rect = ddikit::RectClip(RECTL{5, 6, 50, 60}, 3);
    ddikit::Clip trivial = ddikit::TrivialClip();
    // Three fills in the same rectangle share one clip record. The trivial clip then lifts it with
    // one 0x37, and the null clip after it finds nothing left to lift.
    std::vector<Record> records = Records([&] {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Fill(path.get(), rect.get()), TRUE);
        EXPECT_EQ(Fill(path.get(), trivial.get()), TRUE);
        EXPECT_EQ(Fill(path.get(), nullptr), TRUE);
    });
    EXPECT_EQ(Count(records, 0x10), 1u);
    EXPECT_EQ(Count(records, 0x37), 1u);
    EXPECT_EQ(Count(records, 0x12), 5u);
    const auto clip = std::find_if(records.begin(), records.end(), [](const Record& r) { return r.op == 0x10; });
    ASSERT_NE(clip, records.end());
    // Six words, 24 bytes. The flag byte holds clip mode 5, and the rectangle is in whole pixels,
    // not in sixteenths as path points are.
    EXPECT_EQ(clip->bytes, Words({0x00050010, 24, 5, 6, 50, 60}));

    // A new page: the same rectangle again, and a trivial clip after a clipped page.
    EXPECT_EQ(Fill(path.get(), rect.get()), TRUE);
    // Resetting the caches forgets which rectangle was written but not that a clip was in force,
    // so the next unclipped fill still writes one 0x37. After that fill a further reset leaves
    // nothing to lift, and the count is 0.
    GrResetDrawingCaches(pdev());
    EXPECT_EQ(Count(Records([&] { EXPECT_EQ(Fill(path.get(), nullptr), TRUE); }), 0x37), 1u);
    GrResetDrawingCaches(pdev());
    EXPECT_EQ(Count(Records([&] { EXPECT_EQ(Fill(path.get(), nullptr), TRUE); }), 0x37), 0u);
    EXPECT_EQ(Count(Records([&] { EXPECT_EQ(Fill(path.get(), rect.get()), TRUE); }), 0x10), 1u);
    GrResetDrawingCaches(pdev());
    EXPECT_EQ(Count(Records([&] { EXPECT_EQ(Fill(path.get(), rect.get()), TRUE); }), 0x10), 1u)
        << "the same rectangle on the next page";
}

// An id of 0 gives a clip no identity, so its outline is written for both fills. With id 7 the
// second fill recognises the clip and goes on under the outline already on the page.
TEST_F(PathTest, ComplexClipIsKeptByItsId) {
    ddikit::Path path = Triangle(10, 10);
    for (ULONG uniq : {0u, 7u}) {
        SCOPED_TRACE(uniq);
        ddikit::Clip clip = ddikit::ComplexClip({RECTL{0, 0, 20, 10}, RECTL{0, 10, 40, 30}}, uniq);
        std::vector<Record> records = Records([&] {
            EXPECT_EQ(Fill(path.get(), clip.get()), TRUE);
            EXPECT_EQ(Fill(path.get(), clip.get()), TRUE);
        });
        std::vector<Record> clips;
        // The outline and the triangles are all path records; mode 5 tells the outline apart.
        for (const Record& r : PathRecords(records))
            if ((r.b2 & 7) == 5) clips.push_back(r);
        ASSERT_EQ(clips.size(), uniq ? 1u : 2u);
        EXPECT_EQ(clips[0].b2, 0x1D) << "clip mode, closed, two subpaths";
        EXPECT_EQ(clips[0].subpaths.size(), 2u);
    }
    // Two outlines for id 0 and one for id 7 make at least three paths fetched from the engine and
    // deleted again.
    EXPECT_TRUE(ddikit::CallsNamed("EngDeletePath").size() >= 3u) << "every outline is given back";
}

TEST_F(PathTest, ClipThatCannotBeWrittenFailsTheCall) {
    ddikit::Path path = Triangle(10, 10);
    ddikit::Clip rect = ddikit::RectClip(RECTL{0, 0, 50, 50}, 1);
    ddikit::Clip complex = ddikit::ComplexClip({RECTL{0, 0, 20, 10}, RECTL{0, 10, 40, 30}}, 9);
    std::vector<Record> records = Records([&] {
        EXPECT_EQ(Fill(path.get(), rect.get()), TRUE);
        // The rectangle from the first fill is still in force here. Going on without the new
        // outline would draw the triangle in the wrong area, so the call has to fail.
        ddikit::FailEngine("CLIPOBJ_ppoGetPath");
        EXPECT_EQ(Fill(path.get(), complex.get()), FALSE);
    });
    EXPECT_EQ(Count(records, 0x12), 1u) << "the second fill is not drawn under the first fill's clip";

    // An outline the writer refuses (a curve batch of four points) fails the call too.
    plat::eng::ClipRequest shape;
    shape.complexity = DC_COMPLEX;
    shape.uniq = 11;
    shape.bounds = RECTL{0, 0, 10, 10};
    shape.rects = {shape.bounds};
    // The engine supplies this outline without trouble; it is the writing that fails, on a curve
    // batch that is not a multiple of three.
    shape.outline = {FigureBuilder(0, 0).Beziers({{1, 1}, {2, 2}, {3, 3}, {4, 4}}).Done()};
    ddikit::Clip malformed(plat::eng::CreateClip(shape));
    records = Records([&] { EXPECT_EQ(Fill(path.get(), malformed.get()), FALSE); });
    EXPECT_EQ(Count(records, 0x12), 0u);
    // The failed attempt must not have stored id 9 as the current clip, or this fill would skip
    // the outline.
    EXPECT_EQ(Fill(path.get(), complex.get()), TRUE) << "and the clip is written when it can be";
}

TEST_F(PathTest, StrokeAndFillInOneRecordOrTwo) {
    ddikit::Path path = Triangle(10, 10);
    ddikit::Brush pen = ddikit::SolidBrush(0x000000FF);
    // Two solid brushes fit one path record, since the colour record has room for the pen beside
    // the fill colours. Mode 3 is stroke with alternate fill, mode 4 stroke with winding fill.
    std::vector<Record> one = Records([&] { EXPECT_EQ(StrokeAndFill(path.get(), pen.get(), solid_.get()), TRUE); });
    std::vector<Record> paths = PathRecords(one);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].b2 & 7, 3);
    const auto colours = std::find_if(one.begin(), one.end(), [](const Record& r) { return r.op == 0x30; });
    ASSERT_NE(colours, one.end());
    EXPECT_EQ(colours->b2, 0x19) << "opaque, with the pen";
    // The order is fill colour, background, pen. The flag 0x10 in 0x19 announces the third colour.
    EXPECT_EQ(colours->colours, (std::vector<uint32_t>{0xFF0000, 0xFFFFFF, 0x0000FF}));
    EXPECT_EQ(PathRecords(Records([&] {
                  EXPECT_EQ(StrokeAndFill(path.get(), pen.get(), solid_.get(), FP_WINDINGMODE), TRUE);
              }))[0].b2 & 7,
              4);

    // Pattern and solid pen need different brush state, so the call splits: the pattern and the
    // fill first, then the solid brush and the stroke, which lands on top of the fill.
    ddikit::Brush hatch = Hatch();
    std::vector<Record> two = Records([&] { EXPECT_EQ(StrokeAndFill(path.get(), pen.get(), hatch.get()), TRUE); });
    paths = PathRecords(two);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].b2 & 7, 1) << "the fill";
    EXPECT_EQ(paths[1].b2 & 7, 0) << "the stroke";
    EXPECT_EQ(Count(two, 0x40), 2u) << "the pattern, then the solid pen";
}

TEST_F(PathTest, ColourPatternPaintsItsBackgroundWhateverTheMix) {
    ddikit::Path path = Triangle(10, 10);
    ddikit::Brush colour = ddikit::HatchBrush(HS_CROSS, 0, 0, so(), &RealizeColourPattern);
    ddikit::Brush hatch = Hatch();
    // The low byte 0x0D is the same copy pen as in kCopy; the high byte 0x0B leaves the background
    // untouched.
    constexpr MIX kTransparent = 0x0B0D;
    std::vector<Record> records = Records([&] {
        EXPECT_EQ(Fill(path.get(), nullptr, colour.get(), FP_ALTERNATEMODE, kTransparent), TRUE);
        EXPECT_EQ(Fill(path.get(), nullptr, hatch.get(), FP_ALTERNATEMODE, kTransparent), TRUE);
    });
    // The second fill changes brush, colours and background mode but not the ROP, so 0x31 appears
    // once. That puts its background record at index 7.
    ASSERT_EQ(Ops(records), (std::vector<uint8_t>{0x40, 0x30, 0x32, 0x31, 0x12, 0x40, 0x30, 0x32, 0x12}));
    EXPECT_EQ(records[0].b1, 0x81) << "a 24-bit pattern follows";
    EXPECT_EQ(records[0].pattern.size(), 32u * 32 * 3);
    // 0x01 is 0x09 without the 0x08 that marks an opaque background.
    EXPECT_EQ(records[1].b2, 0x01) << "the colour record follows the mix: transparent";
    EXPECT_EQ(records[2].b1, 2) << "the colour pattern is opaque";
    EXPECT_EQ(records[7].b1, 1) << "a two-colour pattern follows the mix";
}

TEST_F(PathTest, PatternPenIsLeftToTheEngine) {
    ddikit::Path path = Triangle(10, 10);
    ddikit::Brush hatch = Hatch();
    std::vector<Record> records = Records([&] {
        // FALSE asks the engine to do the drawing and is not an error, so the last error must keep
        // the value set here.
        SetLastError(1234);
        EXPECT_EQ(Stroke(path.get(), nullptr, hatch.get()), FALSE);
        EXPECT_EQ(GetLastError(), 1234u);
        // Nothing of a stroke-and-fill either: the engine draws the whole call itself.
        EXPECT_EQ(StrokeAndFill(path.get(), hatch.get(), solid_.get()), FALSE);
        // The temporary hatch lives until the end of the full expression, so its pointer stays
        // valid throughout the call.
        EXPECT_EQ(StrokeAndFill(path.get(), hatch.get(), Hatch().get()), FALSE);
    });
    EXPECT_TRUE(records.empty());
}

// A brush that cannot be realised is a real failure: DDI_ERROR with a last error, not the FALSE
// that hands a pattern pen to the engine. In the second call the pen alone could be drawn, yet the
// fill's error must be what comes back.
TEST_F(PathTest, UnrealisableBrushIsAnError) {
    ddikit::Path path = Triangle(10, 10);
    ddikit::Brush refused = ddikit::HatchBrush(HS_CROSS, 0, 0, so(), &RealizeNothing);
    std::vector<Record> records = Records([&] {
        SetLastError(0);
        EXPECT_EQ(Fill(path.get(), nullptr, refused.get()), kDdiError);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        // Cleared again, so that the second check cannot pass on the value the first call left.
        SetLastError(0);
        EXPECT_EQ(StrokeAndFill(path.get(), solid_.get(), refused.get()), kDdiError) << "not the stroke's TRUE";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    });
    EXPECT_EQ(PathRecords(records).size(), 0u);
}

TEST_F(PathTest, GeometricLinesTheDeviceCannotDrawAreRefused) {
    ddikit::Path path = Triangle(10, 10);
    std::vector<FLOAT_LONG> style = FloatStyle({5, 5});
    // The line points into the style vector, which must stay alive and unchanged while the line is
    // in use.
    LINEATTRS dashed = StyledGeometricLine(3, &style);
    ddikit::Xform flat = ddikit::ScaleXform(0, 0);
    LINEATTRS wide = ddikit::GeometricLine(4);
    std::vector<Record> records = Records([&] {
        EXPECT_EQ(DrvStrokePath(so(), path.get(), nullptr, nullptr, solid_.get(), nullptr, &dashed, kCopy), FALSE);
        EXPECT_EQ(DrvStrokePath(so(), path.get(), nullptr, flat.get(), solid_.get(), nullptr, &wide, kCopy), FALSE);
        // With a hatch fill the work would be split in two. The line has to be refused before the
        // fill is written, otherwise the engine would redraw over a half-finished result.
        EXPECT_EQ(DrvStrokeAndFillPath(so(), path.get(), nullptr, nullptr, solid_.get(), &dashed, Hatch().get(),
                                       nullptr, kCopy, 0),
                  FALSE);
    });
    EXPECT_TRUE(records.empty());
}

TEST_F(PathTest, EveryCallStartsWithTheSameChecks) {
    ddikit::Path path = Triangle(10, 10);
    // One table for the three calls, each reduced to its surface argument, so that the same checks
    // run against all of them.
    const struct {
        const char* name;
        std::function<BOOL(SURFOBJ*)> call;
    } calls[] = {
        {"stroke", [&](SURFOBJ* so) { return DrvStrokePath(so, path.get(), nullptr, nullptr, solid_.get(), nullptr, &cosmetic_, kCopy); }},
        {"fill", [&](SURFOBJ* so) { return DrvFillPath(so, path.get(), nullptr, solid_.get(), nullptr, kCopy, 0); }},
        {"stroke and fill", [&](SURFOBJ* so) {
             return DrvStrokeAndFillPath(so, path.get(), nullptr, nullptr, solid_.get(), &cosmetic_, solid_.get(), nullptr, kCopy, 0);
         }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(c.call(nullptr), kDdiError);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SURFOBJ other{};
        // This PDEV is all zeros and lacks the guard values the fixture sets on its own, so a
        // non-null pointer is not enough to be accepted.
        Pdev broken{};
        other.dhpdev = &broken;
        EXPECT_EQ(c.call(&other), kDdiError);

        std::vector<Record> records = Records([&] {
            // Skipped drawing reports success and aborted drawing reports FALSE; neither writes a
            // record. Both settings are undone before the next round of the loop needs a working
            // PDEV.
            pdev()->skipDrawing = 1;
            EXPECT_EQ(c.call(so()), TRUE);
            pdev()->skipDrawing = 0;
            pdev()->flags |= kGrPdevAborted;
            EXPECT_EQ(c.call(so()), FALSE);
            pdev()->flags &= ~kGrPdevAborted;
        });
        EXPECT_TRUE(records.empty());
    }
}

TEST_F(PathTest, SecondIdenticalStrokeWritesOnlyItsPath) {
    ddikit::Path path = Triangle(10, 10);
    std::vector<Record> page = Records([&] {
        EXPECT_EQ(Stroke(path.get()), TRUE);
        EXPECT_EQ(Stroke(path.get()), TRUE);
    });
    // A stroke puts four line records first and its colours last, unlike a fill, where the colours
    // follow the brush. The second stroke adds nothing but its 0x12.
    EXPECT_EQ(Ops(page), (std::vector<uint8_t>{0x33, 0x34, 0x35, 0x36, 0x40, 0x32, 0x31, 0x30, 0x12, 0x12}));
    GrResetDrawingCaches(pdev());
    EXPECT_EQ(Ops(Records([&] { EXPECT_EQ(Stroke(path.get()), TRUE); })),
              (std::vector<uint8_t>{0x33, 0x34, 0x35, 0x36, 0x40, 0x32, 0x31, 0x30, 0x12}))
        << "the first stroke of the next page writes its whole state";
}

TEST_F(PathTest, OutlinePointsMovedIntoABuffer) {
    ddikit::Path path = Triangle(1, 2);
    uint32_t capacity = 0;
    void* buffer = GrAllocOutlineBuffer(pdev(), path.get(), &capacity);
    ASSERT_NE(buffer, nullptr);
    // The capacity is an upper bound, 96 bytes, while the triangle itself needs 40.
    EXPECT_EQ(capacity, 2 * 40 + 16u);
    int closed = 0;
    // The last two arguments move the points, in sixteenths of a pixel: -16 is one pixel left and
    // 32 is two pixels down.
    const uint32_t length = GrWriteOutlinePoints(pdev(), path.get(), &closed, buffer, capacity, -16, 32);
    EXPECT_EQ(length, 4 + 12 + 24u);
    EXPECT_EQ(closed, 1);
    // The start (1, 2) becomes 16 - 16 = 0 and 32 + 32 = 64; the corner (11, 2) becomes 160, 64
    // and (1, 12) becomes 0, 224. Ten words make the 40 bytes, without the opcode, length and
    // bounds of a full record.
    EXPECT_EQ(Bytes(buffer, length), Words({9, 2, 0, 64, 0, 160, 64, 0, 0, 224}));
    // One byte less than needed gives 0 and not a shortened outline. A malformed curve gives 0 as
    // well, so a caller has to treat 0 as failure.
    EXPECT_EQ(GrWriteOutlinePoints(pdev(), path.get(), &closed, buffer, length - 1, 0, 0), 0u) << "too small";
    ddikit::Path bad = ddikit::MakePath({FigureBuilder(0, 0).Beziers({{1, 1}, {2, 2}}).Done()});
    EXPECT_EQ(GrWriteOutlinePoints(pdev(), bad.get(), &closed, buffer, capacity, 0, 0), 0u);
    // The buffer comes from the PDEV's pool and belongs to the caller, who returns it there.
    GrPoolFree(pdev()->pool, buffer);
}

// A small page under each clip: a stroke without clip, a fill in a rectangle
// clip and a stroke-and-fill in a complex one, read back and drawn.
TEST_F(PathTest, PageOfStrokesAndFillsUnderEachClip) {
    ddikit::Path frame = ddikit::MakePath({FigureBuilder(2, 2).Lines({{97, 2}, {97, 77}, {2, 77}}).Close().Done()});
    ddikit::Path block = ddikit::MakePath({FigureBuilder(0, 0).Lines({{60, 0}, {60, 40}, {0, 40}}).Close().Done()});
    ddikit::Path wave = ddikit::MakePath(
        {FigureBuilder(50, 45).Beziers({{60, 45}, {70, 75}, {90, 75}}).Lines({{90, 45}}).Close().Done()});
    ddikit::Clip rect = ddikit::RectClip(RECTL{10, 10, 30, 30}, 4);
    ddikit::Clip complex = ddikit::ComplexClip({RECTL{50, 45, 70, 60}, RECTL{50, 60, 95, 78}}, 5);
    ddikit::Brush blue = ddikit::SolidBrush(0x00FF0000 >> 16);  // blue low: 0x0000FF is blue
    ddikit::Brush green = ddikit::SolidBrush(0x0000FF00);

    vdlxstream::Page page = ReadBack([&] {
        EXPECT_EQ(Stroke(frame.get()), TRUE);
        EXPECT_EQ(Fill(block.get(), rect.get(), blue.get()), TRUE);
        EXPECT_EQ(DrvStrokeAndFillPath(so(), wave.get(), complex.get(), nullptr, solid_.get(), &cosmetic_,
                                       green.get(), nullptr, kCopy, FP_WINDINGMODE),
                  TRUE);
    });
    std::vector<uint8_t> ops;
    for (const Record& r : page.records) ops.push_back(r.op);
    // The solid brush, background mode and ROP from the stroke serve all three calls. The fill
    // writes its colours before the clip, while stroke-and-fill writes the clip outline first.
    EXPECT_EQ(ops, (std::vector<uint8_t>{0x60,
                                         0x33, 0x34, 0x35, 0x36, 0x40, 0x32, 0x31, 0x30, 0x12,  // stroke, no clip
                                         0x30, 0x10, 0x12,                                      // fill in a rectangle
                                         0x12, 0x30, 0x11,  // stroke and fill in the complex clip's outline
                                         0x61}));
    ASSERT_EQ(page.records.size(), 17u);
    EXPECT_EQ(page.records[11].b2, 5);
    EXPECT_EQ(page.records[12].b2, 0x09);
    EXPECT_EQ(page.records[13].b2, 0x1D);
    // 0x08 for closed plus mode 4, stroke with winding fill. The opcode is 0x11 because the wave
    // contains a curve.
    EXPECT_EQ(page.records[15].b2, 0x0C);

    vdlxstream::Picture picture;
    vdlxstream::Error error;
    ASSERT_TRUE(vdlxstream::Draw(page, &picture, &error)) << error.message;
    // Pixels are stored row by row; widening y first keeps the product in size_t.
    auto at = [&](int x, int y) { return picture.pixels[static_cast<size_t>(y) * picture.width + x]; };
    // The three samples lie on the frame's top edge, inside both block and rectangle, and inside
    // the block but right of the clip's edge at 30.
    EXPECT_EQ(at(50, 2), 0xFF0000u) << "the red frame";
    EXPECT_EQ(at(20, 20), 0x0000FFu) << "blue inside the rectangle clip";
    EXPECT_EQ(at(40, 20), 0xFFFFFFu) << "nothing of the block outside the clip";
}

}  // namespace
}  // namespace rtest
