// Registry switches, typed printer data, the stored DEVMODE, the administrator lock
// data, the custom media records and the user-information file.
#include <cstring>
#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

// Drives the code that moves settings between a printer's stored data, the registry, ini files and
// the numbered items of a settings context. A typical test takes a context from Keep, plants raw
// bytes or files, calls one library function and reads the items back. Saving is checked the other
// way round, by comparing the raw bytes stored under a value name. The custom media and
// user-information fixtures build on the first one and share its printer and helpers. Items are
// often set beforehand to a value the call should not produce, so that an untouched item can be
// told from a written one.
class PrinterDataTest : public settingstest::ContextTest {
protected:
    // A failed ASSERT leaves only this helper, so the test reports it and carries on with whatever
    // value was stored before.
    void SetBinary(const std::u16string& name, const void* data, DWORD size) {
        ASSERT_TRUE(CmnSetPrinterDataBinary(printer_, data, size, name.c_str()));
    }
    void SetDword(const std::u16string& name, DWORD value) { SetBinary(name, &value, 4); }

    // Returns the raw bytes, embedded zeros included, because the string is built from the
    // reported length. Any error gives "(none)", and so would a value larger than the 20000-byte
    // buffer.
    std::string Stored(const std::u16string& name) {
        std::vector<BYTE> bytes(20000);
        DWORD type = 0, needed = 0;
        std::u16string n = name;
        if (GetPrinterDataW(printer_, n.data(), &type, bytes.data(), DWORD(bytes.size()), &needed)) return "(none)";
        return std::string(reinterpret_cast<const char*>(bytes.data()), needed);
    }

    // The type is REG_DWORD whatever the data, so callers pass four bytes. An existing key is
    // opened rather than replaced, so its other values stay.
    static void WriteRegistry(HKEY root, const char16_t* path, const char16_t* value, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, value, 0, REG_DWORD, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Spies on the commands the modules receive.
    static int CountLockCommand(SettingsContext*, WORD command, void*) {
        // Other commands pass through uncounted with the same 0, so the total reflects command 312
        // alone.
        if (command == 312) ++lockCommands;
        return 0;
    }
    // Static because the modules call through a plain function pointer that carries no fixture. It
    // outlives a single test, so a test has to zero it before counting.
    static inline int lockCommands = 0;
};

TEST_F(PrinterDataTest, InstalledCompanionsAreReadByAStandardUser) {
    DWORD three = 3, zero = 0;
    WriteRegistry(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\ZavudoziRoz\\RuvAvorud", u"INSTALL_COUNT", &three, 4);
    WriteRegistry(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\ZavudoziRoz\\Preview", u"VERSION", &zero, 4);
    // Switched off after the machine keys are written, so that the lookups themselves run without
    // administrator rights.
    Profile().admin = false;
    SettingsContext* ctx = Keep();
    EXPECT_TRUE(CmnIsZavudoziRozInstalled(2, ctx));
    EXPECT_FALSE(CmnIsZavudoziRozInstalled(8, ctx));  // present but 0
    // Nothing was written for 4, and a missing value gives the same answer as a stored 0.
    EXPECT_FALSE(CmnIsZavudoziRozInstalled(4, ctx));
    WriteRegistry(HKEY_CURRENT_USER, u"SOFTWARE\\QUARN\\VdlxDrv", u"_VDLXDirectory", &three, 4);
    DWORD read = 0;
    EXPECT_FALSE(CmnRegReadDrvValue(u"_VDLXDirectory", &read, 4));  // machine key only
}

TEST_F(PrinterDataTest, EnabledSwitchOfTheUser) {
    // A stored 0 or 1 comes out as value + 1, so 0 is left to mean neither: a missing value
    // returns FALSE with 0, and an unexpected 5 returns TRUE with 0.
    const struct {
        bool present;
        DWORD value;
        BOOL read;
        DWORD out;
    } cases[] = {{true, 1, TRUE, 2}, {true, 0, TRUE, 1}, {false, 0, FALSE, 0}, {true, 5, TRUE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.present ? "" : " (missing)"));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\QUARN\\DRIVER\\SETTINGS", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The key survives from row to row, so without this the missing row would still find the 0
        // written by the row before it.
        RegDeleteValueW(key, u"Enabled");
        if (c.present) RegSetValueExW(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.value), 4);
        RegCloseKey(key);
        // No row expects 77, so the check also proves that the output is written when the read
        // returns FALSE.
        DWORD out = 77;
        EXPECT_EQ(CmnReadDriverSettingsEnabled(&out), c.read);
        EXPECT_EQ(out, c.out);
    }
    // Global feature bit 1 is off in this build: item 1170 is left alone.
    SettingsContext* ctx = Keep();
    StgSetItemValue(ctx, 1170, 7);
    CmnLoadDriverSettingsEnabled(ctx);
    EXPECT_EQ(StgGetItemValue(ctx, 1170, nullptr), 7u);
}

TEST_F(PrinterDataTest, TypedWritesAndChecksOfReads) {
    // Four different bytes, so a shortened or swapped value could not compare equal.
    DWORD value = 0x12345678;
    ASSERT_TRUE(CmnSetPrinterDataTyped(printer_, &value, 4, REG_DWORD, u"Logging"));
    DWORD type = 0, needed = 0, back = 0;
    ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"Logging"), &type, reinterpret_cast<BYTE*>(&back), 4,
                              &needed),
              0u);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(back, value);
    BYTE byte[4];
    // The value exists with four bytes, so each of these refusals is due to the one argument that
    // is wrong in it.
    EXPECT_FALSE(CmnGetPrinterData(printer_, nullptr, 4, u"Logging"));
    EXPECT_FALSE(CmnGetPrinterData(printer_, byte, 0, u"Logging"));
    EXPECT_FALSE(CmnGetPrinterData(printer_, byte, 4, nullptr));
    EXPECT_FALSE(CmnGetPrinterData(printer_, byte, 2, u"Logging"));  // does not fit

    SetText(printer_, u"HelpFileName", u"VDLXHLUS.CHM");
    SettingsContext* ctx = Keep();
    WCHAR help[32] = {};
    // The size is given in bytes, 64 here for 32 characters; the name takes 26 with its
    // terminator.
    EXPECT_TRUE(CmnGetHelpFileName(help, sizeof help, ctx));
    EXPECT_EQ(std::u16string(help), u"VDLXHLUS.CHM");
    EXPECT_FALSE(CmnGetHelpFileName(help, 0, ctx));
    EXPECT_FALSE(CmnGetHelpFileName(nullptr, sizeof help, ctx));
}

TEST_F(PrinterDataTest, StoredDevmodeIsTakenOnlyInThisLayout) {
    SettingsContext* ctx = Keep();
    // Starts from the context's own DEVMODE bytes, so fields not set below keep plausible values.
    std::vector<BYTE> dm(ctx->buffer->bytes, ctx->buffer->bytes + STG_DEVMODE_SIZE);
    auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
    pub->dmSize = 220;
    pub->dmDriverExtra = 1016;
    pub->dmCopies = 5;
    // The stored copy carries the context's own model code and variant, so the rows below differ
    // only in their sizes.
    dm[DM_OFF_MACHINE_ID] = BYTE(ctx->modelRecord->modelCode);
    dm[DM_OFF_DRIVER_TYPE] = BYTE(ctx->modelRecord->modelVariant);
    // A stored header that would move the item blocks is not followed.
    dm[DM_OFF_BLOCK2] = 0;
    dm[DM_OFF_BLOCK2 + 1] = 0;
    const struct {
        WORD size;
        WORD extra;
        BOOL taken;
    } cases[] = {{220, 1016, TRUE}, {220, 0, FALSE}, {156, 1016, FALSE}, {220, 1200, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.extra));
        std::vector<BYTE> stored = dm;
        // The buffer is made as long as the header claims, for example 220 + 1016 = 1236 bytes, so
        // that the claimed length can be copied without running past the end.
        stored.resize(size_t(c.size) + c.extra);
        // Taken after the resize, which may move the vector's storage and would leave an earlier
        // pointer dangling.
        auto* sp = reinterpret_cast<DEVMODEW*>(stored.data());
        sp->dmSize = c.size;
        sp->dmDriverExtra = c.extra;
        PRINTER_INFO_2W pi{};
        pi.pDevMode = sp;
        ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<BYTE*>(&pi), 0));
        // Put back to 1 for each row: a DEVMODE that is taken brings its dmCopies of 5, and a
        // refused one must leave the 1.
        StgSetItemValue(ctx, 12, 1);
        EXPECT_EQ(CmnCopyStoredDevmode(ctx), c.taken);
        EXPECT_EQ(StgGetItemValue(ctx, 12, nullptr), c.taken ? 5u : 1u);
        EXPECT_EQ(CmnLoadPrinterDevmode(ctx), c.taken);
    }
    // The stored header had zeros at DM_OFF_BLOCK2, yet the printer block must still start
    // directly behind the DEVMODE in the context's buffer.
    EXPECT_EQ(StgGetPrinterBlock(ctx), ctx->buffer->bytes + STG_DEVMODE_SIZE);
}

TEST_F(PrinterDataTest, LockDefaultDataIsOneWholeImageWithoutFontLists) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx->state->defaults, nullptr);
    std::memcpy(ctx->state->defaults, ctx->buffer, sizeof(SettingsBuffer));
    ItemDescriptor* copies = StgFindItem(ctx, 12);
    ItemDescriptor* fonts = StgFindItem(ctx, 10007);
    // Written straight into the defaults image, past the item setters, so that the 9 can only be
    // found again by way of that image.
    StgDefaultItemAddress(ctx, copies)[0] = 9;
    StgDefaultItemAddress(ctx, fonts)[0] = 3;  // a list of this process
    ASSERT_TRUE(CmnWriteLockDefaultData(printer_, ctx));
    std::string stored = Stored(u"LockDefaultData");
    ASSERT_EQ(stored.size(), size_t(STG_SETTINGS_BUFFER_SIZE));
    EXPECT_EQ(StgDefaultItemAddress(ctx, fonts)[0], 3);  // the context keeps its own

    // Wiping the image first means that the 9 read below must have come from the printer data.
    std::memset(ctx->state->defaults, 0, sizeof(SettingsBuffer));
    ASSERT_TRUE(CmnReadLockDefaultData(printer_, ctx));
    EXPECT_EQ(StgGetDefaultItemValue(ctx, 12, nullptr), 9u);
    EXPECT_EQ(StgGetDefaultItemValue(ctx, 10007, nullptr), 0u);

    // Another process's references never become this process's lists.
    std::string foreign = stored;
    // The item's address less the start of the image gives its offset, so the 4 lands exactly on
    // the font item. The read has to clear it by itself, since this image did not go through
    // CmnWriteLockDefaultData in this form.
    foreign[size_t(StgDefaultItemAddress(ctx, fonts) - ctx->state->defaults->bytes)] = 4;
    SetBinary(u"LockDefaultData", foreign.data(), DWORD(foreign.size()));
    ASSERT_TRUE(CmnReadLockDefaultData(printer_, ctx));
    EXPECT_EQ(StgGetDefaultItemValue(ctx, 10007, nullptr), 0u);

    // A value of another size is not taken, and the image stays as it was.
    SetBinary(u"LockDefaultData", stored.data(), 100);
    // The stored bytes hold 9 for this item, so a 4 that survives shows the image was left
    // untouched.
    StgDefaultItemAddress(ctx, copies)[0] = 4;
    EXPECT_FALSE(CmnReadLockDefaultData(printer_, ctx));
    EXPECT_EQ(StgGetDefaultItemValue(ctx, 12, nullptr), 4u);
}

TEST_F(PrinterDataTest, LocksForceTheirValuesInOrderAndTellTheModulesOnce) {
    SettingsContext* ctx = Keep();
    // Puts the spy in place of one module's command handler, to see when the walk announces that
    // it has finished.
    ctx->state->featureModules->records[8].command = &CountLockCommand;
    lockCommands = 0;
    StgSetItemValue(ctx, 10419, 1);  // tray
    StgSetItemValue(ctx, 10421, 1);  // N-up kind
    // Two switches are on but three values are planted: the tray value ends in item 13, and the
    // two N-up values end in items 91 and 92.
    SetDword(u"LockTrayData", 4);
    SetDword(u"LockNUPPOSTKindData", 2);
    SetDword(u"LockNUPTypeData", 3);
    EXPECT_TRUE(CmnApplyLockData(printer_, ctx));
    EXPECT_EQ(StgGetItemValue(ctx, 13, nullptr), 4u);
    EXPECT_EQ(StgGetItemValue(ctx, 56, nullptr), 1u);
    EXPECT_EQ(StgGetItemValue(ctx, 91, nullptr), 2u);
    EXPECT_EQ(StgGetItemValue(ctx, 92, nullptr), 3u);
    EXPECT_EQ(lockCommands, 1);

    // A lock value that is missing stops the walk there, without the command.
    SetDword(u"LockTrayData", 7);
    StgSetItemValue(ctx, 10420, 1);  // media, whose value is missing
    // N-up comes after media in the walk, so its stored 2 must not reach item 91 this time. The
    // tray comes before media and keeps its new 7, as nothing is rolled back.
    StgSetItemValue(ctx, 91, 0);
    EXPECT_FALSE(CmnApplyLockData(printer_, ctx));
    EXPECT_EQ(StgGetItemValue(ctx, 13, nullptr), 7u);
    EXPECT_EQ(StgGetItemValue(ctx, 91, nullptr), 0u);
    EXPECT_EQ(lockCommands, 1);

    // Print type sets both of its items; resolution copies its locked value.
    StgSetItemValue(ctx, 10419, 0);
    // With the media switch still on, its missing value would stop this walk as well.
    StgSetItemValue(ctx, 10420, 0);
    StgSetItemValue(ctx, 10421, 0);
    StgSetItemValue(ctx, 10424, 1);
    StgSetItemValue(ctx, 10425, 1);
    // The locked resolution is held in item 10434 itself, not in a printer data value, and is
    // copied from there to item 152.
    StgSetItemValue(ctx, 10434, 600);
    SetDword(u"LockPrnMethodData", 2);
    EXPECT_TRUE(CmnApplyLockData(printer_, ctx));
    EXPECT_EQ(StgGetItemValue(ctx, 209, nullptr), 2u);
    EXPECT_EQ(StgGetItemValue(ctx, 689, nullptr), 2u);
    EXPECT_EQ(StgGetItemValue(ctx, 152, nullptr), 600u);
    EXPECT_EQ(lockCommands, 2);
}

class CustomMediaTest : public PrinterDataTest {
protected:
    // One row of the custom media table, whose three fields lie in separate runs of sixteen items
    // each.
    struct Slot {
        DWORD quote;
        std::u16string name;
        DWORD charset;
    };

    // Takes at most 16 slots, because the runs touch: a seventeenth quote would be item 1511, the
    // first name. Item 1493 holds the number of rows and item 1494 the number in use.
    void Fill(SettingsContext* ctx, const std::vector<Slot>& slots) {
        StgSetItemValue(ctx, 1493, 16);
        StgSetItemValue(ctx, 1494, DWORD(slots.size()));
        for (size_t i = 0; i < slots.size(); ++i) {
            StgSetItemValue(ctx, WORD(1495 + i), slots[i].quote);
            StgWriteItemText(ctx, StgFindItem(ctx, WORD(1511 + i)), slots[i].name.c_str());
            StgSetItemValue(ctx, WORD(1527 + i), slots[i].charset);
        }
    }

    Slot Read(SettingsContext* ctx, int i) {
        // Wide enough for the 256-character name used below, and zeroed so that an unread name
        // compares as empty.
        WCHAR name[300] = {};
        StgReadItemText(ctx, StgFindItem(ctx, WORD(1511 + i)), name);
        return {DWORD(StgGetItemValue(ctx, WORD(1495 + i), nullptr)), name,
                DWORD(StgGetItemValue(ctx, WORD(1527 + i), nullptr))};
    }

    // Looks at all sixteen rows and not just those in use, since a leftover behind the count would
    // otherwise go unnoticed.
    void ExpectReset(SettingsContext* ctx) {
        for (int i = 0; i < 16; ++i) {
            Slot s = Read(ctx, i);
            EXPECT_EQ(s.quote, 1u) << i;
            EXPECT_EQ(s.name, u"") << i;
            EXPECT_EQ(s.charset, 0u) << i;
        }
    }
};

TEST_F(CustomMediaTest, RecordsRoundTripThroughThePrinterData) {
    SettingsContext* ctx = Keep();
    const std::vector<Slot> slots = {{257, u"Alpha", 0}, {258, u"Beta", 128}, {1025, std::u16string(256, u'n'), 1}};
    Fill(ctx, slots);
    ASSERT_TRUE(CmnSaveCustomMedia(printer_, ctx));
    // The count is stored as two bytes, low byte first.
    EXPECT_EQ(Stored(u"CustomMediaDataNum"), std::string("\x03\x00", 2));
    std::string block = Stored(u"CustomMediaData");
    // The block always covers all sixteen rows here, even though only three are in use.
    ASSERT_EQ(block.size(), 16u * 268u);
    // Second record: 258 is 0x0102 and so 02 01 00 00, 128 is 80 00 00 00, and the name follows
    // from offset 8 with one byte per character. The literal is split because B and e are hex
    // digits and would join the last escape.
    EXPECT_EQ(block.substr(268, 14), std::string("\x02\x01\x00\x00\x80\x00\x00\x00" "Beta\0\0", 14));
    // Offset 8 + 255 is the last of the 256 name bytes, so the longest name here is kept whole
    // with zeros behind it.
    EXPECT_EQ(block.substr(2 * 268 + 8 + 255, 3), std::string("n\0\0", 3));

    // Clearing the items first makes sure that the values compared below come from the printer and
    // not from Fill.
    CmnResetCustomMediaItems(printer_, ctx);
    EXPECT_EQ(StgGetItemValue(ctx, 1494, nullptr), 16u);
    ExpectReset(ctx);
    ASSERT_TRUE(CmnLoadCustomMedia(printer_, ctx));
    EXPECT_EQ(StgGetItemValue(ctx, 1494, nullptr), 3u);
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot s = Read(ctx, int(i));
        EXPECT_EQ(s.quote, slots[i].quote);
        EXPECT_EQ(s.name, slots[i].name);
        EXPECT_EQ(s.charset, slots[i].charset);
    }
}

TEST_F(CustomMediaTest, NoStoredCountLeavesTheItemsReset) {
    SettingsContext* ctx = Keep();
    Fill(ctx, {{257, u"Alpha", 1}});
    EXPECT_FALSE(CmnLoadCustomMedia(printer_, ctx));  // nothing stored
    ExpectReset(ctx);
    Fill(ctx, {{257, u"Alpha", 1}});
    ASSERT_TRUE(CmnSaveCustomMedia(printer_, ctx));
    // The records from the save are still there, but a count of 0 is treated like a missing one:
    // the load fails and the rows are reset.
    SetBinary(u"CustomMediaDataNum", "\0\0", 2);
    EXPECT_FALSE(CmnLoadCustomMedia(printer_, ctx));
    ExpectReset(ctx);
}

TEST_F(CustomMediaTest, StoredCountIsClampedToTheRowsThatExist) {
    SettingsContext* ctx = Keep();
    std::vector<Slot> many;
    // Each name carries its row number, so a shifted or repeated record would show up by name.
    for (int i = 0; i < 16; ++i) many.push_back({DWORD(257 + i), u"m" + testkit::Utf16(std::to_string(i)), 0});
    Fill(ctx, many);
    ASSERT_TRUE(CmnSaveCustomMedia(printer_, ctx));
    // The smallest limit wins: 40 is cut to the 16 rows, and a count of 5 with two stored records
    // gives 2.
    const struct {
        WORD stored;
        DWORD records;  // records kept in "CustomMediaData"
        DWORD expected;
    } cases[] = {{40, 16, 16}, {16, 16, 16}, {5, 2, 2}, {3, 16, 3}};
    std::string block = Stored(u"CustomMediaData");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " of " + std::to_string(c.records));
        BYTE number[2] = {BYTE(c.stored), BYTE(c.stored >> 8)};
        SetBinary(u"CustomMediaDataNum", number, 2);
        SetBinary(u"CustomMediaData", block.data(), c.records * 268);
        ASSERT_TRUE(CmnLoadCustomMedia(printer_, ctx));
        EXPECT_EQ(StgGetItemValue(ctx, 1494, nullptr), c.expected);
        EXPECT_EQ(Read(ctx, int(c.expected) - 1).name, u"m" + testkit::Utf16(std::to_string(c.expected - 1)));
        // The first row behind the count must be empty, although earlier loads had filled it. With
        // 16 expected there is no such row, and index 16 would read items of the neighbouring
        // runs.
        if (c.expected < 16) {
            EXPECT_EQ(Read(ctx, int(c.expected)).name, u"");
        }
    }
    // Records beyond item 1493's block are not read.
    StgSetItemValue(ctx, 1493, 4);
    SetBinary(u"CustomMediaData", block.data(), DWORD(block.size()));
    EXPECT_FALSE(CmnLoadCustomMedia(printer_, ctx));
}

class UserInfoTest : public PrinterDataTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, before any file is written into its folders.
        PrinterDataTest::SetUp();
        WriteFile(std::u16string(commontest::kVersionDir) + u"\\Semvik.ini",
                  "[P1]\r\nUserInfomationFile=%SYSTEMDRIVE%\\info\\user.ini\r\n");
    }
    // Function8 has a different value in each section, so the number read back names the section
    // that was used. Function1=9 is there to be ignored.
    void Info(const std::string& choice) {
        WriteFile(u"C:\\info\\user.ini", "[Common]\r\nSectionName=" + choice +
                                             "\r\n[P1]\r\nFunction1=9\r\nFunction8=5\r\n"
                                             "[user]\r\nFunction8=6\r\n[" +
                                             testkit::Utf8(commontest::kDriver) + "]\r\nFunction8=7\r\n");
    }
    // Index i stands for item 1169 + i, so Function8 is index 7, item 1176.
    std::vector<DWORD> Functions(SettingsContext* ctx) {
        std::vector<DWORD> values;
        for (WORD item = 1169; item <= 1184; ++item) values.push_back(DWORD(StgGetItemValue(ctx, item, nullptr)));
        return values;
    }
    static std::vector<DWORD> Only8(DWORD value) {
        std::vector<DWORD> v(16, 0);
        v[7] = value;
        return v;
    }
};

TEST_F(UserInfoTest, TheChosenSectionSwitchesOnlyTheFunctionsOfBitsThatAreOn) {
    // The choice is matched in any case: Printer leads to [P1], User to [user] and Driver to the
    // section with the driver's name. An unknown or empty choice leaves all sixteen at 0.
    const struct {
        const char* choice;
        DWORD function8;
    } cases[] = {{"Printer", 5}, {"pRINTER", 5}, {"User", 6}, {"driver", 7}, {"Bogus", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        Info(c.choice);
        SettingsContext* ctx = Keep();
        // Starting from 77 shows that the load writes every one of the sixteen items, those it
        // switches off included.
        for (WORD item = 1169; item <= 1184; ++item) StgSetItemValue(ctx, item, 77);
        CmnLoadUserInfoFunctions(ctx);
        EXPECT_EQ(Functions(ctx), Only8(c.function8));
    }
}

TEST_F(UserInfoTest, AFileThatCannotBeNamedSwitchesEverythingOff) {
    // The file itself is present and valid, so the zeros expected below can only come from the way
    // it is named.
    Info("Printer");
    // In turn: an empty name, a relative path that system marker expansion refuses, and no such
    // key at all.
    for (const char* line : {"UserInfomationFile=\r\n", "UserInfomationFile=info\\user.ini\r\n", "Other=1\r\n"}) {
        SCOPED_TRACE(line);
        WriteFile(std::u16string(commontest::kVersionDir) + u"\\Semvik.ini", std::string("[P1]\r\n") + line);
        SettingsContext* ctx = Keep();
        for (WORD item = 1169; item <= 1184; ++item) StgSetItemValue(ctx, item, 77);
        CmnLoadUserInfoFunctions(ctx);
        EXPECT_EQ(Functions(ctx), Only8(0));
    }
}

}  // namespace
