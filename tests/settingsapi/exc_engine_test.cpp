// The conflict API's engine in this process: the command table's lookups, the value
// texts and the update and change computation on a handle of the demo printer.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "settingsapi/exc.h"
#include "tests/settingsapi/api_fixture.h"

namespace {

using Lines = std::vector<std::pair<const char*, const char*>>;

// The tests compare the stored base and the change text with this form byte for byte, including
// the blank before the line end: TRAY and TRAY1 give "@PJL SET TRAY = TRAY1 \r\n".
std::string Job(const Lines& lines) {
    std::string text;
    for (const auto& [name, value] : lines) text += std::string("@PJL SET ") + name + " = " + value + " \r\n";
    return text;
}

class ExcEngineTest : public apitest::ApiTest {
protected:
    // The handle is given back before the fixture beneath it is torn down, and cleared so that
    // nothing can use it afterwards. It may still be null if no handle was ever opened.
    void TearDown() override {
        ExcApiFreeExclusive(handle_);
        handle_ = nullptr;
        ApiTest::TearDown();
    }
    // Opens the handle on first use and keeps it for the whole test, so the base and the recorded
    // values carry over from one step to the next. The helpers that read handle_ directly need
    // this to have run before.
    ExcHandle* Handle() {
        if (!handle_) handle_ = ExcApiGetExclusive("P1");
        return handle_;
    }
    // SetBase and Update pass on the engine's answer: 0 when nothing else had to change, 1 when a
    // change text is waiting, -1 for a malformed line. A base that lacks a required command gives
    // -2. The length starts at an odd value and is not looked at here.
    LONG SetBase(const Lines& lines) {
        LONG length = -7;
        return ExcApiSetCommandBase(Handle(), Job(lines).c_str(), &length);
    }
    LONG Update(const std::string& line) {
        LONG length = -7;
        return ExcApiUpdateCommand(Handle(), line.c_str(), &length);
    }
    std::string Base() { return handle_->base ? std::string(handle_->base) : std::string(); }
    // The change text, taken out of the handle.
    std::string Change() {
        // The first call offers no room, so with a text waiting it answers 1 and the length
        // needed, including the terminator. The second call copies the text, and the terminator is
        // cut off before the return. Without a waiting text the result is empty.
        LONG length = 0;
        if (ExcApiGetCommandChange(handle_, 0, nullptr, &length) != 1 || length == 0) return "";
        std::string text(size_t(length), '\0');
        EXPECT_EQ(ExcApiGetCommandChange(handle_, length, text.data(), &length), 0);
        return text.substr(0, text.size() - 1);
    }
    uint32_t Item(WORD id) { return uint32_t(StgGetItemValue(handle_->context, id, nullptr)); }
    // With possibleNow 0 this lists what the command offers, with 1 only what would leave the
    // job's other commands alone. Entries are separated by nulls, so the string is cut to the
    // answered length instead of being read up to the first null.
    std::string List(const char* name, LONG possibleNow) {
        LONG length = 0;
        std::string text(4096, '\0');
        EXPECT_EQ(ExcApiGetCommandValue(Handle(), name, possibleNow, LONG(text.size()), text.data(), &length), 0);
        text.resize(size_t(length));
        return text;
    }

    ExcHandle* handle_ = nullptr;
};

// The commands the required-items check needs, on the demo printer's defaults.
const Lines kRequired = {{"TRAY", "TRAY1"}, {"PAPER", "A4"}, {"APLPAGESIZE", "A4"}, {"APLPAGELAYOUT", "PORTRAIT"}};

// The additions come after the four required lines. The order matters, because the result also
// serves as the expected text of the stored base.
Lines With(Lines more) {
    Lines all = kRequired;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

TEST_F(ExcEngineTest, CommandsAreFoundByExactNameAndUsage) {
    const struct {
        const char* name;
        uint64_t mask;
        bool found;
    } cases[] = {
        {"COLLATE", PJLU_JOB, true},         {"collate", PJLU_JOB | PJLU_PRINTER_OPTION, false},
        {"MEMORYSIZE", PJLU_JOB, false},     {"MEMORYSIZE", PJLU_PRINTER_VALUE, true},
        {"COPIES", PJLU_PRINTER_OPTION, false}, {"OUTBIN", PJLU_PRINTER_OPTION, true},
        {"FORCEFEED", PJLU_JOB, true},       {"NOSUCH", 7, false},
        {"", 7, false},
    };
    // The name must match in case and the record's usage must meet the mask: "collate" fails even
    // with two usages allowed, and MEMORYSIZE is found as a printer value but not as a job
    // command.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PjlCommandRecord* r = PjlFindCommand(Handle(), c.name, c.mask);
        ASSERT_EQ(r != nullptr, c.found);
        if (r) {
            EXPECT_STREQ(r->name, c.name);
        }
    }
    EXPECT_EQ(PjlFindCommand(Handle(), nullptr, 7), nullptr);
    EXPECT_STREQ(PjlFindCommandByItem(nullptr, 119, PJLU_JOB)->name, "COLLATE");
    EXPECT_EQ(PjlFindCommandByItem(nullptr, 10012, PJLU_JOB), nullptr) << "MEMORYSIZE is a printer value";
    // Item 61 leads to 119, the item COLLATE was just found by, while 62 leads nowhere and gives
    // 0.
    EXPECT_EQ(PjlMapSwitchItem(61), 119u);
    EXPECT_EQ(PjlMapSwitchItem(62), 0u);
}

TEST_F(ExcEngineTest, ListEntryTextFollowsValuesNeutralEntriesAndRecordedSetLists) {
    ExcHandle* h = Handle();
    // Each call also checks the length rule: the answer counts the terminator, so "SORT" gives 5,
    // and 0 means there is no text.
    auto text = [](ExcHandle* handle, const char* name, uint64_t value, int* index = nullptr) {
        char buffer[64] = {};
        int n = PjlFindListEntryText(handle, PjlFindCommand(nullptr, name, 7), value, int(sizeof buffer), buffer, index);
        EXPECT_EQ(n, n ? int(std::strlen(buffer)) + 1 : 0);
        return std::string(buffer);
    };
    EXPECT_EQ(text(nullptr, "OUTBIN", 0), "OPTIONALOUTPUTBIN1") << "hidden entries still give texts";
    EXPECT_EQ(text(nullptr, "PAPER", 385), "CUSTOM");
    EXPECT_EQ(text(nullptr, "PAPER", 448), "CUSTOM");
    EXPECT_EQ(text(nullptr, "PAPER", 1024), "SAME");
    EXPECT_EQ(text(nullptr, "TRAY", 99), "") << "no entry and no neutral entry";
    int index = -1;
    EXPECT_EQ(text(nullptr, "STAPLE", 99, &index), "OFF") << "the neutral entry takes what no other takes";
    EXPECT_EQ(index, 7);
    EXPECT_EQ(text(nullptr, "COLLATE", 1), "SORT");
    // Without a handle no recorded values are consulted and value 1 gives SORT. With a handle
    // whose item 61 is recorded as 0, the SORT entry no longer applies and the same value gives
    // OFF.
    PjlRecordValue(h, 61, 0);
    EXPECT_EQ(text(h, "COLLATE", 1), "OFF") << "SORT's set list needs item 61 = 1";
    PjlRecordValue(h, 61, 1);
    EXPECT_EQ(text(h, "COLLATE", 1), "SORT");

    // "SORT" fills four bytes only without its terminator, so a buffer of 4 is one too short. The
    // answer is the 5 bytes needed.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(PjlFindListEntryText(nullptr, PjlFindCommand(nullptr, "COLLATE", 1), 1, 4, small, nullptr), 5);
    EXPECT_EQ(small[0], 'x') << "a short buffer is not written";
}

// A numeric node of an item, built in memory as the relocated image holds it.
struct NumericNode {
    ModelNode node{};
    NumericValue value{};
    // The node points at the value member of the same object, so a copy would still point into the
    // original; build it in place and use it there. The item must exist in the context, since its
    // symbol key is read without a check.
    NumericNode(SettingsContext* ctx, WORD item, SHORT pjlFactor, SHORT itemFactor) {
        node.itemId = item;
        node.key = SHORT(StgFindItem(ctx, item)->symbolKey);
        node.kind = MDL_KIND_NUMERIC;
        node.data = &value;
        value.multiplier = pjlFactor;
        value.divisor = itemFactor;
    }
    // The bytes are a view of this object, valid only as long as it lives.
    const BYTE* bytes() const { return reinterpret_cast<const BYTE*>(&node); }
};

TEST_F(ExcEngineTest, NumericTextsScaleByFactorsAndResolutionAndRefuseWhatDoesNotFit) {
    SettingsContext* ctx = Handle()->context;
    // A text becomes number x itemFactor / pjlFactor, and a length is also scaled by 1200 /
    // resolution: "100" at 600 gives 100 x 1200 / 600 = 200. For "5" with factors 10 and 1 the
    // result 5 / 10 falls to 0 and is raised to 1, while a plain "0" stays 0. Leading blanks and a
    // plus sign are skipped and reading stops at the first other character, so "abc" counts as 0.
    const struct {
        WORD item;        // 98 a length, 12 a count
        DWORD resolution; // item 38
        SHORT pjlFactor, itemFactor;
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {98, 600, 1, 1, "100", true, 200},
        {98, 600, 1, 1, "0", true, 0},
        {98, 1200, 1, 1, "  +7x", true, 7},
        {12, 600, 10, 1, "5", true, 1},       // rounds to 0: 1
        {12, 600, 1, 3, "abc", true, 0},
        {12, 600, 1, 1, "4294967295", true, 4294967295u},
        {12, 600, 1, 1, "-5", false, 0},
        {12, 600, 1, 1, "4294967296", false, 0},
        {12, 600, 1, 2, "4294967295", false, 0},  // the result overflows
        {12, 600, 0, 1, "5", false, 0},
        {12, 600, 1, 0, "5", false, 0},
        {98, 0, 1, 1, "5", false, 0},             // zero resolution
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + c.text);
        StgSetItemValue(ctx, 38, c.resolution);
        NumericNode n(ctx, c.item, c.pjlFactor, c.itemFactor);
        // No case expects 77, so a conversion that reports success without storing a result is
        // noticed.
        uint32_t value = 77;
        EXPECT_EQ(PjlNodeTextToValue(ctx, n.bytes(), PJLK_NUMERIC, c.text, &value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }

    // The way back turns the factors round: 7 x 3 / 1 = 21, and the length 200 at 600 gives 200 x
    // 600 / 1200 = 100. The factors 0 and -1 give no text, and the answer is then 0.
    const struct {
        WORD item;
        SHORT pjlFactor, itemFactor;
        uint64_t value;
        const char* text;  // "" for none
    } back[] = {
        {98, 1, 1, 200, "100"}, {98, 1, 1, 0, "0"}, {98, 1, 1, 1, "1"},  // 1 x 600 / 1200 rounds to 0: 1
        {12, 3, 1, 7, "21"},    {12, 0, 1, 7, ""},  {12, -1, 1, 0xffffffff, ""},
    };
    // The last case above left the resolution at 0, with which lengths cannot be converted.
    StgSetItemValue(ctx, 38, 600);
    for (const auto& c : back) {
        SCOPED_TRACE(std::to_string(c.item) + " " + std::to_string(c.value));
        NumericNode n(ctx, c.item, c.pjlFactor, c.itemFactor);
        char buffer[32] = {};
        int needed = PjlNodeValueToText(ctx, n.bytes(), c.value, PJLK_NUMERIC, int(sizeof buffer), buffer);
        EXPECT_EQ(std::string(buffer), c.text);
        EXPECT_EQ(needed, c.text[0] ? int(std::strlen(c.text)) + 1 : 0);
    }
}

TEST_F(ExcEngineTest, UserCodeIsReportedInQuotes) {
    ExcHandle* h = Handle();
    ASSERT_NE(h, nullptr);
    // The item holds the address of the text as a number. A string literal lives as long as the
    // program, so the address stays valid for the calls below.
    StgSetItemValue(h->context, 203, uint64_t(uintptr_t("1234")));
    char buffer[16] = {};
    LONG length = 0;
    // Four digits, two quotes and the terminator need 7 bytes. A size of 6 is therefore one short:
    // the call answers 1 with the needed length, and a size of exactly 7 is enough.
    EXPECT_EQ(ExcApiGetPrinterValue(h, "USERCODE", 6, buffer, &length), 1);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(buffer[0], 0) << "nothing written into a short buffer";
    EXPECT_EQ(ExcApiGetPrinterValue(h, "USERCODE", 7, buffer, &length), 0);
    EXPECT_STREQ(buffer, "\"1234\"");
    StgSetItemValue(h->context, 203, uint64_t(uintptr_t("")));
    EXPECT_EQ(ExcApiGetPrinterValue(h, "USERCODE", 16, buffer, &length), 0);
    EXPECT_EQ(length, 0) << "an empty user code has no text";
}

TEST_F(ExcEngineTest, BaseIsNormalisedToKnownJobCommandsInWriterForm) {
    // The text mixes what must be dropped, an unknown command and a printer value, with a line in
    // loose spacing and with "@PJLSET" run together. That last line is accepted and stored in the
    // usual form.
    std::string text = Job(kRequired) + "@PJL SET NOSUCH = 1 \r\n" + Job({{"MEMORYSIZE", "128"}}) +
                       Job({{"COPIES", "3"}}) + "   @PJLSET   OUTBIN   =   UPPER   \r\n";
    LONG length = -1;
    EXPECT_EQ(ExcApiSetCommandBase(Handle(), text.c_str(), &length), 0);
    EXPECT_EQ(length, 0);
    // COPIES is written with the model's own texts, which make its "@PJL SET" line.
    EXPECT_EQ(Base(), Job(With({{"COPIES", "3"}, {"OUTBIN", "UPPER"}})));
    EXPECT_EQ(Item(12), 3u);
    // The update replaces the OUTBIN line where it stands; COPIES keeps its value and its place.
    EXPECT_EQ(Update(Job({{"OUTBIN", "LOWER"}})), 0);
    EXPECT_EQ(Base(), Job(With({{"COPIES", "3"}, {"OUTBIN", "LOWER"}})));
}

// The demo model's zoom settings carry their scale factors: a job that names them is
// taken, and their values reach the items unchanged.
TEST_F(ExcEngineTest, ScaleCommandsOfTheDemoModelAreTaken) {
    ASSERT_EQ(SetBase(With({{"SCALETYPE", "PAPERSCALE"}, {"PAPERSCALEH", "150"}, {"PAPERSCALEW", "150"}})), 0);
    EXPECT_EQ(Item(90), 150u);
    EXPECT_EQ(Item(89), 150u);
    // The literal is split because "\0400" would be read as the octal escape \040 followed by a 0.
    // The pieces hold 3 + 4 + 2 bytes, and the tenth is the null that ends the literal and closes
    // the list.
    EXPECT_EQ(List("PAPERSCALEH", 0), std::string("25\0" "400\0" "3\0", 10));
}

TEST_F(ExcEngineTest, BaseMustNameTheRequiredCommands) {
    // Leaves out one required command at a time, so each of them is shown to be needed on its own.
    for (size_t drop = 0; drop < kRequired.size(); ++drop) {
        Lines lines = kRequired;
        lines.erase(lines.begin() + long(drop));
        SCOPED_TRACE(kRequired[drop].first);
        EXPECT_EQ(SetBase(lines), -2);
        EXPECT_EQ(handle_->base, nullptr);
        EXPECT_EQ(Update(Job({{"TRAY", "TRAY2"}})), 0) << "nothing is recorded";
    }
    EXPECT_EQ(ExcApiSetCommandBase(Handle(), "", nullptr), -2);
    EXPECT_EQ(ExcApiSetCommandBase(Handle(), nullptr, nullptr), -2);
    // All four required commands are present here, so the -1 comes from the last line, which ends
    // in a line feed without a carriage return.
    EXPECT_EQ(ExcApiSetCommandBase(Handle(), (Job(kRequired) + "@PJL SET A = 1\n").c_str(), nullptr), -1);
    EXPECT_EQ(handle_->base, nullptr);
}

TEST_F(ExcEngineTest, UpdateAppliesTheFirstLineWhileEveryLineCountsAsAsked) {
    ASSERT_EQ(SetBase(With({{"DUPLEX", "OFF"}, {"OUTBIN", "UPPER"}})), 0);
    StgSetItemValue(handle_->context, 10014, 0);  // the duplex unit taken out
    ASSERT_EQ(Item(10014), 0u) << "the duplex unit is not recorded as installed";
    // Two lines are asked for but only DUPLEX is applied. OUTBIN stays at UPPER, which differs
    // from the LOWER asked for, so the answer is 1 and the change text names the value the job
    // really has.
    EXPECT_EQ(Update(Job({{"DUPLEX", "ON"}, {"OUTBIN", "LOWER"}})), 1);
    EXPECT_EQ(Item(58), 1u) << "a condition chooses among entries but refuses no value";
    EXPECT_EQ(Item(53), 2u) << "the second line is not applied";
    EXPECT_EQ(Change(), Job({{"OUTBIN", "UPPER"}})) << "the asked OUTBIN was not taken";
    EXPECT_EQ(Base(), Job(With({{"DUPLEX", "ON"}, {"OUTBIN", "UPPER"}})));
}

TEST_F(ExcEngineTest, UpdateOfACommandTheBaseDoesNotNameChangesNothing) {
    ASSERT_EQ(SetBase(With({{"OUTBIN", "UPPER"}})), 0);
    const std::string before = Base();
    const uint32_t media = Item(54);
    // In turn a job command missing from the base, a printer value, an unknown name and a blank
    // line. All are taken without an error, and the length, which starts at -1, must be written as
    // 0.
    for (const char* line : {"@PJL SET MEDIATYPE = THICK \r\n", "@PJL SET MEMORYSIZE = 256 \r\n",
                             "@PJL SET NOSUCH = 1 \r\n", "   "}) {
        SCOPED_TRACE(line);
        LONG length = -1;
        EXPECT_EQ(ExcApiUpdateCommand(handle_, line, &length), 0);
        EXPECT_EQ(length, 0);
    }
    EXPECT_EQ(Item(54), media);
    EXPECT_EQ(Base(), before);
    // OUTBIN is in the base, but a line without the carriage return is refused before its command
    // can count. A null text is no error and changes nothing.
    EXPECT_EQ(Update("@PJL SET OUTBIN = LOWER\n"), -1);
    EXPECT_EQ(ExcApiUpdateCommand(handle_, nullptr, nullptr), 0);
}

TEST_F(ExcEngineTest, ForceFeedFollowsStapleAndPunch) {
    // Without STAPLE, PUNCH or PUNCHHOLE nothing regenerates FORCEFEED: the base
    // drops it, and an update of it is taken silently.
    ASSERT_EQ(SetBase(With({{"OUTBIN", "UPPER"}, {"FORCEFEED", "ALL"}})), 0);
    EXPECT_EQ(Base(), Job(With({{"OUTBIN", "UPPER"}})));
    EXPECT_EQ(Update(Job({{"FORCEFEED", "SEF"}})), 0);
    EXPECT_EQ(Base(), Job(With({{"OUTBIN", "UPPER"}})));

    // With STAPLE the driver decides: a different edge is refused and the base stays.
    ASSERT_EQ(SetBase(With({{"OUTBIN", "UPPER"}, {"STAPLE", "OFF"}, {"FORCEFEED", "ALL"}})), 0);
    const std::string based = Base();
    EXPECT_EQ(based, Job(With({{"OUTBIN", "UPPER"}, {"STAPLE", "OFF"}, {"FORCEFEED", "ALL"}})));
    // SEF is not what the driver works out for an unstapled job, so it is answered with a change
    // back to ALL. Asking for ALL itself then passes without a change.
    EXPECT_EQ(Update(Job({{"FORCEFEED", "SEF"}})), 1);
    EXPECT_EQ(Change(), Job({{"FORCEFEED", "ALL"}}));
    EXPECT_EQ(Base(), based);
    EXPECT_EQ(Update(Job({{"FORCEFEED", "ALL"}})), 0);
    EXPECT_EQ(Base(), based);

    // A staple position that needs short-edge feed: the base's "ALL" is reported
    // and rewritten, after the commands with items.
    EXPECT_EQ(Update(Job({{"STAPLE", "RIGHTTOPSLANT"}})), 1);
    // The staple position also moves the sheets from UPPER to FINISHERSHIFT, so both side effects
    // are reported. STAPLE is missing from the text because it was asked for and taken.
    EXPECT_EQ(Change(), Job({{"OUTBIN", "FINISHERSHIFT"}, {"FORCEFEED", "SEF"}}));
    // This base does not name OUTBIN, and the change text holds FORCEFEED alone. Setting a base
    // can answer 1 just as an update can, with the corrected value already stored.
    ASSERT_EQ(SetBase(With({{"STAPLE", "RIGHTTOPSLANT"}, {"FORCEFEED", "ALL"}})), 1);
    EXPECT_EQ(Change(), Job({{"FORCEFEED", "SEF"}}));
    EXPECT_EQ(Base(), Job(With({{"STAPLE", "RIGHTTOPSLANT"}, {"FORCEFEED", "SEF"}})));
}

TEST_F(ExcEngineTest, BookletKindCombinesWithTheBinding) {
    ASSERT_EQ(SetBase(With({{"DUPLEX", "ON"}, {"BINDING", "LEFT"}, {"BOOKLET", "OFF"}})), 0);
    EXPECT_EQ(Item(94), 3u);
    // The answer is not checked here, only the state left behind. Item 94 goes from 3 for LEFT to
    // 3 + 16 = 19 with the booklet kind added.
    Update(Job({{"BOOKLET", "BOOKLETC"}}));
    EXPECT_EQ(PjlRecordedValue(handle_, 94), 19u);
    EXPECT_EQ(PjlRecordedValue(handle_, 724), 1u);
    EXPECT_EQ(Base(), Job(With({{"DUPLEX", "ON"}, {"BINDING", "LEFT"}, {"BOOKLET", "BOOKLETC"}})));
    Update(Job({{"BINDING", "RIGHT"}}));
    // RIGHT replaces only the binding's share: 2 + 16 = 18.
    EXPECT_EQ(PjlRecordedValue(handle_, 94), 18u) << "a binding keeps the booklet kind";
    EXPECT_EQ(PjlRecordedValue(handle_, 724), 1u);
}

TEST_F(ExcEngineTest, PossibleNowListsOnlyValuesThatLeaveTheOtherCommandsAlone) {
    const Lines job = With({{"OUTBIN", "UPPER"}, {"STAPLE", "OFF"}, {"COLLATE", "OFF"}, {"PUNCH", "OFF"}});
    // The finisher reported installed, so that the finishing values' conditions hold.
    auto based = [&] {
        ASSERT_EQ(SetBase(job), 0);
        for (WORD option : {10058, 10070}) StgSetItemValue(handle_->context, option, 1);
    };
    based();
    std::string every = List("OUTBIN", 0);
    EXPECT_EQ(every.back(), '\0');
    EXPECT_EQ(every.find("OPTIONALOUTPUTBIN1"), std::string::npos) << "hidden entries are never offered";

    // Stapling sends the sheets to another bin: never possible now, though offered.
    const PjlCommandRecord* staple = PjlFindCommand(handle_, "STAPLE", PJLU_JOB);
    // A value can be available by its conditions and still not be possible now, which is the
    // difference between the two kinds of list.
    ASSERT_TRUE(PjlIsValueAvailable(handle_->context, staple, PjlFindValueEntry(handle_->context, staple, "LEFTTOPSLANT")));
    EXPECT_EQ(List("STAPLE", 1), std::string("OFF\0\0", 5));
    const std::string before = Base();
    EXPECT_EQ(Update(Job({{"STAPLE", "LEFTTOPSLANT"}})), 1);

    // Every value offered as possible now updates without a change text, and the
    // trials leave the job as it was.
    for (const char* command : {"OUTBIN", "COLLATE", "PUNCH", "STAPLE"}) {
        based();
        const std::string possible = List(command, 1);
        // Listing the possible values tries them out on the handle, so the base must read the same
        // afterwards.
        EXPECT_EQ(Base(), before);
        // An empty list would let the loop below pass without a single trial.
        ASSERT_GT(possible.size(), 2u) << command;
        // Walks the entries by their terminators until an empty one ends the list: with "OFF\0\0"
        // the position goes from 0 to 4, finds a null there and stops.
        for (size_t at = 0; at < possible.size() && possible[at]; at += std::strlen(&possible[at]) + 1) {
            const std::string value = &possible[at];
            SCOPED_TRACE(std::string(command) + " " + value);
            // The update of the previous value has changed the job, so the base is set anew before
            // each trial.
            based();
            EXPECT_EQ(Update(Job({{command, value.c_str()}})), 0) << Change();
        }
    }
    EXPECT_EQ(List("NOSUCH", 1), "");
    EXPECT_EQ(List("MEDIATYPE", 1), "") << "MEDIATYPE is not in the base";
    EXPECT_EQ(List("FORCEFEED", 0), std::string("SEF\0LEF\0ALL\0\0", 13));
    EXPECT_EQ(List("COPIES", 0), std::string("1\0" "999\0" "3\0\0", 9)) << "minimum, maximum, the field's length";
}

}  // namespace
