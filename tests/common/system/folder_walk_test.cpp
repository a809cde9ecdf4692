// The folder walk that removals and set-up share: what it hands over, and that a
// link where a folder is expected is never searched.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/system/cmn_delete_tree.h"
#include "tests/support/testkit.h"

namespace {

class FolderWalkTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        WriteFile(u"C:\\outside\\a.txt", "a");
        WriteFile(u"C:\\outside\\b.qst", "b");
        WriteFile(u"C:\\d\\real\\a.txt", "a");
        WriteFile(u"C:\\d\\real\\b.qst", "b");
        MakeDirs(u"C:\\d\\real\\sub");
        ASSERT_EQ(symlink(Host(u"C:\\outside").c_str(), Host(u"C:\\d\\link").c_str()), 0);
        ASSERT_EQ(symlink(Host(u"C:\\outside").c_str(), Host(u"C:\\d\\real\\inner").c_str()), 0);
    }
    static void Collect(const WIN32_FIND_DATAW* entry, LPCWSTR path, void* context) {
        auto* seen = static_cast<std::vector<std::string>*>(context);
        seen->push_back(testkit::Utf8(entry->cFileName) + (path ? "" : " (no path)"));
    }
};

// A folder is searched with its pattern, "." and ".." left out, links handed over
// as entries; a link, a file or a missing folder given as the folder is not searched.
TEST_F(FolderWalkTest, OnlyARealFolderIsSearched) {
    const struct {
        const char16_t *folder, *pattern;
        bool searched;
        std::vector<std::string> seen;
    } cases[] = {
        {u"C:\\d\\real", u"*.*", true, {"a.txt", "b.qst", "inner", "sub"}},
        {u"C:\\d\\real\\", u"*.qst", true, {"b.qst"}},
        {u"C:\\d\\link", u"*.*", false, {}},
        {u"C:\\d\\link\\", u"*.txt", false, {}},
        {u"C:\\d\\real\\a.txt", u"*.*", false, {}},
        {u"C:\\d\\none", u"*.*", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.folder));
        std::vector<std::string> seen;
        EXPECT_EQ(CmnWalkFolder(c.folder, c.pattern, Collect, &seen), c.searched);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.seen);
    }
}

// Removals through a folder that is a link remove nothing behind it.
TEST_F(FolderWalkTest, RemovalsThroughALinkedFolderLeaveItsTarget) {
    EXPECT_EQ(CmnDeleteMatching(u"C:\\d\\link\\*.txt", nullptr, nullptr), 0u);
    EXPECT_EQ(CmnDeleteMatching(u"C:\\d\\real\\*.txt", nullptr, nullptr), 1u);
    EXPECT_TRUE(CmnDeleteTree(u"C:\\d\\real", 0));
    EXPECT_FALSE(Exists(u"C:\\d\\real"));
    EXPECT_EQ(ReadFile(u"C:\\outside\\a.txt"), "a");
    EXPECT_EQ(ReadFile(u"C:\\outside\\b.qst"), "b");
}

}  // namespace
