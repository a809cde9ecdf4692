// Refused status sets whose handlers or steps write the settings INI at once: a set
// that answers failure leaves every stored file as it was, byte for byte.
#include <filesystem>
#include <map>
#include <string>

#include "tests/settingsapi/job_status_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::RecN;
using apitest::StubbedStatus;

LONG RefuseVerify(SettingsContext*, DWORD, void*, BYTE*, DWORD) { return 0; }

// A set handler that writes the settings INI itself: a key changed, a key and a section
// added.
LONG WriteIniAtOnce(SettingsContext* ctx, DWORD, void*, BYTE*, DWORD) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    WritePrivateProfileStringW(u"P1", u"wdmChapterMax", u"3", ini);
    WritePrivateProfileStringW(u"P1", u"wdmChapterPage7", u"5", ini);
    WritePrivateProfileStringW(u"Other", u"Added", u"1", ini);
    return 1;
}

class RollbackTest : public apitest::JobStatusTest {
protected:
    void SetUp() override {
        JobStatusTest::SetUp();
        UseJobControl();
    }
    // Every file of the common settings folder with its bytes.
    std::map<std::string, std::string> StoredFiles() {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Host(u"C:\\_vdlx")))
            if (entry.is_regular_file()) files[entry.path().string()] = testkit::ReadHostFile(entry.path().string());
        return files;
    }
};

TEST_F(RollbackTest, ARefusedSetLeavesTheStoredFilesAsTheyWere) {
    // ChapterValue: switch at 4, operation at 8, first page at 20, kind at 24.
    RecN chapterWhileOff(40, 2);
    chapterWhileOff.at(4, 1).at(8, 1).at(20, 5).at(24, 1);
    // PrintMethodValue: method at 4, field flags at 8, user ID at 12.
    RecN method(484, 3);
    method.at(4, 2).at(8, 0x1).text(12, "user1");
    RecN on(32, 1);
    on.at(4, 1);
    const struct {
        const char* what;
        long id;
        RecN record;
        bool refuseVerify;  // the rules' answer stood in for: the check after the set refuses
        StatusSetHandler set = nullptr;  // none: the status's own
    } cases[] = {
        {"keys and a section written at once", 10, method, true, WriteIniAtOnce},
        // The chapter switch is closed to the model: the chapter is stored, then refused.
        {"chapter added while chapters stay off", 67, chapterWhileOff, false},
        {"print method", 10, method, true},
        {"job action", 30, on, true},
        {"preview printing", 57, on, true},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Open(), nullptr);
        StubbedStatus status(c.id);
        ASSERT_TRUE(status);
        if (c.refuseVerify) status->verify = RefuseVerify;
        if (c.set) status->set = c.set;
        const auto before = StoredFiles();
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(Refused(c.id, c.record.data()), API_ERROR_REFUSED);
        EXPECT_EQ(StoredFiles(), before);
        ApiCloseContext(ctx_);
        handles_.clear();
    }
}

}  // namespace
