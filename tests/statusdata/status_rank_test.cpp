// Status merge, normalisation and ranking.
#include <string>
#include <vector>

#include "tests/statusdata/status_records.h"
#include "tests/support/testkit.h"

namespace {

using noltest::StatusRecords;

// A status entry in a form that can be compared and printed. The text is held as a string, so two
// entries are equal when their characters are, wherever those are stored.
struct Entry {
    DWORD code;
    DWORD subValue;
    std::string text;
    bool operator==(const Entry&) const = default;
};

// Prints the code as signed, so that no response appears as -254 and not as 4294967042.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "(" << int(e.code) << ", " << e.subValue << ", \"" << e.text << "\")";
}

std::vector<Entry> Entries(const nol::StatusEntry* e, size_t n) {
    std::vector<Entry> out;
    for (size_t i = 0; i < n; ++i) out.push_back({e[i].code, e[i].subValue, e[i].text});
    return out;
}

// Fixture for the three steps from records to ranked statuses. Merging combines the general record
// and the function's record into a work record, normalising turns raw codes into a base code with
// a sub-value, and ranking keeps the entries of the most urgent priority. Normalised() stops after
// the second step and keeps the list order; Ranked() goes all the way.
class StatusRankTest : public testkit::RootTest {
protected:
    std::vector<Entry> Normalised() {
        PrnInfoEx work{};
        EXPECT_EQ(nol::MergeStatusTree(NOL_FUNC_PRINTER, records_.Tree(NOL_FUNC_PRINTER), &work), 0u);
        // Room for 30 entries; a test that adds more statuses than that would not see the rest.
        nol::StatusEntry e[30];
        return Entries(e, nol::NormaliseStatuses(&work, e, 30));
    }
    // The buffer holds 20 entries, so max must not be larger. The return code is handed out
    // separately because one test expects ranking to fail.
    std::vector<Entry> Ranked(DWORD functionType, size_t max = nol::kRankForText, DWORD* error = nullptr) {
        PrnInfoEx work{};
        EXPECT_EQ(nol::MergeStatusTree(functionType, records_.Tree(functionType), &work), 0u);
        nol::StatusEntry e[20];
        // The 99 has to be overwritten even when ranking fails, since Entries() then reads n
        // elements from a buffer of 20.
        size_t n = 99;
        DWORD rc = nol::RankStatuses(functionType, &work, e, max, &n);
        if (error) *error = rc;
        return Entries(e, n);
    }
    StatusRecords records_;
};

// Digits in a pattern must agree with the code, letters accept any digit and become 0 in the
// normalised value, and the digit under x is returned. So 41203 against 41xyy gives 41000 and x =
// 2. Alternatives are separated by commas: 12301 fails 13x00 and matches 12x01, giving 12001 and
// 3. A pattern without x, such as 450yy, returns 0 for it.
TEST(StatusPatternTest, LettersMatchAnyCharacterAndXFormsTheValue) {
    struct Case {
        DWORD code;
        const char* pattern;
        bool matches;
        DWORD normalised;
        DWORD x;
    } cases[] = {
        {41203, "41xyy", true, 41000, 2},
        {4120, "41xyy", true, 4100, 2},         // a shorter code agreeing with the start matches
        {412030, "41xyy", false, 0, 0},         // a longer one never does
        {13400, "13x00,12x01", true, 13000, 4},
        {12301, "13x00,12x01", true, 12001, 3},
        {13401, "13x00,12x01", false, 0, 0},
        {30352, "3035x,4035x", true, 30350, 2},
        {45012, "450yy", true, 45000, 0},
        {DWORD(-254), "41xyy", false, 0, 0},
        {40011, "3013x,4001x", true, 40010, 1},
    };
    for (const Case& c : cases) {
        DWORD n = 0, x = 0;
        SCOPED_TRACE(std::to_string(c.code) + " " + c.pattern);
        ASSERT_EQ(nol::MatchStatusPattern(c.code, c.pattern, &n, &x), c.matches);
        // The two results are compared just for matching codes; the zeros in the other rows are
        // fillers.
        if (!c.matches) continue;
        EXPECT_EQ(n, c.normalised);
        EXPECT_EQ(x, c.x);
    }
}

// One entry comes out per raw code, in the same order. The sub-value tells apart codes that share
// a base: 41300 becomes 41000 with 3, 30352 becomes 30330 with 102 and 30342 becomes 30330 with
// 202. Some codes move to a variant 1000000 higher, as 41203 does with 1041000. It is not simply
// the last digit that is carried: 40354 gives 103. An unknown code such as 99999 passes through
// with sub-value 0.
TEST_F(StatusRankTest, RawCodesBecomeEntriesWithTheirSubValues) {
    records_.AddStatuses({41203, 41000, 41300, 30352, 40354, 30342, 30330, 40130, 40132, 40139, 40011, 40012,
                          30130, 30131, 10072, 30013, 42001, 40100, 13200, 99999, DWORD(-254)});
    EXPECT_EQ(Normalised(), (std::vector<Entry>{
                                {1041000, 2, ""}, {41000, 6, ""},    {41000, 3, ""},    {30330, 102, ""},
                                {40350, 103, ""}, {30330, 202, ""},  {30330, 10, ""},   {40130, 2000, ""},
                                {1040130, 302, ""}, {40139, 0, ""},  {40011, 2000, ""}, {1040010, 302, ""},
                                {30130, 2000, ""}, {1030130, 301, ""}, {10070, 302, ""}, {30010, 303, ""},
                                {1042001, 0, ""}, {1040100, 0, ""},  {13000, 2, ""},    {99999, 0, ""},
                                {DWORD(-254), 0, ""},
                            }));
}

// With option 135 the code 42001 stays as it is. In the test above, where the unit is absent, the
// same code becomes 1042001.
TEST_F(StatusRankTest, DuplexUnitDecidesTheVariantOfItsStatuses) {
    records_.AddDeviceInfo(135);
    records_.AddStatuses({42001, 40023});
    EXPECT_EQ(Normalised(), (std::vector<Entry>{{42001, 0, ""}, {40023, 0, ""}}));
}

// The text is cut from the last occurrence of SC to the end, so "SC1 then SC990 again" yields
// "SC990 again". A service call whose text contains no SC gets an empty text, not the whole
// message.
TEST_F(StatusRankTest, ServiceCallsKeepTheTextFromTheLastSc) {
    records_.AddStatus(40801, "service call, SC542, occurred");
    records_.AddStatus(40800, "SC1 then SC990 again");
    records_.AddStatus(40802, "no code here");
    records_.AddStatus(40023, "SC7");  // not a service call: no text
    auto n = Normalised();
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0].text, "SC542, occurred");
    EXPECT_EQ(n[1].text, "SC990 again");
    EXPECT_EQ(n[2].text, "");
    EXPECT_EQ(n[3].text, "");
}

// Ranking is a selection and not just a sort: 10001 is less urgent than 10023 for the printer and
// is dropped from the result.
TEST_F(StatusRankTest, OnlyTheMostUrgentEntriesAreRankedInCodeOrder) {
    records_.AddStatuses({10001, 10023});
    EXPECT_EQ(Ranked(NOL_FUNC_PRINTER), (std::vector<Entry>{{10023, 0, ""}}));
}

TEST_F(StatusRankTest, EntriesOfTheBestPriorityAreSortedBySubValue) {
    // Tray 3 and tray 1 empty share a priority; both are kept, sorted by sub-value.
    records_.AddStatuses({10001, 13400, 13200, 30330});
    // 13400 and 13200 become 13000 with sub-values 4 and 2, which sorting turns round. The less
    // urgent 10001 and 30330 are gone.
    EXPECT_EQ(Ranked(NOL_FUNC_PRINTER | NOL_FUNC_DETAIL), (std::vector<Entry>{{13000, 2, ""}, {13000, 4, ""}}));
    // The maximum cuts in list order before sorting.
    EXPECT_EQ(Ranked(NOL_FUNC_PRINTER, 1), (std::vector<Entry>{{13000, 4, ""}}));
}

// Both entries have the same code and sub-value, and the text takes no part in the comparison. The
// sort has to be stable, or the two service calls could change places.
TEST_F(StatusRankTest, EqualEntriesKeepTheirListOrder) {
    records_.AddStatus(40801, "SC2");
    records_.AddStatus(40801, "SC1");
    auto ranked = Ranked(NOL_FUNC_PRINTER);
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].text, "SC2");
    EXPECT_EQ(ranked[1].text, "SC1");
}

// Codes unknown to the table are not discarded. They tie with each other, so both are returned, in
// ascending code order.
TEST_F(StatusRankTest, StatusesWithoutARowAllShareTheLowestPriority) {
    records_.AddStatuses({77777, 55555});
    EXPECT_EQ(Ranked(NOL_FUNC_FAX), (std::vector<Entry>{{55555, 0, ""}, {77777, 0, ""}}));
}

// A lower number is more urgent, and the same code may rank differently per function: no response
// has priority 0 for the scanner and 2 for the printer.
TEST_F(StatusRankTest, EachFunctionHasItsOwnTable) {
    records_.AddStatuses({10003, 510023});
    EXPECT_EQ(Ranked(NOL_FUNC_COPIER), (std::vector<Entry>{{10003, 0, ""}}));   // 118 before 119
    EXPECT_EQ(Ranked(NOL_FUNC_PRINTER), (std::vector<Entry>{{10003, 0, ""}}));  // 177; no row for 510023
    EXPECT_EQ(Ranked(NOL_FUNC_FAX), (std::vector<Entry>{{10003, 0, ""}}));
    BYTE p = 0;
    // The detail flag does not disturb the choice of table, whereas the unknown bit 0x10000
    // further down makes the lookup fail.
    EXPECT_TRUE(nol::StatusPriority(NOL_FUNC_SCANNER | NOL_FUNC_DETAIL, DWORD(-254), &p));
    EXPECT_EQ(p, 0);
    EXPECT_TRUE(nol::StatusPriority(NOL_FUNC_PRINTER, DWORD(-254), &p));
    EXPECT_EQ(p, 2);
    EXPECT_FALSE(nol::StatusPriority(NOL_FUNC_PRINTER | 0x10000, 10001, &p));
}

TEST_F(StatusRankTest, TheWholeDeviceHasNoPriorityTable) {
    records_.AddStatuses({10001});
    DWORD error = 0;
    // The result must be empty as well as the call failing, so a caller that ignores the error
    // still sees no statuses.
    EXPECT_TRUE(Ranked(NOL_FUNC_DEVICE, 10, &error).empty());
    EXPECT_EQ(error, NOL_ERROR_NOT_FOUND);
}

// The general record wins field by field, and the function's record fills the gaps. Memory size
// 512 and model index 255 replace the function's 1, while the maker name and the busy flag, which
// the general record leaves unset, come from the function.
TEST_F(StatusRankTest, MergeTakesWhatTheGeneralRecordHas) {
    // The function's own statuses count while the general record has none.
    records_.AddStatus(10023, "", &records_.function);
    ASSERT_TRUE(nol::SetText(&records_.function, nol::Text::ModelName, "function model"));
    ASSERT_TRUE(nol::SetText(&records_.function, nol::Text::MakerName, "function maker"));
    ASSERT_TRUE(nol::SetText(&records_.general, nol::Text::ModelName, "general model"));
    records_.function.memorySize = 1;
    records_.function.modelIndex = 1;
    records_.function.busy = 1;
    records_.general.memorySize = 512;
    records_.general.modelIndex = 255;
    records_.AddDeviceInfo(33);

    PrnInfoEx work{};
    ASSERT_EQ(nol::MergeStatusTree(NOL_FUNC_PRINTER, records_.Tree(NOL_FUNC_PRINTER), &work), 0u);
    // The very pointer of the source record is expected, not a copy. The work record borrows its
    // lists, so it must not outlive the records or be freed on its own.
    EXPECT_EQ(work.pEngineStatus, records_.function.pEngineStatus);
    EXPECT_STREQ(work.pModelName, "general model");
    EXPECT_STREQ(work.pMakerName, "function maker");
    EXPECT_EQ(work.pDeviceInfo, records_.general.pDeviceInfo);
    EXPECT_EQ(work.deviceInfoCount, 1u);
    EXPECT_EQ(work.memorySize, 512u);
    EXPECT_EQ(work.modelIndex, 255);
    EXPECT_EQ(work.busy, 1);

    // One status in the general record is enough to switch the whole list. The two lists are not
    // joined, so the count is 1 and not 2. The work record is reused without clearing, so merging
    // has to overwrite what the first call left.
    records_.AddStatus(10001);
    ASSERT_EQ(nol::MergeStatusTree(NOL_FUNC_PRINTER, records_.Tree(NOL_FUNC_PRINTER), &work), 0u);
    EXPECT_EQ(work.pEngineStatus, records_.general.pEngineStatus);
    EXPECT_EQ(work.engineStatusCount, 1u);
}

TEST_F(StatusRankTest, MalformedTreesAndOldRecordsAreRefused) {
    PrnInfoEx work{};
    // Wrong function types.
    EXPECT_EQ(nol::MergeStatusTree(0x10, records_.Tree(NOL_FUNC_PRINTER), &work), DWORD(ERROR_INVALID_PARAMETER));
    // A tree for the printer asked for the scanner has no scanner record.
    EXPECT_EQ(nol::MergeStatusTree(NOL_FUNC_SCANNER, records_.Tree(NOL_FUNC_PRINTER), &work),
              DWORD(ERROR_INVALID_PARAMETER));
    // An old record.
    records_.general.version = 403;
    EXPECT_EQ(nol::MergeStatusTree(NOL_FUNC_PRINTER, records_.Tree(NOL_FUNC_PRINTER), &work),
              DWORD(ERROR_INVALID_PARAMETER));
    // Restored so that the checks below fail for their own reason and not because of the version.
    records_.general.version = NOL_PRNINFOEX_VERSION;
    // A root of another kind, and a record pointer of the wrong length.
    InfoPacket* other = nol::CreatePacket(nullptr, NOL_PACKET_REPLY, nullptr, 0);
    PrnInfoEx* g = &records_.general;
    // The packet's data is the address of the record, not the record itself, hence &g with the
    // size of a pointer. Both children are well formed here, which leaves the kind of the root as
    // the cause of the refusal.
    nol::CreatePacket(other, 2, &g, sizeof g);
    nol::CreatePacket(other, 1, &g, sizeof g);
    EXPECT_EQ(nol::MergeStatusTree(NOL_FUNC_PRINTER, other, &work), DWORD(ERROR_INVALID_PARAMETER));
    nol::FreeTree(other);
    InfoPacket* shortData = nol::CreatePacket(nullptr, NOL_PACKET_STATUS, nullptr, 0);
    // Four bytes where a whole pointer of eight is expected on a 64-bit build. The length has to
    // be checked before the data is used as an address.
    nol::CreatePacket(shortData, 2, &g, 4);
    nol::CreatePacket(shortData, 1, &g, sizeof g);
    EXPECT_EQ(nol::MergeStatusTree(NOL_FUNC_PRINTER, shortData, &work), DWORD(ERROR_INVALID_PARAMETER));
    nol::FreeTree(shortData);
    // The whole device stands on the general record.
    EXPECT_EQ(nol::MergeStatusTree(NOL_FUNC_DEVICE, records_.Tree(NOL_FUNC_DEVICE), &work), 0u);
}

}  // namespace
