// Text output on a vector page: the records of one call on each path, the
// opaque and extra boxes, outlines, and the calls the module hands back.
#include <string>

#include "render/gr_text.h"
#include "tests/render/draw_fixture.h"

namespace {

using vdlxstream::Record;
constexpr MIX kCopy = 0x0D0D;

class TextOutTest : public rtest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        pdev()->osVersion.dwMajorVersion = 6;
        shape_.cell = {6, 8};
        shape_.ascent = 8;
        shape_.uniq = 31;
        font_ = ddikit::SyntheticFont(shape_);
        string_ = ddikit::MakeString(font_.get(), u"ABC", {10, 50}, true, 0, SO_HORIZONTAL);
    }
    BOOL Out(RECTL* extra = nullptr, RECTL* opaque = nullptr, BRUSHOBJ* opaqueBrush = nullptr,
             CLIPOBJ* clip = nullptr) {
        return GrTextOut(so(), string_.get(), font_.get(), clip, extra, opaque, black_.get(), opaqueBrush, nullptr,
                         kCopy);
    }
    ddikit::SyntheticSpec shape_;
    ddikit::Font font_;
    ddikit::String string_;
    ddikit::Brush black_ = ddikit::SolidBrush(0);
};

TEST_F(TextOutTest, TextByNameWritesItsStateOnceAndTheStringEachTime) {
    pdev()->glyphDownload = 0;
    const auto records = Records([&] {
        EXPECT_TRUE(Out());
        EXPECT_TRUE(Out());
    });
    EXPECT_EQ(Ops(records), (std::vector<uint8_t>{0x40, 0x30, 0x32, 0x31, 0x50, 0x52, 0x52}))
        << "brush, colours, background, ROP and font once; the text twice";
    EXPECT_EQ(records[5].chars, u"ABC");
}

TEST_F(TextOutTest, OpaqueAndExtraBoxesAreFilledRectangles) {
    pdev()->glyphDownload = 0;
    RECTL opaque{5, 30, 40, 55};
    RECTL extra[3] = {{10, 52, 30, 53}, {10, 45, 30, 46}, {0, 0, 0, 0}};
    ddikit::Brush white = ddikit::SolidBrush(0xFFFFFF);
    const auto records = Records([&] { EXPECT_TRUE(Out(extra, &opaque, white.get())); });
    ASSERT_EQ(Ops(records), (std::vector<uint8_t>{0x30, 0x32, 0x31, 0x10, 0x40, 0x30, 0x50, 0x52, 0x10, 0x10}))
        << "the opaque box in its own colours without a pattern record, then the text, then two extra boxes";
    EXPECT_EQ(records[3].rect.left, 5);
    EXPECT_EQ(records[3].rect.bottom, 55);
    EXPECT_EQ(records[8].rect.top, 52);
    EXPECT_EQ(records[9].rect.top, 45);
}

TEST_F(TextOutTest, DownloadPathAndOutlines) {
    pdev()->glyphDownload = 1;
    auto records = Records([&] { EXPECT_TRUE(Out()); });
    std::vector<uint8_t> ops = Ops(records);
    EXPECT_EQ(std::vector<uint8_t>(ops.begin() + 4, ops.end()), (std::vector<uint8_t>{0x56, 0x54, 0x54, 0x54, 0x55}));

    // The print method that sends the page as an image keeps text by name; a
    // font the licence keeps from installing goes as outlines.
    pdev()->printMethod = 5;
    shape_.fsType = 0x0004;
    shape_.uniq = 32;
    font_ = ddikit::SyntheticFont(shape_);
    string_ = ddikit::MakeString(font_.get(), u"AB", {10, 50}, true, 0, SO_HORIZONTAL);
    records = Records([&] { EXPECT_TRUE(Out()); });
    ops = Ops(records);
    ASSERT_EQ(std::vector<uint8_t>(ops.end() - 3, ops.end()), (std::vector<uint8_t>{0x50, 0x51, 0x51}));
    const Record& a = records[records.size() - 2];
    EXPECT_EQ(a.b2, 1) << "outline cell";
    EXPECT_EQ(a.ch, u'A');
    EXPECT_EQ(a.rect.right - a.rect.left, shape_.cell.cx);
    ASSERT_FALSE(a.subpaths.empty());
}

TEST_F(TextOutTest, CallsTheModuleCannotTakeAndBandedPages) {
    SetLastError(0);
    EXPECT_FALSE(GrTextOut(so(), nullptr, font_.get(), nullptr, nullptr, nullptr, black_.get(), nullptr, nullptr, kCopy));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GrTextOut(so(), string_.get(), nullptr, nullptr, nullptr, nullptr, black_.get(), nullptr, nullptr,
                           kCopy));
    EXPECT_FALSE(GrTextOut(so(), string_.get(), font_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           kCopy))
        << "no foreground brush";
    pdev()->skipDrawing = 1;
    EXPECT_TRUE(Out());
    pdev()->skipDrawing = 0;
    pdev()->flags |= kGrPdevAborted;
    EXPECT_FALSE(Out());
    pdev()->flags &= ~kGrPdevAborted;

    pdev()->banded = 1;
    const size_t before = ddikit::CallsNamed("EngTextOut").size();
    (void)Out();
    const auto calls = ddikit::CallsNamed("EngTextOut");
    ASSERT_EQ(calls.size(), before + 1) << "a banded page draws through the engine";
    EXPECT_EQ(s()->records, 0) << "and writes no record";
}

}  // namespace
