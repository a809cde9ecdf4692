// Text output on a vector page: the records of one call on each path, the
// opaque and extra boxes, outlines, the calls the module hands back, and a page
// of text by name and downloaded text against a kept dump of its records.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "render/gr_text.h"
#include "tests/render/draw_fixture.h"
#include "tests/support/testkit.h"

namespace {

using vdlxstream::Record;
// Both bytes are R2_COPYPEN, the low one for the foreground mix and the high one for the
// background mix.
constexpr MIX kCopy = 0x0D0D;

// A record as the reader decodes it, one line of its fields (those the record
// carries, zeros left out) and one of its bytes in hex.
std::string Dump(const Record& r) {
    std::ostringstream o;
    // The hex helper and the loops below share this buffer, so its text must be copied or streamed
    // before the next snprintf overwrites it.
    char buf[64];
    auto hex = [&](const std::vector<uint8_t>& bytes) {
        std::string h;
        for (uint8_t b : bytes) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            h += buf;
        }
        return h;
    };
    // A zero field and one the record lacks look the same here. The raw bytes at the end of the
    // dump still tell them apart.
    auto num = [&](std::initializer_list<std::pair<const char*, long long>> fields) {
        for (const auto& [name, v] : fields)
            if (v) o << ' ' << name << '=' << v;
    };
    auto rect = [&](const char* name, const vdlxstream::Rect& x) {
        if (x.left || x.top || x.right || x.bottom)
            o << ' ' << name << '=' << x.left << ',' << x.top << ',' << x.right << ',' << x.bottom;
    };
    std::snprintf(buf, sizeof buf, "%02x %02x %02x %02x", r.op, r.b1, r.b2, r.b3);
    o << "record " << buf << " length=" << r.length;
    rect("rect", r.rect);
    rect("rect2", r.rect2);
    num({{"x", r.x}, {"y", r.y}});
    for (uint32_t c : r.colours) {
        std::snprintf(buf, sizeof buf, "%06x", c);
        o << " colour=" << buf;
    }
    num({{"estimate", r.estimate}});
    for (const vdlxstream::Subpath& sp : r.subpaths) {
        o << " subpath=" << sp.x << ',' << sp.y;
        for (const vdlxstream::Segment& seg : sp.segments) {
            o << (seg.bezier ? " bezier" : " line");
            // A Bezier segment prints six numbers, three points, and a line prints two. The first
            // follows an equals sign and the rest follow commas.
            for (int i = 0; i < (seg.bezier ? 6 : 2); ++i) o << (i ? ',' : '=') << seg.pts[i];
        }
    }
    num({{"lineWidth", r.lineWidth}, {"value", r.value}});
    if (!r.pattern.empty()) o << " pattern=" << hex(r.pattern);
    num({{"style", r.style},
         {"weight", r.weight},
         {"escapement", r.escapement},
         {"emWidth", r.emWidth},
         {"emHeight", r.emHeight},
         {"defaultChar", r.defaultChar}});
    // Going through c_str() ends the name at its first NUL, so padding after it does not reach the
    // dump.
    if (!r.face.empty()) o << " face=\"" << r.face.c_str() << '"';
    num({{"ch", r.ch}});
    // Advances bypass the num helper, so a zero advance is printed and the list keeps its length.
    for (int16_t a : r.advances) o << " advance=" << a;
    if (!r.chars.empty()) {
        o << " chars=";
        for (char16_t c : r.chars) {
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            // Printable ASCII goes out as it is, and other units as a four-digit escape, so the
            // dump stays plain ASCII whatever the text holds.
            o << (c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : std::string(buf));
        }
    }
    num({{"bitmapX", r.bitmapX},
         {"bitmapY", r.bitmapY},
         {"bitmapWidth", r.bitmapWidth},
         {"bitmapHeight", r.bitmapHeight},
         {"byteCount", r.byteCount},
         {"compression", r.compression}});
    if (!r.bitmap.empty()) o << " bitmap=" << hex(r.bitmap);
    for (const vdlxstream::RunEntry& e : r.run) o << " run=" << e.dx << ',' << e.dy << ',' << e.ch;
    num({{"width", r.width}, {"height", r.height}, {"dpiX", r.dpiX}, {"dpiY", r.dpiY}});
    o << "\n  bytes " << hex(r.bytes) << '\n';
    return o.str();
}

// The font request stays a member so that a test can change one field and build another font from
// it. The string is made from the font, so replacing font_ means making string_ again before the
// next Out.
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
    // Draws string_ with the black brush and hands back the module's answer unchecked, so the
    // caller decides whether success or refusal is expected. Arguments left out go to DrvTextOut
    // as null.
    BOOL Out(RECTL* extra = nullptr, RECTL* opaque = nullptr, BRUSHOBJ* opaqueBrush = nullptr,
             CLIPOBJ* clip = nullptr) {
        return DrvTextOut(so(), string_.get(), font_.get(), clip, extra, opaque, black_.get(), opaqueBrush, nullptr,
                          kCopy);
    }
    ddikit::SyntheticFontRequest shape_;
    ddikit::Font font_;
    ddikit::String string_;
    ddikit::Brush black_ = ddikit::SolidBrush(0);
};

TEST_F(TextOutTest, TextByNameWritesItsStateOnceAndTheStringEachTime) {
    pdev()->glyphDownload = 0;
    // Both calls run inside one recording, so the second finds the state the first has written and
    // adds only its text record.
    const auto records = Records([&] {
        EXPECT_TRUE(Out());
        EXPECT_TRUE(Out());
    });
    EXPECT_EQ(Ops(records), (std::vector<uint8_t>{0x40, 0x30, 0x32, 0x31, 0x50, 0x52, 0x52}))
        << "brush, colours, background, ROP and font once; the text twice";
    // Five state records come first, so index 5 is the text of the first call.
    EXPECT_EQ(records[5].chars, u"ABC");
}

TEST_F(TextOutTest, OpaqueAndExtraBoxesAreFilledRectangles) {
    pdev()->glyphDownload = 0;
    RECTL opaque{5, 30, 40, 55};
    // The extra rectangles carry no count: the all-zero one ends the list and must stay last.
    RECTL extra[3] = {{10, 52, 30, 53}, {10, 45, 30, 46}, {0, 0, 0, 0}};
    ddikit::Brush white = ddikit::SolidBrush(0xFFFFFF);
    const auto records = Records([&] { EXPECT_TRUE(Out(extra, &opaque, white.get())); });
    // Colours appear twice because the box and the text each need their own. The checks below
    // index into this order, with the opaque box at 3 and the extra boxes at 8 and 9, so a
    // mismatch has to stop the test here.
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
    // The first four records are skipped and only the tail is compared. Its three 0x54 records
    // match the three characters of the string.
    EXPECT_EQ(std::vector<uint8_t>(ops.begin() + 4, ops.end()), (std::vector<uint8_t>{0x56, 0x54, 0x54, 0x54, 0x55}));

    // The print method that sends the page as an image keeps text by name; a
    // font the licence keeps from installing goes as outlines.
    pdev()->printMethod = 5;
    shape_.fsType = 0x0004;
    // The changed font gets a number of its own, so it is not mistaken for the font 31 drawn just
    // before.
    shape_.uniq = 32;
    font_ = ddikit::SyntheticFont(shape_);
    // The old string belonged to the font just replaced, so it is built again, now with two
    // characters.
    string_ = ddikit::MakeString(font_.get(), u"AB", {10, 50}, true, 0, SO_HORIZONTAL);
    records = Records([&] { EXPECT_TRUE(Out()); });
    ops = Ops(records);
    // Only the last three records matter: one 0x50, then one 0x51 for each of the two characters.
    ASSERT_EQ(std::vector<uint8_t>(ops.end() - 3, ops.end()), (std::vector<uint8_t>{0x50, 0x51, 0x51}));
    // Second from the end is the first of the two outline records, the one for A.
    const Record& a = records[records.size() - 2];
    EXPECT_EQ(a.b2, 1) << "outline cell";
    EXPECT_EQ(a.ch, u'A');
    EXPECT_EQ(a.rect.right - a.rect.left, shape_.cell.cx);
    ASSERT_FALSE(a.subpaths.empty());
}

// A missing string, font or foreground brush is refused in turn, with the other arguments valid.
// The page states follow, and each is undone before the next so that only one acts at a time.
TEST_F(TextOutTest, CallsTheModuleCannotTakeAndBandedPages) {
    SetLastError(0);
    EXPECT_FALSE(DrvTextOut(so(), nullptr, font_.get(), nullptr, nullptr, nullptr, black_.get(), nullptr, nullptr,
                            kCopy));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(DrvTextOut(so(), string_.get(), nullptr, nullptr, nullptr, nullptr, black_.get(), nullptr, nullptr,
                            kCopy));
    EXPECT_FALSE(DrvTextOut(so(), string_.get(), font_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            kCopy))
        << "no foreground brush";
    // Skipped drawing still answers TRUE, so the caller takes the text as done, whereas an aborted
    // page answers FALSE.
    pdev()->skipDrawing = 1;
    EXPECT_TRUE(Out());
    pdev()->skipDrawing = 0;
    pdev()->flags |= kGrPdevAborted;
    EXPECT_FALSE(Out());
    pdev()->flags &= ~kGrPdevAborted;

    pdev()->banded = 1;
    // The log may already hold calls from earlier on, so the test compares the count before and
    // after instead of expecting exactly one.
    const size_t before = ddikit::CallsNamed("EngTextOut").size();
    (void)Out();
    const auto calls = ddikit::CallsNamed("EngTextOut");
    ASSERT_EQ(calls.size(), before + 1) << "a banded page draws through the engine";
    EXPECT_EQ(s()->records, 0) << "and writes no record";
}

// One line in a device font (text by name) and one in a downloaded font on one
// page, every record and field as the reader decodes them against a kept dump.
TEST_F(TextOutTest, ALineByNameAndALineDownloadedMatchTheKeptStream) {
    ddikit::SyntheticFontRequest downloaded;
    downloaded.family = u"Test Serif";
    downloaded.chars = u"ABCD";
    downloaded.cell = {9, 11};
    downloaded.ascent = 9;
    downloaded.height = 12;
    // This number differs from the fixture font's 31, which keeps the two fonts of the page apart.
    downloaded.uniq = 33;
    ddikit::Font other = ddikit::SyntheticFont(downloaded);
    // The line runs against the order of the font's character list, so a mix-up between a
    // character's place in the font and its place in the line would show in the dump.
    ddikit::String line = ddikit::MakeString(other.get(), u"DCBA", {12, 70}, true, 0, SO_HORIZONTAL);

    const vdlxstream::Page page = ReadBack([&] {
        // The switch is set before each call, so one page carries both paths, and the second line
        // is written on top of whatever state the first has left.
        pdev()->glyphDownload = 0;
        EXPECT_TRUE(Out());
        pdev()->glyphDownload = 1;
        EXPECT_TRUE(DrvTextOut(so(), line.get(), other.get(), nullptr, nullptr, nullptr, black_.get(), nullptr,
                               nullptr, kCopy));
    });
    std::string dump;
    for (const Record& r : page.records) dump += Dump(r);

    const std::string path = testkit::SourceDir() + "/tests/render/golden/text_lines.txt";
    // Binary mode keeps line endings as stored. Dump writes bare newlines, so a kept file with
    // other line endings would not match.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::ostringstream kept;
    kept << in.rdbuf();
    // The comparison covers the whole text, so a change to the layout Dump prints needs a new kept
    // file even when the records themselves stay the same.
    EXPECT_EQ(dump, kept.str());
}

}  // namespace
