// The driver's folders held while it works in them: reached from the volume's root
// one level at a time, never through a link (left, reported once), and the files in
// them read and written only when they are plain files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/system/system.h"
#include "platform/win32_fileinfo.h"
#include "tests/support/testkit.h"

namespace {

namespace fs = std::filesystem;

class FolderHoldTest : public testkit::RootTest {
protected:
    // The folders of these tests are none of the settings folders a test before named.
    void SetUp() override {
        RootTest::SetUp();
        CmnForgetDriverFoldersForTest();
    }
    void TearDown() override {
        plattest::SetFileOperationHook(nullptr);
        RootTest::TearDown();
    }
    void Link(const std::u16string& link, const std::u16string& target) {
        MakeDirs(target);
        fs::create_directory_symlink(Host(target), Host(link));
    }
    std::vector<std::string> Events() { return testkit::EventLogLines(root_); }
    static std::string LinkEvent(const char* folder) {
        return std::string("VDLX\tError\t2\tPrinter set-up did not use \"") + folder +
               "\": it is a link where set-up keeps a folder. Set-up works there again once the link is removed.";
    }
    // A plain file in C:\held beside a link to, a second name of, another user's
    // private file, and a FIFO.
    void PlantUnusableFiles() {
    WriteFile(u"C:\\private\\secret.ini", "[S]\r\nk=secret\r\n");
    WriteFile(u"C:\\held\\plain.ini", "[S]\r\nk=plain\r\n");
    fs::create_symlink(Host(u"C:\\private\\secret.ini"), Host(u"C:\\held\\link.ini"));
    fs::create_hard_link(Host(u"C:\\private\\secret.ini"), Host(u"C:\\held\\hard.ini"));
    ASSERT_EQ(mkfifo(Host(u"C:\\held\\fifo.ini").c_str(), 0666), 0);
    }
    static std::string Ini(const std::u16string& file) {
        WCHAR value[64];
        CmnIniGetString(u"S", u"k", u"<none>", value, 64, file.c_str());
        return testkit::Utf8(value);
    }
};

TEST_F(FolderHoldTest, ALinkAnywhereOnTheWayIsLeftReportedOnceAndRefused) {
    struct Case {
        const char* name;
        const char16_t* link;  // made a link to C:\target before the hold
        const char16_t* folder;
        DWORD make;
        const char* reported;  // the level reported, or null
    } cases[] = {
        {"the folder itself", u"C:\\a\\b", u"C:\\a\\b", CMN_HOLD_MAKE_NONE, "C:\\\\a\\\\b"},
        {"a folder above", u"C:\\a", u"C:\\a\\b\\c", CMN_HOLD_MAKE_ALL, "C:\\\\a"},
        {"the first level", u"C:\\a", u"C:\\a", CMN_HOLD_MAKE_LAST, "C:\\\\a"},
        {"reached by another spelling", u"C:\\a\\b", u"c:\\A\\x\\..\\B\\c\\", CMN_HOLD_MAKE_LAST, "c:\\\\A\\\\B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Host(u"C:\\a"));
        fs::remove_all(Host(u"C:\\target"));
        fs::remove(root_ + "/eventlog/Application.log");
        if (std::u16string(c.link) != u"C:\\a") MakeDirs(u"C:\\a");
        Link(c.link, u"C:\\target");
        for (int twice = 0; twice < 2; ++twice) {
            CmnFolderHold hold(c.folder, c.make);
            EXPECT_FALSE(hold.held());
            EXPECT_EQ(GetLastError(), DWORD(ERROR_STOPPED_ON_SYMLINK));
        }
        // Nothing was made behind the link, the link stays, and it is told once.
        EXPECT_TRUE(fs::is_empty(Host(u"C:\\target")));
        EXPECT_TRUE(fs::is_symlink(Host(c.link)));
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_NE(Events()[0].find(std::string("\"") + c.reported + "\": it is a link"), std::string::npos)
            << Events()[0];
    }
    // A link put there again after the first was removed is told again.
    fs::remove(Host(u"C:\\a\\b"));
    Link(u"C:\\a\\b", u"C:\\elsewhere");
    EXPECT_FALSE(CmnFolderHold(u"C:\\a\\b").held());
    EXPECT_EQ(Events().size(), 2u);
}

TEST_F(FolderHoldTest, MissingLevelsAreMadeOnlyWhereAllowed) {
    MakeDirs(u"C:\\base");
    WriteFile(u"C:\\base\\file", "x");
    struct Case {
        const char* name;
        const char16_t* folder;
        DWORD make;
        DWORD error;  // 0: held
    } cases[] = {
        {"present", u"C:\\base", CMN_HOLD_MAKE_NONE, 0},
        {"the last level missing, not to be made", u"C:\\base\\new", CMN_HOLD_MAKE_NONE, ERROR_FILE_NOT_FOUND},
        {"the last level made", u"C:\\base\\new", CMN_HOLD_MAKE_LAST, 0},
        {"two levels missing, the last to be made", u"C:\\base\\x\\y", CMN_HOLD_MAKE_LAST, ERROR_PATH_NOT_FOUND},
        {"every level made", u"C:\\base\\x\\y", CMN_HOLD_MAKE_ALL, 0},
        {"a file on the way", u"C:\\base\\file\\z", CMN_HOLD_MAKE_ALL, ERROR_DIRECTORY},
        {"a volume's root", u"C:\\", CMN_HOLD_MAKE_NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CmnFolderHold hold(c.folder, c.make);
        EXPECT_EQ(hold.held(), c.error == 0);
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        } else {
            EXPECT_TRUE(fs::is_directory(Host(c.folder)));
        }
    }
    EXPECT_TRUE(Events().empty());
}

// While a folder is held nobody renames it, and a second hold of the thread (or one of
// a folder below) opens only what it does not hold yet.
TEST_F(FolderHoldTest, AHeldFolderStaysAndIsHeldOnce) {
    MakeDirs(u"C:\\one\\two");
    int operations = 0;
    plattest::SetFileOperationHook([&](const std::u16string&) { ++operations; });
    CmnFolderHold outer(u"C:\\one\\two");
    ASSERT_TRUE(outer.held());
    const int first = operations;
    EXPECT_GT(first, 0);
    {
        CmnFolderHold again(u"C:\\ONE\\two\\");
        EXPECT_TRUE(again.held());
        EXPECT_EQ(operations, first);
        CmnFolderHold below(u"C:\\one\\two\\three", CMN_HOLD_MAKE_LAST);
        EXPECT_TRUE(below.held());
        EXPECT_LE(operations - first, 3);
    }
    EXPECT_FALSE(MoveFileExW(u"C:\\one", u"C:\\moved", 0));
    EXPECT_FALSE(MoveFileExW(u"C:\\one\\two", u"C:\\one\\moved", 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    // The inner holds ended; the outer one still holds its levels.
    EXPECT_TRUE(MoveFileExW(u"C:\\one\\two\\three", u"C:\\one\\two\\four", 0));
}

// The common library's writes hold the file's folder: a link on the way refuses them,
// nothing reaches its target, and it is told once; a folder the user chose is the
// user's own and is written as its path leads.
TEST_F(FolderHoldTest, WritesIntoALinkedFolderAreRefusedUnlessTheUserChoseIt) {
    Link(u"C:\\settings", u"C:\\target");
    const std::u16string file = u"C:\\settings\\x.ini";
    const CmnByteRun run{"[S]\r\nk=v\r\n", 10};
    EXPECT_FALSE(CmnIniWriteString(u"S", u"k", u"v", file.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_STOPPED_ON_SYMLINK));
    EXPECT_FALSE(CmnWriteWholeFile(file.c_str(), &run, 1));
    EXPECT_FALSE(CmnIniFileMergeSection(nullptr, file.c_str(), u"S", "k=v\r\n", 5));
    {
        CmnIniKeyWrites group(u"S", file.c_str());
        EXPECT_FALSE(CmnIniWriteString(u"S", u"k", u"v", file.c_str()));
    }
    WriteFile(u"C:\\source.ini", "[S]\r\n");
    EXPECT_FALSE(CmnCopyFile(u"C:\\source.ini", file.c_str(), FALSE));
    EXPECT_TRUE(fs::is_empty(Host(u"C:\\target")));
    EXPECT_EQ(Events().size(), 1u);

    CmnUserFolderScope user(file.c_str());
    EXPECT_TRUE(CmnIniWriteString(u"S", u"k", u"v", file.c_str()));
    EXPECT_EQ(ReadFile(u"C:\\target\\x.ini"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(Events().size(), 1u);
}

// A file of a folder the thread holds is read and written only when it is a plain
// file: a link, a file of two names, a FIFO or a socket is left, told once and read as
// missing, and nothing waits on it.
TEST_F(FolderHoldTest, OnlyPlainFilesOfAHeldFolderAreReadOrWritten) {
    PlantUnusableFiles();
    const pid_t child = testkit::Spawn([&] {
        alarm(10);
        CmnFolderHold hold(u"C:\\held");
        if (!hold.held() || Ini(u"C:\\held\\plain.ini") != "plain") return 1;
        for (const char16_t* name : {u"C:\\held\\link.ini", u"C:\\held\\hard.ini", u"C:\\held\\fifo.ini"}) {
            for (int twice = 0; twice < 2; ++twice) {
                if (Ini(name) != "<none>" || CmnFileIsUsable(name) || CmnIniWriteString(u"S", u"k", u"w", name))
                    return 2;
            }
        }
        return 0;
    });
    EXPECT_EQ(testkit::ExitStatus(child), 0);
    EXPECT_EQ(ReadFile(u"C:\\private\\secret.ini"), "[S]\r\nk=secret\r\n");
    EXPECT_TRUE(fs::is_symlink(Host(u"C:\\held\\link.ini")));
    const auto events = Events();
    ASSERT_EQ(events.size(), 3u);
    for (const char* name : {"link.ini", "hard.ini", "fifo.ini"})
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [&](const std::string& e) { return e.find(name) != std::string::npos; }),
                  1)
            << name;
    // Outside a hold nothing is looked at.
    EXPECT_EQ(Ini(u"C:\\held\\link.ini"), "secret");
}

// Every refusal of a hold is counted for the thread with the entry it refused and why,
// each time the entry is refused (a file refused while its folder is held again with
// the reason it was refused for): what a command compares and names when it ends.
TEST_F(FolderHoldTest, EveryRefusalIsCountedWithItsEntryAndWhy) {
    PlantUnusableFiles();
    MakeDirs(u"C:\\held\\sub");
    Link(u"C:\\held\\linked", u"C:\\private\\folder");
    struct Case {
        const char16_t* entry;
        int how;  // 0 judged by name, 1 judged through a handle, 2 held as a folder
        DWORD counted;
        DWORD error;
    } cases[] = {
        {u"C:\\held\\plain.ini", 0, 0, 0},
        {u"C:\\held\\missing.ini", 0, 0, 0},
        {u"C:\\held\\sub", 0, 0, 0},
        {u"C:\\held\\link.ini", 0, 1, ERROR_STOPPED_ON_SYMLINK},
        {u"C:\\held\\hard.ini", 0, 1, ERROR_CANT_RESOLVE_FILENAME},
        {u"C:\\held\\fifo.ini", 0, 1, ERROR_CANT_ACCESS_FILE},
        {u"C:\\held\\plain.ini", 1, 0, 0},
        {u"C:\\held\\hard.ini", 1, 1, ERROR_CANT_RESOLVE_FILENAME},
        {u"C:\\held\\linked", 2, 1, ERROR_STOPPED_ON_SYMLINK},
        {u"C:\\held\\sub", 2, 0, 0},
    };
    CmnFolderHold hold(u"C:\\held");
    ASSERT_TRUE(hold.held());
    for (const Case& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.entry) + " " + std::to_string(c.how));
        const DWORD before = CmnFileRefusals();
        // Twice: a refusal that stands while the folder is held is counted again.
        for (int twice = 0; twice < 2; ++twice) {
            if (c.how == 0) {
                EXPECT_EQ(CmnFileIsUsable(c.entry), c.counted == 0);
            } else if (c.how == 1) {
                HANDLE h = CreateFileW(c.entry, FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
                ASSERT_NE(h, INVALID_HANDLE_VALUE);
                EXPECT_EQ(CmnHandleIsPlainFile(h, c.entry), c.counted == 0);
                CloseHandle(h);
            } else {
                EXPECT_EQ(CmnFolderHold(c.entry).held(), c.counted == 0);
            }
        }
        DWORD why = 0;
        EXPECT_EQ(CmnFileRefusals(&why) - before, 2 * c.counted);
        if (!c.counted) continue;
        EXPECT_EQ(why, c.error);
        EXPECT_EQ(testkit::Utf8(CmnLastRefusedEntry()), testkit::Utf8(c.entry));
    }
    EXPECT_EQ(ReadFile(u"C:\\private\\secret.ini"), "[S]\r\nk=secret\r\n");
}

// Another program exchanges a settings file with a link to, or a second name of,
// another user's private file every 0.2 to 2 ms while the library reads and writes it
// in its folder held (and puts the link back whenever a write replaced it): no read
// answers the private file's values, no write carries them into the settings file or
// loses one that answered success, and the private file stays as it was.
// A walk over a held folder of more files than the hold keeps open: each file read is
// the one judged, even when another user swaps it for a link to their file right after
// it was judged, and a file let go to make room is judged again at its next use.
TEST_F(FolderHoldTest, AWalkOverManyFilesReadsEachFileAsJudged) {
    constexpr int kFiles = 150;
    const std::u16string folder = u"C:\\many", theirs = u"C:\\theirs.ini";
    MakeDirs(folder);
    WriteFile(theirs, "[S]\r\nk=secret\r\n");
    auto name = [&](int i) {
        const std::string n = std::to_string(i);
        return folder + u"\\f" + std::u16string(n.begin(), n.end()) + u".ini";
    };
    for (int i = 0; i < kFiles; ++i) WriteFile(name(i), "[S]\r\nk=plain" + std::to_string(i) + "\r\n");
    CmnFolderHold hold;
    ASSERT_TRUE(hold.Hold(folder.c_str()));
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_TRUE(CmnFileIsUsable(name(i).c_str()));
        const std::string host = Host(name(i));
        fs::rename(host, host + ".aside");
        fs::create_symlink(Host(theirs), host);
        ASSERT_EQ(Ini(name(i)), "plain" + std::to_string(i));
    }
    EXPECT_FALSE(CmnFileIsUsable(name(0).c_str()));
    EXPECT_EQ(Ini(name(0)), "<none>");
}

TEST_F(FolderHoldTest, AFileFlippingWithALinkIsNeverReadIntoIt) {
    const std::string secret = "[Secret]\r\nSecretKey=42\r\n[S]\r\nk=secret\r\n";
    WriteFile(u"C:\\private\\secret.ini", secret);
    const std::u16string file = u"C:\\held\\Durno.ini";
    struct Kind {
        const char* name;
        void (*make)(const std::string& target, const std::string& link);
    } kinds[] = {
        {"symbolic link",
         [](const std::string& t, const std::string& l) {
             std::error_code e;
             fs::create_symlink(t, l, e);
         }},
        {"second name",
         [](const std::string& t, const std::string& l) {
             std::error_code e;
             fs::create_hard_link(t, l, e);
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        fs::remove_all(Host(u"C:\\held"));
        WriteFile(file, "[S]\r\nk=plain\r\n");
        kind.make(Host(u"C:\\private\\secret.ini"), Host(u"C:\\held\\other"));
        const std::string target = Host(u"C:\\private\\secret.ini"), other = Host(u"C:\\held\\other");
        const std::string settings = Host(file);
        auto planted = [&](const std::string& name) {
            std::error_code e;
            return fs::is_symlink(name, e) || fs::equivalent(name, target, e);
        };
        std::vector<int> written;
        std::mutex writing;
        int reads = 0, refused = 0;
        {
            // A write that replaced the link leaves two plain files: the smaller one,
            // with fewer of the keys written, makes room for a link put over it in one
            // step (the name is never missing).
            testkit::Flipper flipper(settings, other, false, [&] {
                // Never while a write is under way: the file it just placed may look stale.
                std::lock_guard<std::mutex> lock(writing);
                if (planted(settings) || planted(other)) return;
                std::error_code e;
                const std::string& stale = fs::file_size(settings, e) < fs::file_size(other, e) ? settings : other;
                const std::string fresh = Host(u"C:\\held\\fresh");
                kind.make(target, fresh);
                fs::rename(fresh, stale, e);
            });
            for (int round = 0; round < testkit::FlipRounds(1) * 40; ++round) {
                // Each round meets what the last exchange left.
                for (const unsigned long seen = flipper.flips(); flipper.flips() == seen;) usleep(100);
                CmnFolderHold hold(u"C:\\held");
                ASSERT_TRUE(hold.held());
                for (int step = 0; step < 3; ++step) {
                    const std::string value = Ini(file);
                    ASSERT_NE(value, "secret");
                    (value == "plain" ? reads : refused)++;
                    const std::u16string key = u"w" + testkit::Utf16(std::to_string(round * 3 + step));
                    std::lock_guard<std::mutex> lock(writing);
                    if (CmnIniWriteString(u"S", key.c_str(), u"1", file.c_str())) written.push_back(round * 3 + step);
                }
            }
        }
        EXPECT_EQ(ReadFile(u"C:\\private\\secret.ini"), secret);
        // The settings file back at its name: the link's place, or the newer of two.
        std::error_code e;
        if (planted(settings) || (!planted(other) && fs::file_size(other, e) > fs::file_size(settings, e))) {
            ASSERT_TRUE(testkit::Flipper::Exchange(settings, other));
        }
        // The settings file is a plain file again, with the settings and every write
        // that answered success, and nothing of the private file.
        const std::string now = ReadFile(file);
        ASSERT_FALSE(fs::is_symlink(Host(file)));
        EXPECT_EQ(fs::hard_link_count(Host(file)), 1u);
        EXPECT_EQ(now.find("Secret"), std::string::npos) << now;
        EXPECT_NE(now.find("k=plain\r\n"), std::string::npos) << now;
        for (int w : written) EXPECT_NE(now.find("w" + std::to_string(w) + "=1\r\n"), std::string::npos) << w;
        testkit::FlipReport(std::string("settings file, ") + kind.name + ": " + std::to_string(reads) + " reads, " +
                            std::to_string(refused) + " refused, " + std::to_string(written.size()) + " writes");
        EXPECT_GT(reads, 0);
        EXPECT_FALSE(written.empty());
        EXPECT_GT(refused, 0);
    }
}

// The judged wrappers the modules reach the driver's files and folders by, each on a
// plain file (or folder) of a real folder, and on one another user put there: a link to
// their private file, a second name of it, or the folder itself a link to theirs. The
// plain one is worked on; theirs is refused and stays as it was, and nothing lands in
// their folder.
TEST_F(FolderHoldTest, EachJudgedWrapperWorksOnPlainFilesAndLeavesALinkAsItIs) {
    const std::string secret = "[S]\r\nk=secret\r\n";
    const std::u16string privateFile = u"C:\\private\\secret.ini";
    auto closed = [](HANDLE h) {
        if (h == INVALID_HANDLE_VALUE) return false;
        CloseHandle(h);
        return true;
    };
    struct Wrapper {
        const char* name;
        bool folderOnly;  // works on a folder of the one the file is in, not on the file
        std::function<bool(const std::u16string& file)> call;
    };
    const Wrapper wrappers[] = {
        {"CmnOpenFile to read", false,
         [&](const std::u16string& f) { return closed(CmnOpenFile(f.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)); }},
        {"CmnOpenFile to write, made where missing", false,
         [&](const std::u16string& f) {
             return closed(CmnOpenFile(f.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS));
         }},
        {"CmnReadWholeFile", false,
         [](const std::u16string& f) {
             DWORD size = 0;
             LPSTR bytes = CmnReadWholeFile(f.c_str(), &size, 1u << 20);
             if (bytes) GlobalFree(bytes);
             return bytes != nullptr && size > 0;
         }},
        {"CmnChangeFileAttributes", false,
         [](const std::u16string& f) { return CmnChangeFileAttributes(f.c_str(), 0, FILE_ATTRIBUTE_READONLY) != FALSE; }},
        {"CmnIniGetSection in the folder held", false,
         [](const std::u16string& f) {
             CmnFolderHold hold;
             WCHAR text[64];
             return CmnHoldFolderOf(f.c_str(), &hold, false) && CmnIniGetSection(u"S", text, 64, f.c_str()) > 0;
         }},
        {"CmnCopyFile from it", false,
         [](const std::u16string& f) { return CmnCopyFile(f.c_str(), u"C:\\staged\\copy.ini", FALSE) != FALSE; }},
        {"CmnIniWriteSection", false,
         [](const std::u16string& f) { return CmnIniWriteSection(u"S", u"k=written\0", f.c_str()) != FALSE; }},
        {"CmnCreateFolder", true,
         [](const std::u16string& f) { return CmnCreateFolder((f.substr(0, f.rfind(u'\\')) + u"\\made").c_str()) != FALSE; }},
        {"CmnRemoveFolder", true,
         [](const std::u16string& f) { return CmnRemoveFolder((f.substr(0, f.rfind(u'\\')) + u"\\empty").c_str()) != FALSE; }},
        {"CmnMoveFolder", true,
         [](const std::u16string& f) {
             return CmnMoveFolder(u"C:\\staged", (f.substr(0, f.rfind(u'\\')) + u"\\moved").c_str()) != FALSE;
         }},
    };
    enum Plant { kPlain, kLink, kSecondName, kFolderLink };
    const struct {
        const char* name;
        Plant plant;
    } plants[] = {{"a plain file", kPlain},
                  {"a link to another user's file", kLink},
                  {"a second name of it", kSecondName},
                  {"the folder a link to theirs", kFolderLink}};
    for (const auto& plant : plants) {
        for (const Wrapper& w : wrappers) {
            if (w.folderOnly && plant.plant != kPlain && plant.plant != kFolderLink) continue;
            SCOPED_TRACE(std::string(w.name) + " on " + plant.name);
            fs::remove_all(Host(u"C:\\private"));
            fs::remove_all(Host(u"C:\\held"));
            fs::remove_all(Host(u"C:\\staged"));
            WriteFile(privateFile, secret);
            MakeDirs(u"C:\\private\\empty");
            MakeDirs(u"C:\\staged");
            const std::u16string file = u"C:\\held\\secret.ini";
            switch (plant.plant) {
            case kPlain:
                WriteFile(file, secret);
                MakeDirs(u"C:\\held\\empty");
                break;
            case kLink:
                MakeDirs(u"C:\\held");
                fs::create_symlink(Host(privateFile), Host(file));
                break;
            case kSecondName:
                MakeDirs(u"C:\\held");
                fs::create_hard_link(Host(privateFile), Host(file));
                break;
            case kFolderLink: fs::create_directory_symlink(Host(u"C:\\private"), Host(u"C:\\held")); break;
            }
            const auto listing = [&] {
                std::vector<std::string> names;
                for (const auto& e : fs::recursive_directory_iterator(Host(u"C:\\private"))) names.push_back(e.path());
                return names;
            };
            const auto before = listing();
            const bool done = w.call(file);
            if (plant.plant == kPlain) {
                EXPECT_TRUE(done);
                continue;
            }
            EXPECT_FALSE(done);
            EXPECT_EQ(ReadFile(privateFile), secret);
            EXPECT_EQ(GetFileAttributesW(privateFile.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
            EXPECT_EQ(listing(), before);
            EXPECT_FALSE(fs::exists(Host(u"C:\\staged\\copy.ini")));
            // What they put there stays.
            std::error_code e;
            const bool stays = plant.plant == kLink         ? fs::is_symlink(Host(file))
                               : plant.plant == kSecondName ? fs::equivalent(Host(file), Host(privateFile), e)
                                                            : fs::is_symlink(Host(u"C:\\held"));
            EXPECT_TRUE(stays);
        }
    }
}

}  // namespace
