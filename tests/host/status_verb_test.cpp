// The vdlx status verb, run as a user would: a query for a printer, a device
// reply from a file or standard input, the ranked status as text in a chosen
// language and as a PNG picture.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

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
        std::string longText = TableText(c.lang, longId);
        EXPECT_EQ(both.out, TableText(c.lang, shortId) + "\n" + longText + (longText.back() == '\n' ? "" : "\n"));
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
    EXPECT_EQ(pic.width, 320u);
    EXPECT_EQ(pic.height, 200u);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < pic.rgb.size(); i += 3)
        colours.insert(uint32_t(pic.rgb[i]) << 16 | uint32_t(pic.rgb[i + 1]) << 8 | pic.rgb[i + 2]);
    EXPECT_GT(colours.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(png + ".vdlx-tmp"));
}

TEST_F(StatusVerbTest, MistakesGiveOneLineWithTheReason) {
    std::string reply = ReplyFile("reply.txt", kPaperOut);
    std::string pjlOnly = ReplyFile("pjl.txt", "@PJL INFO CONFIG\r\nMEMORY=1024\r\n\f");
    std::string noEcho = ReplyFile("noecho.txt", std::string(kPaperOut) + "@PJL INFO CONFIG\r\nMEMORY=1024\r\n\f");
    struct Case {
        std::vector<std::string> args;
        std::string reason;  // part of the message
    } cases[] = {
        {{"status"}, "missing the reply"},
        {{"status", "--frob", reply}, "unknown option"},
        {{"status", reply, reply}, "one reply only"},
        {{"status", "--lang"}, "needs a value"},
        {{"status", "--blocks", "lots", reply}, "--blocks takes a number"},
        {{"status", root_ + "/no-such-reply"}, "cannot read the reply"},
        {{"status", "--lang", "XX", reply}, "(library error 0x20000001)"},
        // The device ID was asked for but not given.
        {{"status", pjlOnly}, "does not answer the query or cannot be read (library error 0x20000002)"},
        // The output-bin query was not echoed.
        {{"status", "--blocks", "0x80412", noEcho}, "does not answer the query or cannot be read (library error 0x20000002)"},
        {{"status", "--lib", root_ + "/nowhere", "--show-query"}, ""},  // the installed copy serves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        auto r = Vdlx(c.args);
        if (c.reason.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_NE(r.status, 0);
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
