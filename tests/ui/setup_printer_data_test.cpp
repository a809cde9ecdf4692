// What set-up keeps in the printer data and under HKLM: the font substitution
// tables, the administrator's lock data, the driver's file names and the print-log
// values.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "tests/ui/ui_fixture.h"
#include "ui/setup/inst_printer_data.h"

namespace {

using uitest::UiContextTest;

// Puts values in place and reads them back through the print API itself, so the tests check the
// stored bytes without relying on the functions under test.
class SetupPrinterDataTest : public UiContextTest {
protected:
    // A failed assertion here leaves only this helper; the calling test runs on. The name is
    // copied because SetPrinterDataW takes a non-const pointer.
    void Put(const std::u16string& name, const void* data, DWORD size, DWORD type = REG_BINARY) {
        std::u16string n = name;
        ASSERT_EQ(SetPrinterDataW(printer_, n.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
                  DWORD(ERROR_SUCCESS));
    }
    // A table count is stored as two bytes, low byte first: 7 becomes 07 00.
    void PutCount(const std::u16string& name, WORD count) {
        BYTE b[2] = {BYTE(count), BYTE(count >> 8)};
        Put(name, b, 2);
    }
    // A font name fills a fixed field of 32 UTF-16 units, padded with zeros: "Arial" takes 10
    // bytes and 54 zeros follow. A text of 32 or more units would be cut and leave no room for a
    // terminator.
    void PutName(const std::u16string& name, const std::u16string& text) {
        BYTE b[64] = {};
        for (size_t i = 0; i < text.size() && i < 32; ++i) {
            b[2 * i] = BYTE(text[i]);
            b[2 * i + 1] = BYTE(text[i] >> 8);
        }
        Put(name, b, 64);
    }
    // The bytes of a value ("" when missing) and its type.
    std::string Get(const std::u16string& name, DWORD* type = nullptr) {
        std::u16string n = name;
        // Must hold the largest value read here, the 10728 bytes of LockDefaultData. A value that
        // doesn't fit makes the call fail and so reads as missing.
        BYTE bytes[12000];
        DWORD t = 0, needed = 0;
        // A value stored with no bytes gives "" just as a missing one does. On failure the
        // caller's type keeps whatever it held before.
        if (GetPrinterDataW(printer_, n.data(), &t, bytes, sizeof bytes, &needed) != ERROR_SUCCESS) return "";
        if (type) *type = t;
        return std::string(reinterpret_cast<char*>(bytes), needed);
    }
    // Lists the lock values that are present with exactly four bytes; one stored in another size
    // counts as not written.
    std::set<std::string> LockValuesStored() {
        std::set<std::string> out;
        for (const char16_t* v : {u"LockTrayData", u"LockMediaData", u"LockPrnMethodData", u"LockColorData",
                                  u"LockNUPPOSTKindData", u"LockNUPTypeData", u"LockDuplexTypeData"}) {
            if (Get(v).size() == 4) out.insert(testkit::Utf8(v));
        }
        return out;
    }
    // Lays the text out low byte first, as the values hold it. With the terminator "X" is 58 00 00
    // 00, without it 58 00.
    static std::string Utf16(const std::u16string& s, bool terminator) {
        std::string out;
        for (char16_t c : s) out += {char(c), char(c >> 8)};
        if (terminator) out += std::string(2, '\0');
        return out;
    }
};

TEST_F(SetupPrinterDataTest, DefaultFontTableIsLoadedWholeOrNotAtAll) {
    // No default table and a table of 0 pairs both leave the items empty.
    EXPECT_EQ(InstLoadDefaultFontTable(printer_, ctx_), 1);
    // Item 10004 holds the number of pairs and item 10005 the handle of the loaded list; 0 in both
    // means no table.
    EXPECT_EQ(StgGetItemValue(ctx_, 10004, nullptr), 0);
    PutCount(u"DefFontTableNum", 0);
    EXPECT_EQ(InstLoadDefaultFontTable(printer_, ctx_), 1);
    EXPECT_EQ(StgGetItemValue(ctx_, 10005, nullptr), 0);

    // The count promises two pairs but only the first is stored, so the load has to stop halfway.
    PutCount(u"DefFontTableNum", 2);
    PutName(u"TTFontDefTable1", u"Arial");
    PutName(u"DevFontDefTable1", u"Helvetica");
    // Taken before the failing load: an unchanged number afterwards proves that the half-filled
    // list was released.
    long lists = StgFontListLiveCount();
    EXPECT_EQ(InstLoadDefaultFontTable(printer_, ctx_), 0);  // pair 2 is missing
    EXPECT_EQ(StgGetItemValue(ctx_, 10004, nullptr), 0);
    EXPECT_EQ(StgGetItemValue(ctx_, 10005, nullptr), 0);
    EXPECT_EQ(StgFontListLiveCount(), lists);

    PutName(u"TTFontDefTable2", u"Times New Roman");
    PutName(u"DevFontDefTable2", u"Times");
    ASSERT_EQ(InstLoadDefaultFontTable(printer_, ctx_), 1);
    EXPECT_EQ(StgGetItemValue(ctx_, 10004, nullptr), 2);
    // The item holds a handle, not a pointer, so the entries are reached through StgFontListGet.
    auto* table = static_cast<const FontSubstEntry*>(StgFontListGet(DWORD(StgGetItemValue(ctx_, 10005, nullptr))));
    ASSERT_NE(table, nullptr);
    // Entries count from 0 while value names count from 1, so table[1] is the pair stored as
    // TTFontDefTable2 and DevFontDefTable2.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(&table[1])), u"Times New Roman");
    // The device font's name follows the TrueType name's 32 characters within the same entry.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(&table[1]) + 32), u"Times");
    // A second load replaces the first list.
    ASSERT_EQ(InstLoadDefaultFontTable(printer_, ctx_), 1);
    EXPECT_EQ(StgFontListLiveCount(), lists + 1);
    ASSERT_EQ(InstLoadDefaultFontTable(printer_, ctx_), 1);
    EXPECT_EQ(StgFontListLiveCount(), lists + 1);
}

TEST_F(SetupPrinterDataTest, WritingAShorterCurrentTableLeavesNoOldPairsBehind) {
    // Start with a full set of five pairs, so that pairs 4 and 5 are left over once three are
    // written.
    PutCount(u"LastFontTableNum", 5);
    for (int n = 1; n <= 5; ++n) {
        PutName(u"TTFontTable" + std::u16string(1, char16_t(u'0' + n)), u"F");
        PutName(u"DevFontTable" + std::u16string(1, char16_t(u'0' + n)), u"D");
    }
    // The entries are all zeros, yet each is still stored as a value with bytes in it, so Get
    // tells a written pair from a deleted one.
    FontSubstEntry three[3] = {};
    ASSERT_TRUE(PrsWriteFontTable(printer_, three, 3, 0));
    for (int n = 1; n <= 5; ++n) {
        std::u16string digit(1, char16_t(u'0' + n));
        // Pairs 1 to 3 must exist and pairs 4 and 5 must be gone, in both columns.
        EXPECT_EQ(Get(u"TTFontTable" + digit).empty(), n > 3) << n;
        EXPECT_EQ(Get(u"DevFontTable" + digit).empty(), n > 3) << n;
    }
    // The length is given because a plain literal would end at its zero byte.
    EXPECT_EQ(Get(u"LastFontTableNum"), std::string("\3\0", 2));
}

TEST_F(SetupPrinterDataTest, DefaultFontTableIsWrittenOnlyWhenThePrinterHasNone) {
    // A count without any pairs is enough to make set-up leave the table alone; the write counter
    // shows that it stored nothing.
    PutCount(u"DefFontTableNum", 7);
    long writes = plattest::PrinterDataWrites();
    EXPECT_EQ(InstWriteDefaultFontTable(printer_, ctx_), 1);
    EXPECT_EQ(plattest::PrinterDataWrites(), writes);

    std::u16string name = u"DefFontTableNum";
    ASSERT_EQ(DeletePrinterDataW(printer_, name.data()), DWORD(ERROR_SUCCESS));
    LONG count = 0;
    // Only the count is needed here, so the model's table is freed at once.
    void* model = MdlGetFontSubstTable(ctx_, &count);
    StgFree(model);
    EXPECT_EQ(InstWriteDefaultFontTable(printer_, ctx_), 1);
    // A model may have no substitution table; then only the return value is checked.
    if (count > 0) {
        std::string stored = Get(u"DefFontTableNum");
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(BYTE(stored[0]) | BYTE(stored[1]) << 8, count);
        EXPECT_FALSE(Get(u"TTFontDefTable1").empty());
        // The last pair is looked up under a one-digit name, which fits counts from 1 to 9.
        EXPECT_FALSE(Get(u"DevFontDefTable" + std::u16string(1, char16_t(u'0' + count))).empty());
    }
}

// A default table ended after any of its writes (its process killed there) is written
// whole by the next set-up, which leaves a table whose count it finds.
TEST_F(SetupPrinterDataTest, DefaultFontTableEndedAfterAnyWriteIsWrittenWholeByTheNext) {
    LONG count = 0;
    StgFree(MdlGetFontSubstTable(ctx_, &count));
    // With at least two pairs, the stops below also fall between one whole pair and the next.
    ASSERT_GT(count, 1);
    std::vector<std::u16string> names = {u"DefFontTableNum"};
    for (LONG n = 1; n <= count; ++n) {
        const std::string digits = std::to_string(n);
        names.push_back(u"TTFontDefTable" + std::u16string(digits.begin(), digits.end()));
        names.push_back(u"DevFontDefTable" + std::u16string(digits.begin(), digits.end()));
    }
    // Each name is copied in the loop because DeletePrinterDataW wants a writable string.
    auto clear = [&] {
        for (std::u16string name : names) DeletePrinterDataW(printer_, name.data());
    };
    clear();
    ASSERT_EQ(InstWriteDefaultFontTable(printer_, ctx_), 1);
    std::vector<std::string> whole;
    // The result of one undisturbed run is the reference for every interrupted run.
    for (const auto& name : names) whole.push_back(Get(name));

    // A full table is one count and two names per pair, so 2 pairs make 5 writes. The loop then
    // lets 0 to 5 writes through, and in the last round the table is complete before the failure
    // can strike.
    for (int writes = 0; writes <= 2 * count + 1; ++writes) {
        SCOPED_TRACE("ended after " + std::to_string(writes) + " writes");
        clear();
        plattest::FailCall("SetPrinterDataW", ERROR_NOT_ENOUGH_MEMORY, writes + 1, true);
        // The result is ignored, since it depends on where the writes were stopped.
        InstWriteDefaultFontTable(printer_, ctx_);
        plattest::ClearFailedCalls();
        // A stored count makes this call leave the table as it is. If the count went in before its
        // pairs, an interrupted run would look finished and the missing pairs would never be
        // written.
        EXPECT_EQ(InstWriteDefaultFontTable(printer_, ctx_), 1);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_TRUE(Get(names[i]) == whole[i]) << testkit::Utf8(names[i]) << " is not as written at once";
    }
}

TEST_F(SetupPrinterDataTest, LockValuesAreWrittenForTheLocksThatAreOn) {
    // Each case turns on some lock items and names the values expected afterwards. Item 10421
    // alone yields two values, which is why six locks give seven.
    struct Case {
        const char* name;
        std::vector<WORD> locks;
        // Used only as a flag: the call that fails is always the second, so a case must order its
        // locks to make that the intended value.
        const char* failing;  // the value whose write fails, or null
        int result;
        std::set<std::string> written;
    } cases[] = {
        {"N-up only", {10421}, nullptr, 1, {"LockNUPPOSTKindData", "LockNUPTypeData"}},
        {"none", {}, nullptr, 1, {}},
        {"every lock", {10419, 10420, 10421, 10423, 10424, 10426}, nullptr, 1,
         {"LockTrayData", "LockMediaData", "LockPrnMethodData", "LockColorData", "LockNUPPOSTKindData",
          "LockNUPTypeData", "LockDuplexTypeData"}},
        // The media write fails: the tray value stays, nothing after it is written.
        {"media fails", {10419, 10420, 10426}, "media", 0, {"LockTrayData"}},
    };
    for (auto& c : cases) {
        // Values left by the previous case would otherwise be counted as written by this one.
        for (const char16_t* v : {u"LockTrayData", u"LockMediaData", u"LockPrnMethodData", u"LockColorData",
                                  u"LockNUPPOSTKindData", u"LockNUPTypeData", u"LockDuplexTypeData"}) {
            std::u16string n = v;
            DeletePrinterDataW(printer_, n.data());
        }
        // Clears the whole range of lock items, so that only the locks of this case are on.
        for (WORD item = 10418; item <= 10433; ++item) StgSetItemValue(ctx_, item, 0);
        for (WORD item : c.locks) StgSetItemValue(ctx_, item, 1);
        plattest::ClearFailedCalls();
        if (c.failing) plattest::FailCall("SetPrinterDataW", ERROR_ACCESS_DENIED, 2);
        EXPECT_EQ(InstWriteLockValues(printer_, ctx_), c.result) << c.name;
        plattest::ClearFailedCalls();
        EXPECT_EQ(LockValuesStored(), c.written) << c.name;
    }
    // The N-up type value carries the setting in item 92: 3 is stored as the four bytes 03 00 00
    // 00.
    StgSetItemValue(ctx_, 92, 3);
    for (WORD item = 10418; item <= 10433; ++item) StgSetItemValue(ctx_, item, item == 10421);
    ASSERT_EQ(InstWriteLockValues(printer_, ctx_), 1);
    DWORD type = 0;
    EXPECT_EQ(Get(u"LockNUPTypeData", &type), std::string("\3\0\0\0", 4));
    EXPECT_EQ(type, DWORD(REG_BINARY));
}

TEST_F(SetupPrinterDataTest, LockInfoBitsAndDefaultData) {
    // A marker that no call should overwrite until one succeeds.
    BYTE bit = 0xEE;
    Put(u"qdmLock000InfoBit", "\x05", 1);
    long writes = plattest::PrinterDataWrites();
    // Item 10419 has no info bit to read: the call gives 0 and leaves the marker as it was.
    EXPECT_EQ(InstReadLockInfoBits(printer_, &bit, 10419), 0);
    EXPECT_EQ(bit, 0xEE);
    EXPECT_EQ(InstReadLockInfoBits(printer_, nullptr, 10418), 0);
    EXPECT_EQ(InstReadLockInfoBits(printer_, &bit, 10418), 1);
    EXPECT_EQ(bit, 5);
    // Item 10426 is read from the second info bit value, so removing that makes the read give 0.
    std::u16string second = u"qdmLock001InfoBit";
    DeletePrinterDataW(printer_, second.data());
    EXPECT_EQ(InstReadLockInfoBits(printer_, &bit, 10426), 0);  // not stored
    EXPECT_EQ(plattest::PrinterDataWrites(), writes);

    // The context is pointed at a local block for this part. The old pointer has to be put back
    // before the block goes out of scope, so the checks in between are EXPECTs, which don't leave
    // the test early.
    SettingsBuffer* kept = ctx_->state->defaults;
    ctx_->state->defaults = nullptr;
    EXPECT_EQ(InstWriteLockDefaultData(printer_, ctx_), 0);
    EXPECT_EQ(InstReadLockDefaultData(printer_, ctx_), 0);
    SettingsBuffer block{};
    block.bytes[0] = 0x42;
    // Marking the first and the last byte shows that the whole block makes the trip, not just its
    // start.
    block.bytes[StgGetDriverDevmodeSize() - 1] = 0x24;
    ctx_->state->defaults = &block;
    EXPECT_EQ(InstWriteLockDefaultData(printer_, ctx_), 1);
    std::string stored = Get(u"LockDefaultData");
    EXPECT_EQ(stored.size(), size_t(StgGetDriverDevmodeSize()));
    EXPECT_EQ(stored.size(), 10728u);
    // Wiped in place, so the context still points here and the marks can only come back from the
    // stored value.
    block = SettingsBuffer{};
    EXPECT_EQ(InstReadLockDefaultData(printer_, ctx_), 1);
    EXPECT_EQ(block.bytes[0], 0x42);
    EXPECT_EQ(block.bytes[StgGetDriverDevmodeSize() - 1], 0x24);
    ctx_->state->defaults = kept;

    DWORD mode = 0;
    EXPECT_EQ(InstReadAuthenticationMode(printer_, &mode), 0);
    Put(u"AuthenticationMode", "\x02\0\0\0", 4, REG_DWORD);
    EXPECT_EQ(InstReadAuthenticationMode(printer_, &mode), 1);
    EXPECT_EQ(mode, 2u);
}

// Adds what the log and file name tests need: reading values under HKLM and the rendering module's
// name.
class SetupLogValuesTest : public SetupPrinterDataTest {
protected:
    // A value under HKLM: its type and bytes ("" when missing).
    std::string Hklm(const std::u16string& key, const std::u16string& value, DWORD* type) {
        // Room for a path of MAX_PATH characters, 520 bytes; a longer value would come back as "".
        BYTE bytes[600];
        DWORD size = sizeof bytes;
        *type = 0;
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "";
        LSTATUS r = RegQueryValueExW(h, value.c_str(), nullptr, type, bytes, &size);
        RegCloseKey(h);
        return r == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(bytes), size) : "";
    }
    std::u16string RenderModule() {
        WCHAR name[MAX_PATH] = {};
        // An EXPECT, because ASSERT can't be used in a function that returns a value.
        EXPECT_EQ(InstGetRenderModuleFileName(name, MAX_PATH, ctx_), 1);
        return name;
    }
};

TEST_F(SetupLogValuesTest, LogFileNameIsTheRenderingModulesNameWithTheLogExtension) {
    std::u16string module = RenderModule();
    ASSERT_FALSE(module.empty());
    size_t dot = module.rfind(u'.');
    // Everything up to the last dot is kept: "a.b.dll" would give "a.b.log". A name without a dot
    // is expected to give just "log".
    std::u16string expected = (dot == std::u16string::npos ? u"" : module.substr(0, dot + 1)) + u"log";
    EXPECT_EQ(InstWriteLogSettings(1, ctx_), 1);
    DWORD type = 0;
    EXPECT_EQ(Get(u"LogFileName", &type), Utf16(expected, true));
    EXPECT_EQ(type, DWORD(REG_SZ));

    std::u16string name = u"LogFileName";
    DeletePrinterDataW(printer_, name.data());
    // With logging off the call still reports success but stores no name.
    EXPECT_EQ(InstWriteLogSettings(0, ctx_), 1);
    EXPECT_EQ(Get(u"LogFileName"), "");
}

TEST_F(SetupLogValuesTest, LogRegistryDefaultsFillOnlyWhatIsMissingOrEmpty) {
    const std::u16string key = u"Software\\QUARN\\PrintLog";
    WCHAR windows[MAX_PATH];
    // The system's Windows directory, which stays the same for every user in a terminal server
    // session, unlike GetWindowsDirectoryW.
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::string folder = Utf16(std::u16string(windows) + u"\\temp\\PrintLog", true);
    DWORD type = 0;

    EXPECT_EQ(InstEnsureLogRegistry(ctx_), 1);
    EXPECT_EQ(Hklm(key, u"LogFileDirectory", &type), folder);
    EXPECT_EQ(type, DWORD(REG_SZ));
    // The default size is 0x40, or 64, stored low byte first.
    EXPECT_EQ(Hklm(key, u"MaxLogFileSize", &type), std::string("\x40\0\0\0", 4));
    EXPECT_EQ(type, DWORD(REG_DWORD));

    // An empty folder is replaced; a size of another type stays.
    ASSERT_EQ(InstWriteHklmValue(key.c_str(), u"LogFileDirectory", u"", 2, REG_SZ), 1);
    // Four bytes are the character and its terminator. The size is thus present but is text, not a
    // number.
    ASSERT_EQ(InstWriteHklmValue(key.c_str(), u"MaxLogFileSize", u"5", 4, REG_SZ), 1);
    EXPECT_EQ(InstEnsureLogRegistry(ctx_), 1);
    EXPECT_EQ(Hklm(key, u"LogFileDirectory", &type), folder);
    EXPECT_EQ(Hklm(key, u"MaxLogFileSize", &type), Utf16(u"5", true));
    EXPECT_EQ(type, DWORD(REG_SZ));
    // A folder that is set stays.
    ASSERT_EQ(InstWriteHklmValue(key.c_str(), u"LogFileDirectory", u"D:\\Logs", 16, REG_SZ), 1);
    EXPECT_EQ(InstEnsureLogRegistry(ctx_), 1);
    // The 16 bytes written are seven characters and the terminator, and they come back unchanged.
    EXPECT_EQ(Hklm(key, u"LogFileDirectory", &type), Utf16(u"D:\\Logs", true));
}

TEST_F(SetupLogValuesTest, DriverFileNamesAreWrittenInTheirSizes) {
    ASSERT_EQ(InstWriteDriverFileNames(printer_, ctx_), 1);
    DWORD type = 0;
    const ModelRecord* record = ctx_->modelRecord;
    ASSERT_NE(record, nullptr);
    // A model record may lack a name; then nothing is checked for that value.
    if (record->resourceModule && record->resourceModule[0]) {
        // This name and the ini file's are stored without a terminator, while the two REG_SZ names
        // below include theirs.
        EXPECT_EQ(Get(u"SPLUserModePrinterDriver", &type), Utf16(record->resourceModule, false));
    }
    if (record->driverIni && record->driverIni[0]) {
        EXPECT_EQ(Get(u"DriverIniFileName", &type), Utf16(record->driverIni, false));
    }
    EXPECT_EQ(Get(u"DriverGRFileName", &type), Utf16(RenderModule(), true));
    EXPECT_EQ(type, DWORD(REG_SZ));
    // No "DriversFileName" section: the empty text.
    EXPECT_EQ(Get(u"DriverEDFileName", &type), std::string(2, '\0'));

    WritePrivateProfileStringW(u"DriversFileName", u"DriverEDFileName", u"VDLXED.DLL", CmnGetModelIniPath(ctx_));
    // The last two writes fail: the result still counts only the first two.
    plattest::FailCall("SetPrinterDataW", ERROR_ACCESS_DENIED, 3);
    EXPECT_EQ(InstWriteDriverFileNames(printer_, ctx_), 1);
    plattest::ClearFailedCalls();
    // The failed write leaves the empty text from the first call in place.
    EXPECT_EQ(Get(u"DriverEDFileName"), std::string(2, '\0'));
    EXPECT_EQ(InstWriteExtensionModuleName(ctx_), 1);
    EXPECT_EQ(Get(u"DriverEDFileName"), Utf16(u"VDLXED.DLL", true));
    // Now the first write fails, which does decide the result.
    plattest::FailCall("SetPrinterDataW", ERROR_ACCESS_DENIED, 1);
    EXPECT_EQ(InstWriteDriverFileNames(printer_, ctx_), 0);
    plattest::ClearFailedCalls();

    // A missing value name or a size of 0 is refused.
    EXPECT_EQ(InstSetPrinterDataString(printer_, nullptr, 2, u"X"), 0);
    EXPECT_EQ(InstSetPrinterDataString(printer_, u"a", 0, u"X"), 0);
}

TEST_F(SetupLogValuesTest, SaveDeviceSetupCountsOnlyTheNumberOne) {
    const std::u16string key = u"Software\\QUARN\\VdlxDrvCustomSetup";
    EXPECT_EQ(InstIsSaveDeviceSetup(ctx_), 0);
    DWORD one = 1;
    ASSERT_EQ(InstWriteHklmValue(key.c_str(), u"SaveDeviceSetup", &one, 4, REG_DWORD), 1);
    EXPECT_EQ(InstIsSaveDeviceSetup(ctx_), 1);
    // The text "1" also takes four bytes, but as a number they would read 0x31, or 49, so the size
    // alone can't make it count.
    ASSERT_EQ(InstWriteHklmValue(key.c_str(), u"SaveDeviceSetup", u"1", 4, REG_SZ), 1);
    EXPECT_EQ(InstIsSaveDeviceSetup(ctx_), 0);
}

}  // namespace
