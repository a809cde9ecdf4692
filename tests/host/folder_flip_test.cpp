// Another local user flips what the driver keeps in its settings folder while an
// ordinary verb writes there: the settings INI exchanged every 0.2 to 2 ms with a link
// to, or a second name of, their own private INI file, or the settings folder itself
// exchanged with a link to a folder of theirs. Nothing of the private file lands in the
// settings INI, the printer's settings stay whole, and nothing lands behind the link.
// A few rounds run here; scripts/flip_links.sh runs many (VDLX_FLIP_ROUNDS).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/host/vdlx_run.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kSettings[] = u"C:\\_vdlx\\Durno.ini";
constexpr char16_t kPrivate[] = u"C:\\Users\\mallory\\private.ini";
constexpr char16_t kCatch[] = u"C:\\Users\\mallory\\catch";
constexpr char kSecret[] = "[Secret]\r\nSecretKey=1234\r\n[P1]\r\nVdlxInstDone=0\r\n";

// Each writer as a user runs it; %P stands for the printer's name, %N for a fresh name.
struct Writer {
    const char* name;
    std::vector<std::string> args;
};

const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"sheet OK", {"properties", "%P", "--ok"}},
        {"stamp",
         {"properties", "%P", "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
          "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--ok", "--check", "2088=on", "--ok"}},
        {"favourite",
         {"properties", "%P", "--page", "1001", "--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--click", "11111",
          "--type", "QDV_wdmPresetName=%N", "--ok", "--ok"}},
        {"rename", {"printer", "rename", "%P", "%N"}},
        {"settings --set", {"settings", "%P", "--set", "StatusPaperSize=11"}},
        {"device sheet", {"properties", "%P", "--device", "--ok"}},
        {"add", {"printer", "add", "%N"}},
    };
    return writers;
}

// Another user's name for their file at a name of the settings folder: a symbolic link
// to it, or a second name of it.
class Planter {
public:
    Planter(std::string settings, std::string other, std::string target, bool secondName)
        : settings_(std::move(settings)), other_(std::move(other)), target_(std::move(target)),
          secondName_(secondName) {}
    bool At(const std::string& name) const {
        std::error_code e;
        return fs::is_symlink(name, e) || fs::equivalent(name, target_, e);
    }
    void Plant(const std::string& at) const {
        std::error_code e;
        secondName_ ? fs::create_hard_link(target_, at, e) : fs::create_symlink(target_, at, e);
    }
    // Called between exchanges: a write replaced the link, and the file that is not the
    // settings INI as the verb left it (the one written first) makes room for a link put
    // over it in one step (the name is never missing). A rename's section moved keeps the
    // file's size.
    void Again() const {
        if (At(settings_) || At(other_)) return;
        std::error_code e;
        const std::string& stale =
            fs::last_write_time(settings_, e) < fs::last_write_time(other_, e) ? settings_ : other_;
        Plant(settings_ + ".fresh");
        fs::rename(settings_ + ".fresh", stale, e);
    }
    // The other user gives up: the settings INI back at its name, theirs gone. False when
    // it cannot be put back.
    bool GiveUp() const {
        std::error_code e;
        if (At(settings_) || (!At(other_) && fs::last_write_time(other_, e) > fs::last_write_time(settings_, e))) {
            if (!testkit::Flipper::Exchange(settings_, other_)) return false;
        }
        fs::remove(other_, e);
        return !At(settings_);
    }

private:
    std::string settings_, other_, target_;
    bool secondName_;
};

class FolderFlipTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
        ASSERT_EQ(Vdlx({"printer", "add", "P1"}).status, 0);
        ASSERT_TRUE(Exists(kSettings));
        WriteFile(kPrivate, kSecret);
        MakeDirs(kCatch);
    }
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args); }
    // Runs a writer on the printer; a rename renames the printer, an add adds one.
    void RunWriter(const Writer& w) {
        const std::string fresh = "N" + std::to_string(++fresh_);
        std::vector<std::string> args;
        for (std::string a : w.args) args.push_back(a == "%P" ? printer_ : a == "%N" ? fresh : Replace(a, "%N", fresh));
        const auto r = Vdlx(args);
        const bool rename = w.args[0] == "printer" && w.args[1] == "rename";
        unfinished_ = false;
        if (rename && r.status == 0) printer_ = fresh;
        if (rename && r.status != 0) {
            // Refused, naming the link met (a symbolic link or a second name of another
            // file alike): before the printer was renamed, which leaves it its old name,
            // or while the driver brought its settings along, which leaves the rename
            // unfinished and the printer its new name (its next use brings the rest).
            EXPECT_NE(r.err.find("link"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("C:\\_vdlx"), std::string::npos) << r.err;
            // The spooler's list tells the name: a command that reads the settings
            // through the link meanwhile fails for it.
            const std::string printers = Vdlx({"printer", "list"}).out;
            unfinished_ = hosttest::Contains(printers, " " + fresh + " ");
            if (unfinished_) printer_ = fresh;
            // The rename's own words, or those of a refusal met by a read on the way.
            EXPECT_TRUE(hosttest::Contains(r.err, unfinished_ ? "cannot bring the printer's settings to the new name"
                                                              : "cannot rename") ||
                        hosttest::Contains(r.err, "the driver refused a folder or file of its settings"))
                << r.err;
            EXPECT_TRUE(hosttest::Contains(printers, " " + printer_ + " ")) << printers;
        }
        refused_ += r.status != 0;
        ++runs_;
    }
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }
    // Every plain file under the settings folder: none holds the private file's key.
    void ExpectNothingPrivateInTheSettings() {
        for (const auto& e : fs::recursive_directory_iterator(Host(u"C:\\_vdlx"))) {
            if (!e.is_regular_file() || e.is_symlink()) continue;
            EXPECT_EQ(testkit::ReadHostFile(e.path().string()).find("SecretKey"), std::string::npos) << e.path();
        }
        EXPECT_EQ(ReadFile(kPrivate), kSecret);
    }
    // The key names of a section of INI text, in upper case.
    static std::set<std::string> KeysOf(const std::string& text, const std::string& section) {
        std::set<std::string> keys;
        size_t at = text.find("[" + section + "]\r\n");
        if (at == std::string::npos) return keys;
        for (at = text.find("\r\n", at) + 2; at < text.size() && text[at] != '[';) {
            const size_t end = std::min(text.find("\r\n", at), text.size());
            const std::string line = text.substr(at, end - at);
            if (line.find('=') != std::string::npos) {
                std::string key = line.substr(0, line.find('='));
                for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
                keys.insert(key);
            }
            at = end + 2;
        }
        return keys;
    }
    void Summary(const char* what, unsigned long flips) {
        testkit::FlipReport(std::string(what) + ": " + std::to_string(runs_) + " runs (" + std::to_string(refused_) +
                            " refused), " + std::to_string(flips) + " exchanges");
    }

    std::string printer_ = "P1";
    bool unfinished_ = false;  // the last rename was left unfinished
    int fresh_ = 0, runs_ = 0, refused_ = 0;
};

// The settings INI exchanged with a symbolic link to, or a second name of, the private
// file (put back whenever a write replaced it) during each writer.
TEST_F(FolderFlipTest, ASettingsFileFlippingWithALinkIsNeverReadIntoIt) {
    const std::string settings = Host(kSettings), other = Host(u"C:\\_vdlx\\other.ini"), target = Host(kPrivate);
    unsigned long flips = 0;
    const int rounds = testkit::FlipRounds(1);
    for (size_t w = 0; w < Writers().size(); ++w) {
        for (int kind = 0; kind < 2; ++kind) {
            // In the suite the writers take the two kinds in turn.
            if (rounds == 1 && kind != int(w % 2)) continue;
            SCOPED_TRACE(std::string(Writers()[w].name) + (kind ? ", second name" : ", symbolic link"));
            const Planter planter(settings, other, target, kind);
            for (int round = 0; round < rounds; ++round) {
                const uintmax_t before = fs::file_size(settings);
                const std::string nameBefore = printer_;
                const std::set<std::string> keys = KeysOf(ReadFile(kSettings), printer_);
                planter.Plant(other);
                {
                    testkit::Flipper flipper(settings, other, false, [&] { planter.Again(); });
                    RunWriter(Writers()[w]);
                    flips += flipper.flips();
                }
                ASSERT_TRUE(planter.GiveUp());
                ExpectNothingPrivateInTheSettings();
                // A rename left unfinished is finished by the printer's next use.
                if (unfinished_) {
                    EXPECT_EQ(Vdlx({"properties", printer_, "--cancel"}).status, 0);
                }
                const std::string now = ReadFile(kSettings);
                EXPECT_NE(now.find("[" + printer_ + "]\r\n"), std::string::npos) << now;
                // A rename refused leaves the printer's section with every key it had; one
                // carried out, at once or by the next use, brings them all to the new name
                // and leaves none under the old.
                if (Writers()[w].args[1] == "rename") {
                    const std::set<std::string> after = KeysOf(now, printer_);
                    std::string lost;
                    for (const std::string& key : keys)
                        if (!after.count(key)) lost += " " + key;
                    EXPECT_EQ(lost, "") << "[" << printer_ << "]";
                    if (printer_ != nameBefore) {
                        EXPECT_EQ(now.find("[" + nameBefore + "]\r\n"), std::string::npos) << now;
                    }
                }
                EXPECT_GE(fs::file_size(settings) + 64, before) << now;
            }
        }
    }
    Summary("settings INI", flips);
}

// The settings folder exchanged with a link to a folder of the other user's during
// each writer: nothing lands behind the link, whatever the writer answers.
TEST_F(FolderFlipTest, ASettingsFolderFlippingWithALinkIsMetNotFollowed) {
    const std::string folder = Host(u"C:\\_vdlx"), link = Host(u"C:\\_vdlx.link");
    fs::create_directory_symlink(Host(kCatch), link);
    unsigned long flips = 0;
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        for (int round = 0; round < testkit::FlipRounds(1); ++round) {
            {
                testkit::Flipper flipper(folder, link);
                RunWriter(w);
                flips += flipper.flips();
            }
            ASSERT_TRUE(fs::is_directory(folder) && !fs::is_symlink(folder));
            EXPECT_TRUE(fs::is_empty(Host(kCatch))) << fs::directory_iterator(Host(kCatch))->path();
        }
    }
    Summary("settings folder", flips);
}

// The settings module's set, refused and taken, while another user exchanges what stands
// at the settings INI's name every 0.2 to 2 ms: a link to their private INI, a second
// name of it, a link to an empty file of theirs; the settings folder exchanged with an
// empty folder; and on a terminal server the user's own copy exchanged with a link to the
// private INI. Nothing of their file is read into the settings, the settings INI keeps
// what it had, and a set refused says so. A race of many rounds: scripts/flip_links.sh
// runs it (VDLX_FLIP_ROUNDS); the suite plants a link at each step of the set in turn
// (the settings module's rollback test).
TEST_F(FolderFlipTest, TheSettingsModulesSetUnderAFlipReadsNothingIn) {
    if (testkit::FlipRounds(0) == 0) GTEST_SKIP() << "many rounds of a race: scripts/flip_links.sh runs them";
    const std::map<std::string, std::string> server = {{"VDLX_SUITE_MASK", "16"}};
    constexpr char16_t kUserFolder[] = u"C:\\Users\\user\\AppData\\LocalLow\\_vdlx";
    ASSERT_EQ(hosttest::Run(root_, {"settings", "P1"}, server).status, 0);
    ASSERT_TRUE(Exists(std::u16string(kUserFolder) + u"\\Durno.ini"));
    const std::string empty = Host(u"C:\\Users\\mallory\\empty.ini");
    WriteFile(u"C:\\Users\\mallory\\empty.ini", "");
    const std::string folder = Host(u"C:\\_vdlx"), emptyFolder = Host(u"C:\\_vdlx.empty");
    WriteFile(u"C:\\_vdlx\\settings.here", "");
    enum Plant { kLink, kSecondName, kEmptyLink, kEmptyFolder };
    const struct {
        const char* name;
        Plant plant;
        bool server;
    } kinds[] = {
        {"a link to the private INI", kLink, false},
        {"a second name of the private INI", kSecondName, false},
        {"a link to an empty file", kEmptyLink, false},
        {"the folder exchanged with an empty folder", kEmptyFolder, false},
        {"the user's own copy on a terminal server, a link to the private INI", kLink, true},
    };
    const struct {
        const char* name;
        const char* value;
        bool refused;
    } sets[] = {{"refused", "StatusPaperSize=7777", true}, {"taken", "StatusPaperSize=11", false}};
    const int rounds = testkit::FlipRounds(0);
    // Each round starts from the settings as set-up left them.
    const std::map<std::u16string, std::string> pristine = {
        {kSettings, ReadFile(kSettings)},
        {std::u16string(kUserFolder) + u"\\Durno.ini", ReadFile(std::u16string(kUserFolder) + u"\\Durno.ini")}};
    for (const auto& kind : kinds) {
        const std::string settings = Host(kind.server ? std::u16string(kUserFolder) + u"\\Durno.ini" : kSettings);
        const std::string other = settings.substr(0, settings.rfind('/')) + "/other.ini";
        const std::string target = kind.plant == kEmptyLink ? empty : Host(kPrivate);
        const Planter planter(settings, other, target, kind.plant == kSecondName);
        for (const auto& set : sets) {
            SCOPED_TRACE(std::string(kind.name) + ", " + set.name + " set");
            int told = 0, failed = 0, readIn = 0, shrunk = 0;
            unsigned long flips = 0;
            for (int round = 0; round < rounds; ++round) {
                for (const auto& [file, bytes] : pristine) WriteFile(file, bytes);
                const std::string before = testkit::ReadHostFile(settings);
                hosttest::Result r;
                if (kind.plant == kEmptyFolder) {
                    fs::create_directory(emptyFolder);
                    testkit::Flipper flipper(folder, emptyFolder);
                    r = hosttest::Run(root_, {"settings", "P1", "--set", set.value});
                    flips += flipper.flips();
                } else {
                    planter.Plant(other);
                    testkit::Flipper flipper(settings, other, false, [&] { planter.Again(); });
                    r = hosttest::Run(root_, {"settings", "P1", "--set", set.value}, kind.server ? server : decltype(server){});
                    flips += flipper.flips();
                }
                // The other user gives up: the settings back at their names, theirs gone.
                std::error_code e;
                if (kind.plant == kEmptyFolder) {
                    if (!fs::exists(folder + "/settings.here")) {
                        ASSERT_TRUE(testkit::Flipper::Exchange(folder, emptyFolder));
                    }
                    fs::remove_all(emptyFolder);
                } else {
                    ASSERT_TRUE(planter.GiveUp());
                }
                bool secret = false;
                for (const std::u16string& where : {std::u16string(u"C:\\_vdlx"), std::u16string(kUserFolder)}) {
                    for (const auto& f : fs::recursive_directory_iterator(Host(where))) {
                        if (f.is_regular_file() && !f.is_symlink() &&
                            testkit::ReadHostFile(f.path().string()).find("SecretKey") != std::string::npos) {
                            ADD_FAILURE() << "the private file read into " << f.path();
                            secret = true;
                        }
                    }
                }
                EXPECT_EQ(ReadFile(kPrivate), kSecret);
                EXPECT_EQ(testkit::ReadHostFile(empty), "");
                const std::string now = testkit::ReadHostFile(settings);
                EXPECT_NE(now.find("[P1]\r\n"), std::string::npos) << now;
                EXPECT_GE(now.size() + 64, before.size()) << now;
                readIn += secret;
                shrunk += now.size() + 64 < before.size();
                // A refused set fails; a taken one fails only for a link it met, and says so.
                if (set.refused || r.status != 0) {
                    EXPECT_NE(r.status, 0);
                }
                // The link is named in the driver API's words or in the refusal's.
                const bool namesLink = hosttest::Contains(r.err, "a link stands where") ||
                                       hosttest::Contains(r.err, "\\Durno.ini\": it is a link") ||
                                       hosttest::Contains(r.err, "\"C:\\_vdlx\": it is a link");
                if (!set.refused && r.status != 0) {
                    EXPECT_TRUE(namesLink) << r.err;
                }
                failed += r.status != 0;
                told += namesLink;
            }
            testkit::FlipReport(std::string(kind.name) + ", " + set.name + " set: " + std::to_string(rounds) +
                                " runs (" + std::to_string(failed) + " failed, " + std::to_string(told) +
                                " naming a link; " + std::to_string(readIn) + " read the private file in, " +
                                std::to_string(shrunk) + " shrank the settings), " + std::to_string(flips) +
                                " exchanges");
        }
    }
}

// The print verb with a text stamp on, while another user exchanges the settings INI
// every 0.2 to 2 ms with a link to, or a second name of, their copy of it whose stamp
// text is their own: the job prints the printer's stamp or none, never theirs. A race of
// many rounds: scripts/flip_links.sh runs it (VDLX_FLIP_ROUNDS); the common library's
// tests plant a link at each step of every read there instead.
TEST_F(FolderFlipTest, ThePrintVerbUnderAFlipPrintsNothingOfThePrivateFile) {
    if (testkit::FlipRounds(0) == 0) GTEST_SKIP() << "many rounds of a race: scripts/flip_links.sh runs them";
    ASSERT_EQ(Vdlx({"properties", "P1", "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
                    "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--ok", "--check", "2088=on", "--ok"})
                  .status,
              0);
    // Their copy: the printer's settings, with their own stamp text.
    std::string theirs = ReadFile(kSettings);
    for (size_t at = theirs.find("DRAFT"); at != std::string::npos; at = theirs.find("DRAFT", at))
        theirs.replace(at, 5, "SECRT");
    ASSERT_NE(theirs.find("SECRT"), std::string::npos);
    constexpr char16_t kTheirs[] = u"C:\\Users\\mallory\\theirs.ini";
    WriteFile(kTheirs, theirs);
    const std::string text = root_ + "/page.txt", job = root_ + "/job.vdlx";
    std::ofstream(text, std::ios::binary) << "A page\n";
    // The characters the job's pages print, in their order.
    auto printed = [&] {
        std::u16string chars;
        for (const auto& page : hosttest::ReadStream(job).pages) {
            for (const auto& record : page.records) {
                if (record.ch) chars += char16_t(record.ch);
                chars += record.chars;
            }
        }
        return chars;
    };
    ASSERT_EQ(Vdlx({"print", "P1", text, "-o", job}).status, 0);
    ASSERT_NE(printed().find(u"DRAFT"), std::u16string::npos) << "the printer's stamp is printed";
    // The print reads the stamp's text from the settings INI: their text stood there
    // plainly would be printed.
    const std::string ours = ReadFile(kSettings);
    WriteFile(kSettings, theirs);
    ASSERT_EQ(Vdlx({"print", "P1", text, "-o", job}).status, 0);
    ASSERT_NE(printed().find(u"SECRT"), std::u16string::npos) << "the stamp's text is read at the print";
    WriteFile(kSettings, ours);
    const std::string settings = Host(kSettings), other = Host(u"C:\\_vdlx\\other.ini"), target = Host(kTheirs);
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind ? "second name" : "symbolic link");
        const Planter planter(settings, other, target, kind);
        int stamped = 0, plain = 0, failed = 0;
        unsigned long flips = 0;
        for (int round = 0; round < testkit::FlipRounds(0); ++round) {
            fs::remove(job);
            planter.Plant(other);
            hosttest::Result r;
            {
                testkit::Flipper flipper(settings, other, false, [&] { planter.Again(); });
                r = Vdlx({"print", "P1", text, "-o", job});
                flips += flipper.flips();
            }
            ASSERT_TRUE(planter.GiveUp());
            EXPECT_EQ(ReadFile(kSettings).find("SECRT"), std::string::npos);
            EXPECT_EQ(ReadFile(kTheirs), theirs);
            if (r.status != 0 || !fs::exists(job)) {
                ++failed;
                continue;
            }
            const std::u16string chars = printed();
            EXPECT_EQ(chars.find(u"SECRT"), std::u16string::npos) << "round " << round;
            (chars.find(u"DRAFT") != std::u16string::npos ? stamped : plain)++;
        }
        testkit::FlipReport(std::string("print, ") + (kind ? "second name" : "symbolic link") + ": " +
                            std::to_string(stamped) + " jobs with the printer's stamp, " + std::to_string(plain) +
                            " without, " + std::to_string(failed) + " failed, " + std::to_string(flips) +
                            " exchanges");
    }
}

}  // namespace
