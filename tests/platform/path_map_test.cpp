// Windows paths on the simulated machine.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/internal.h"
#include "platform/win32.h"
#include "tests/support/testkit.h"

namespace {

// Checks how Windows path text is brought to canonical form, mapped to a host file below the
// test's root folder, and mapped back. A drive letter leads to root_/drive_x and a share to
// root_/unc; names are matched to those on the disk without regard to case, and names not found
// keep the spelling asked for. The later tests resolve a path, change the host's files, and
// resolve it again, so that an answer kept from the first time fails if it has gone stale. The
// changes come from plain host calls, from another process or from the platform's own file calls.
class PathMapTest : public testkit::RootTest {};

TEST_F(PathMapTest, CanonicalFormsOfWindowsPaths) {
    // In C:/a/b/../c/./d.ini the slashes become backslashes, ".." takes b away and "." drops out,
    // which leaves C:\a\c\d.ini. A ".." with nothing left to take away stays at the root, so
    // C:\a\..\..\b is C:\b. A server without a share has no canonical form and gives an empty
    // string.
    struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"c:\\DRV\\sample01.mdl", u"C:\\DRV\\sample01.mdl"},
        {u"C:/a/b/../c/./d.ini", u"C:\\a\\c\\d.ini"},
        {u"C:\\a\\b\\", u"C:\\a\\b\\"},
        {u"c:", u"C:\\"},
        {u"\\\\srv\\share\\x.ini", u"\\\\srv\\share\\x.ini"},
        {u"\\\\?\\C:\\long\\name", u"C:\\long\\name"},
        {u"C:\\a\\..\\..\\b", u"C:\\b"},
        {u"C:\\name. . ", u"C:\\name"},
        {u"rel\\x", u"C:\\rel\\x"},
        {u"\\rooted", u"C:\\rooted"},
        {u"\\\\srvonly", u""},
    };
    for (auto& c : cases) EXPECT_EQ(plat::CanonicalPath(c.in), c.out) << testkit::Utf8(c.in);
}

TEST_F(PathMapTest, ExistingNamesAreFoundWithoutRegardToCase) {
    WriteFile(u"C:\\drv\\SAMPLE01.MDL", "x");
    // The request differs from the disk in the folder and in the file name; the answer must carry
    // the disk's spelling, drv and SAMPLE01.MDL.
    EXPECT_EQ(Host(u"c:\\DRV\\sample01.mdl"), root_ + "/drive_c/drv/SAMPLE01.MDL");
    // Nothing of this path exists, so new and File.txt come back as they were asked for.
    EXPECT_EQ(Host(u"C:\\new\\File.txt"), root_ + "/drive_c/new/File.txt");
    EXPECT_EQ(Host(u"\\\\srv\\share\\x.ini"), root_ + "/unc/srv/share/x.ini");
    EXPECT_EQ(Host(u"D:\\x"), root_ + "/drive_d/x");
}

TEST_F(PathMapTest, HostPathsMapBackWithBackslashes) {
    EXPECT_EQ(plat::UnmapPath(root_ + "/drive_c/Windows/system32"), u"C:\\Windows\\system32");
    // The drive's folder alone stands for the drive's root, which keeps its closing backslash.
    EXPECT_EQ(plat::UnmapPath(root_ + "/drive_d"), u"D:\\");
    EXPECT_EQ(plat::UnmapPath(root_ + "/unc/srv/share/a"), u"\\\\srv\\share\\a");
    // A host path outside the root has no Windows name, and the answer is empty.
    EXPECT_EQ(plat::UnmapPath("/elsewhere"), u"");
}

TEST_F(PathMapTest, ReservedCharactersAreRefused) {
    std::string host;
    DWORD err = 0;
    EXPECT_FALSE(plat::MapPath(u"C:\\a|b", &host, &err));
    // The reason comes back through the out parameter; the test does not consult the thread's last
    // error here.
    EXPECT_EQ(err, DWORD(ERROR_INVALID_NAME));
}

// A path is answered from what the process resolved before; every change of the
// names it rests on must show in the next answer, whoever made it and however.
class ResolvedPathTest : public PathMapTest {
public:
    // Joins the text as given, without any lookup by case, so that it can serve as the expected
    // spelling.
    std::string Under(const std::string& rel) const { return root_ + "/drive_c/" + rel; }
    void MakeFile(const std::string& rel) const {
        // Works on the host's file system directly, so the platform's file calls take no part in
        // the change. Folders are made in exactly this spelling, even beside one that differs only
        // in case.
        std::filesystem::create_directories(std::filesystem::path(Under(rel)).parent_path());
        FILE* f = fopen(Under(rel).c_str(), "w");
        // A failed assertion returns from this helper only; the test that called it goes on.
        ASSERT_NE(f, nullptr) << rel;
        fclose(f);
    }
    // Makes a change of the host's files, in this process or in another one.
    void Change(const std::function<void(const ResolvedPathTest&)>& change, bool otherProcess) const {
        if (!otherProcess) {
            change(*this);
            return;
        }
        // ExitStatus gives the child's result, so the change is complete before the path is asked
        // for again.
        EXPECT_EQ(testkit::ExitStatus(testkit::Spawn([&] {
                      change(*this);
                      return 0;
                  })),
                  0);
    }
};

TEST_F(ResolvedPathTest, ChangesOfTheHostsFilesShowInTheNextAnswer) {
    namespace fs = std::filesystem;
    // Where a name is missing after the change, the expected path has the disk's spelling as far
    // as names match and the requested one from there on: with box left and File.txt gone,
    // C:\box\FILE.TXT gives box/FILE.TXT, but with Old renamed, C:\OLD\X.INI gives OLD/X.INI.
    struct Case {
        const char* name;
        std::function<void(const ResolvedPathTest&)> before;  // the files as the path is first resolved
        const char16_t* path;
        std::function<void(const ResolvedPathTest&)> change;
        const char* after;  // the host path below drive_c after the change
        bool otherProcess;
    } cases[] = {
        {"a file made", [](auto&) {}, u"C:\\Box\\FILE.TXT",
         [](auto& t) { t.MakeFile("box/file.txt"); }, "box/file.txt", false},
        {"a file made by another process", [](auto& t) { t.MakeFile("box/keep"); }, u"C:\\BOX\\FILE.TXT",
         [](auto& t) { t.MakeFile("box/File.txt"); }, "box/File.txt", true},
        {"a file removed, another case of it made",
         [](auto& t) { t.MakeFile("box/File.txt"); }, u"C:\\box\\FILE.TXT",
         [](auto& t) {
             // The old name goes first; with both on the disk, either would match FILE.TXT.
             fs::remove(t.Under("box/File.txt"));
             t.MakeFile("box/file.TXT");
         },
         "box/file.TXT", false},
        {"a file removed", [](auto& t) { t.MakeFile("box/File.txt"); }, u"C:\\box\\FILE.TXT",
         [](auto& t) { fs::remove(t.Under("box/File.txt")); }, "box/FILE.TXT", true},
        {"the exact case made beside a case variant", [](auto& t) { t.MakeFile("box/Abc"); }, u"C:\\box\\ABC",
         [](auto& t) { t.MakeFile("box/ABC"); }, "box/ABC", false},
        {"a folder renamed", [](auto& t) { t.MakeFile("Old/x.ini"); }, u"C:\\OLD\\X.INI",
         [](auto& t) { fs::rename(t.Under("Old"), t.Under("New")); }, "OLD/X.INI", true},
        {"a folder renamed into the path", [](auto& t) { t.MakeFile("Old/x.ini"); }, u"C:\\NEW\\X.INI",
         [](auto& t) { fs::rename(t.Under("Old"), t.Under("new")); }, "new/x.ini", false},
        {"a folder two levels up replaced",
         [](auto& t) { t.MakeFile("Top/Mid/f.dat"); }, u"C:\\top\\mid\\F.DAT",
         [](auto& t) {
             // All three names change their case, so a spelling kept for any one of them would
             // show in the answer.
             fs::remove_all(t.Under("Top"));
             t.MakeFile("TOP/MID/F.dat");
         },
         "TOP/MID/F.dat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Each case starts from an empty drive. The error code overload keeps a failed removal
        // from throwing.
        std::filesystem::remove_all(root_ + "/drive_c", ec);
        std::filesystem::create_directories(root_ + "/drive_c");
        c.before(*this);
        // The first answer is not judged by itself; it is asked for so that the path has been
        // resolved before the change.
        const std::string first = Host(c.path);
        EXPECT_EQ(Host(c.path), first);  // answered again as kept
        Change(c.change, c.otherProcess);
        EXPECT_EQ(Host(c.path), Under(c.after));
    }
}

TEST_F(ResolvedPathTest, FilesMadeMovedAndRemovedThroughThePlatformAreSeenInAnyCase) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    // Asking for the file before it exists gives the platform a miss to remember, which the
    // creation below must overrule.
    EXPECT_EQ(GetFileAttributesW(u"C:\\DATA\\REPORT.TXT"), INVALID_FILE_ATTRIBUTES);
    HANDLE h = CreateFileW(u"C:\\data\\Report.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_NE(GetFileAttributesW(u"C:\\DATA\\REPORT.TXT"), INVALID_FILE_ATTRIBUTES);
    // The file was made through C:\data, yet it must lie in the existing folder Data and not in a
    // second one.
    EXPECT_EQ(Host(u"C:\\DATA\\REPORT.TXT"), Under("Data/Report.txt"));

    // The source is found in any case, while the new name takes the spelling of the target:
    // Final.txt.
    ASSERT_TRUE(MoveFileExW(u"C:\\DATA\\report.TXT", u"C:\\data\\Final.txt", 0));
    EXPECT_EQ(GetFileAttributesW(u"C:\\DATA\\REPORT.TXT"), INVALID_FILE_ATTRIBUTES);
    // The folder is still there, so only the file is reported missing; once the folder is gone,
    // the error is ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Host(u"C:\\DATA\\FINAL.TXT"), Under("Data/Final.txt"));

    ASSERT_TRUE(DeleteFileW(u"C:\\Data\\final.txt"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\DATA\\FINAL.TXT"), INVALID_FILE_ATTRIBUTES);
    // RemoveDirectoryW takes only an empty folder, so the file had to be deleted before.
    ASSERT_TRUE(RemoveDirectoryW(u"C:\\DATA"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\data\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\DATA", nullptr));
    // The folder is back in another case, and the answer must show DATA, not the earlier Data.
    EXPECT_EQ(Host(u"C:\\data\\x"), Under("DATA/x"));
}

// A path that leads to nothing is kept as missing, with the error of its absence;
// whatever brings its file or folder, or takes a folder away, shows in the next
// answer, whoever made the change.
TEST_F(ResolvedPathTest, AMissingPathKeptAsMissingShowsEveryChange) {
    namespace fs = std::filesystem;
    constexpr DWORD kAbsent = INVALID_FILE_ATTRIBUTES;
    struct Case {
        const char* name;
        std::function<void(const ResolvedPathTest&)> before;
        const char16_t* path;
        // ERROR_FILE_NOT_FOUND when only the last name is missing, ERROR_PATH_NOT_FOUND when a
        // folder on the way is.
        DWORD firstError;  // of the path as first asked for
        std::function<void(const ResolvedPathTest&)> change;
        DWORD after;  // its attributes afterwards, or kAbsent with afterError
        DWORD afterError;
        bool otherProcess;
    } cases[] = {
        {"the file made by another process", [](auto& t) { fs::create_directories(t.Under("box")); },
         u"C:\\BOX\\Durno.ini", ERROR_FILE_NOT_FOUND, [](auto& t) { t.MakeFile("box/durno.INI"); },
         FILE_ATTRIBUTE_ARCHIVE, 0, true},
        {"the folder and file made", [](auto&) {}, u"C:\\Box\\Durno.ini", ERROR_PATH_NOT_FOUND,
         [](auto& t) { t.MakeFile("BOX/Durno.ini"); }, FILE_ATTRIBUTE_ARCHIVE, 0, false},
        {"the folder made, the file still missing", [](auto&) {}, u"C:\\box\\Durno.ini", ERROR_PATH_NOT_FOUND,
         [](auto& t) { fs::create_directories(t.Under("Box")); }, kAbsent, ERROR_FILE_NOT_FOUND, true},
        {"the folder taken away", [](auto& t) { fs::create_directories(t.Under("box")); }, u"C:\\box\\Durno.ini",
         ERROR_FILE_NOT_FOUND, [](auto& t) { fs::remove(t.Under("box")); }, kAbsent, ERROR_PATH_NOT_FOUND, true},
        {"a file in place of the folder", [](auto& t) { fs::create_directories(t.Under("box")); },
         u"C:\\box\\Durno.ini", ERROR_FILE_NOT_FOUND,
         [](auto& t) {
             // With a file called box, nothing can lie below that name, so the error is the one
             // for a missing folder.
             fs::remove(t.Under("box"));
             t.MakeFile("box");
         },
         kAbsent, ERROR_PATH_NOT_FOUND, false},
        {"a folder of that name made", [](auto& t) { fs::create_directories(t.Under("box")); },
         u"C:\\box\\Durno.ini", ERROR_FILE_NOT_FOUND, [](auto& t) { fs::create_directories(t.Under("box/DURNO.ini")); },
         FILE_ATTRIBUTE_DIRECTORY, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(root_ + "/drive_c", ec);
        fs::create_directories(root_ + "/drive_c");
        c.before(*this);
        for (int again = 0; again < 2; ++again) {  // the second answer is the kept one
            // Cleared each time, so that an error left by the round before cannot pass for this
            // one's.
            SetLastError(0);
            EXPECT_EQ(GetFileAttributesW(c.path), kAbsent);
            EXPECT_EQ(GetLastError(), c.firstError);
        }
        Change(c.change, c.otherProcess);
        SetLastError(0);
        const DWORD now = GetFileAttributesW(c.path);
        if (c.after == kAbsent) {
            EXPECT_EQ(now, kAbsent);
            EXPECT_EQ(GetLastError(), c.afterError);
        } else {
            // INVALID_FILE_ATTRIBUTES has all bits set and would pass the mask test below, so it
            // is ruled out first. The mask lets further attributes be present.
            ASSERT_NE(now, kAbsent);
            EXPECT_EQ(now & c.after, c.after);
        }
    }
}

TEST_F(ResolvedPathTest, AnotherRootAnswersForItsOwnFiles) {
    MakeFile("Cfg/a.ini");
    EXPECT_EQ(Host(u"C:\\cfg\\A.INI"), Under("Cfg/a.ini"));
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/vdlx-other-root-XXXXXX";
    const std::string other = mkdtemp(pattern);
    std::filesystem::create_directories(other + "/drive_c/CFG");
    plattest::SetRoot(other);
    // This root has the folder CFG but no a.ini: the folder's case comes from its disk and the
    // file's from the request. An answer kept for the first root would give Cfg/a.ini.
    EXPECT_EQ(plattest::HostPath(u"C:\\cfg\\A.INI"), other + "/drive_c/CFG/A.INI");
    // The fixture's root is put back before the last check and before the other one is removed.
    plattest::SetRoot(root_);
    EXPECT_EQ(Host(u"C:\\cfg\\A.INI"), Under("Cfg/a.ini"));
    std::filesystem::remove_all(other);
}

}  // namespace
