// The printer's defaults section of the settings INI: saved from the settings, read
// back into them, and left alone when it is missing or of another model.
#include <cstring>
#include <string>

#include "common/persist/persist.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

// These tests save a context's settings into the section "P1.DefaultSection" of this INI file and
// load them back, checking both the text written and the items read. A load first checks the
// section's version, machine and language entries and changes nothing if they do not fit. The
// machine number comes from item 35, so tests that save set it to 147 beforehand. Save and load
// must both leave the state's printer name as it was and report problems through the last status.
constexpr char16_t kIni[] = u"C:\\_vdlx\\Durno.ini";

class DefaultSectionTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        // The folder has to exist before a test or a save can create the INI file in it.
        MakeDirs(u"C:\\_vdlx");
    }

    // The lines of the defaults section as written.
    std::string Section() {
        // The result runs from the header to the next line that starts with a bracket. Adding 2 to
        // the end keeps the last line's own CR LF, so a search for "\r\nkey=value\r\n" also
        // matches the last entry. A missing section gives an empty string.
        std::string text = ReadFile(kIni);
        size_t at = text.find("[P1.DefaultSection]\r\n");
        if (at == std::string::npos) return "";
        size_t end = text.find("\r\n[", at + 1);
        return text.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }

    void SetText(SettingsContext* ctx, WORD id, const char16_t* text) {
        // A failed ASSERT leaves only this helper, and the calling test goes on with the text
        // unset.
        ASSERT_NE(StgWriteItemText(ctx, StgFindItem(ctx, id), text), nullptr);
    }
    std::u16string Text(SettingsContext* ctx, WORD id) {
        // The reader is given no length, so the array must be large enough for the longest text a
        // test reads.
        WCHAR out[600] = {};
        StgReadItemText(ctx, StgFindItem(ctx, id), out);
        return out;
    }
};

TEST_F(DefaultSectionTest, MissingSectionReadsNothing) {
    // The machine id is in the printer's own section and not in the defaults section, so the
    // dmCopies=5 there must not be taken.
    WriteFile(kIni, "[P1]\r\nqdmMachineID=147\r\n[P1.DefaultSection]\r\ndmCopies=5\r\n");
    SettingsContext* ctx = Keep();
    SettingsBuffer before;
    std::memcpy(&before, ctx->buffer, sizeof before);
    EXPECT_EQ(StgLoadDefaultSection(ctx), 0);  // no machine id in it
    EXPECT_EQ(std::memcmp(&before, ctx->buffer, sizeof before), 0);
    DeleteFileW(kIni);
    EXPECT_EQ(StgLoadDefaultSection(ctx), 0);
    EXPECT_EQ(std::memcmp(&before, ctx->buffer, sizeof before), 0);
    // The state must still name the printer and not the section that was read.
    EXPECT_EQ(std::u16string(ctx->state->printerName), u"P1");
}

TEST_F(DefaultSectionTest, SavedSettingsComeBackWithThePrinterRanges) {
    SettingsContext* ctx = Keep();
    StgSetItemValue(ctx, 35, 147);
    StgSetItemValue(ctx, 12, 5);
    // Above 2147483647, so the value survives only if it is written and read back as unsigned.
    StgSetItemValue(ctx, 10012, 4000000000u);
    SetText(ctx, 1452, u"Upper tray");
    SetText(ctx, 207, u"secret");
    // Such a number means nothing to another process, so the save writes qdmFontTable=0 in its
    // place.
    StgSetItemValue(ctx, 10005, 3);  // a font list of this process
    // A section of someone else, which the save has to carry over unchanged.
    WriteFile(kIni, "[Other]\r\nx=1\r\n");
    ASSERT_EQ(StgSaveDefaultSection(ctx), 1);
    EXPECT_EQ(std::u16string(ctx->state->printerName), u"P1");

    std::string section = Section();
    // Searching backwards from position 0 matches only at the very start, which fixes the order of
    // the leading entries.
    EXPECT_EQ(section.rfind("[P1.DefaultSection]\r\nQstVersion=322\r\nQstMachine=147\r\nQstLanguage=", 0), 0u);
    EXPECT_NE(section.find("\r\ndmCopies=5\r\n"), std::string::npos);
    EXPECT_NE(section.find("\r\nqdmPrinterMemory=4000000000\r\n"), std::string::npos);
    EXPECT_NE(section.find("\r\nwdmPrintPostTray1Name=Upper tray\r\n"), std::string::npos);
    EXPECT_NE(section.find("\r\nqdmFontTable=0\r\n"), std::string::npos);
    EXPECT_EQ(section.find("qdmJOBPassword"), std::string::npos);
    EXPECT_EQ(section.find("qdmServerLogCode"), std::string::npos);  // 10001-10003 stay out
    EXPECT_NE(ReadFile(kIni).find("[Other]\r\nx=1\r\n"), std::string::npos);

    SettingsContext* other = Keep(2);
    // Set to something other than the saved 5, so that the load has to change it.
    StgSetItemValue(other, 12, 1);
    StgSetItemValue(other, 10005, 0);
    ASSERT_EQ(StgLoadDefaultSection(other), 1);
    EXPECT_EQ(StgGetItemValue(other, 12, nullptr), 5u);
    EXPECT_TRUE(StgFindItem(other, 12)->stateBits & 1);
    EXPECT_EQ(StgGetItemValue(other, 10012, nullptr), 4000000000u);
    EXPECT_EQ(Text(other, 1452), u"Upper tray");
    // The password was never written to the file, so loading cannot bring it back.
    EXPECT_EQ(Text(other, 207), u"");
    EXPECT_EQ(StgGetItemValue(other, 10005, nullptr), 0u);
    EXPECT_EQ(uint8_t(StgGetItemValue(other, 37, nullptr)), 255);  // read from a settings file
    EXPECT_EQ(std::u16string(other->state->printerName), u"P1");
}

TEST_F(DefaultSectionTest, ASectionOfAnotherModelOrLanguageIsNotTaken) {
    SettingsContext* ctx = Keep();
    StgSetItemValue(ctx, 35, 147);
    StgSetItemValue(ctx, 12, 5);
    ASSERT_EQ(StgSaveDefaultSection(ctx), 1);
    std::string good = ReadFile(kIni);
    const struct {
        const char* from;
        const char* to;
    } edits[] = {{"QstMachine=147", "QstMachine=148"}, {"QstVersion=322", "QstVersion=222"},
                 {"QstLanguage=", "QstLanguageX="}};
    // Each round spoils one entry of a good file: another model, another major version (222
    // against 322), or a language key that is not found under its name.
    for (const auto& e : edits) {
        SCOPED_TRACE(e.to);
        std::string text = good;
        text.replace(text.find(e.from), strlen(e.from), e.to);
        WriteFile(kIni, text);
        // Items 12 and 10012 get values that differ from the file's, so even a partly applied
        // section would show.
        StgSetItemValue(ctx, 12, 1);
        StgSetItemValue(ctx, 10012, 8);
        EXPECT_EQ(StgLoadDefaultSection(ctx), 0);
        EXPECT_EQ(StgGetLastStatus(ctx), 1);
        EXPECT_EQ(StgGetItemValue(ctx, 12, nullptr), 1u);
        EXPECT_EQ(StgGetItemValue(ctx, 10012, nullptr), 8u);
    }
    // Another minor version of the same major is read.
    std::string minor = good;
    // 321 and 322 share the major number 3, so only the minor part differs and the section is
    // accepted.
    minor.replace(minor.find("QstVersion=322"), 14, "QstVersion=321");
    WriteFile(kIni, minor);
    EXPECT_EQ(StgLoadDefaultSection(ctx), 1);
    EXPECT_EQ(StgGetItemValue(ctx, 12, nullptr), 5u);
}

TEST_F(DefaultSectionTest, AFailedSaveKeepsTheFileAndReportsTheError) {
    SettingsContext* ctx = Keep();
    WriteFile(kIni, "[P1.DefaultSection]\r\nqdmMachineID=147\r\n");
    std::string before = ReadFile(kIni);
    plattest::FailCall("WriteFile", ERROR_DISK_FULL, 1, true);
    StgSaveDefaultSection(ctx);
    // Cleared before the checks, so that reading the file back runs undisturbed.
    plattest::ClearFailedCalls();
    // The system error is added to a base value, which lets the caller recover the original code.
    // The old file must still be complete, so a save may not cut it short before the new text is
    // written.
    EXPECT_EQ(StgGetLastStatus(ctx), LONG(PRS_STATUS_SYSTEM + ERROR_DISK_FULL));
    EXPECT_EQ(ReadFile(kIni), before);
}

}  // namespace
