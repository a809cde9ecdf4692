// The conflict API as an outside program uses it: vdlxexc.dll loaded from the driver
// folder, its Exc* exports taken with GetProcAddress, on the demo printer.
#include <cstring>
#include <string>

#include "settingsapi/vdlxexc_conflict.h"
#include "tests/settingsapi/api_fixture.h"

namespace {

using ConflictApi = VdlxConflictApi;

// Gives Line("TRAY", "TRAY1") as "@PJL SET TRAY = TRAY1 \r\n", with a blank on both sides of the
// equals sign and one before the line end. The tests compare whole texts byte for byte, so this
// spacing has to match what the module writes.
std::string Line(const char* name, const char* value) {
    return std::string("@PJL SET ") + name + " = " + value + " \r\n";
}

// Twenty lines of a job for the demo printer, in the order the driver writes them.
const char* const kJob[][2] = {
    {"APLPAGELAYOUT", "PORTRAIT"}, {"APLPAGESIZE", "A4"},   {"TRAY", "TRAY1"},     {"DSTRESOLUTIONW", "600"},
    {"DSTRESOLUTIONH", "600"},     {"PAPER", "A4"},         {"OUTBIN", "UPPER"},   {"MEDIATYPE", "PLAIN"},
    {"DUPLEX", "OFF"},             {"SCALETYPE", "OFF"},    {"NUP", "OFF"},        {"NUPENCLOSURE", "OFF"},
    {"BINDING", "LEFT"},           {"SIMPLEXBINDING", "LEFT"}, {"COLLATE", "OFF"}, {"PUNCHHOLE", "JP2"},
    {"PUNCH", "OFF"},              {"STAPLE", "OFF"},       {"COLORSELECT", "MONO"}, {"BOOKLET", "OFF"},
};

// Holds one function table and one conflict handle for a test. Load has to run before Open, since
// Open and TearDown call through the table that Load fills.
class ExcModuleTest : public apitest::ApiTest {
protected:
    ConflictApi& Load() {
        LoadModule();
        // The generic lambda lets one body fill slots of different function pointer types. A
        // failed ASSERT in it leaves the lambda, not Load, so the remaining exports are still
        // looked up and a missing one is reported by name.
        auto take = [this](auto& slot, const char* name) {
            FARPROC proc = GetProcAddress(module_, name);
            // Copies the pointer's bytes, which avoids a cast to a different function type for
            // every slot.
            memcpy(&slot, &proc, sizeof slot);
            ASSERT_NE(reinterpret_cast<void*>(slot), nullptr) << name;
        };
        take(exc_.GetExclusive, "ExcGetExclusive");
        take(exc_.FreeExclusive, "ExcFreeExclusive");
        take(exc_.SetCommandBase, "ExcSetCommandBase");
        take(exc_.GetCommandBase, "ExcGetCommandBase");
        take(exc_.UpdateCommand, "ExcUpdateCommand");
        take(exc_.GetCommandChange, "ExcGetCommandChange");
        take(exc_.GetCommandValue, "ExcGetCommandValue");
        take(exc_.GetPrinterOption, "ExcGetPrinterOption");
        take(exc_.GetPrinterValue, "ExcGetPrinterValue");
        take(exc_.GetWaterMarkList, "ExcGetWaterMarkList");
        take(exc_.GetDriverDevmode, "ExcGetDriverDevmode");
        take(exc_.GetIniFileName, "ExcGetIniFileName");
        return exc_;
    }
    void TearDown() override {
        // The free goes through the module's own export, so it comes before the base class is torn
        // down. Tests that never open a handle skip it.
        if (handle_) exc_.FreeExclusive(handle_);
        ApiTest::TearDown();
    }
    // Keeps the handle for TearDown to free. There is room for one, so a test calls this once. The
    // check is an EXPECT because gtest's ASSERT macros need a function that returns void.
    void* Open() {
        handle_ = exc_.GetExclusive("P1");
        EXPECT_NE(handle_, nullptr);
        return handle_;
    }
    static std::string JobText() {
        std::string text;
        for (const auto& line : kJob) text += Line(line[0], line[1]);
        return text;
    }

    // Value-initialised, so every slot is null until Load has run.
    ConflictApi exc_{};
    void* handle_ = nullptr;
};

TEST_F(ExcModuleTest, StapleUpdateReportsTheLinesTheRulesChanged) {
    ConflictApi& exc = Load();
    void* h = Open();
    const std::string job = JobText();
    // Starts at -1 so that the 0 expected below must have been written by the call.
    LONG length = -1;
    ASSERT_EQ(exc.SetCommandBase(h, job.c_str(), &length), 0);
    EXPECT_EQ(length, 0);
    // One byte more than the text, for the terminator that the reported length counts too.
    std::string base(job.size() + 1, '\0');
    ASSERT_EQ(exc.GetCommandBase(h, LONG(base.size()), base.data(), &length), 0);
    EXPECT_EQ(length, LONG(job.size() + 1));
    EXPECT_EQ(base.c_str(), job) << "a base the driver agrees with is kept as it stands";

    // Stapling sends the sheets to the finisher's shift bin, sorted.
    const std::string staple = Line("STAPLE", "LEFTTOPSLANT");
    ASSERT_EQ(exc.UpdateCommand(h, staple.c_str(), &length), 1);
    // The change text names the lines the rules altered, not the STAPLE line that was sent. The
    // two lines take 34 and 26 characters, so the length with its terminator is 61.
    const std::string expected = Line("OUTBIN", "FINISHERSHIFT") + Line("COLLATE", "SORT");
    EXPECT_EQ(length, LONG(expected.size() + 1));
    std::string change(size_t(length), 'x');
    // A buffer of 60 bytes for the 61 needed gives 1, leaves the buffer as it was and still
    // reports the full length, which the next calls rely on. The refused call also keeps the text
    // available for the retry.
    EXPECT_EQ(exc.GetCommandChange(h, length - 1, change.data(), &length), 1) << "one byte short";
    EXPECT_EQ(change, std::string(size_t(length), 'x'));
    EXPECT_EQ(exc.GetCommandChange(h, length, change.data(), &length), 0);
    EXPECT_EQ(change.c_str(), expected);
    EXPECT_EQ(exc.GetCommandChange(h, 100, change.data(), &length), 0);
    EXPECT_EQ(length, 0) << "a change text is handed out once";

    // Size 0 with no buffer asks for the length. The base has grown or shrunk with the update, so
    // the old size no longer holds.
    ASSERT_EQ(exc.GetCommandBase(h, 0, nullptr, &length), 1);
    base.assign(size_t(length), '\0');
    ASSERT_EQ(exc.GetCommandBase(h, length, base.data(), &length), 0);
    EXPECT_NE(base.find(staple), std::string::npos);
    for (const std::string& line : {Line("OUTBIN", "FINISHERSHIFT"), Line("COLLATE", "SORT")})
        EXPECT_NE(base.find(line), std::string::npos) << line;
}

TEST_F(ExcModuleTest, BaseAndUpdateResults) {
    ConflictApi& exc = Load();
    void* h = Open();
    std::string noTray;
    for (const auto& line : kJob)
        if (std::string(line[0]) != "TRAY") noTray += Line(line[0], line[1]);
    // A job text lacking one expected line, here TRAY, is refused with -2, the same answer as for
    // an empty or a null text.
    EXPECT_EQ(exc.SetCommandBase(h, noTray.c_str(), nullptr), -2);
    EXPECT_EQ(exc.UpdateCommand(h, Line("OUTBIN", "LOWER").c_str(), nullptr), 0);
    EXPECT_EQ(exc.SetCommandBase(h, "", nullptr), -2);
    EXPECT_EQ(exc.SetCommandBase(h, nullptr, nullptr), -2);
    // An ASSERT, because the update results below are meant for a handle with an accepted base.
    ASSERT_EQ(exc.SetCommandBase(h, JobText().c_str(), nullptr), 0);
    EXPECT_EQ(exc.UpdateCommand(h, Line("MEMORYSIZE", "256").c_str(), nullptr), 0) << "printer values are not set";
    // The same setting without the blanks around the equals sign counts as malformed: -1, not 0.
    EXPECT_EQ(exc.UpdateCommand(h, "@PJL SET OUTBIN=LOWER\r\n", nullptr), -1);
    std::string huge = "@PJL SET OUTBIN = " + std::string(300, 'A') + " \r\n";
    EXPECT_EQ(exc.UpdateCommand(h, huge.c_str(), nullptr), -1) << "a value beyond 271 characters is refused";
}

TEST_F(ExcModuleTest, NullHandleFailsAndNullLengthIsAccepted) {
    ConflictApi& exc = Load();
    char buffer[64];
    // A mark: calls refused for a null handle must not write the length, which is checked after
    // the last of them.
    LONG length = 5;
    EXPECT_EQ(exc.SetCommandBase(nullptr, JobText().c_str(), &length), -1);
    EXPECT_EQ(exc.GetCommandBase(nullptr, 64, buffer, &length), -1);
    EXPECT_EQ(exc.UpdateCommand(nullptr, "", &length), -1);
    EXPECT_EQ(exc.GetCommandChange(nullptr, 64, buffer, &length), -1);
    EXPECT_EQ(exc.GetCommandValue(nullptr, "OUTBIN", 0, 64, buffer, &length), -1);
    EXPECT_EQ(exc.GetPrinterOption(nullptr, "OUTBIN", 64, buffer, &length), -1);
    EXPECT_EQ(exc.GetPrinterValue(nullptr, "MEMORYSIZE", 64, buffer, &length), -1);
    EXPECT_EQ(exc.GetWaterMarkList(nullptr, 0, 64, buffer, &length), -1);
    EXPECT_EQ(length, 5);
    exc.FreeExclusive(nullptr);
    EXPECT_EQ(exc.GetExclusive("no such printer"), nullptr);
    EXPECT_EQ(exc.GetExclusive(nullptr), nullptr);

    void* h = Open();
    EXPECT_EQ(exc.SetCommandBase(h, JobText().c_str(), nullptr), 0);
    EXPECT_EQ(exc.UpdateCommand(h, Line("STAPLE", "LEFTTOPSLANT").c_str(), nullptr), 1);
    // The 61 bytes of the two changed lines fit the 64-byte buffer, so the text arrives even
    // though no length is asked for.
    EXPECT_EQ(exc.GetCommandChange(h, 64, buffer, nullptr), 0);
    EXPECT_EQ(exc.GetCommandValue(h, "OUTBIN", 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(exc.GetWaterMarkList(h, 0, 0, nullptr, nullptr), 0);
}

TEST_F(ExcModuleTest, PrinterOptionListEndsWithAnExtraNul) {
    ConflictApi& exc = Load();
    void* h = Open();
    LONG length = 0;
    ASSERT_EQ(exc.GetPrinterOption(h, "DUPLEX", 0, nullptr, &length), 1);
    // The length is 8: "ON" and "OFF" with their terminators take 3 and 4 bytes, and one more NUL
    // ends the list.
    std::string list(size_t(length), 'x');
    EXPECT_EQ(exc.GetPrinterOption(h, "DUPLEX", length - 1, list.data(), &length), 1);
    EXPECT_EQ(list, std::string(size_t(length), 'x'));
    EXPECT_EQ(exc.GetPrinterOption(h, "DUPLEX", length, list.data(), &length), 0);
    // "ON" needs the duplex unit, which the demo printer reports installed.
    EXPECT_EQ(list, std::string("ON\0OFF\0\0", 8));
    EXPECT_EQ(exc.GetPrinterOption(h, "COPIES", 64, list.data(), &length), 0) << "a job command only";
    EXPECT_EQ(length, 0);
}

TEST_F(ExcModuleTest, DriverDevmodeInTheAnsiLayout) {
    ConflictApi& exc = Load();
    // Larger than the 1172 bytes needed and filled with 0xEE, so a write past the end shows.
    std::vector<BYTE> dm(2000, 0xEE);
    LONG length = 0;
    // The second argument 2 is refused, yet the needed length is reported.
    EXPECT_EQ(exc.GetDriverDevmode("P1", 2, 2000, dm.data(), &length), -1);
    EXPECT_EQ(length, 1172);
    EXPECT_EQ(exc.GetDriverDevmode("P1", 1, 1171, dm.data(), &length), 1);
    EXPECT_EQ(exc.GetDriverDevmode("P1", 1, 2000, nullptr, &length), 1);
    EXPECT_EQ(exc.GetDriverDevmode("no such printer", 1, 2000, dm.data(), &length), -1);

    // Longer than the 32-byte device name field of the ANSI layout, so 31 characters and a
    // terminator must remain.
    const std::u16string longName = u"A printer whose name has forty character";
    ASSERT_EQ(longName.size(), 40u);
    AddPrinter(longName);
    const std::string ansiName = testkit::Utf8(longName);
    ASSERT_EQ(exc.GetDriverDevmode(ansiName.c_str(), 1, 2000, dm.data(), &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dm.data()), 31), ansiName.substr(0, 31));
    EXPECT_EQ(dm[31], 0);
    // The fields are read bytewise, low byte first: 0x01 and 0x04 give 0x401.
    EXPECT_EQ(dm[32] | dm[33] << 8, 0x401) << "dmSpecVersion";
    EXPECT_EQ(dm[36] | dm[37] << 8, 156) << "dmSize of the ANSI layout";
    // dmDriverExtra, the private part behind the public one: 1172 - 156 leaves 1016 bytes.
    const int extra = dm[38] | dm[39] << 8;
    EXPECT_EQ(156 + extra, 1172);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dm.data() + 70)), "A4") << "dmFormName in ANSI";
    EXPECT_EQ(dm[1172], 0xEE) << "nothing past the ANSI size";
}

TEST_F(ExcModuleTest, IniFileNameInTheCommonSettingsFolder) {
    ConflictApi& exc = Load();
    LONG length = 0;
    char buffer[MAX_PATH] = {};
    const std::string expected = testkit::Utf8(persisttest::kSettingsIni);
    // Three bytes are too few for the path, so the answer is 1 with the needed length, and the
    // zeroed buffer stays empty.
    EXPECT_EQ(exc.GetIniFileName("P1", 3, buffer, &length), 1);
    EXPECT_EQ(length, LONG(expected.size() + 1));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(exc.GetIniFileName("P1", length, buffer, &length), 0);
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(exc.GetIniFileName("no such printer", MAX_PATH, buffer, &length), -1);
}

}  // namespace
