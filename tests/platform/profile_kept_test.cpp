// A profile file read once is kept in memory, and what a read answers is still the
// file on disk at that moment: any change to it or to the folders its path runs
// through, made by any process and by any means, is seen by the next read.
#include <stdio.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace {

using testkit::ExitStatus;
using testkit::Spawn;

const std::u16string kIni = u"C:\\Kept\\Sub\\kept.ini";

class ProfileKeptTest : public testkit::RootTest {
public:
    using RootTest::Host;
    using RootTest::MakeDirs;
    using RootTest::ReadFile;
    using RootTest::WriteFile;

protected:
    // The value of [S] k, or "-" when the file does not answer it; *error its last error.
    static std::u16string ValueOf(const std::u16string& file, DWORD* error = nullptr) {
        WCHAR buf[64];
        SetLastError(0);
        DWORD n = GetPrivateProfileStringW(u"S", u"k", u"-", buf, 64, file.c_str());
        if (error) *error = GetLastError();
        return std::u16string(buf, n);
    }
    // Every section with its entries, as the calls list them.
    static std::u16string Dump(const std::u16string& file) {
        std::vector<WCHAR> names(1 << 20);
        WCHAR entries[4096];
        std::u16string all;
        const DWORD n = GetPrivateProfileSectionNamesW(names.data(), DWORD(names.size()), file.c_str());
        for (const WCHAR* name = names.data(); name < names.data() + n && *name;
             name += std::u16string_view(name).size() + 1) {
            const DWORD m = GetPrivateProfileSectionW(name, entries, 4096, file.c_str());
            all += u"[" + std::u16string(name) + u"]" + std::u16string(entries, m) + u"|";
        }
        return all;
    }
    // The kept file read as before, then changed on disk to after: what every call
    // answers, and what a write into the section writes, are as for a file of another
    // name (fresh) read afresh.
    void ExpectReadAsAfresh(const std::string& before, const std::string& after, const std::u16string& fresh,
                            const char16_t* section) const {
        WriteFile(kIni, before);
        ASSERT_FALSE(Dump(kIni).empty());
        WriteFile(kIni, after);
        WriteFile(fresh, after);
        EXPECT_EQ(Dump(kIni), Dump(fresh));
        ASSERT_TRUE(WritePrivateProfileStringW(section, u"z", u"9", kIni.c_str()));
        ASSERT_TRUE(WritePrivateProfileStringW(section, u"z", u"9", fresh.c_str()));
        EXPECT_EQ(ReadFile(kIni), ReadFile(fresh));
        EXPECT_EQ(Dump(kIni), Dump(fresh));
    }
};

TEST_F(ProfileKeptTest, AChangeOnDiskIsSeenByTheNextRead) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool fileAtFirst;                                  // the file exists before the first read
        std::function<void(ProfileKeptTest*)> change;      // made between the reads
        std::u16string value;                              // answered by the second read
        DWORD error;
    };
    auto host = [](ProfileKeptTest* t, const std::u16string& win) { return t->Host(win); };
    const Case cases[] = {
        // Same size, same folder entry: only the content tells.
        {"rewritten in place", true,
         [&](ProfileKeptTest* t) {
             FILE* f = fopen(host(t, kIni).c_str(), "r+");
             fputs("[S]\r\nk=2\r\n", f);
             fclose(f);
         },
         u"2", 0},
        {"replaced by a rename over it", true,
         [&](ProfileKeptTest* t) {
             t->WriteFile(u"C:\\Kept\\Sub\\new.tmp", "[S]\r\nk=3\r\n");
             fs::rename(host(t, u"C:\\Kept\\Sub\\new.tmp"), host(t, kIni));
         },
         u"3", 0},
        {"deleted", true, [&](ProfileKeptTest* t) { fs::remove(host(t, kIni)); }, u"-", DWORD(ERROR_FILE_NOT_FOUND)},
        {"renamed away", true,
         [&](ProfileKeptTest* t) { fs::rename(host(t, kIni), host(t, kIni) + ".old"); },
         u"-", DWORD(ERROR_FILE_NOT_FOUND)},
        {"a folder above renamed away", true,
         [&](ProfileKeptTest* t) { fs::rename(host(t, u"C:\\Kept"), host(t, u"C:\\Gone")); },
         u"-", DWORD(ERROR_PATH_NOT_FOUND)},
        {"made after a read found nothing", false,
         [&](ProfileKeptTest* t) { t->WriteFile(kIni, "[S]\r\nk=4\r\n"); },
         u"4", 0},
        // Names are found without regard to case: a name of other case is the file.
        {"made in other case after a read found nothing", false,
         [&](ProfileKeptTest* t) {
             t->MakeDirs(u"C:\\KEPT\\SUB");
             std::ofstream(host(t, u"C:\\KEPT\\SUB") + "/KEPT.INI") << "[S]\r\nk=5\r\n";
         },
         u"5", 0},
        {"written through the profile calls by another process", true,
         [&](ProfileKeptTest*) {
             int status = ExitStatus(Spawn([] {
                 return WritePrivateProfileStringW(u"S", u"k", u"6", kIni.c_str()) ? 0 : 1;
             }));
             EXPECT_EQ(status, 0);
         },
         u"6", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Host(u"C:\\Kept"));
        fs::remove_all(Host(u"C:\\Gone"));
        if (c.fileAtFirst) WriteFile(kIni, "[S]\r\nk=1\r\n");
        // Read twice, so that the second read is answered from memory.
        for (int i = 0; i < 2; ++i) ASSERT_EQ(ValueOf(kIni), c.fileAtFirst ? u"1" : u"-");

        c.change(this);
        DWORD error = 0;
        EXPECT_EQ(ValueOf(kIni, &error), c.value);
        EXPECT_EQ(error, c.error);
    }
}

// A profile write edits the file as it is on disk, not as it was read: what
// another writer added meanwhile stays, and a file made read-only meanwhile refuses.
TEST_F(ProfileKeptTest, AWriteEditsTheFileAsItIsNow) {
    struct Case {
        const char* what;
        std::function<void(ProfileKeptTest*)> change;  // between the read and the write
        bool written;
        DWORD error;
        std::string content;  // afterwards
    };
    const std::string before = "[S]\r\nk=1\r\n";
    const Case cases[] = {
        {"another key added meanwhile",
         [](ProfileKeptTest* t) { t->WriteFile(kIni, "[S]\r\nk=1\r\nother=2\r\n"); }, true, 0,
         "[S]\r\nk=1\r\nother=2\r\nnew=3\r\n"},
        {"deleted meanwhile", [](ProfileKeptTest* t) { std::filesystem::remove(t->Host(kIni)); }, true, 0,
         "[S]\r\nnew=3\r\n"},
        {"made read-only meanwhile",
         [](ProfileKeptTest* t) { chmod(t->Host(kIni).c_str(), 0444); }, false, DWORD(ERROR_ACCESS_DENIED),
         before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chmod(Host(kIni).c_str(), 0644);
        WriteFile(kIni, before);
        for (int i = 0; i < 2; ++i) ASSERT_EQ(ValueOf(kIni), u"1");
        c.change(this);
        SetLastError(0);
        EXPECT_EQ(WritePrivateProfileStringW(u"S", u"new", u"3", kIni.c_str()) != 0, c.written);
        if (!c.written) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(ReadFile(kIni), c.content);
    }
}

// A file kept by a process before it forks is the parent's: the child reads on its
// own, and sees what the parent changes afterwards.
TEST_F(ProfileKeptTest, AForkedChildSeesChangesMadeAfterTheFork) {
    WriteFile(kIni, "[S]\r\nk=1\r\n");
    ASSERT_EQ(ValueOf(kIni), u"1");
    int status = ExitStatus(Spawn([this] {
        if (ValueOf(kIni) != u"1") return 1;
        std::ofstream(Host(kIni), std::ios::trunc) << "[S]\r\nk=7\r\n";
        return ValueOf(kIni) == u"7" ? 0 : 2;
    }));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ValueOf(kIni), u"7");
}

// A rewrite in place of the same size, right after the file was read or written here,
// may leave its size and times as they were: it is seen all the same. (A kernel that
// stamps a change after a look at the file to the nanosecond tells such a rewrite by
// its times; a file system that stamps whole seconds does not.)
TEST_F(ProfileKeptTest, ASameSizeRewriteWithinOneTickIsSeen) {
    struct Case {
        const char* what;
        bool wholeSeconds;
        bool writtenHere;  // the kept copy is this process's own write, not a read
    };
    const Case cases[] = {
        {"read, times to the nanosecond", false, false},
        {"read, times in whole seconds", true, false},
        {"written here, times to the nanosecond", false, true},
        {"written here, times in whole seconds", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plattest::ProfileTimesInWholeSeconds(c.wholeSeconds);
        // A rewrite that falls into the next second is tried again.
        bool sameSecond = false;
        for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
            WriteFile(kIni, "[S]\r\nk=1\r\n");
            if (c.writtenHere) {
                ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"2", kIni.c_str()));
            }
            const std::u16string first = c.writtenHere ? u"2" : u"1";
            for (int i = 0; i < 2; ++i) ASSERT_EQ(ValueOf(kIni), first);
            struct stat before, after;
            ASSERT_EQ(stat(Host(kIni).c_str(), &before), 0);
            FILE* f = fopen(Host(kIni).c_str(), "r+");
            ASSERT_NE(f, nullptr);
            fputs("[S]\r\nk=3\r\n", f);
            fclose(f);
            ASSERT_EQ(stat(Host(kIni).c_str(), &after), 0);
            ASSERT_EQ(after.st_size, before.st_size);
            sameSecond = after.st_ctim.tv_sec == before.st_ctim.tv_sec;
            EXPECT_EQ(ValueOf(kIni), u"3");
        }
        EXPECT_TRUE(sameSecond);
    }
}

// A kept file that another writer changed in one place is read again taking over the
// lines it shares at its start and end: what every call answers, and what a write
// after it writes, are as for a file read afresh (a file of another name with the
// same bytes), wherever the change falls against a line and its break.
TEST_F(ProfileKeptTest, AFileChangedInOnePlaceReadsAsReadAfresh) {
    const std::string base = "[A]\r\na=1\r\nb=2\r\n[B]\r\nc=3\r\n\r\n[C]\r\nd=4\r\n";
    const struct {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"a section put first", base, "[N]\r\nn=0\r\n" + base},
        {"a value changed inside", base, "[A]\r\na=1\r\nb=22\r\n[B]\r\nc=3\r\n\r\n[C]\r\nd=4\r\n"},
        {"a byte put in front of a line", base, "[A]\r\na=1\r\nXb=2\r\n[B]\r\nc=3\r\n\r\n[C]\r\nd=4\r\n"},
        {"a section taken out", base, "[A]\r\na=1\r\nb=2\r\n[C]\r\nd=4\r\n"},
        {"lines added at the end", base, base + "e=5\r\n[D]\r\n"},
        {"a file shortened to its start", base, "[A]\r\na=1\r\n"},
        {"a lone carriage return met by a line feed", "[A]\ra=1\r\n", "[A]\r\na=1\r\n"},
        {"a carriage return put in front of a line feed", "[A]\na=1\r\n", "[A]\r\na=1\r\n"},
        {"line feeds alone", "[A]\na=1\nb=2\n", "[A]\na=1\nb=3\n[B]\nc=3\n"},
        {"a last line without a break", "[A]\r\na=1", "[A]\r\na=1\r\nb=2"},
        {"a line split by a line feed", "[A]\r\na=1\r\nb=2\r\n", "[A]\r\na=1\n\r\nb=2\r\n"},
        {"a byte of another code page inside", base, "[A]\r\na=\xE9\r\nb=2\r\n[B]\r\nc=3\r\n\r\n[C]\r\nd=4\r\n"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string fresh = u"C:\\Kept\\Sub\\fresh" + std::u16string(1, char16_t(u'a' + round++)) + u".ini";
        ExpectReadAsAfresh(c.before, c.after, fresh, u"A");
    }
}

// A large file is read again a block at a time from its start and its end: wherever
// the change stands against those blocks, it reads as the same file read afresh.
TEST_F(ProfileKeptTest, ALargeFileChangedInOnePlaceReadsAsReadAfresh) {
    std::string base;
    for (int n = 0; n < 2500; ++n) {
        char line[128];
        snprintf(line, sizeof line, "[Printer %05d]\r\nQstVersion=322\r\nValue=%040d\r\n", n, n * 7);
        base += line;
    }
    ASSERT_GT(base.size(), size_t(3 * 65536));
    auto changed = [&](size_t at, size_t drop, const std::string& put) {
        std::string s = base;
        return s.replace(at, drop, put);
    };
    const size_t middle = base.find("[Printer 01200]"), behind = base.find("[Printer 01201]");
    std::string other = base;
    for (char& c : other) c = c == '3' ? '4' : c;  // the same size, other values throughout
    const struct {
        const char* what;
        std::string after;
    } cases[] = {
        {"a section put first", "[New]\r\nQstVersion=322\r\n" + base},
        {"a value changed across the first block's end", changed(65530, 12, "Value=ABCDEFGHIJKL")},
        {"a value changed in the middle", changed(base.size() / 2, 4, "XYZW")},
        {"a byte changed in the last block", changed(base.size() - 100, 1, "Q")},
        {"a section taken out of the middle", changed(middle, behind - middle, "")},
        {"sections put in that span blocks", changed(base.find("[Printer 01000]"), 0, base.substr(0, 150000))},
        {"lines added at the end", base + "[Last]\r\nk=1\r\n"},
        {"the file cut to its first half", base.substr(0, base.find("[Printer 01250]"))},
        {"other bytes of the same size", other},
        {"a byte of another code page in the middle", changed(base.size() / 2, 0, "\xE9")},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string fresh = u"C:\\Kept\\Sub\\large" + std::u16string(1, char16_t(u'a' + round++)) + u".ini";
        ExpectReadAsAfresh(base, c.after, fresh, u"Printer 02400");
    }
}

// What a profile write wrote stays kept, and so do the other files of its folder:
// only a file that changed is read again, and every read answers the file as it is.
TEST_F(ProfileKeptTest, AWriteKeepsItsFileAndItsNeighboursKept) {
    const std::u16string other = u"C:\\Kept\\Sub\\other.ini", third = u"C:\\Kept\\Sub\\third.ini";
    auto write = [](const std::u16string& file, const char16_t* value) {
        return WritePrivateProfileStringW(u"S", u"k", value, file.c_str()) != 0;
    };
    // Long enough for a file's times to lie more than a tick of any clock that
    // stamps files before a read.
    auto age = [] { usleep(60000); };
    struct Step {
        const char* what;
        std::function<void(ProfileKeptTest*)> change;
        std::u16string kept, other;  // the values read afterwards
        long reads;                  // the files read from the disk for them
    };
    const Step steps[] = {
        {"first reads", [](ProfileKeptTest*) {}, u"1", u"1", 2},
        {"the file written here", [&](ProfileKeptTest*) { ASSERT_TRUE(write(kIni, u"2")); }, u"2", u"1", 0},
        {"its neighbour written here", [&](ProfileKeptTest*) { ASSERT_TRUE(write(other, u"2")); }, u"2", u"2", 0},
        {"a new file made beside them", [&](ProfileKeptTest*) { ASSERT_TRUE(write(third, u"1")); }, u"2", u"2",
         0},
        {"the file rewritten in place by hand",
         [&](ProfileKeptTest* t) {
             FILE* f = fopen(t->Host(kIni).c_str(), "r+");
             fputs("[S]\r\nk=3\r\n", f);
             fclose(f);
             age();
         },
         u"3", u"2", 1},
        {"the neighbour written by another process",
         [&](ProfileKeptTest*) {
             EXPECT_EQ(ExitStatus(Spawn([&] { return write(other, u"4") ? 0 : 1; })), 0);
         },
         u"3", u"4", 1},
    };
    WriteFile(kIni, "[S]\r\nk=1\r\n");
    WriteFile(other, "[S]\r\nk=1\r\n");
    age();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(this);
        const long before = plattest::ProfileFileReads();
        EXPECT_EQ(ValueOf(kIni), s.kept);
        EXPECT_EQ(ValueOf(other), s.other);
        EXPECT_EQ(plattest::ProfileFileReads() - before, s.reads);
    }
}

// A file this process wrote is kept as written; the same write by another process,
// of the same size and at once, is seen by the next read all the same, and what this
// process wrote is what the other one reads.
TEST_F(ProfileKeptTest, AWriteOfAnotherProcessReplacesWhatThisOneWrote) {
    for (bool wholeSeconds : {false, true}) {
        SCOPED_TRACE(wholeSeconds ? "times in whole seconds" : "times to the nanosecond");
        plattest::ProfileTimesInWholeSeconds(wholeSeconds);
        WriteFile(kIni, "[S]\r\nk=1\r\n");
        ASSERT_EQ(ValueOf(kIni), u"1");
        ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"2", kIni.c_str()));
        ASSERT_EQ(ValueOf(kIni), u"2");
        int status = ExitStatus(Spawn([] {
            if (ValueOf(kIni) != u"2") return 1;
            return WritePrivateProfileStringW(u"S", u"k", u"3", kIni.c_str()) ? 0 : 2;
        }));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ValueOf(kIni), u"3");
    }
}

}  // namespace
