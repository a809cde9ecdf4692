// vdlx print and the demo's sample document, run as a user would: files
// printed through the demo printer's modules, the stream read back, and the
// page pictures showing what was placed where.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tests/host/vdlx_run.h"
#include "streamreader/vdlx_stream.h"

namespace {

using hosttest::Contains;
namespace fs = std::filesystem;

class PrintVerbTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        work_ = root_ + "-work";
        fs::create_directories(work_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(work_, ec);
        RootTest::TearDown();
    }
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = work_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static vdlxstream::Stream Read(const std::string& path) { return hosttest::ReadStream(path); }
    // Pixels darker than mid-grey inside a rectangle of a picture.
    static size_t Dark(const hosttest::Picture& p, size_t x0, size_t y0, size_t x1, size_t y1) {
        size_t n = 0;
        for (size_t y = y0; y < y1 && y < p.height; ++y)
            for (size_t x = x0; x < x1 && x < p.width; ++x) {
                const png_byte* px = &p.rgb[(y * p.width + x) * 3];
                if (px[0] + px[1] + px[2] < 3 * 128) ++n;
            }
        return n;
    }
    // The machine's temp folder.
    std::string Temp() const { return Host(u"C:\\Windows\\Temp"); }
    // What the host's work left in the machine's temp folder.
    std::set<std::string> WorkLeft() const {
        std::set<std::string> left;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Temp(), ec))
            if (Contains(e.path().filename().string(), "vdlx-")) left.insert(e.path().filename().string());
        return left;
    }
    std::string work_;
};

TEST_F(PrintVerbTest, TheDemoPrintsTheSampleDocumentAndDrawsItsPages) {
    auto r = Vdlx({"demo"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "printed the sample document (3 pages)")) << r.out;
    const vdlxstream::Stream s = Read(root_ + "/demo/sample.vdlx");
    ASSERT_EQ(s.pages.size(), 3u);
    EXPECT_EQ(s.blocks.front().type, 243);
    EXPECT_TRUE(Contains(s.jobText.at(1), "@PJL SET JOBNAME = \"VDLX demo document\"")) << s.jobText.at(1);
    hosttest::Picture text, picture;
    ASSERT_TRUE(hosttest::ReadPng(root_ + "/demo/page-001.png", &text));
    ASSERT_TRUE(hosttest::ReadPng(root_ + "/demo/page-003.png", &picture));
    // The text starts at the top left margin; the bottom half of page one is empty.
    EXPECT_GT(Dark(text, 0, 0, text.width / 2, text.height / 8), 1000u);
    EXPECT_EQ(Dark(text, 0, text.height / 2, text.width, text.height), 0u);
    EXPECT_EQ(Dark(text, text.width - text.width / 40, 0, text.width, text.height), 0u) << "long lines wrap";
    // Nothing of the picture page lies outside the picture's place in its middle.
    EXPECT_EQ(Dark(picture, 0, 0, picture.width, picture.height / 4), 0u);
    EXPECT_EQ(picture.width, text.width);
    // A second run prints again over the same files.
    auto again = Vdlx({"demo"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Read(root_ + "/demo/sample.vdlx").pages.size(), 3u);
}

// The demo's shapes page reaches the driver's path calls: lines, rectangles and
// filled curves go out as path records under their clips, and the page picture
// shows each where it was drawn (places are fractions of the page).
TEST_F(PrintVerbTest, TheDemoDrawsItsShapesPageAsPaths) {
    auto r = Vdlx({"demo", "--png-dpi", "printer"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "printed the shapes page in vector mode")) << r.out;
    const vdlxstream::Stream s = Read(root_ + "/demo/shapes.vdlx");
    ASSERT_EQ(s.pages.size(), 1u);
    // Path records by mode (0 stroke, 1/2 fill, 3/4 stroke and fill, 5 clip), and
    // whether one of them carries curves.
    std::set<int> modes;
    bool curves = false, clipRect = false, clipReset = false;
    for (const auto& rec : s.pages[0].records) {
        if (rec.op == 0x11 || rec.op == 0x12) modes.insert(rec.b2 & 7);
        curves = curves || (rec.op == 0x11 && (rec.b2 & 7) == 1);
        clipRect = clipRect || (rec.op == 0x10 && rec.b2 == 5);
        clipReset = clipReset || rec.op == 0x37;
        EXPECT_NE(rec.op, 0x20) << "no shape goes as a picture";
    }
    // The fills after the star keep its winding mode.
    EXPECT_EQ(modes, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(curves) << "the ellipses are filled Bezier paths";
    EXPECT_TRUE(clipRect);
    EXPECT_TRUE(clipReset);

    hosttest::Picture page;
    ASSERT_TRUE(hosttest::ReadPng(root_ + "/demo/shapes/page-001.png", &page));
    enum Colour { White, Black, Red, Blue, Yellow, Green, Magenta, Other };
    auto at = [&](double fx, double fy) {
        const size_t x = size_t(fx * double(page.width)), y = size_t(fy * double(page.height));
        const png_byte* p = &page.rgb[(y * page.width + x) * 3];
        auto high = [](int v) { return v >= 140; };
        auto low = [](int v) { return v < 60; };
        const int red = p[0], green = p[1], blue = p[2];
        if (red > 240 && green > 240 && blue > 240) return White;
        if (low(red) && low(green) && low(blue)) return Black;
        if (high(red) && low(green) && low(blue)) return Red;
        if (low(red) && low(green) && high(blue)) return Blue;
        if (high(red) && high(green) && low(blue)) return Yellow;
        if (low(red) && high(green) && low(blue)) return Green;
        if (high(red) && low(green) && high(blue)) return Magenta;
        return Other;
    };
    struct Spot {
        double x, y;
        Colour colour;
        const char* what;
    };
    const Spot spots[] = {
        {0.25, 0.08, Black, "the wide line"},
        {0.25, 0.11, White, "above the zigzag, below the wide line"},
        {0.725, 0.135, Red, "the rectangle"},
        {0.5502, 0.135, Black, "the rectangle's frame"},
        {0.25, 0.40, Blue, "the ellipse"},
        {0.12, 0.34, White, "the corner of the ellipse's box"},
        {0.72, 0.40, Yellow, "the star's middle (winding)"},
        {0.25, 0.675, Green, "the fill inside its clip"},
        {0.07, 0.57, White, "the fill outside its clip"},
        {0.725, 0.675, Magenta, "the ellipse inside its clip"},
        {0.725, 0.58, White, "the ellipse above its clip"},
        {0.50, 0.02, Black, "the frame"},
        {0.50, 0.90, White, "below the frame"},
    };
    for (const Spot& spot : spots) EXPECT_EQ(at(spot.x, spot.y), spot.colour) << spot.what;
}

TEST_F(PrintVerbTest, TextAndPicturesPrintToTheFileAndPagePicturesTheyAskFor) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const std::string text = Write("letter.txt", "Dear reader,\n\nfirst page\n\fsecond page\n");
    const std::string out = work_ + "/letter.vdlx", pages = work_ + "/pages/of/letter";
    auto r = Vdlx({"print", "VDLX Demo Printer", text, root_ + "/demo/sample.png", "-o", out, "--pages-png", pages,
                   "--mode", "banded"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "3 pages printed on \"VDLX Demo Printer\" to " + out)) << r.out;
    EXPECT_TRUE(Contains(r.out, "3 page pictures in " + pages)) << r.out << "the folder is made";
    EXPECT_EQ(r.err, "") << "no progress line off a terminal";
    const vdlxstream::Stream s = Read(out);
    ASSERT_EQ(s.pages.size(), 3u);
    EXPECT_TRUE(Contains(s.jobText.at(1), "\"letter.txt\"")) << s.jobText.at(1);
    for (const char* name : {"page-001.png", "page-002.png", "page-003.png"})
        EXPECT_TRUE(fs::exists(pages + "/" + name)) << name;
    EXPECT_FALSE(fs::exists(pages + "/page-004.png"));
    hosttest::Picture second;
    ASSERT_TRUE(hosttest::ReadPng(pages + "/page-002.png", &second));
    EXPECT_GT(Dark(second, 0, 0, second.width / 2, second.height / 8), 100u) << "the page after the form feed";
    // Nothing of the work file is left on the machine.
    for (const auto& e : fs::recursive_directory_iterator(root_ + "/drive_c"))
        EXPECT_FALSE(Contains(e.path().filename().string(), "vdlx-print")) << e.path();
}

TEST_F(PrintVerbTest, BothModesGiveAStreamOfTheSamePages) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    for (const char* mode : {"banded", "vector"}) {
        const std::string out = work_ + "/" + mode + ".vdlx";
        auto r = Vdlx({"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", root_ + "/demo/sample.png", "--mode",
                       mode, "-o", out});
        ASSERT_EQ(r.status, 0) << mode << ": " << r.err;
        const vdlxstream::Stream s = Read(out);
        ASSERT_EQ(s.pages.size(), 3u) << mode;
        // Job header and name, then per page its header, 240, records and trailer.
        std::vector<int> types;
        for (const auto& b : s.blocks)
            if (types.empty() || b.type != 245 || types.back() != 245) types.push_back(b.type);
        EXPECT_EQ(types, (std::vector<int>{243, 243, 244, 240, 245, 241, 244, 240, 245, 241, 244, 240, 245, 241}))
            << mode;
        bool images = false;
        for (const auto& page : s.pages)
            for (const auto& rec : page.records) images = images || (rec.op == 0x20 && (rec.b3 & 0x04));
        EXPECT_EQ(images, std::string(mode) == "banded") << "bands go out as banded images";
    }
}

// Black and white asked by the job (--colour off, an application's colour field) and
// chosen on the sheet print one job, in both modes: the bands are as deep as the colour
// processing of the sheet's colour settings makes them, one bit a pixel where the driver
// halftones and 8 bits where the printer does (the default); colour keeps its depth.
TEST_F(PrintVerbTest, BlackAndWhiteAskedByTheJobPrintsAsTheSheetsBlackAndWhite) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const std::string text = work_ + "/bw.txt";
    std::ofstream(text) << "Black and white\n";
    // Small pages: A5 at 300 dpi.
    auto sheet = [&](std::vector<std::string> steps) {
        std::vector<std::string> args = {"properties", "VDLX Demo Printer", "--page", "1006"};
        args.insert(args.end(), steps.begin(), steps.end());
        args.push_back("--ok");
        const hosttest::Result r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    sheet({"--pick", "Resolution=300 dpi"});
    auto print = [&](const std::string& name, const std::vector<std::string>& options) {
        std::vector<std::string> args = {"print", "VDLX Demo Printer", text, "--paper", "A5", "-o", work_ + "/" + name};
        args.insert(args.end(), options.begin(), options.end());
        const hosttest::Result r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(hosttest::Contains(r.out, name == "colour.vdlx" ? ", colour" : ", black and white")) << r.out;
        return testkit::ReadHostFile(work_ + "/" + name);
    };
    // The bits a pixel of every band of a stream; empty without bands.
    auto bandBits = [&](const std::string& name) {
        std::set<uint32_t> bits;
        for (const auto& page : Read(work_ + "/" + name).pages)
            for (const auto& rec : page.records)
                if (rec.op == 0x20 && (rec.b3 & 0x04)) bits.insert(rec.bits);
        return bits;
    };
    const struct {
        const char* processing;
        std::vector<std::string> modes;
        std::set<uint32_t> bits;  // of the banded job's bands
    } cases[] = {{"By the printer", {"banded", "vector"}, {8}}, {"Halftoned by the driver", {"banded"}, {1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processing);
        sheet({"--pick", "Colour mode=Auto colour", "--click", "Colour settings", "--pick",
               std::string("Colour processing=") + c.processing, "--ok"});
        for (const std::string& mode : c.modes)
            print("asked-" + mode + ".vdlx", {"--mode", mode, "--colour", "off"});
        sheet({"--pick", "Colour mode=Black and white"});
        for (const std::string& mode : c.modes) {
            SCOPED_TRACE(mode);
            const std::string chosen = print("chosen-" + mode + ".vdlx", {"--mode", mode});
            EXPECT_FALSE(chosen.empty());
            EXPECT_TRUE(chosen == testkit::ReadHostFile(work_ + "/asked-" + mode + ".vdlx")) << "the two jobs differ";
        }
        EXPECT_EQ(bandBits("chosen-banded.vdlx"), c.bits);
    }
    // In colour the bands keep their depth whatever the processing.
    sheet({"--pick", "Colour mode=Colour"});
    print("colour.vdlx", {"--mode", "banded", "--colour", "on"});
    EXPECT_EQ(bandBits("colour.vdlx"), std::set<uint32_t>{24});
}

// A text is printed as it is read, in pieces that end after a line: a long
// document gives the stream of its pages printed one file each, whatever falls
// on the edges of its pieces (a character of three bytes, a carriage return and
// its line feed, a character of two UTF-16 units).
TEST_F(PrintVerbTest, ALongTextPrintsAsItsPagesPrintedOneByOne) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    using Page = std::vector<std::string>;  // lines with their ends
    std::vector<Page> pages;
    for (int p = 0; p < 180; ++p) {
        Page page;
        for (int l = 0; l < 28; ++l) {
            std::string line = "p" + std::to_string(p) + " l" + std::to_string(l) + (l % 3 ? " d\xc3\xa9j\xc3\xa0" : "\tx") +
                               " quarterly figures 1234.56 7890.12";
            if (p < 10 && l == 5) line += " " + std::string(150, 'w') + " wrapped";
            if (l == 7) line.clear();
            line += l % 4 == 0 ? "\r\n" : l % 4 == 1 ? "\r" : "\n";
            page.push_back(line);
        }
        pages.push_back(page);
    }
    const auto join = [&] {
        std::string all;
        for (size_t p = 0; p < pages.size(); ++p) {
            if (p) all += "\f";
            for (const std::string& line : pages[p]) all += line;
        }
        return all + "\f";  // a form feed at the very end starts no page
    };
    // Puts a line (after a line of padding) so that its byte k lands at offset `at`.
    const auto place = [&](size_t at, const std::string& line, size_t k) {
        size_t offset = 0;
        for (Page& page : pages) {
            for (size_t l = 0; l < page.size(); ++l) {
                if (offset + 50 >= at - k) {
                    const size_t pad = at - k - offset - 1;
                    ASSERT_LT(pad, 60u);
                    page.insert(page.begin() + long(l), {std::string(pad, 'x') + "\n", line});
                    return;
                }
                offset += page[l].size();
            }
            offset += 1;  // the form feed
        }
        FAIL() << "the document ends before " << at;
    };
    place(65535, "ab\xe6\x97\xa5\xe6\x9c\xac\n", 2);   // a CJK character over the first edge
    place(131071, "crlf\r\n", 4);                      // a carriage return before the second edge
    place(196606, "ok \xf0\x9f\x98\x80 smile\n", 3);   // a character beyond the BMP over the third
    const std::string whole = join();
    ASSERT_EQ(whole.substr(65535, 3), "\xe6\x97\xa5");
    ASSERT_EQ(whole.substr(131071, 2), "\r\n");
    ASSERT_EQ(whole.substr(196606, 4), "\xf0\x9f\x98\x80");

    fs::create_directories(work_ + "/whole");
    fs::create_directories(work_ + "/pages");
    std::vector<std::string> one = {"print", "VDLX Demo Printer", Write("whole/doc.txt", whole)};
    std::vector<std::string> each = {"print", "VDLX Demo Printer"};
    for (size_t p = 0; p < pages.size(); ++p) {
        std::string text;
        for (const std::string& line : pages[p]) text += line;
        each.push_back(Write(p ? "pages/" + std::to_string(p) + ".txt" : "pages/doc.txt", text));
    }
    for (auto* args : {&one, &each}) {
        const std::string out = work_ + (args == &one ? "/whole.vdlx" : "/pages.vdlx");
        args->insert(args->end(), {"-o", out, "--mode", "vector"});
        auto r = Vdlx(*args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "180 pages printed")) << r.out;
    }
    EXPECT_TRUE(testkit::ReadHostFile(work_ + "/whole.vdlx") == testkit::ReadHostFile(work_ + "/pages.vdlx"))
        << "the pages of the document differ from the pages printed one by one";
}

TEST_F(PrintVerbTest, AJobThatCannotBePrintedLeavesNoOutputFile) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const std::string out = work_ + "/never.vdlx";
    const std::string binary = Write("binary.dat", std::string("\x01\x00\x02", 3));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"print", "VDLX Demo Printer", work_ + "/missing.txt", "-o", out}, 1, "cannot read"},
        {{"print", "VDLX Demo Printer", binary, "-o", out}, 1, "neither text nor a PNG picture"},
        {{"print", "VDLX Demo Printer", work_, "-o", out}, 1, work_ + " is a folder, not a file"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "-o", work_}, 1,
         "-o: " + work_ + " is a folder, not a file"},
        {{"print", "No Such Printer", binary + "x", "-o", out}, 1, "cannot read"},
        {{"print", "No Such Printer", root_ + "/demo/sample.txt", "-o", out}, 1, "no printer named 'No Such Printer'"},
        {{"print", "VDLX Demo Printer"}, 2, "needs a printer and at least one file"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "-o"}, 2, "-o needs a value"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--fast"}, 2, "unknown option"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--mode", "fast"}, 2, "banded or vector"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--text", "bitmap"}, 2, "download or device"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--text"}, 2, "--text needs a value"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--pages-png", binary}, 1, "is not a folder"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--pages-png", binary + "/pages", "-o", out}, 1,
         "cannot make the folder " + binary + "/pages"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "-o", work_ + "/no/folder/x.vdlx"}, 1,
         "cannot write " + work_ + "/no/folder/x.vdlx"},
        {{"print", "VDLX Demo Printer", "-", "-", "-o", out}, 2, "standard input (-) is one file"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--copies", "0"}, 2, "--copies takes a number"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--copies", "2x"}, 2, "--copies takes a number"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--duplex", "both"}, 2, "none, long or short"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--orientation", "up"}, 2,
         "portrait or landscape"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--colour", "red"}, 2, "on or off"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--paper"}, 2, "--paper needs a value"},
        {{"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "--paper", "Napkin", "-o", out}, 1,
         "the printer offers no paper \"Napkin\" (it offers "},
    };
    for (const Case& c : cases) {
        auto r = Vdlx(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.message;
        // Nor anything of its work on the machine, whatever failed.
        EXPECT_EQ(WorkLeft(), std::set<std::string>{}) << c.message;
    }
}

// A printer whose model description was cut short prints nothing: not a
// stream without its job header, and not a bare error number, but why.
TEST_F(PrintVerbTest, APrinterWhoseModelDoesNotCompileSaysSoWhenPrinting) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const std::string demo = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
    const size_t jobStart = demo.find("*CommandGroup: JobStart");
    ASSERT_NE(jobStart, std::string::npos);
    // Cut inside a quoted text, where the reader sees the statement is not finished.
    const size_t halfLine = demo.find("*OptionCommand: {\"@PJL SET RESOLUTION=");
    ASSERT_NE(halfLine, std::string::npos);
    const size_t half = halfLine + 25;
    const std::string halfStatement = demo.substr(halfLine, half - halfLine);
    const struct {
        const char* name;
        std::string text;
        std::string says;
    } cases[] = {
        {"Half", demo.substr(0, half),
         "HALF.VDM, line " + std::to_string(std::count(demo.begin(), demo.begin() + long(halfLine), '\n') + 1) +
             ": the description ends inside this statement (cut short?): " + halfStatement},
        {"Headless", demo.substr(0, jobStart),
         "HEADLESS.VDM, line " + std::to_string(std::count(demo.begin(), demo.begin() + long(jobStart), '\n')) +
             ": the description ends here without the JobStart command group printing needs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.name;
        std::transform(file.begin(), file.end(), file.begin(), ::toupper);
        // The printer is set up on a description that compiles (a set-up needs one);
        // the driver's file is broken afterwards.
        const std::string model = Write(file + ".VDM", demo);
        ASSERT_EQ(Vdlx({"driver", "install", "--name", std::string(c.name) + " Driver", "--model", model}).status, 0);
        ASSERT_EQ(Vdlx({"printer", "add", c.name, "--driver", std::string(c.name) + " Driver"}).status, 0);
        WriteFile(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\" + testkit::Utf16(file) + u".VDM", c.text);
        const std::string out = work_ + "/" + c.name + ".vdlx";
        // With an option for the job's DEVMODE too, which a description that
        // does not compile at all refuses before the device context is asked.
        for (const char* copies : {"", "2"}) {
            std::vector<std::string> args = {"print", c.name, root_ + "/demo/sample.txt", "-o", out};
            if (*copies) args.insert(args.end(), {"--copies", copies});
            auto r = Vdlx(args);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_TRUE(Contains(r.err, std::string(c.name) + "\": its model description does not compile: C:\\"))
                << r.err;
            EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
            EXPECT_FALSE(Contains(r.err, "(error ")) << r.err;
            EXPECT_FALSE(fs::exists(out));
            EXPECT_EQ(WorkLeft(), std::set<std::string>{});
        }
    }
}

// A print killed before it could clear its work folder leaves it for the next
// print to remove; a running print's folder stays.
TEST_F(PrintVerbTest, TheWorkOfAKilledPrintGoesWithTheNextPrint) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const pid_t dead = testkit::Spawn([] { return 0; });
    ASSERT_EQ(testkit::ExitStatus(dead), 0);
    const std::string killed = "vdlx-print-" + std::to_string(dead), running = "vdlx-print-" + std::to_string(getpid());
    for (const std::string& folder : {killed, running}) {
        fs::create_directories(Temp() + "/" + folder);
        std::ofstream(Temp() + "/" + folder + "/job.vdlx") << "half a job";
    }
    auto r = Vdlx({"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "-o", work_ + "/out.vdlx"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WorkLeft(), std::set<std::string>{running});
}

// Text piped in is a document named "standard input".
TEST_F(PrintVerbTest, StandardInputIsADocument) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const std::string out = work_ + "/stdin.vdlx";
    auto r = hosttest::Run(root_, {"print", "VDLX Demo Printer", "-", "-o", out}, {}, "piped\ftext\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "2 pages printed on \"VDLX Demo Printer\" to " + out)) << r.out;
    vdlxstream::Stream s = Read(out);
    EXPECT_EQ(s.pages.size(), 2u);
    EXPECT_TRUE(Contains(s.jobText.at(1), "\"standard input\"")) << s.jobText.at(1);
}

// A picture piped in prints beside a file; a piped input that is no document fails and
// leaves the output file as it was.
TEST_F(PrintVerbTest, StandardInputIsAPictureOrRefused) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const std::string out = work_ + "/stdin.vdlx";
    const std::string picture = testkit::ReadHostFile(root_ + "/demo/sample.png");
    auto r = hosttest::Run(root_, {"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "-", "-o", out}, {},
                           picture);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Read(out).pages.size(), 3u);
    r = hosttest::Run(root_, {"print", "VDLX Demo Printer", "-", "-o", out}, {}, picture.substr(0, 100));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Read(out).pages.size(), 3u) << "a failed job leaves the file as it was";
}

TEST_F(PrintVerbTest, WithoutAnOutputFileTheJobGoesToThePrintersPort) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    // The port names a file of the machine.
    HANDLE printer = nullptr;
    std::u16string name = u"VDLX Demo Printer";
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &d));
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    std::u16string port = u"FILE:C:\\Jobs\\out.vdlx";
    pi->pPortName = port.data();
    ASSERT_TRUE(SetPrinterW(printer, 2, info.data(), 0)) << GetLastError();
    ClosePrinter(printer);
    // Page pictures are drawn from the file the port wrote; the job goes there all the same.
    const std::string pages = work_ + "/port-pages";
    const struct {
        std::vector<std::string> options;
        std::string pictures;  // the line that tells the pictures, "" for none
    } cases[] = {{{}, ""}, {{"--pages-png", pages}, "2 page pictures in " + pages + "\n"}};
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove(root_ + "/drive_c/Jobs/out.vdlx", ec);
        std::vector<std::string> args = {"print", "VDLX Demo Printer", root_ + "/demo/sample.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.pictures + "2 pages printed on \"VDLX Demo Printer\" to its port, C:\\Jobs\\out.vdlx (" +
                             root_ + "/drive_c/Jobs/out.vdlx): A4, portrait, 1 copy, one-sided, N-up off, colour\n");
        EXPECT_EQ(Read(root_ + "/drive_c/Jobs/out.vdlx").pages.size(), 2u) << c.pictures;
    }
    EXPECT_TRUE(fs::exists(pages + "/page-002.png"));

    // A port that is no file: the job's file in the spool folder, one of its own
    // for each job.
    ASSERT_EQ(Vdlx({"printer", "add", "Spooled", "--port", "LPT1:"}).status, 0);
    std::set<std::string> files;
    for (int job = 0; job < 2; ++job) {
        auto r = Vdlx({"print", "Spooled", root_ + "/demo/sample.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string prefix = "2 pages printed on \"Spooled\" to its port, C:\\Windows\\system32\\spool\\PRINTERS\\";
        ASSERT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
        const size_t open = r.out.find(" ("), close = r.out.find("): ");
        ASSERT_NE(open, std::string::npos);
        const std::string file = r.out.substr(open + 2, close - open - 2);
        EXPECT_TRUE(Contains(file, ".SPL")) << file;
        EXPECT_EQ(Read(file).pages.size(), 2u);
        files.insert(file);
    }
    EXPECT_EQ(files.size(), 2u);
}

// The options an application sets in the job's DEVMODE reach the job's header,
// as the driver takes them.
TEST_F(PrintVerbTest, ApplicationOptionsSetTheJobsDevmode) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const std::string out = work_ + "/options.vdlx";
    auto header = [&](std::vector<std::string> options) {
        std::vector<std::string> args = {"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return Read(out).jobText.at(0);
    };
    // The demo model's copies line.
    auto copies = [](const std::string& text, int n) {
        return Contains(text, "@PJL SET COPIES = " + std::to_string(n) + "\r\n");
    };
    const std::string plain = header({});
    const std::string chosen = header({"--copies", "3", "--paper", "a5", "--orientation", "landscape", "--duplex", "long"});
    EXPECT_TRUE(copies(plain, 1)) << plain;
    EXPECT_TRUE(copies(chosen, 3)) << chosen;
    for (const char* line : {"@PJL SET PAPER=A5\r\n", "@PJL SET ORIENTATION=LANDSCAPE\r\n", "@PJL SET DUPLEX=ON\r\n"}) {
        EXPECT_FALSE(Contains(plain, line)) << line << plain;
        EXPECT_TRUE(Contains(chosen, line)) << line << chosen;
    }
    // One-sided again, in the same run as the others.
    const std::string simplex = header({"--duplex", "none", "--copies", "2", "--colour", "off"});
    EXPECT_TRUE(Contains(simplex, "@PJL SET DUPLEX=OFF\r\n")) << simplex;
    EXPECT_TRUE(copies(simplex, 2)) << simplex;
}

// The dark pixels of one picture that have no dark pixel of the other within
// one pixel.
size_t DarkWithoutNeighbour(const hosttest::Picture& a, const hosttest::Picture& b) {
    auto dark = [](const hosttest::Picture& p, png_uint_32 x, png_uint_32 y) {
        const png_byte* c = &p.rgb[(size_t(y) * p.width + x) * 3];
        return c[0] + c[1] + c[2] < 3 * 128;
    };
    size_t n = 0;
    for (png_uint_32 y = 1; y + 1 < a.height; ++y)
        for (png_uint_32 x = 1; x + 1 < a.width; ++x) {
            if (!dark(a, x, y)) continue;
            bool near = false;
            for (png_uint_32 yy = y - 1; yy <= y + 1 && !near; ++yy)
                for (png_uint_32 xx = x - 1; xx <= x + 1 && !near; ++xx) near = dark(b, xx, yy);
            n += !near;
        }
    return n;
}

// The records of each kind on a page.
std::map<uint8_t, size_t> Census(const vdlxstream::Page& page) {
    std::map<uint8_t, size_t> n;
    for (const auto& r : page.records) ++n[r.op];
    return n;
}

TEST_F(PrintVerbTest, VectorTextGoesAsDownloadedGlyphsOncePerPageOrByName) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const std::string pageOne = "Hello hello\nHello again, lower and UPPER\n", pageTwo = "Hello page two\n";
    const std::string text = Write("glyphs.txt", pageOne + "\f" + pageTwo);
    auto print = [&](const std::string& name, std::vector<std::string> how) {
        const std::string pages = work_ + "/" + name;
        fs::create_directories(pages);
        std::vector<std::string> args = {"print", "VDLX Demo Printer", text,   "-o",       pages + ".vdlx",
                                         "--pages-png", pages, "--png-dpi", "printer"};
        args.insert(args.end(), how.begin(), how.end());
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        return Read(pages + ".vdlx");
    };
    const vdlxstream::Stream download = print("download", {"--mode", "vector", "--text", "download"});
    const vdlxstream::Stream device = print("device", {"--mode", "vector", "--text", "device"});
    print("banded", {"--mode", "banded"});
    ASSERT_EQ(download.pages.size(), 2u);
    ASSERT_EQ(device.pages.size(), 2u);

    const std::string texts[] = {pageOne, pageTwo};
    for (size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        // Download: one font header a page before any glyph, every glyph's
        // bitmap once a page, one run a line, nothing by name.
        auto n = Census(download.pages[p]);
        EXPECT_EQ(n[0x56], 1u);
        EXPECT_EQ(n[0x55], size_t(std::count(texts[p].begin(), texts[p].end(), '\n')));
        EXPECT_EQ(n[0x50] + n[0x51] + n[0x52] + n[0x53] + n[0x57], 0u);
        std::string sent;
        bool header = false;
        for (const auto& r : download.pages[p].records) {
            header = header || r.op == 0x56;
            if (r.op == 0x54) {
                EXPECT_TRUE(header) << "glyph before its font";
                EXPECT_EQ(sent.find(char(r.ch)), std::string::npos) << "sent twice: " << char(r.ch);
                sent += char(r.ch);
            }
            for (const auto& e : r.run)
                EXPECT_TRUE(e.ch == ' ' || sent.find(char(e.ch)) != std::string::npos) << "not sent: " << char(e.ch);
        }
        std::string expected;
        for (char c : texts[p])
            if (c >= ' ' && expected.find(c) == std::string::npos) expected += c;
        std::sort(sent.begin(), sent.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sent, expected) << "every glyph of the page, the next page again";
        // By name: a device-font select and one string a line, no glyphs.
        n = Census(device.pages[p]);
        EXPECT_EQ(n[0x50], 1u);
        EXPECT_EQ(n[0x52], size_t(std::count(texts[p].begin(), texts[p].end(), '\n')));
        EXPECT_EQ(n[0x53] + n[0x54] + n[0x55] + n[0x56] + n[0x57], 0u);
    }

    // The downloaded glyphs stand where the engine's own drawing of the page
    // puts them.
    hosttest::Picture glyphs, banded;
    ASSERT_TRUE(hosttest::ReadPng(work_ + "/download/page-001.png", &glyphs));
    ASSERT_TRUE(hosttest::ReadPng(work_ + "/banded/page-001.png", &banded));
    ASSERT_EQ(glyphs.width, banded.width);
    ASSERT_EQ(glyphs.height, banded.height);
    size_t dark = 0, differ = 0;
    for (size_t i = 0; i < glyphs.width * glyphs.height; ++i) {
        const png_byte* a = &glyphs.rgb[i * 3];
        const png_byte* b = &banded.rgb[i * 3];
        const bool darkA = a[0] + a[1] + a[2] < 3 * 128, darkB = b[0] + b[1] + b[2] < 3 * 128;
        dark += darkB;
        differ += darkA != darkB;
    }
    EXPECT_GT(dark, 2000u);
    EXPECT_LT(differ, dark / 20) << differ << " of " << dark << " dark pixels differ";

    // Text sent by name shows as the printer's faces draw it: the same words
    // where the engine draws them, within a pixel of rounding either way.
    hosttest::Picture named;
    ASSERT_TRUE(hosttest::ReadPng(work_ + "/device/page-001.png", &named));
    ASSERT_EQ(named.width, banded.width);
    ASSERT_EQ(named.height, banded.height);
    const size_t apart = DarkWithoutNeighbour(named, banded), missing = DarkWithoutNeighbour(banded, named);
    EXPECT_LT(apart, dark / 50) << apart << " dark pixels of the device-font page stand where the engine drew none";
    EXPECT_LT(missing, dark / 50) << missing << " of " << dark << " dark pixels of the engine's page are missing";
}

}  // namespace

// The line a job ends with tells what the job was printed with, as the driver
// took the request, and each value the driver changed.
TEST_F(PrintVerbTest, ThePrintLineTellsWhatTheJobUsedAndWhatTheDriverChanged) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const std::string out = work_ + "/used.vdlx", text = root_ + "/demo/sample.txt";
    const std::string printed = "2 pages printed on \"VDLX Demo Printer\" to " + out + " (";
    const struct {
        std::vector<std::string> options;
        std::string settings;  // after the size of the file
        std::string changed;   // the lines after it
    } cases[] = {
        {{}, "A4, portrait, 1 copy, one-sided, N-up off, colour\n", ""},
        {{"--paper", "a5", "--orientation", "landscape", "--duplex", "long", "--colour", "off", "--copies", "3"},
         "A5, landscape, 3 copies, both sides (long edge), N-up off, black and white\n", ""},
        // More copies than the printer makes: the driver takes its default, as the job prints.
        {{"--copies", "5000"}, "A4, portrait, 1 copy, one-sided, N-up off, colour\n",
         "the driver changed what was asked: copies 5000 became 1\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"print", "VDLX Demo Printer", text, "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.out.rfind(printed, 0), 0u) << r.out;
        const size_t colon = r.out.find(" bytes): ");
        ASSERT_NE(colon, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(colon + 9), c.settings + c.changed);
    }
}

// Page pictures are drawn at 150 dots an inch unless asked otherwise, at the
// printer's own resolution on request; the demo's pictures too.
TEST_F(PrintVerbTest, PagePicturesTakeTheResolutionAskedFor) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const vdlxstream::Stream sample = Read(root_ + "/demo/sample.vdlx");
    ASSERT_FALSE(sample.pages.empty());
    const vdlxstream::Record& begin = sample.pages[0].records.at(0);
    ASSERT_EQ(begin.op, 0x60);
    ASSERT_GT(begin.dpiX, 150);
    auto at = [&](int dpi) { return std::pair<png_uint_32, png_uint_32>(begin.width * dpi / begin.dpiX, begin.height * dpi / begin.dpiX); };
    auto size = [](const std::string& path) {
        hosttest::Picture p;
        EXPECT_TRUE(hosttest::ReadPng(path, &p)) << path;
        return std::pair<png_uint_32, png_uint_32>(p.width, p.height);
    };
    EXPECT_EQ(size(root_ + "/demo/page-001.png"), at(150)) << "the demo's pictures";
    const struct {
        std::vector<std::string> options;
        int dpi;
    } cases[] = {{{}, 150}, {{"--png-dpi", "75"}, 75}, {{"--png-dpi", "printer"}, begin.dpiX}, {{"--png-dpi", "9600"}, 0}};
    for (const auto& c : cases) {
        const std::string pages = work_ + "/dpi-" + std::to_string(c.dpi);
        std::vector<std::string> args = {"print", "VDLX Demo Printer", root_ + "/demo/sample.txt", "-o",
                                         work_ + "/dpi.vdlx", "--pages-png", pages};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto r = Vdlx(args);
        if (c.dpi == 0) {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "vdlx: --png-dpi takes a number from 10 to 2400 or 'printer', not '9600'\n");
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(size(pages + "/page-001.png"), at(c.dpi)) << c.dpi;
    }
}

// The print line after a choice made on the sheet names the paper the job prints on (the
// driver keeps the model's form name "A4" unmarked), the N-up layout by its name, and the
// colour the job is printed in.
TEST_F(PrintVerbTest, ThePrintLineNamesThePaperAndLayoutChosenOnTheSheet) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    const std::string out = work_ + "/chosen.vdlx", text = root_ + "/demo/sample.txt";
    const struct {
        std::vector<std::string> actions;  // on the basic page, kept with OK
        std::string settings;
        std::string line;  // in the job's header
    } cases[] = {
        {{"--pick", "Paper size=A5"}, "A5, portrait, 1 copy, one-sided, N-up off, colour\n", "@PJL SET PAPER=A5\r\n"},
        {{"--pick", "Paper size=Letter", "--check", "Pages per sheet=on", "--pick", "Layout=4 in 1, right then down"},
         "Letter, portrait, 1 copy, one-sided, 4 in 1, colour\n", "@PJL SET PAPER=LETTER\r\n"},
        {{"--pick", "Layout=2 in 1, left to right"}, "Letter, portrait, 1 copy, one-sided, 2 in 1, colour\n", "@PJL SET NUP=2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        std::vector<std::string> args = {"properties", "VDLX Demo Printer", "--page", "1002"};
        args.insert(args.end(), c.actions.begin(), c.actions.end());
        args.push_back("--ok");
        auto r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        r = Vdlx({"print", "VDLX Demo Printer", text, "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t colon = r.out.find(" bytes): ");
        ASSERT_NE(colon, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(colon + 9), c.settings);
        EXPECT_TRUE(Contains(hosttest::PrintedJobHeader(out), c.line));
    }
}

// A pure red picture of 40 x 40 pixels.
std::string RedPicture(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 40;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(40 * 40 * 3, 0);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 255;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
    return path;
}

// The colour of the middle of what a page picture shows that is not white.
std::array<int, 3> PrintedColour(const hosttest::Picture& p) {
    size_t x0 = p.width, y0 = p.height, x1 = 0, y1 = 0;
    for (size_t y = 0; y < p.height; ++y)
        for (size_t x = 0; x < p.width; ++x) {
            const png_byte* c = &p.rgb[(y * p.width + x) * 3];
            if (c[0] + c[1] + c[2] >= 3 * 250) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (x0 > x1) return {255, 255, 255};
    const png_byte* c = &p.rgb[(((y0 + y1) / 2) * p.width + (x0 + x1) / 2) * 3];
    return {c[0], c[1], c[2]};
}

// The demo printer prints colour: the device says so, a red picture prints red, and black
// and white, whether the sheet's colour mode or the application's colour field chooses
// it, gives one job: the printer told black and white, the picture grey, and the print
// line and the settings summary saying so.
TEST_F(PrintVerbTest, ColourPrintsInColourAndBlackAndWhiteIsOneChoiceEitherWay) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    auto show = Vdlx({"printer", "show", "VDLX Demo Printer"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_TRUE(Contains(show.out, "  colour      yes\n")) << show.out;
    const std::string red = RedPicture(work_ + "/red.png");
    auto sheet = [&](const char* mode) {
        auto r = Vdlx({"properties", "VDLX Demo Printer", "--page", "1006", "--pick",
                       std::string("QDV_qdmColorMode=") + mode, "--ok"});
        EXPECT_EQ(r.status, 0) << r.err;
    };
    const struct {
        const char* mode;     // the sheet's colour mode
        const char* colour;   // the application's --colour, or none
        const char* printed;  // what the line and the summary say
        const char* line;     // the job header's colour mode
        bool grey;
    } cases[] = {
        {"Auto colour", nullptr, "colour", "@PJL SET COLORMODE=AUTO\r\n", false},
        {"Black and white", nullptr, "black and white", "@PJL SET COLORMODE=MONO\r\n", true},
        {"Auto colour", "off", "black and white", "@PJL SET COLORMODE=MONO\r\n", true},
        {"Colour", nullptr, "colour", "@PJL SET COLORMODE=COLOR\r\n", false},
        // An application that asks for colour has it, whatever the sheet chose.
        {"Black and white", "on", "colour", "@PJL SET COLORMODE=AUTO\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.colour ? std::string(", --colour ") + c.colour : ""));
        sheet(c.mode);
        const std::string name = std::string(c.printed) + (c.colour ? c.colour : "");
        const std::string out = work_ + "/" + name + ".vdlx", pages = work_ + "/" + name;
        std::vector<std::string> args = {"print", "VDLX Demo Printer", red, "-o", out, "--pages-png", pages};
        if (c.colour) args.insert(args.end(), {"--colour", c.colour});
        auto r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, std::string("N-up off, ") + c.printed + "\n")) << r.out;
        EXPECT_TRUE(Contains(hosttest::PrintedJobHeader(out), c.line));
        hosttest::Picture page;
        ASSERT_TRUE(hosttest::ReadPng(pages + "/page-001.png", &page));
        const std::array<int, 3> rgb = PrintedColour(page);
        if (c.grey) {
            EXPECT_EQ(rgb[0], rgb[1]);
            EXPECT_EQ(rgb[1], rgb[2]);
            EXPECT_LT(rgb[0], 200) << "red is a dark grey";
        } else {
            EXPECT_EQ(rgb, (std::array<int, 3>{255, 0, 0}));
        }
        if (c.colour) continue;
        auto summary = Vdlx({"properties", "VDLX Demo Printer", "--summary"});
        EXPECT_TRUE(Contains(summary.out, std::string("Colour: ") + (c.grey ? "Black and white" : "Colour")))
            << summary.out;
    }
}

// The print line names the colour a job prints in where the driver has no stored
// DEVMODE to answer DC_COLORDEVICE from (the store holds none, or one it refuses:
// the line said "black and white" over a red picture). A terminal server user's folder
// that is a link (where the driver handed out no DEVMODE, and the line was empty after
// its colon) fails the add and the job, naming the link, and no job is written.
TEST_F(PrintVerbTest, ThePrintLineNamesTheColourTheJobPrintsIn) {
    const std::map<std::string, std::string> server = {{"VDLX_SUITE_MASK", "16"}};
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    const std::string none, zeros(1236, '\0');
    const struct {
        const char* printer;
        const std::string* stored;  // the store's DEVMODE put in its place; null: as added
        bool server;
    } cases[] = {
        {"Kept", nullptr, false},
        {"Empty", &none, false},
        {"Zeros", &zeros, false},
        {"Remote", nullptr, true},
    };
    const std::u16string userFolder = u"C:\\Users\\user\\AppData\\LocalLow\\_vdlx";
    MakeDirs(u"C:\\Users\\mallory\\catch");
    fs::create_directories(fs::path(Host(userFolder)).parent_path());
    fs::create_directory_symlink(Host(u"C:\\Users\\mallory\\catch"), Host(userFolder));
    const std::string red = RedPicture(work_ + "/red.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        const std::map<std::string, std::string> env = c.server ? server : std::map<std::string, std::string>{};
        if (c.server) {
            const std::string out = work_ + "/" + c.printer + ".vdlx";
            for (const std::vector<std::string>& args : {std::vector<std::string>{"printer", "add", c.printer},
                                                         std::vector<std::string>{"print", c.printer, red, "-o", out}}) {
                const hosttest::Result r = hosttest::Run(root_, args, env);
                EXPECT_EQ(r.status, 1);
                EXPECT_TRUE(Contains(r.err, "\"C:\\Users\\user\\AppData\\LocalLow\\_vdlx\": it is a link")) << r.err;
            }
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        ASSERT_EQ(hosttest::Run(root_, {"printer", "add", c.printer}, env).status, 0);
        std::string fold = c.printer;
        std::transform(fold.begin(), fold.end(), fold.begin(), ::toupper);
        if (c.stored) hosttest::StoreDevmode(root_, fold, c.stored);
        for (const char* colour : {"on", "off"}) {
            const bool inColour = std::string(colour) == "on";
            const std::string out = work_ + "/" + c.printer + colour + ".vdlx", pages = work_ + "/" + c.printer + colour;
            // The picture of the page shows what printed; the job in black and white
            // is told by its line alone.
            std::vector<std::string> args = {"print", c.printer, red, "-o", out};
            args.insert(args.end(), inColour ? std::initializer_list<std::string>{"--pages-png", pages}
                                             : std::initializer_list<std::string>{"--colour", colour});
            auto r = hosttest::Run(root_, args, env);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(Contains(r.out, std::string("(") + std::to_string(fs::file_size(out)) +
                                            " bytes): A4, portrait, 1 copy, one-sided, N-up off, " +
                                            (inColour ? "colour\n" : "black and white\n")))
                << r.out;
            EXPECT_FALSE(Contains(r.out, "the driver changed")) << r.out;
            if (!inColour) continue;
            hosttest::Picture page;
            ASSERT_TRUE(hosttest::ReadPng(pages + "/page-001.png", &page));
            EXPECT_EQ(PrintedColour(page), (std::array<int, 3>{255, 0, 0}));
        }
    }
    EXPECT_TRUE(fs::is_empty(Host(u"C:\\Users\\mallory\\catch")));
}
