// The vdlx features verb, run as a user and an administrator would on a printer of the
// demo driver: chapter pages through a settings file, colour-matching favourites up to
// their limit, and an administrator's lock carried into a saved preset.
#include <regex>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Chapters";
// The same path as the "C:\\Jobs\\job.qst" the tests pass to the verb; the two spellings must stay
// in step, or the checks look at a file no run writes.
constexpr char16_t kJob[] = u"C:\\Jobs\\job.qst";
constexpr char16_t kPreset[] = u"C:\\_vdlx\\mine.qst";

class FeaturesVerbTest : public testkit::RootTest {
protected:
    // The driver goes in before the printer that uses it. A failed ASSERT here keeps the test's
    // body from running.
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
        ASSERT_EQ(Vdlx({"printer", "add", kPrinter}).status, 0);
        MakeDirs(u"C:\\Jobs");
    }
    // Every call is a run on the same root_, so a later call sees what an earlier one stored
    // there. The variables in env go to that one run.
    hosttest::Result Vdlx(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        return hosttest::Run(root_, args, env);
    }
    // A key of the printer's section of a settings file ("<absent>" when missing).
    std::string Key(const std::u16string& file, const std::string& key) {
        std::string text = ReadFile(file);
        std::smatch m;
        // The key must stand at the start of the text or right after a line feed, and the "=" must
        // follow it at once, so "dmDefaultSource" does not match the line "dmDefaultSourceLock=4".
        // The key enters the pattern unescaped, so it must hold no regex characters. Group 2 ends
        // before a carriage return, and a key with no value gives "" rather than "<absent>".
        std::regex line("(^|\\n)" + key + "=([^\\r\\n]*)");
        return std::regex_search(text, m, line) ? m[2].str() : "<absent>";
    }
};

TEST_F(FeaturesVerbTest, ChapterPagesTravelThroughASettingsFile) {
    auto r = Vdlx({"features", "chapters", kPrinter, "C:\\Jobs\\job.qst", "1-3,5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "chapter pages 1-3,5 (2) saved")) << r.out;
    // The number in a key is the item's place in the list, and its name tells a range from a
    // single page: of "1-3,5" the first item is a range, the second a page.
    EXPECT_EQ(Key(kJob, "wdmChapterPageRange1"), "1-3");
    EXPECT_EQ(Key(kJob, "wdmChapterPage2"), "5");

    // A later program reads them back from the file, not from what the first one held.
    r = Vdlx({"features", "chapters", kPrinter, "C:\\Jobs\\job.qst"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "chapter pages: 1-3,5\n");
    // A shorter list replaces the longer one whole: had the old second item stayed in the file,
    // the next read would show 5 as well.
    r = Vdlx({"features", "chapters", kPrinter, "C:\\Jobs\\job.qst", "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Vdlx({"features", "chapters", kPrinter, "C:\\Jobs\\job.qst"});
    EXPECT_EQ(r.out, "chapter pages: 7\n");
}

TEST_F(FeaturesVerbTest, ChapterPagesThatCannotBeSetAreRefused) {
    // Status 2 marks a command line that is wrong in itself, such as a backward range or an empty
    // item; status 1 a well-formed request that fails when carried out. In the first row both
    // ranges hold page 3, and the message names the later one.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"features", "chapters", kPrinter, "C:\\Jobs\\job.qst", "3-7,2-3"}, 1, "refuses 2-3"},
        {{"features", "chapters", kPrinter, "C:\\Jobs\\job.qst", "4-2"}, 2, "bad chapter pages"},
        {{"features", "chapters", kPrinter, "C:\\Jobs\\job.qst", "0"}, 2, "bad chapter pages"},
        {{"features", "chapters", kPrinter, "C:\\Jobs\\job.qst", "1,,2"}, 2, "bad chapter pages"},
        {{"features", "chapters", kPrinter, "C:\\Jobs\\job.qst", "70000"}, 2, "bad chapter pages"},
        {{"features", "chapters", kPrinter, "C:\\Jobs\\none.qst"}, 1, "cannot read the settings file"},
        {{"features", "chapters", "Nobody", "C:\\Jobs\\job.qst"}, 1, "cannot open printer"},
        {{"features", "chapters", kPrinter}, 2, "needs PRINTER FILE"},
        {{"features", "chapters", kPrinter, "C:\\Jobs\\job.qst", "--all"}, 2, "--all"},
        {{"features", "sideways", kPrinter}, 2, "unknown features command"},
    };
    for (const auto& c : cases) {
        auto r = Vdlx(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        // The rows share one folder and none may write, so a file left by one row would fail the
        // rows after it too; the first failure names the culprit.
        EXPECT_FALSE(Exists(kJob)) << c.message << ": a refused list was saved";
        EXPECT_FALSE(Exists(u"C:\\Jobs\\none.qst")) << c.message << ": a read left a file behind";
    }
}

TEST_F(FeaturesVerbTest, FavouritesFillUpToTheirLimit) {
    auto r = Vdlx({"features", "favourites", kPrinter});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "colour-matching favourites: 0 of 16 (4 built in)\n");
    // The built-in four stay outside the count, which starts at 0 and takes 16 adds. A failed add
    // stops the test, since every later count would be off by one.
    for (int n = 1; n <= 16; ++n) {
        r = Vdlx({"features", "favourites", kPrinter, "add"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string expected = "colour-matching favourites: " + std::to_string(n) + " of 16 (4 built in)" +
                               (n == 16 ? ", full" : "") + "\n";
        EXPECT_EQ(r.out, expected);
    }
    r = Vdlx({"features", "favourites", kPrinter, "add"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "the favourites are full")) << r.err;
    // The refused add must leave the count at 16.
    r = Vdlx({"features", "favourites", kPrinter});
    EXPECT_TRUE(Contains(r.out, "16 of 16 (4 built in), full")) << r.out;
}

TEST_F(FeaturesVerbTest, ALockedSettingStaysFixedInASavedPreset) {
    // Presets live in the printer's settings folder, where the locks look for them.
    auto r = Vdlx({"features", "preset", kPrinter, "Mine", "C:\\Jobs\\mine.qst"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "settings folder")) << r.err;
    EXPECT_FALSE(Exists(u"C:\\Jobs\\mine.qst"));
    r = Vdlx({"features", "preset", kPrinter, "Mine", "C:\\_vdlx\\mine.qst"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The value before any lock, kept for the comparisons below. It must exist and differ from 4,
    // or the checks could not tell the user's value from the fixed one.
    std::string users = Key(kPreset, "dmDefaultSource");
    ASSERT_NE(users, "<absent>");
    ASSERT_NE(users, "4");

    // Only an administrator fixes settings.
    r = Vdlx({"features", "lock", kPrinter, "tray", "4"}, {{"VDLX_ADMIN", "0"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "needs an administrator")) << r.err;
    EXPECT_EQ(Key(kPreset, "dmDefaultSource"), users);

    r = Vdlx({"features", "lock", kPrinter, "tray", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The printer's default preset and the user's.
    EXPECT_TRUE(Contains(r.out, "tray (dmDefaultSource) fixed at 4 in 2 saved preset")) << r.out;
    EXPECT_EQ(Key(kPreset, "dmDefaultSource"), "4");
    EXPECT_EQ(Key(kPreset, "dmDefaultSourceLock"), users);
    // Locking again keeps the user's own value, not the fixed one.
    r = Vdlx({"features", "lock", kPrinter, "tray", "256"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Key(kPreset, "dmDefaultSource"), "256");
    // Had the second lock stored the value it replaced, this key would now read 4.
    EXPECT_EQ(Key(kPreset, "dmDefaultSourceLock"), users);

    // The first list spells out its type because bare braces alone give the loop no element type
    // to deduce. Each row needs at least four words, as the failure message prints bad[3].
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"features", "lock", kPrinter, "stapler", "1"},
                                                {"features", "lock", kPrinter, "tray", "x"},
                                                {"features", "lock", kPrinter, "tray"}}) {
        EXPECT_EQ(Vdlx(bad).status, 2) << bad[3];
    }
}

}  // namespace
