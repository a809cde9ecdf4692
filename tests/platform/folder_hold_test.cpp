// Folders held open: a folder opened with list or traverse access and without delete
// sharing stays where it is while the handle is open, and the process's own calls
// reach it even after another program of the host renamed it and put a link in its
// place (which Windows would have refused). Entries no Windows file system holds
// (FIFOs, sockets, devices) are never waited on and never opened.
#include <sys/stat.h>

#include <filesystem>

#include "platform/win32_fileinfo.h"
#include "tests/platform/file_testing.h"

namespace {

using filetest::Handle;

namespace fs = std::filesystem;

constexpr DWORD kList = FILE_LIST_DIRECTORY | FILE_TRAVERSE;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = kShareReadWrite | FILE_SHARE_DELETE;

HANDLE OpenFolder(const std::u16string& path, DWORD access, DWORD share) {
    return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

class FolderHoldTest : public testkit::RootTest {
protected:
    // What another program of the machine does: the folder renamed aside on the host
    // and a link to another folder put in its place.
    void SwapForLink(const std::u16string& folder, const std::u16string& aside, const std::u16string& target) {
        MakeDirs(target);
        fs::rename(Host(folder), Host(aside));
        fs::create_directory_symlink(Host(target), Host(folder));
    }
    static std::string Ini(const std::u16string& file, const char16_t* key) {
        WCHAR value[64];
        GetPrivateProfileStringW(u"S", key, u"<none>", value, 64, file.c_str());
        return testkit::Utf8(value);
    }
};

TEST_F(FolderHoldTest, AHeldFolderIsNeitherRenamedNorRemoved) {
    MakeDirs(u"C:\\top\\held\\in");
    MakeDirs(u"C:\\empty");
    struct Case {
        const char* name;
        DWORD access, share;
        bool held;
    } cases[] = {
        {"listed without delete sharing", FILE_LIST_DIRECTORY, kShareReadWrite, true},
        {"traversed without delete sharing", FILE_TRAVERSE, kShareReadWrite, true},
        {"listed with delete sharing", kList, kShareAll, false},
        {"opened for its attributes only", FILE_READ_ATTRIBUTES, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Handle held(OpenFolder(u"C:\\top\\held", c.access, c.share));
            Handle empty(OpenFolder(u"C:\\empty", c.access, c.share));
            ASSERT_TRUE(held.valid() && empty.valid());
            const DWORD refused = c.held ? DWORD(ERROR_SHARING_VIOLATION) : DWORD(ERROR_SUCCESS);
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(MoveFileExW(u"C:\\top\\held", u"C:\\top\\moved", 0), !c.held);
            EXPECT_EQ(GetLastError(), refused);
            if (!c.held) {
                ASSERT_TRUE(MoveFileExW(u"C:\\top\\moved", u"C:\\top\\held", 0));
            }
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(RemoveDirectoryW(u"C:\\empty"), !c.held);
            EXPECT_EQ(GetLastError(), refused);
            if (!c.held) {
                ASSERT_TRUE(CreateDirectoryW(u"C:\\empty", nullptr));
            }
            // Nor does the folder above move, while a folder in it is held.
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(MoveFileExW(u"C:\\top", u"C:\\top2", 0), !c.held);
            EXPECT_EQ(GetLastError(), c.held ? DWORD(ERROR_ACCESS_DENIED) : DWORD(ERROR_SUCCESS));
            if (!c.held) {
                ASSERT_TRUE(MoveFileExW(u"C:\\top2", u"C:\\top", 0));
            }
            // An open that may delete must share what the holder does not.
            Handle deleter(OpenFolder(u"C:\\top\\held", DELETE, kShareAll));
            EXPECT_EQ(deleter.valid(), !c.held);
            // The folder's entries move freely.
            EXPECT_TRUE(MoveFileExW(u"C:\\top\\held\\in", u"C:\\top\\held\\out", 0));
            EXPECT_TRUE(MoveFileExW(u"C:\\top\\held\\out", u"C:\\top\\held\\in", 0));
        }
        // Closed, the folder is free again.
        EXPECT_TRUE(MoveFileExW(u"C:\\top\\held", u"C:\\top\\moved", 0));
        EXPECT_TRUE(MoveFileExW(u"C:\\top\\moved", u"C:\\top\\held", 0));
    }
}

// What another program swaps in behind the platform's back never receives the
// process's calls while the folder is held: they land in the folder held.
TEST_F(FolderHoldTest, CallsReachTheHeldFolderAfterALinkWasSwappedIn) {
    WriteFile(u"C:\\data\\old.ini", "[S]\r\nk=kept\r\n");
    Handle held(OpenFolder(u"C:\\data", kList, kShareReadWrite));
    ASSERT_TRUE(held.valid());
    // Read once before the swap, so that a copy kept by the path's name would show.
    EXPECT_EQ(Ini(u"C:\\data\\old.ini", u"k"), "kept");
    SwapForLink(u"C:\\data", u"C:\\aside", u"C:\\evil");
    WriteFile(u"C:\\evil\\old.ini", "[S]\r\nk=planted\r\n");

    EXPECT_EQ(GetFileAttributesW(u"C:\\DATA"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(Ini(u"c:\\data\\OLD.INI", u"k"), "kept");
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"new", u"C:\\data\\new.ini"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"changed", u"C:\\data\\old.ini"));
    Handle made(CreateFileW(u"C:\\data\\made.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(made.valid() && filetest::Write(made.get(), "bytes"));
    made.reset();
    EXPECT_TRUE(CreateDirectoryW(u"C:\\data\\sub", nullptr));
    EXPECT_TRUE(MoveFileExW(u"C:\\data\\made.bin", u"C:\\data\\sub\\moved.bin", MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(CopyFileW(u"C:\\data\\new.ini", u"C:\\data\\copy.ini", FALSE));
    EXPECT_EQ(filetest::Names(u"C:\\data\\*.ini"), (std::vector<std::string>{"copy.ini", "new.ini", "old.ini"}));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(u"C:\\data", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(testkit::Utf8(found.cFileName), "data");

    EXPECT_EQ(ReadFile(u"C:\\aside\\new.ini"), "[S]\r\nn=new\r\n");
    EXPECT_EQ(ReadFile(u"C:\\aside\\old.ini"), "[S]\r\nk=changed\r\n");
    EXPECT_EQ(ReadFile(u"C:\\aside\\sub\\moved.bin"), "bytes");
    EXPECT_EQ(ReadFile(u"C:\\aside\\copy.ini"), "[S]\r\nn=new\r\n");
    EXPECT_EQ(filetest::Names(u"C:\\evil\\*"), (std::vector<std::string>{".", "..", "old.ini"}));
    EXPECT_EQ(ReadFile(u"C:\\evil\\old.ini"), "[S]\r\nk=planted\r\n");

    // Let go, the path leads where its names lead: to the link.
    held.reset();
    EXPECT_EQ(GetFileAttributesW(u"C:\\data") & FILE_ATTRIBUTE_REPARSE_POINT, DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(Ini(u"C:\\data\\old.ini", u"k"), "planted");
}

// Another program exchanges the folder with a link as fast as it can while it is
// opened as itself, again and again: each handle is what its descriptor holds. One
// that answers a folder is the folder and holds it, so that a file made through its
// path lands in it; one that answers a link is the link's; nothing lands behind it.
TEST_F(FolderHoldTest, AFolderFlippingWithALinkIsMetAsWhatTheHandleHolds) {
    MakeDirs(u"C:\\flip\\data");
    MakeDirs(u"C:\\evil");
    fs::create_directory_symlink(Host(u"C:\\evil"), Host(u"C:\\flip\\link"));
    struct stat real {};
    ASSERT_EQ(stat(Host(u"C:\\flip\\data").c_str(), &real), 0);
    int folders = 0, links = 0;
    {
        testkit::Flipper flipper(Host(u"C:\\flip\\data"), Host(u"C:\\flip\\link"), true);
        for (int round = 0; round < testkit::FlipRounds(1) * 3000; ++round) {
            Handle held(OpenFolder(u"C:\\flip\\data", kList, kShareReadWrite));
            ASSERT_TRUE(held.valid()) << GetLastError();
            BY_HANDLE_FILE_INFORMATION info{};
            ASSERT_TRUE(GetFileInformationByHandle(held.get(), &info));
            const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            const ino_t index = ino_t((ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
            EXPECT_TRUE(folder);
            if (link) {
                ++links;
                EXPECT_NE(index, real.st_ino);
                continue;
            }
            ++folders;
            ASSERT_EQ(index, real.st_ino);
            Handle made(CreateFileW(u"C:\\flip\\data\\probe.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            EXPECT_TRUE(made.valid());
        }
    }
    testkit::FlipReport("folder opened as itself: " + std::to_string(folders) + " folders held, " +
                        std::to_string(links) + " links");
    EXPECT_GT(folders, 0);
    EXPECT_GT(links, 0);
    EXPECT_TRUE(fs::is_empty(Host(u"C:\\evil")));
    EXPECT_TRUE(fs::exists(Host(u"C:\\flip\\data\\probe.txt")));
}

// A profile file read or written through a held folder is kept by its names: once the
// folder is let go, another folder held with the same descriptor number never answers
// with it, and the file is still found by its own path.
TEST_F(FolderHoldTest, FilesKeptThroughAHoldAreKnownByTheirNames) {
    MakeDirs(u"C:\\one");
    MakeDirs(u"C:\\two");
    {
        Handle held(OpenFolder(u"C:\\one", kList, kShareReadWrite));
        ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"one", u"C:\\one\\x.ini"));
        EXPECT_EQ(Ini(u"C:\\one\\x.ini", u"k"), "one");
    }
    for (int round = 0; round < 3; ++round) {
        Handle held(OpenFolder(u"C:\\two", kList, kShareReadWrite));
        EXPECT_EQ(Ini(u"C:\\two\\x.ini", u"k"), "<none>");
        EXPECT_EQ(Ini(u"C:\\one\\x.ini", u"k"), "one");
        ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"two", u"C:\\two\\x.ini"));
        EXPECT_EQ(Ini(u"C:\\two\\x.ini", u"k"), "two");
        ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", nullptr, u"C:\\two\\x.ini"));
    }
    EXPECT_EQ(ReadFile(u"C:\\one\\x.ini"), "[S]\r\nk=one\r\n");
}

// A FIFO, a socket and a device are answered as files that cannot be opened, at once:
// each call runs in a child that the alarm ends should it wait.
TEST_F(FolderHoldTest, EntriesNoWindowsFileSystemHoldsAreNeverOpened) {
    MakeDirs(u"C:\\odd");
    ASSERT_EQ(mkfifo(Host(u"C:\\odd\\fifo").c_str(), 0666), 0);
    ASSERT_TRUE(testkit::MakeHostSocket(Host(u"C:\\odd\\socket")));
    fs::create_symlink("/dev/zero", Host(u"C:\\odd\\device"));
    const struct {
        const char* name;
        std::function<bool(const std::u16string&)> refused;
    } calls[] = {
        {"read", [](const std::u16string& p) {
             Handle h(CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
             return !h.valid() && GetLastError() == ERROR_CANT_ACCESS_FILE;
         }},
        {"write", [](const std::u16string& p) {
             Handle h(CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
             return !h.valid() && GetLastError() == ERROR_CANT_ACCESS_FILE;
         }},
        {"profile read", [](const std::u16string& p) {
             WCHAR value[8];
             return GetPrivateProfileStringW(u"S", u"k", u"-", value, 8, p.c_str()) == 1 && value[0] == u'-';
         }},
        {"profile write",
         [](const std::u16string& p) { return !WritePrivateProfileStringW(u"S", u"k", u"v", p.c_str()); }},
        {"_lopen", [](const std::u16string& p) {
             return _lopen(testkit::Utf8(p).c_str(), OF_READ) == HFILE_ERROR && GetLastError() == ERROR_CANT_ACCESS_FILE;
         }},
    };
    for (const char16_t* entry : {u"C:\\odd\\fifo", u"C:\\odd\\socket", u"C:\\odd\\device"}) {
        for (const auto& call : calls) {
            SCOPED_TRACE(testkit::Utf8(entry) + " " + call.name);
            const std::u16string path = entry;
            EXPECT_EQ(testkit::ExitStatus(testkit::Spawn([&] {
                          alarm(5);
                          return call.refused(path) ? 0 : 1;
                      })),
                      0);
        }
    }
}

}  // namespace
