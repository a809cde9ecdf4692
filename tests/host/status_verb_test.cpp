// The vdlx status verb, run as a user would: a query for a printer, a device
// reply from a file or standard input, the ranked status as text in a chosen
// language and as a PNG picture.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

// The device ID of a printer whose tray 1 is out of paper (engine status 41203).
constexpr char kPaperOut[] = "MFG:Acme;CMD:VDLX;MDL:Model X;DES:Acme Model X;STS:41203,2;\n";

// A text of the library's string table of a language, as UTF-8.
std::string TableText(const std::string& lang, int id) {
    std::ifstream in(testkit::SourceDir() + "/statusdata/res/strings_" + lang + ".txt");
    std::string line, prefix = std::to_string(id) + " \"";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string out;
        for (size_t i = prefix.size(); i < line.size() && line[i] != '"'; ++i) {
            if (line[i] != '\\') {
                out += line[i];
                continue;
            }
            char e = line[++i];
            if (e == 'u') {  // \uXXXX as UTF-8
                unsigned c = unsigned(std::stoul(line.substr(i + 1, 4), nullptr, 16));
                i += 4;
                if (c < 0x80) {
                    out += char(c);
                } else if (c < 0x800) {
                    out += char(0xC0 | (c >> 6));
                    out += char(0x80 | (c & 0x3F));
                } else {
                    out += char(0xE0 | (c >> 12));
                    out += char(0x80 | ((c >> 6) & 0x3F));
                    out += char(0x80 | (c & 0x3F));
                }
            } else {
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            }
        }
        return out;
    }
    ADD_FAILURE() << "no string " << id << " in language " << lang;
    return "";
}

// The short and long text ids of a status code (status_text_map.tsv).
std::pair<int, int> TextIds(long code) {
    std::ifstream in(testkit::SourceDir() + "/statusdata/res/status_text_map.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("code\t", 0) == 0) continue;
        size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
        if (std::stol(line.substr(0, a)) == code)
            return {std::stoi(line.substr(a + 1, b - a - 1)), std::stoi(line.substr(b + 1, c - b - 1))};
    }
    ADD_FAILURE() << "no text ids for status " << code;
    return {0, 0};
}

// A text as the verb prints it: no blanks at the end of a line, one line end after
// the last line.
std::string Printed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            while (!out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    return out + "\n";
}

class StatusVerbTest : public testkit::RootTest {
protected:
    hosttest::Result Vdlx(const std::vector<std::string>& args, const std::string& input = {}) {
        return hosttest::Run(root_, args, {}, input);
    }
    std::string ReplyFile(const std::string& name, const std::string& text) {
        std::string path = root_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(StatusVerbTest, PaperOutInEnglishAndGerman) {
    std::string reply = ReplyFile("reply.txt", kPaperOut);
    auto [shortId, longId] = TextIds(1041000);  // 41203: no paper in tray 1
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string lang;
    } cases[] = {
        {{"status", reply}, "", "0409"},
        {{"status", "--lang", "de", "-"}, kPaperOut, "0407"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        auto r = Vdlx(c.args, c.input);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, TableText(c.lang, shortId) + "\n");
        EXPECT_EQ(r.err, "");

        auto both = Vdlx({"status", "--long", "--lang", c.lang == "0409" ? "EN" : "DE", reply});
        ASSERT_EQ(both.status, 0) << both.err;
        EXPECT_EQ(both.out, Printed(TableText(c.lang, shortId)) + Printed(TableText(c.lang, longId)));
    }
    // German texts carry characters beyond ASCII, converted from the code page to UTF-8.
    EXPECT_NE(TableText("0407", shortId), TableText("0409", shortId));
}

TEST_F(StatusVerbTest, RepliesWithPjlAreCheckedAgainstTheQuery) {
    // The query asks for the device ID and the output bins: both must be answered.
    std::string answered = std::string(kPaperOut) +
                           "@PJL INFO CONFIG\r\nMEMORY=131072\r\n\f"
                           "@PJL INFO OUTBINSTATUS\r\nUPPER=PAPEREXIST\r\n\f";
    auto ok = Vdlx({"status", "--blocks", "0x80412", "-"}, answered);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, TableText("0409", TextIds(1041000).first) + "\n");
}

TEST_F(StatusVerbTest, ShowQueryPrintsWhatToSend) {
    auto r = Vdlx({"status", "--show-query", "--blocks", "0x10"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "<ESC>%-12345X@PJL\n@PJL INFO CONFIG\n@PJL INFO OUTBINSTATUS\n<ESC>%-12345X\n");
    auto id = Vdlx({"status", "--show-query"});
    ASSERT_EQ(id.status, 0) << id.err;
    EXPECT_EQ(id.out, "device ID requested\n");  // the default asks only the device ID
}

TEST_F(StatusVerbTest, PictureIsAReadablePng) {
    std::string reply = ReplyFile("reply.txt", kPaperOut);
    std::string png = root_ + "/status.png";
    auto r = Vdlx({"status", "--picture", png, reply});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "status picture: " + png)) << r.out;
    hosttest::Picture pic;
    ASSERT_TRUE(hosttest::ReadPng(png, &pic));
    ASSERT_EQ(pic.width, 320u);
    ASSERT_EQ(pic.height, 200u);
    // The layers go through their masks: white stays around the machine, and the
    // tray shows through the mask of the arrow that points at it.
    struct Golden {
        png_uint_32 x, y;
        uint32_t rgb;
        const char* what;
    } golden[] = {
        {135, 40, 0xFFFFFF, "white beside the machine"},
        {136, 40, 0x2C2C30, "the machine's outline"},
        {137, 41, 0xD4D4CE, "the machine's top"},
        {150, 113, 0xDEDED8, "tray 1 through the arrow's mask"},
        {151, 113, 0xFAFAFA, "the arrow's rim"},
        {152, 113, 0x780000, "the arrow's outline"},
        {154, 113, 0xE2221E, "the arrow"},
    };
    for (const Golden& g : golden) {
        const png_byte* p = &pic.rgb[(size_t(g.y) * pic.width + g.x) * 3];
        EXPECT_EQ(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], g.rgb) << g.what << " at " << g.x << "," << g.y;
    }
}

TEST_F(StatusVerbTest, RepliesWithoutAStatusFailAndDrawNothing) {
    std::string png = root_ + "/none.png";
    for (const std::string& reply : {std::string(), std::string("hello"), std::string("STS:abc;\n"),
                                     std::string(size_t(1) << 20, 'x')}) {
        SCOPED_TRACE(reply.substr(0, 16));
        auto r = Vdlx({"status", "--picture", png, "-"}, reply);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vdlx: reply from standard input: no device status in it (a device ID with an STS field, "
                         "such as STS:10001;)\n");
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

TEST_F(StatusVerbTest, DetailShowsWhatAMonitorShows) {
    const std::string ready = "MFG:Acme;CMD:VDLX;MDL:Model X;STS:10001;\n";
    auto [readyShort, readyLong] = TextIds(10001);
    // The detailed texts leave out the ready state: the ordinary ones stand in.
    auto r = Vdlx({"status", "--detail", "-"}, ready);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, TableText("0409", readyShort) + "\n");
    auto english = Vdlx({"status", "--detail", "--long", "-"}, ready);
    EXPECT_EQ(english.out, TableText("0409", readyShort) + "\n");  // no English long text: no empty line
    auto japanese = Vdlx({"status", "--detail", "--long", "--lang", "JP", "-"}, ready);
    ASSERT_EQ(japanese.status, 0) << japanese.err;
    ASSERT_FALSE(TableText("0411", readyLong).empty());
    EXPECT_EQ(japanese.out, TableText("0411", readyShort) + "\n" + TableText("0411", readyLong) + "\n");

    // A stapler running low: the detailed long text, its lines without trailing blanks.
    const std::string stapler = "MFG:Acme;CMD:VDLX;MDL:Model X;STS:40440;\n";
    auto detail = Vdlx({"status", "--detail", "--long", "-"}, stapler);
    ASSERT_EQ(detail.status, 0) << detail.err;
    EXPECT_EQ(detail.out, TableText("0409", TextIds(40440).first) +
                              "\nThe Stapler is almost empty.\nOpen the indicated cover and add staples.\n");
    auto plain = Vdlx({"status", "--long", "-"}, stapler);
    EXPECT_TRUE(Contains(plain.out, "The Stapler is almost empty.\n")) << plain.out;
    EXPECT_FALSE(Contains(plain.out, " \n")) << plain.out;
}

TEST_F(StatusVerbTest, MistakesGiveOneLineWithTheReason) {
    std::string reply = ReplyFile("reply.txt", kPaperOut);
    std::string pjlOnly = ReplyFile("pjl.txt", "@PJL INFO CONFIG\r\nMEMORY=1024\r\n\f");
    std::string noEcho = ReplyFile("noecho.txt", std::string(kPaperOut) + "@PJL INFO CONFIG\r\nMEMORY=1024\r\n\f");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string reason;  // part of the message
    } cases[] = {
        // Mistakes in the command line.
        {{"status"}, 2, "missing the reply"},
        {{"status", "--frob", reply}, 2, "unknown option '--frob' (vdlx status --help)"},
        {{"status", reply, reply}, 2, "unexpected argument '" + reply + "' (vdlx status --help)"},
        {{"status", "--lang"}, 2, "needs a value"},
        {{"status", "--blocks", "lots", reply}, 2, "--blocks takes a number"},
        {{"status", root_ + "/"}, 2, "the reply is a file"},
        {{"status", "--lang", "XX", reply}, 2, "unknown language 'XX' (one of EN, DE, "},
        // What could not be done.
        {{"status", root_ + "/no-such-reply"}, 1, "cannot read the reply"},
        // The device ID was asked for but not given.
        {{"status", pjlOnly}, 1, "does not answer the query or cannot be read (library error 0x20000002)"},
        // The output-bin query was not echoed.
        {{"status", "--blocks", "0x80412", noEcho}, 1,
         "does not answer the query or cannot be read (library error 0x20000002)"},
        {{"status", "--picture", root_ + "/no/folder/p.png", reply}, 1, "cannot write the picture"},
        {{"status", "--lib", root_ + "/nowhere", "--show-query"}, 0, ""},  // the installed copy serves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        auto r = Vdlx(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) continue;
        EXPECT_EQ(r.err.rfind("vdlx: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(Contains(r.err, c.reason)) << r.err;
    }
    auto help = Vdlx({"status", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: vdlx status")) << help.out;
}

TEST_F(StatusVerbTest, NoLibraryAnywhereIsReported) {
    auto r = Vdlx({"status", "--lib", root_ + "/nowhere", "--show-query"});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(Contains(r.err, "no NOLWAd64.dll")) << r.err;
}

}  // namespace
