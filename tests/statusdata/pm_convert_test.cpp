// Printer-management records converted into the extended record.
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "statusdata/nol_internal.h"
#include "tests/statusdata/nol_module.h"
#include "tests/statusdata/status_records.h"

namespace {

// Some fields arrive with all bits set instead of null when nothing was reported. The pointer
// compares unequal to null, so a null check alone would let the conversion read through it.
void* const kAllOnes = reinterpret_cast<void*>(UINTPTR_MAX);
constexpr LONG kNoCode = -1;
constexpr DWORD kNoValue = NOL_PM_ABSENT;
// The negative code wraps to 0xFFFFFF02 as a DWORD, the form in which engine status codes are
// stored and compared here.
constexpr DWORD kNoResponse = DWORD(-254);

// A management record as a monitor builds one: every item, list and array it
// points at lives as long as the builder.
class PmBuilder {
public:
    // Copies the value to the heap and keeps it until the builder dies. The copy is shallow: a
    // string or list the value points at has to outlive the conversion by itself.
    template <class T>
    T* Make(const T& value) {
        auto* p = new T(value);
        // A lambda without captures converts to a plain function pointer, so one vector can own
        // objects of different types while each is deleted as the type it was made with.
        owned_.emplace_back(p, [](void* q) { delete static_cast<T*>(q); });
        return p;
    }
    // Takes over the pointer array and returns a list that refers to it. Moving a vector keeps its
    // buffer and the deque leaves earlier elements in place, so the array addresses already handed
    // out stay valid as further lists are built.
    PMList* List(std::vector<void*> items) {
        // With no capacity, data() may return null, and a list with null items counts as
        // unreported. The reserved slot keeps "zero items" distinct from "no list", and the
        // distinction decides whether the record's old nodes are dropped.
        items.reserve(1);  // an empty list still has its array
        arrays_.push_back(std::move(items));
        return Make(PMList{DWORD(arrays_.back().size()), 0, arrays_.back().data()});
    }
    // Copies every item through Make, so the vector passed in may be a temporary. Tests that need
    // null or all-ones entries call List directly, since this helper cannot produce them.
    template <class T>
    PMList* ListOf(const std::vector<T>& items) {
        std::vector<void*> pointers;
        for (const T& item : items) pointers.push_back(Make(item));
        return List(std::move(pointers));
    }

private:
    std::vector<std::unique_ptr<void, void (*)(void*)>> owned_;
    std::deque<std::vector<void*>> arrays_;
};

// The defaults report a name and a size and leave the rest unreported. Such a tray converts to
// paper size 8, level 100, media 0 and no flags, so a test has to pass just the value it is about.
PMTrayItem Tray(const char* name, DWORD width = 210, DWORD height = 297, DWORD level = kNoValue,
                LONG mediaCode = kNoCode, const char* mediaName = nullptr, DWORD flags = kNoValue) {
    PMTrayItem t{};
    t.name = name;
    t.paperWidth = width;
    t.paperHeight = height;
    t.levelFlags = level;
    t.mediaCode = mediaCode;
    t.mediaName = mediaName;
    t.trayFlags = flags;
    return t;
}

// Severity 1 does not raise the record's error byte, so a status made with the defaults leaves it
// at 0.
PMEngineStatusItem Status(DWORD code, LONG severity = 1, const char* text = nullptr) {
    PMEngineStatusItem s{};
    s.code = code;
    s.severity = severity;
    s.text = text;
    return s;
}

PMOptionItem Option(LONG code) { return PMOptionItem{code}; }

// The nodes of a list, checked against the record's count.
std::vector<const InfoNode*> Nodes(PrnInfoEx* record, nol::List list) {
    // Walks the list from its head and then compares the length with the stored count, so each
    // test that reads a list through here also checks that the two agree. EXPECT is used because
    // ASSERT macros cannot return from a function with a result.
    std::vector<const InfoNode*> nodes;
    for (const InfoNode* n = *nol::ListHead(record, list); n; n = n->next) nodes.push_back(n);
    EXPECT_EQ(nodes.size(), *nol::ListCount(record, list)) << "count out of step with the list";
    return nodes;
}

// Keeps list order, so comparing the result also checks the order in which the conversion appended
// its nodes.
std::vector<WORD> Ids(PrnInfoEx* record, nol::List list) {
    std::vector<WORD> ids;
    for (const InfoNode* n : Nodes(record, list)) ids.push_back(n->id);
    return ids;
}

// Reads the full 32-bit code and not the node's id, which holds just the low 16 bits: 410023 is
// 0x641A7 and would show up as 0x41A7.
std::vector<DWORD> Codes(PrnInfoEx* record) {
    std::vector<DWORD> codes;
    for (const InfoNode* n : Nodes(record, nol::List::EngineStatus))
        codes.push_back(reinterpret_cast<const EngineStatusNode*>(n)->code);
    return codes;
}

// Runs the conversion directly on one record that lives for the whole test. Successive Convert
// calls therefore act like repeated polls, and a test that wants a fresh start calls
// FreeRecordContents itself.
class PmConvertTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // The conversion refuses a record whose version is too low (403 fails, 404 passes), so the
        // version has to be set before the first call.
        record_.version = NOL_PRNINFOEX_VERSION;
    }
    void TearDown() override {
        // Disarmed first, because a test left early by an ASSERT could still have an allocation
        // failure pending, which would then strike during cleanup or in the next test.
        plattest::FailAllocationAfter(0);
        nol::FreeRecordContents(&record_);
        RootTest::TearDown();
    }
    // A check of 0 selects the matching letter for the function. Masking to the low half drops
    // NOL_FUNC_DETAIL first, so a detail request uses the same letter as the plain one.
    DWORD Convert(DWORD functionType, DWORD flags, DWORD check = 0) {
        if (!check) check = Letter(functionType & 0xFFFF);
        return nol::ConvertManagementRecord(functionType, &pm_, check, flags, &record_);
    }
    // Fax takes 'g' and copier 'f', not the order of the cases around them. The check test swaps
    // exactly these two to see them refused.
    static DWORD Letter(DWORD function) {
        switch (function) {
            case NOL_FUNC_PRINTER: return 'd';
            case NOL_FUNC_SCANNER: return 'e';
            case NOL_FUNC_FAX: return 'g';
            case NOL_FUNC_COPIER: return 'f';
            default: return 'h';
        }
    }
    // Converts the trays and answers the one tray node.
    TrayNode OneTray(const PMTrayItem& item) {
        // Replaces the tray list in pm_ and leaves its other fields alone. The record is not
        // cleared here either, which is why the loops calling this free it first.
        pm_.pTrays = build_.ListOf(std::vector<PMTrayItem>{item});
        EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_TRAYS), 0u);
        auto nodes = Nodes(&record_, nol::List::TrayInfo);
        EXPECT_EQ(nodes.size(), 1u);
        // Returns a copy, so the result stays valid after the record is freed. With no node the
        // answer is a zeroed one; the size expectation above has already reported the failure by
        // then.
        return nodes.empty() ? TrayNode{} : *reinterpret_cast<const TrayNode*>(nodes[0]);
    }

    PmBuilder build_;
    PMInfo pm_{};
    // Tests point pm_.pStatusWord here and then change the status by assigning this field, with no
    // need to touch pm_ again.
    DWORD word_ = 0;
    PrnInfoEx record_{};
};

// ---- Checks ----

TEST_F(PmConvertTest, FunctionTypeVersionAndCheckLetter) {
    // Each row is one call: function, check value, record version and expected result. The letter
    // is compared by its low byte, so 0x1264 passes as 0x64, which is 'd', while an upper case 'D'
    // does not.
    struct Case {
        DWORD functionType;
        DWORD check;
        DWORD version;
        DWORD expected;
    } cases[] = {
        {NOL_FUNC_PRINTER, 'd', 404, 0},
        {NOL_FUNC_SCANNER, 'e', 404, 0},
        {NOL_FUNC_FAX, 'g', 404, 0},
        {NOL_FUNC_COPIER, 'f', 404, 0},
        {NOL_FUNC_DEVICE, 'h', 404, 0},
        {NOL_FUNC_PRINTER | NOL_FUNC_DETAIL, 0x1264, 405, 0},  // only the low byte of the letter counts
        {0x70001, 'd', 404, 0},                                // only the low half selects the function
        {NOL_FUNC_FAX, 'f', 404, ERROR_INVALID_PARAMETER},
        {NOL_FUNC_COPIER, 'g', 404, ERROR_INVALID_PARAMETER},
        {NOL_FUNC_PRINTER, 'D', 404, ERROR_INVALID_PARAMETER},
        {NOL_FUNC_DEVICE, 'd', 404, ERROR_INVALID_PARAMETER},
        {NOL_FUNC_PRINTER, 'd', 403, ERROR_INVALID_PARAMETER},
        {0x10, 'd', 404, ERROR_INVALID_PARAMETER},
        {0, 'd', 404, ERROR_INVALID_PARAMETER},
    };
    // Bits 0, 22 and 27 are set, so an accepted call has a status to add. A refused call that did
    // any work before its checks would therefore show in the comparison below.
    word_ = 0x08400001;
    pm_.pStatusWord = &word_;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.functionType << " " << c.check);
        PrnInfoEx record{};
        record.version = c.version;
        // A non-zero pattern in the caller's own area makes a stray write of zeros there visible
        // to memcmp.
        std::memset(record.callerArea, 0x5A, sizeof record.callerArea);
        PrnInfoEx before = record;
        EXPECT_EQ(nol::ConvertManagementRecord(c.functionType, &pm_, c.check, 0, &record), c.expected);
        if (c.expected) {
            // Refusal must come before the first write: the whole record is compared byte by byte,
            // list heads, counts and caller area included.
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "record touched";
        }
        nol::FreeRecordContents(&record);
    }
}

// ---- Status words and engine statuses of each function ----

TEST_F(PmConvertTest, StatusWordAddsStatuses) {
    // Printer bits. Without the detail flag, warming up adds 10003, printing adds 10023 and no
    // response adds kNoResponse; ready adds nothing of its own. With NOL_FUNC_DETAIL only the
    // no-response bit still adds a status.
    constexpr DWORD kReady = 1, kWarm = 1u << 7, kPrinting = 1u << 22, kLost = 1u << 27;
    struct Case {
        DWORD functionType;
        DWORD word;
        // Codes are listed in the order they are added, with no response ahead of the others.
        // 10001 appears when the list would otherwise be empty: a detail request with bits 7 and
        // 22 adds neither status, so it ends as {10001}.
        std::vector<DWORD> codes;
    } cases[] = {
        {NOL_FUNC_PRINTER, kReady, {10001}},
        {NOL_FUNC_PRINTER, kReady | kWarm | kPrinting | kLost, {kNoResponse, 10003, 10023}},
        {NOL_FUNC_PRINTER | NOL_FUNC_DETAIL, kReady | kWarm | kPrinting | kLost, {kNoResponse}},
        {NOL_FUNC_PRINTER | NOL_FUNC_DETAIL, kWarm | kPrinting, {10001}},
        {NOL_FUNC_SCANNER, 1u << 8, {410023}},
        {NOL_FUNC_SCANNER, 1u << 21, {410023}},
        {NOL_FUNC_SCANNER, 1u << 2, {10001}},
        {NOL_FUNC_SCANNER | NOL_FUNC_DETAIL, 1u << 8 | kLost, {kNoResponse}},
        {NOL_FUNC_FAX, 1u << 2, {610023}},
        {NOL_FUNC_FAX, 1u << 21, {610023}},
        {NOL_FUNC_FAX, 1u << 8, {10001}},
        {NOL_FUNC_COPIER, 0x8, {10003}},
        {NOL_FUNC_COPIER | NOL_FUNC_DETAIL, 0x8, {10001}},
        {NOL_FUNC_COPIER, 1u << 2 | 0x8, {510023, 10003}},
        {NOL_FUNC_COPIER, 1u << 21 | kLost, {kNoResponse, 510023}},
        {NOL_FUNC_COPIER, 1u << 7 | 1u << 22, {10001}},  // printer bits mean nothing to the copier
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.functionType << " word " << c.word);
        // Statuses from the word are appended to what the record already holds, so without this
        // the codes of one row would carry over into the next.
        nol::FreeRecordContents(&record_);
        word_ = c.word;
        pm_ = PMInfo{};
        pm_.pStatusWord = &word_;
        EXPECT_EQ(Convert(c.functionType, 0), 0u);
        EXPECT_EQ(Codes(&record_), c.codes);
    }
}

TEST_F(PmConvertTest, PrinterStatusWordSetsStateBytesOnlyWithItsFlag) {
    // Bit 0 is clear and deviceState starts at 1, so a conversion that wrote the state without its
    // flag would turn the 1 into 0 and be noticed.
    word_ = 1u << 22 | 1u << 27;  // not ready, printing, no response
    pm_.pStatusWord = &word_;
    record_.deviceState = 1;
    EXPECT_EQ(Convert(NOL_FUNC_PRINTER, 0), 0u);
    EXPECT_EQ(record_.deviceState, 1);
    EXPECT_EQ(record_.busy, 0);
    // NOL_PM_PRINTER_STATE governs the state bytes alone. The status list takes its codes from the
    // word either way.
    EXPECT_EQ(Codes(&record_), (std::vector<DWORD>{kNoResponse, 10023}));  // added without the flag too

    EXPECT_EQ(Convert(NOL_FUNC_PRINTER, NOL_PM_PRINTER_STATE), 0u);
    EXPECT_EQ(record_.deviceState, 0);
    EXPECT_EQ(record_.notReady, 1);
    EXPECT_EQ(record_.busy, 1);
    EXPECT_EQ(record_.noResponse, 1);

    // A later poll with just the ready bit must take the earlier bytes back to 0: the conversion
    // writes both outcomes and does not merely set the ones that are true.
    word_ = 1;
    EXPECT_EQ(Convert(NOL_FUNC_PRINTER, NOL_PM_PRINTER_STATE), 0u);
    EXPECT_EQ(record_.deviceState, 1);
    EXPECT_EQ(record_.notReady, 0);
    EXPECT_EQ(record_.busy, 0);
    EXPECT_EQ(record_.noResponse, 0);
}

TEST_F(PmConvertTest, AbsentStatusWordIsNotRead) {
    DWORD allOnes = kNoValue;
    // Three ways to say "no status word": a null pointer, an all-ones pointer, and a readable word
    // that is itself all ones. Taken at face value the last would have every bit set and add no
    // response, warming up and printing.
    for (DWORD* word : {static_cast<DWORD*>(nullptr), static_cast<DWORD*>(kAllOnes), &allOnes}) {
        for (DWORD function : {NOL_FUNC_PRINTER, NOL_FUNC_COPIER}) {
            nol::FreeRecordContents(&record_);
            // The conversion writes 0 or 1 to these bytes, so a surviving 7 shows that they were
            // not written at all.
            record_.deviceState = 7;
            record_.notReady = 7;
            pm_ = PMInfo{};
            pm_.pStatusWord = word;
            EXPECT_EQ(Convert(function, NOL_PM_PRINTER_STATE), 0u);
            EXPECT_EQ(record_.deviceState, 7);
            EXPECT_EQ(record_.notReady, 7);
            // The fallback status still comes: a missing word adds nothing, the list is empty, and
            // 10001 fills it.
            EXPECT_EQ(Codes(&record_), std::vector<DWORD>{10001});
        }
    }
}

TEST_F(PmConvertTest, EngineStatusesOfEachFunction) {
    // Longer than a node's text can hold. The conversion cuts it to 259 characters instead of
    // failing or dropping the status.
    const std::string longText(300, 'x');
    std::vector<PMEngineStatusItem> items = {Status(0x12345, 1, "Toner low"), Status(40990, 2),
                                             Status(40010, 1, longText.c_str())};
    for (DWORD function : {NOL_FUNC_PRINTER, NOL_FUNC_SCANNER, NOL_FUNC_FAX, NOL_FUNC_COPIER}) {
        SCOPED_TRACE(function);
        nol::FreeRecordContents(&record_);
        // Code 99 must be gone afterwards, because a reported list replaces the nodes already in
        // the record.
        ASSERT_TRUE(nol::AddEngineStatus(&record_, 99));  // rebuilt, not appended to
        // Starts as an error to show that the byte is worked out anew from the reported
        // severities; 1, 2 and 1 give 0.
        record_.error = 1;
        pm_ = PMInfo{};
        // The printer has its own list pointer while scanner, fax and copier share the other one,
        // so the line below picks the field by function.
        PMList* list = build_.ListOf(items);
        (function == NOL_FUNC_PRINTER ? pm_.pPrinterEngineStatus : pm_.pEngineStatus) = list;
        EXPECT_EQ(Convert(function, NOL_PM_PRINTER_ENGINE), 0u);
        EXPECT_EQ(Codes(&record_), (std::vector<DWORD>{0x12345, 40990, 40010}));
        EXPECT_EQ(record_.error, 0);
        auto nodes = Nodes(&record_, nol::List::EngineStatus);
        ASSERT_EQ(nodes.size(), 3u);
        auto* first = reinterpret_cast<const EngineStatusNode*>(nodes[0]);
        // The id is the code cut to 16 bits: 0x12345 becomes 0x2345, while the code field keeps
        // the full value.
        EXPECT_EQ(first->id, 0x2345);
        EXPECT_STREQ(first->text, "Toner low");
        EXPECT_EQ(std::string(reinterpret_cast<const EngineStatusNode*>(nodes[2])->text), longText.substr(0, 259));
    }
}

// The match is on exactly 3, not "3 or more": severity 4 is no error. An unreported severity of -1
// does count as one.
TEST_F(PmConvertTest, SeverityThreeOrUnreportedIsAnError) {
    struct Case {
        LONG severity;
        BYTE error;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {-1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.severity);
        // The deciding item comes second, behind one of severity 1, so looking at the first item
        // alone would miss it. The record is not freed between rows, so the row after severity 3
        // also shows the error being cleared again.
        pm_.pEngineStatus = build_.ListOf(std::vector<PMEngineStatusItem>{Status(10001, 1), Status(40990, c.severity)});
        EXPECT_EQ(Convert(NOL_FUNC_SCANNER, 0), 0u);
        EXPECT_EQ(record_.error, c.error);
    }
}

TEST_F(PmConvertTest, PrinterListsFollowTheirFlags) {
    // Severity 3 would set the error byte, so reading this list without NOL_PM_PRINTER_ENGINE
    // would show both in the codes and in the error.
    pm_.pPrinterEngineStatus = build_.ListOf(std::vector<PMEngineStatusItem>{Status(40990, 3)});
    pm_.pFonts = build_.ListOf(std::vector<PMFontItem>{{"Courier"}, {nullptr}});
    pm_.pEmulations = build_.ListOf(std::vector<PMEmulationItem>{{nullptr, "1.10", "Tarnel"}});
    EXPECT_EQ(Convert(NOL_FUNC_PRINTER, 0), 0u);
    EXPECT_EQ(Codes(&record_), std::vector<DWORD>{10001});
    EXPECT_EQ(record_.loadedFontCount, 0u);
    EXPECT_EQ(record_.loadedEmulCount, 0u);

    // A leftover word from another source. Rebuilding the emulation list has to reset it to 0, or
    // the record would describe its emulations in two conflicting ways.
    record_.emulationWord = 0x40;
    EXPECT_EQ(Convert(NOL_FUNC_PRINTER, NOL_PM_PRINTER_FONTS | NOL_PM_PRINTER_EMULATIONS | NOL_PM_PRINTER_ENGINE), 0u);
    // The 10001 from the first call is gone: it was an ordinary node in the list and fell away
    // when the reported statuses replaced the list.
    EXPECT_EQ(Codes(&record_), std::vector<DWORD>{40990});
    EXPECT_EQ(record_.error, 1);
    // A font without a name still gets a node, so the font count matches the number of items
    // reported.
    EXPECT_EQ(Ids(&record_, nol::List::LoadedFont), (std::vector<WORD>{0, 0}));  // the font table has no rows
    EXPECT_EQ(Ids(&record_, nol::List::LoadedEmul), std::vector<WORD>{1});
    EXPECT_EQ(record_.emulationWord, 0u);
    EXPECT_STREQ(record_.pMainProgVersion, "1.10");
}

// Names are matched exactly ("PCL5c" gives 18, "PCL 5c" gives 0), and an unknown or absent name
// keeps its node with id 0. Two names also write a record text: "Tarnel" sets the main program
// version and "Adobe PostScript 3" the KPS version.
TEST_F(PmConvertTest, Emulations) {
    // The node keeps the first 15 of these 18 characters, while the record's own text takes the
    // whole string.
    const std::string longVersion = "1234567890abcdefgh";
    struct Case {
        const char* name;
        const char* version;
        WORD id;
        const char* nodeVersion;
        const char* mainProg;
        const char* kps;
    } cases[] = {
        {"Tarnel", "2.00", 1, "2.00", "2.00", "old kps"},
        {"TN-GL/2", "5.1", 12, "5.1", "old main", "old kps"},
        {"Adobe PostScript 3", "3010", 2, "3010", "old main", "3010"},
        {"VDLX", "7.60", 15, "7.60", "old main", "old kps"},
        {"PCL5c", nullptr, 18, "", "old main", "old kps"},
        {"PCL 5c", "1", 0, "1", "old main", "old kps"},
        {nullptr, "1", 0, "1", "old main", "old kps"},
        {"Tarnel", static_cast<const char*>(kAllOnes), 1, "", "old main", "old kps"},
        {"Tarnel", longVersion.c_str(), 1, "1234567890abcde", longVersion.c_str(), "old kps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(none)");
        // Both texts are reset for every row, so "old main" and "old kps" in the expected columns
        // mean that the conversion did not write them. An unreported version also leaves them as
        // they were.
        ASSERT_TRUE(nol::SetText(&record_, nol::Text::MainProgVersion, "old main"));
        ASSERT_TRUE(nol::SetText(&record_, nol::Text::KpsVersion, "old kps"));
        pm_.pEmulations = build_.ListOf(std::vector<PMEmulationItem>{{nullptr, c.version, c.name}});
        // No FreeRecordContents is needed in this loop: with its flag the reported list replaces
        // the previous one, and the single-node assertion below would catch an append.
        EXPECT_EQ(Convert(NOL_FUNC_PRINTER, NOL_PM_PRINTER_EMULATIONS), 0u);
        auto nodes = Nodes(&record_, nol::List::LoadedEmul);
        ASSERT_EQ(nodes.size(), 1u);
        auto* node = reinterpret_cast<const LoadedEmulNode*>(nodes[0]);
        EXPECT_EQ(node->id, c.id);
        EXPECT_STREQ(node->version, c.nodeVersion);
        EXPECT_STREQ(record_.pMainProgVersion, c.mainProg);
        EXPECT_STREQ(record_.pKPSVersion, c.kps);
    }
}

// ---- Trays and their conversion tables ----

TEST_F(PmConvertTest, PaperSizesWithinTwoMillimetres) {
    // Each row of the size table at the corners of its tolerance.
    struct Row {
        DWORD width, height;
        WORD code;
    } rows[] = {
        {420, 297, 5},  {297, 210, 9},  {210, 297, 8},  {210, 148, 13}, {148, 210, 12}, {148, 105, 17},
        {364, 257, 7},  {257, 182, 11}, {182, 257, 10}, {182, 128, 15}, {148, 100, 34}, {431, 279, 58},
        {355, 215, 21}, {279, 215, 23}, {215, 279, 22}, {215, 139, 27}, {139, 215, 26}, {266, 184, 25},
        {184, 266, 24}, {330, 203, 60}, {330, 215, 62}, {330, 209, 28}, {104, 241, 79}, {98, 190, 80},
        {162, 229, 81}, {114, 162, 82}, {220, 110, 32}, {390, 267, 64}, {267, 195, 66}, {195, 267, 65},
    };
    // Orientation matters: 297 x 210 gives 9 and 210 x 297 gives 8. Some rows nearly touch, so the
    // tolerance cannot grow unnoticed: 148 x 103 is still 2 mm from 148 x 105 (code 17), and 148 x
    // 102 is 2 mm from 148 x 100 (code 34).
    for (const Row& r : rows) {
        for (int dw : {-2, 0, 2})
            for (int dh : {-2, 0, 2}) {
                SCOPED_TRACE(testing::Message() << r.width + dw << " x " << r.height + dh);
                nol::FreeRecordContents(&record_);
                EXPECT_EQ(OneTray(Tray("Tray 1", r.width + dw, r.height + dh)).paperSize, r.code);
            }
    }
    struct Case {
        // Code 2 is the custom size and 41 an unreported one. Only the exact all-ones value counts
        // as unreported; 0xFFFFFFFE is treated as a size that fits no row. The unreported check
        // comes before the custom flag 0x100, and the flag before the table.
        DWORD width, height, flags;
        WORD code;
    } cases[] = {
        {297, 211, kNoValue, 9},    // within 2 mm
        {300, 210, kNoValue, 2},    // 3 mm off: custom
        {330, 205, kNoValue, 60},   // between two folio rows, nearer the first
        {330, 206, kNoValue, 2},    // 3 mm from both
        {330, 207, kNoValue, 28},
        {0, 0, kNoValue, 2},
        {0xFFFFFFFEu, 297, kNoValue, 2},
        {kNoValue, 297, kNoValue, 41},
        {210, kNoValue, kNoValue, 41},
        {kNoValue, 297, 0x100, 41},   // unreported size wins over the custom flag
        {210, 297, 0x100, 2},         // custom flag
        {210, 297, 0xFF, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " flags " << c.flags);
        nol::FreeRecordContents(&record_);
        // Unreported flags are all ones and so contain 0x100. They have to be read as no flags, or
        // every tray without flags would come out as custom.
        EXPECT_EQ(OneTray(Tray("Tray 1", c.width, c.height, kNoValue, kNoCode, nullptr, c.flags)).paperSize, c.code);
    }
}

// Bits 1 and 4 mean empty and win over the rest; then the lowest of bits 8 to 11 decides between
// 10, 25, 50 and 75. Without any of these the level is 100. An unreported value is sorted out
// before the bits are tested: it gives 100, while 0x7FFFFFFF, with nearly the same bits, gives 0.
TEST_F(PmConvertTest, PaperLevels) {
    struct Case {
        DWORD flags;
        WORD level;
    } cases[] = {
        {kNoValue, 100}, {0, 100},         {1u << 1, 0},  {1u << 4, 0},           {1u << 4 | 1u << 9, 0},
        {1u << 8, 10},   {1u << 9, 25},    {1u << 10, 50}, {1u << 11, 75},        {1u << 8 | 1u << 11, 10},
        {1u << 0, 100},  {1u << 12, 100},  {1u << 2, 100}, {0x7FFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        nol::FreeRecordContents(&record_);
        EXPECT_EQ(OneTray(Tray("Tray 2", 210, 297, c.flags)).paperLevel, c.level);
    }
}

// The codes are single bits but are looked up as whole values: 3 is not taken as 1 plus 2 and
// gives 0. The media name has no influence, since "Plain" with an unknown or unreported code still
// gives 0.
TEST_F(PmConvertTest, MediaCodesAndNames) {
    struct Case {
        LONG code;
        const char* name;
        WORD media;
    } cases[] = {
        {1, nullptr, 1},      {2, nullptr, 2},       {4, nullptr, 5},      {8, nullptr, 9},
        {16, nullptr, 10},    {32, nullptr, 11},     {64, nullptr, 12},    {128, nullptr, 13},
        {256, nullptr, 14},   {512, nullptr, 15},    {2048, nullptr, 3},   {4096, nullptr, 6},
        {8192, nullptr, 18},  {16384, nullptr, 19},  {0, nullptr, 0},      {3, nullptr, 0},
        {1024, nullptr, 0},   {32768, nullptr, 0},   {5, "Plain", 0},      {kNoCode, "Plain", 0},
        {kNoCode, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        nol::FreeRecordContents(&record_);
        EXPECT_EQ(OneTray(Tray("Tray 1", 210, 297, kNoValue, c.code, c.name)).media, c.media);
    }
}

// A tray name must match in full, including case and trailing blanks. An unknown or absent name
// gives id 0 but still produces a node with its flags.
TEST_F(PmConvertTest, TrayNamesAndFlags) {
    struct Case {
        const char* name;
        DWORD flags;
        WORD id;
        DWORD nodeFlags;
    } cases[] = {
        {"Tray 1", 0x5, 3, 0x5},
        {"Tray 2", 0, 4, 0},
        {"Tray 3", 0x100, 5, 0x100},
        {"Tray 4", 0x8, 6, 0x8},
        {"Bypass Tray", 0, 1, 0},
        {"Tray 3 (LCT)", 0, 11, 0},
        {"tray 1", 0, 0, 0},
        {"Tray 1 ", 0, 0, 0},
        {nullptr, 0, 0, 0},
        {static_cast<const char*>(kAllOnes), 0, 0, 0},
        {"Tray 1", kNoValue, 3, 0},  // unreported flags are no flags
    };
    for (const Case& c : cases) {
        // The all-ones pointer has to be kept out of the trace message, which would otherwise read
        // it as a string.
        SCOPED_TRACE(c.name && c.name != kAllOnes ? c.name : "(none)");
        nol::FreeRecordContents(&record_);
        TrayNode node = OneTray(Tray(c.name, 210, 297, kNoValue, kNoCode, nullptr, c.flags));
        EXPECT_EQ(node.id, c.id);
        EXPECT_EQ(node.flags, c.nodeFlags);
        EXPECT_EQ(node.size, 24u);
    }
}

TEST_F(PmConvertTest, SecondTrayListIsAppended) {
    pm_.pTrays = build_.ListOf(std::vector<PMTrayItem>{Tray("Tray 1"), Tray("Tray 2")});
    pm_.pSecondTrays = build_.ListOf(std::vector<PMTrayItem>{Tray("Bypass Tray")});
    // Stale tray bits from another source; building the tray list has to clear them.
    record_.trayWord = 0x1F;
    // One clear followed by two appends: if the second list cleared the trays again, just the
    // bypass tray would be left.
    EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_TRAYS | NOL_PM_DEVICE_TRAYS2), 0u);
    EXPECT_EQ(Ids(&record_, nol::List::TrayInfo), (std::vector<WORD>{3, 4, 1}));
    EXPECT_EQ(record_.trayWord, 0u);

    // The second list alone replaces the trays as well.
    EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_TRAYS2), 0u);
    EXPECT_EQ(Ids(&record_, nol::List::TrayInfo), std::vector<WORD>{1});
    // Without either flag the trays stay.
    EXPECT_EQ(Convert(NOL_FUNC_DEVICE, 0), 0u);
    // Both lists are still present in pm_, so the flags alone decide what is converted. With
    // neither flag the trays are not even cleared.
    EXPECT_EQ(Ids(&record_, nol::List::TrayInfo), std::vector<WORD>{1});
}

// ---- The whole device ----

TEST_F(PmConvertTest, GeneralItem) {
    // Memory arrives in bytes and is stored in units of 1024: 64 << 20 is 67108864, which divided
    // by 1024 gives 65536.
    PMGeneralItem general{"VDLX Office Series", "1.07", 64u << 20, 0, "Acme"};
    pm_.pGeneral = &general;
    // The description belongs to the identity known before. Once the general item supplies a model
    // name, the text is dropped and the index 3 becomes 255.
    ASSERT_TRUE(nol::SetText(&record_, nol::Text::Description, "from the device ID"));
    record_.modelIndex = 3;
    EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_GENERAL), 0u);
    EXPECT_STREQ(record_.pModelName, "VDLX Office Series");
    EXPECT_EQ(record_.modelIndex, 255);
    EXPECT_STREQ(record_.pSYSVersion, "1.07");
    EXPECT_EQ(record_.memorySize, 65536u);
    EXPECT_STREQ(record_.pMakerName, "Acme");
    EXPECT_EQ(record_.pDescription, nullptr);

    // Unreported values leave what the record knows.
    PMGeneralItem sparse{nullptr, static_cast<const char*>(kAllOnes), kNoValue, 0, nullptr};
    // Covers each form of "not reported": null and all-ones text pointers, and an all-ones number
    // that would otherwise be stored as a huge memory size.
    pm_.pGeneral = &sparse;
    EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_GENERAL), 0u);
    EXPECT_STREQ(record_.pModelName, "VDLX Office Series");
    EXPECT_STREQ(record_.pSYSVersion, "1.07");
    EXPECT_EQ(record_.memorySize, 65536u);
    EXPECT_STREQ(record_.pMakerName, "Acme");

    // The general item is read only with its flag.
    general.memorySize = 1024;
    // Without the flag this item must stay unread; had it been used, the memory size would now be
    // 1.
    pm_.pGeneral = &general;
    EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_TRAYS), 0u);
    EXPECT_EQ(record_.memorySize, 65536u);
}

TEST_F(PmConvertTest, OutputBins) {
    // The blank at the end of "External Tray " is part of the name being matched. Unknown and
    // missing names both give 255 and keep their node, so positions in the record follow the
    // report.
    PMOutBinItem bins[] = {{"Standard Tray", 1, 0},    {"Mailbox Tray 1", 0, 0}, {"External Tray ", 3, 0},
                           {"Finisher Shift Tray 2", kNoValue, 0}, {"Upper", 1, 0}, {nullptr, 2, 0}};
    pm_.pOutBins = build_.ListOf(std::vector<PMOutBinItem>(std::begin(bins), std::end(bins)));
    // Ownership of this node passes to the record. It must be gone after the conversion, since a
    // reported list replaces the old bins.
    nol::AddNode(&record_, nol::List::OutBinInfo, nol::NewNode(16));
    EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_OUTBINS), 0u);
    EXPECT_EQ(Ids(&record_, nol::List::OutBinInfo), (std::vector<WORD>{1, 7, 34, 36, 255, 255}));
    std::vector<WORD> states;
    for (const InfoNode* n : Nodes(&record_, nol::List::OutBinInfo))
        states.push_back(reinterpret_cast<const OutBinNode*>(n)->state);
    // Reported states 1 and 3 become 2, while 0 and 2 become 0. An unreported state is all ones,
    // so it has to be recognised before the value is examined; it gives 0.
    EXPECT_EQ(states, (std::vector<WORD>{2, 0, 2, 0, 2, 0}));
    EXPECT_EQ(record_.outBinWord, 255u);
}

TEST_F(PmConvertTest, DeviceOptions) {
    struct Case {
        // Option numbers map to device codes in order, unknown ones to 0, and 16 is appended last.
        // Option 155 gives code 1, which stays only if 156 has also given 135; the check runs
        // after the whole list is converted, so {156, 155} works as well as {155, 156}.
        std::vector<LONG> options;
        std::vector<WORD> deviceInfo;
    } cases[] = {
        {{155}, {16}},                       // a duplex feed unit without its duplex unit does not count
        {{155, 156}, {1, 135, 16}},
        {{156, 155}, {135, 1, 16}},
        {{155, 155}, {1, 16}},               // only the first is removed
        {{143, 144, 145, 150, 149, 157, 151, 152, 153, 154},
         {101, 102, 104, 15, 33, 3, 12, 132, 133, 134, 16}},
        {{161, 226, 227, 228, 264, 390, 391, 392}, {0, 203, 0, 4, 204, 0, 0, 0, 16}},
        {{999, kNoCode, 0}, {0, 0, 0, 16}},
        {{}, {16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options.size() << " options");
        std::vector<PMOptionItem> items;
        for (LONG o : c.options) items.push_back(Option(o));
        pm_.pOptions = build_.ListOf(items);
        // The options list replaces the device codes on every call, so rows do not add up even
        // though the record is not freed between them.
        EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_OPTIONS), 0u);
        EXPECT_EQ(Ids(&record_, nol::List::DeviceInfo), c.deviceInfo);
    }
}

TEST_F(PmConvertTest, DeviceInfoSixteenWithoutAnyFlag) {
    // A duplex feed unit left from an earlier conversion goes as well.
    for (WORD code : {WORD(3), WORD(1)}) {
        // Nodes placed by hand, with no options flag in the call below: the old list is kept, yet
        // the closing steps still run on it. Code 1 goes because 135 is absent, 3 stays, and 16 is
        // appended.
        InfoNode* node = nol::NewNode(16);
        node->id = code;
        nol::AddNode(&record_, nol::List::DeviceInfo, node);
    }
    EXPECT_EQ(Convert(NOL_FUNC_DEVICE, 0), 0u);
    EXPECT_EQ(Ids(&record_, nol::List::DeviceInfo), (std::vector<WORD>{3, 16}));
}

// ---- Caller input that is not reported ----

TEST_F(PmConvertTest, UnreportedItemPointersAreSkipped) {
    PMTrayItem* tray1 = build_.Make(Tray("Tray 1"));
    PMTrayItem* tray2 = build_.Make(Tray("Tray 2"));
    // Five entries, two of them usable. Null and all-ones entries are passed over without making a
    // node, and the walk goes on behind them.
    pm_.pTrays = build_.List({tray1, kAllOnes, nullptr, tray2, kAllOnes});
    // An unreported item pointer leaves no trace, unlike a present item whose code is unreported,
    // which gives a node with code 0.
    pm_.pOptions = build_.List({kAllOnes, build_.Make(Option(157))});
    pm_.pOutBins = build_.List({nullptr});
    pm_.pGeneral = static_cast<PMGeneralItem*>(kAllOnes);
    // All flags are set, so each part of the device conversion is entered, including the general
    // item with its all-ones pointer and the second tray list, which is null.
    EXPECT_EQ(Convert(NOL_FUNC_DEVICE, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(Ids(&record_, nol::List::TrayInfo), (std::vector<WORD>{3, 4}));
    EXPECT_EQ(Ids(&record_, nol::List::DeviceInfo), (std::vector<WORD>{3, 16}));
    EXPECT_EQ(Ids(&record_, nol::List::OutBinInfo), std::vector<WORD>{});

    pm_ = PMInfo{};
    pm_.pEngineStatus = build_.List({kAllOnes, build_.Make(Status(40990)), nullptr});
    EXPECT_EQ(Convert(NOL_FUNC_FAX, 0), 0u);
    EXPECT_EQ(Codes(&record_), std::vector<DWORD>{40990});
}

TEST_F(PmConvertTest, UnreportedListsLeaveTheRecordsLists) {
    // The items array is valid here but the count is all ones; taking that as a number would run
    // far past the single entry.
    PMList noCount{kNoValue, 0, build_.List({build_.Make(Status(1))})->items};
    PMList nullItems{1, 0, nullptr};
    PMList allOnesItems{1, 0, static_cast<void**>(kAllOnes)};
    for (PMList* list : {static_cast<PMList*>(nullptr), static_cast<PMList*>(kAllOnes), &noCount, &nullItems,
                         &allOnesItems}) {
        nol::FreeRecordContents(&record_);
        // Every list in the loop counts as unreported, so this status must survive. It differs
        // from a reported list with no entries, which empties the record's list.
        ASSERT_TRUE(nol::AddEngineStatus(&record_, 40990));
        record_.error = 1;
        InfoNode* bin = nol::NewNode(16);
        bin->id = 7;
        nol::AddNode(&record_, nol::List::OutBinInfo, bin);
        record_.outBinWord = 3;

        pm_ = PMInfo{};
        pm_.pEngineStatus = list;
        EXPECT_EQ(Convert(NOL_FUNC_COPIER, 0), 0u);
        EXPECT_EQ(Codes(&record_), std::vector<DWORD>{40990});
        // The error byte belongs to the status list and is worked out only when that list is
        // rebuilt, so it keeps its value together with the nodes.
        EXPECT_EQ(record_.error, 1);

        pm_ = PMInfo{};
        pm_.pOutBins = list;
        EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_OUTBINS), 0u);
        EXPECT_EQ(Ids(&record_, nol::List::OutBinInfo), std::vector<WORD>{7});
        // Likewise the bin word is set to 255 only when bins are converted; changing it here would
        // put it out of step with the bins that were kept.
        EXPECT_EQ(record_.outBinWord, 3u);
    }
}

TEST_F(PmConvertTest, FailureInAListKeepsTheNodesMadeSoFar) {
    // Nodes come one item at a time: a failure stops the walk with a list that
    // matches its count.
    pm_.pOptions = build_.List(std::vector<void*>(4, build_.Make(Option(157))));
    // The third allocation fails and later ones succeed again: two option nodes exist, the walk
    // stops before the fourth option, and the closing 16 still gets its node although the call
    // reports the error.
    plattest::FailAllocationAfter(3);
    EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_OPTIONS), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(Ids(&record_, nol::List::DeviceInfo), (std::vector<WORD>{3, 3, 16}));
}

// ---- Repeated polls ----

TEST_F(PmConvertTest, RepeatedPollsDoNotGrowTheLists) {
    word_ = 1u << 7 | 1u << 22 | 1u << 27;
    pm_.pStatusWord = &word_;
    // Without a reported list nothing is cleared between polls. The lists stay the same because a
    // status from the word is added only when its code is not yet there.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Convert(NOL_FUNC_PRINTER, NOL_PM_PRINTER_STATE), 0u);
    EXPECT_EQ(Codes(&record_), (std::vector<DWORD>{kNoResponse, 10003, 10023}));

    // A status the record reports itself is not added a second time.
    pm_.pPrinterEngineStatus = build_.ListOf(std::vector<PMEngineStatusItem>{Status(10023)});
    // The reported list replaces the old statuses first, then the word adds what is missing. 10023
    // therefore moves to the front and is not repeated behind the other two.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Convert(NOL_FUNC_PRINTER, NOL_PM_PRINTER_ENGINE), 0u);
    EXPECT_EQ(Codes(&record_), (std::vector<DWORD>{10023, kNoResponse, 10003}));

    pm_ = PMInfo{};
    word_ = 0;
    pm_.pStatusWord = &word_;
    nol::FreeRecordContents(&record_);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Convert(NOL_FUNC_SCANNER, 0), 0u);
    EXPECT_EQ(Codes(&record_), std::vector<DWORD>{10001});
    word_ = 1u << 8;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Convert(NOL_FUNC_SCANNER, 0), 0u);
    // The fallback 10001 is an ordinary node: with no reported list to replace it, it remains when
    // a real status arrives later.
    EXPECT_EQ(Codes(&record_), (std::vector<DWORD>{10001, 410023}));

    pm_ = PMInfo{};
    pm_.pTrays = build_.ListOf(std::vector<PMTrayItem>{Tray("Tray 1")});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Convert(NOL_FUNC_DEVICE, NOL_PM_DEVICE_TRAYS), 0u);
    // The closing 16 is subject to the same rule and is added once, however often the device is
    // polled.
    EXPECT_EQ(Ids(&record_, nol::List::DeviceInfo), std::vector<WORD>{16});
    EXPECT_EQ(Ids(&record_, nol::List::TrayInfo), std::vector<WORD>{3});
}

// ---- Memory ----

TEST_F(PmConvertTest, FailureHalfWayKeepsEarlierListsAndLeaksNothing) {
    // Each part of the device is present, so that moving the failing allocation along hits the
    // texts, trays, bins and options in turn.
    PMGeneralItem general{"Model", "1.0", 1u << 20, 0, "Acme"};
    pm_.pGeneral = &general;
    pm_.pTrays = build_.ListOf(std::vector<PMTrayItem>{Tray("Tray 1"), Tray("Tray 2")});
    pm_.pOutBins = build_.ListOf(std::vector<PMOutBinItem>{{"Standard Tray", 0, 0}, {"Mailbox Tray 1", 0, 0}});
    pm_.pOptions = build_.ListOf(std::vector<PMOptionItem>{Option(157), Option(228)});
    constexpr DWORD kAll = NOL_PM_DEVICE_GENERAL | NOL_PM_DEVICE_TRAYS | NOL_PM_DEVICE_OUTBINS |
                           NOL_PM_DEVICE_OPTIONS;

    bool sawBinsFail = false;
    bool sawSuccess = false;
    for (int n = 1; n < 16; ++n) {
        SCOPED_TRACE(n);
        nol::FreeRecordContents(&record_);
        // Counted after the record is emptied, so the same count is expected once this round's
        // conversion has been freed again, whether it succeeded or stopped half way.
        long before = plattest::LiveHeapBlocks();
        plattest::FailAllocationAfter(n);
        DWORD result = Convert(NOL_FUNC_DEVICE, kAll);
        // Disarmed before the record is examined: if the conversion made fewer than n allocations,
        // the failure is still pending.
        plattest::FailAllocationAfter(0);
        auto trays = Ids(&record_, nol::List::TrayInfo);
        auto bins = Ids(&record_, nol::List::OutBinInfo);
        if (result == 0) {
            sawSuccess = true;
            EXPECT_EQ(bins.size(), 2u);
        } else {
            ASSERT_EQ(result, DWORD(ERROR_NOT_ENOUGH_MEMORY));
            // Complete trays with incomplete bins mean that the failure struck between the two,
            // which shows that the parts finished earlier are kept.
            if (trays.size() == 2 && bins.size() < 2) {
                sawBinsFail = true;
                EXPECT_EQ(record_.trayWord, 0u);
                EXPECT_EQ(Ids(&record_, nol::List::DeviceInfo), std::vector<WORD>{16});  // added all the same
            }
        }
        nol::FreeRecordContents(&record_);
        EXPECT_EQ(plattest::LiveHeapBlocks(), before) << "leaked";
    }
    // The loop tolerates both outcomes, so these flags make sure it reached each of them;
    // otherwise a change in the number of allocations could leave the checks above unused.
    EXPECT_TRUE(sawSuccess);
    EXPECT_TRUE(sawBinsFail);

    // A printer that fails in its fonts keeps the emulations it converted.
    pm_ = PMInfo{};
    pm_.pEmulations = build_.ListOf(std::vector<PMEmulationItem>{{nullptr, nullptr, "VDLX"}});
    pm_.pFonts = build_.ListOf(std::vector<PMFontItem>{{"Courier"}});
    // The emulation has no version text, so its node is the first allocation and the font's node
    // the second, which fails.
    plattest::FailAllocationAfter(2);
    EXPECT_EQ(Convert(NOL_FUNC_PRINTER, NOL_PM_PRINTER_EMULATIONS | NOL_PM_PRINTER_FONTS | NOL_PM_PRINTER_ENGINE),
              DWORD(ERROR_NOT_ENOUGH_MEMORY));
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(Ids(&record_, nol::List::LoadedEmul), std::vector<WORD>{15});
    EXPECT_EQ(Ids(&record_, nol::List::LoadedFont), std::vector<WORD>{});
    // Unlike the device, which gets its 16 even after a failure, a printer that fails gets no
    // status at all, not even 10001.
    EXPECT_EQ(record_.pEngineStatus, nullptr);  // nothing added after the failure
}

// Out of memory at any allocation: a conversion either fails with 8 or gives the
// whole record; it never succeeds with a status, tray, bin, option or name left out.
TEST_F(PmConvertTest, OutOfMemoryNeverSucceedsWithSomethingLeftOut) {
    PMGeneralItem general{"Model", "1.0", 1u << 20, 0, "Acme"};
    // Bits 7, 22 and 27 make the word add three statuses, so there are three nodes whose loss must
    // not be passed off as success.
    DWORD busyWord = 1u << 7 | 1u << 22 | 1u << 27;
    // Nothing but ready: the one status to come is the fallback 10001, so this covers a failure of
    // that single node.
    DWORD quietWord = 1;
    // Bits 2, 3 and 27 add 510023, 10003 and no response, by the copier's own reading of the word.
    DWORD copierWord = 1u << 2 | 1u << 3 | 1u << 27;
    PMInfo printer{}, quietPrinter{}, copier{}, device{};
    printer.pStatusWord = &busyWord;
    printer.pEmulations =
        build_.ListOf(std::vector<PMEmulationItem>{{nullptr, "2.0", "VDLX"}, {nullptr, "3.0", "Tarnel"}});
    printer.pFonts = build_.ListOf(std::vector<PMFontItem>{{"Courier"}});
    // An empty but reported list: it clears the record's statuses, and the codes from the word are
    // then added to the empty list.
    printer.pPrinterEngineStatus = build_.ListOf(std::vector<PMEngineStatusItem>{});
    quietPrinter.pStatusWord = &quietWord;
    copier.pStatusWord = &copierWord;
    device.pGeneral = &general;
    device.pTrays = build_.ListOf(std::vector<PMTrayItem>{Tray("Tray 1"), Tray("Tray 2")});
    device.pOutBins = build_.ListOf(std::vector<PMOutBinItem>{{"Standard Tray", 0, 0}});
    device.pOptions = build_.ListOf(std::vector<PMOptionItem>{Option(157)});
    const struct {
        const char* what;
        const PMInfo* pm;
        DWORD function, flags;
    } cases[] = {
        {"printer", &printer, NOL_FUNC_PRINTER,
         NOL_PM_PRINTER_STATE | NOL_PM_PRINTER_EMULATIONS | NOL_PM_PRINTER_FONTS | NOL_PM_PRINTER_ENGINE},
        {"quiet printer", &quietPrinter, NOL_FUNC_PRINTER, NOL_PM_PRINTER_STATE},
        {"copier", &copier, NOL_FUNC_COPIER, 0},
        {"device", &device, NOL_FUNC_DEVICE,
         NOL_PM_DEVICE_GENERAL | NOL_PM_DEVICE_TRAYS | NOL_PM_DEVICE_OUTBINS | NOL_PM_DEVICE_OPTIONS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies the pointers only; the lists belong to build_ and the words and general item to
        // this test, so they remain valid for the repeated runs.
        pm_ = *c.pm;
        // The first callback empties the record and the second runs the conversion, so that no
        // attempt starts with nodes left by the one before.
        int failures = noltest::ExpectWholeOrOutOfMemory(
            record_, 20, [&] { nol::FreeRecordContents(&record_); }, [&] { return Convert(c.function, c.flags); });
        // Without at least one failed attempt, the out-of-memory path would not have been
        // exercised for this case.
        EXPECT_GT(failures, 0);
    }
}

// ---- Through the loaded module ----

class PmExportsTest : public noltest::NolModuleTest {
protected:
    // Frees the record as a monitor does.
    static void Release(PrnInfoEx* r) { nolmon::FreeRecord(r); }
    PmBuilder build_;
};

TEST_F(PmExportsTest, ManagementRecordsServeTheFixedRecord) {
    long before = plattest::LiveHeapBlocks();
    PrnInfoEx record = Record();

    // The whole device: identity, trays, bins, options.
    PMGeneralItem general{"VDLX Office Series", "1.07", 256u << 20, 0, "Acme"};
    PMInfo device{};
    device.pGeneral = &general;
    device.pTrays = build_.ListOf(std::vector<PMTrayItem>{
        Tray("Tray 1", 210, 297, 1u << 9, 1, nullptr, 0x1), Tray("Tray 2", 297, 420, 1u << 4, 4096)});
    device.pSecondTrays = build_.ListOf(std::vector<PMTrayItem>{Tray("Bypass Tray", 148, 210, kNoValue, 2048)});
    device.pOutBins = build_.ListOf(std::vector<PMOutBinItem>{{"Standard Tray", 1, 0}, {"Mailbox Tray 2", 0, 0}});
    device.pOptions = build_.ListOf(std::vector<PMOptionItem>{Option(155), Option(156), Option(157), Option(226)});
    // A value that no call here would leave behind: success has to reset the last error to 0, not
    // just leave it untouched.
    SetLastError(0xDEAD);
    ASSERT_TRUE(nol_.PMInfoToPrnInfoEx(NOL_FUNC_DEVICE, &device, NOL_PM_CHECK_DEVICE, 0xFFFFFFFFu, &record));
    EXPECT_EQ(GetLastError(), 0u);

    // The printer: status word, emulations, fonts, engine statuses.
    DWORD word = 1u << 22;
    PMInfo printer{};
    printer.pStatusWord = &word;
    printer.pEmulations = build_.ListOf(std::vector<PMEmulationItem>{
        {nullptr, "1.20", "Tarnel"}, {nullptr, "3010.107", "Adobe PostScript 3"}, {nullptr, "7.60", "VDLX"}});
    printer.pFonts = build_.ListOf(std::vector<PMFontItem>{{"Courier"}, {"Roman"}});
    printer.pPrinterEngineStatus =
        build_.ListOf(std::vector<PMEngineStatusItem>{Status(40990, 2, "Toner almost empty")});
    // The second call goes into the same record. The device's trays, bins and options must survive
    // it, since the printer conversion replaces only its own lists.
    ASSERT_TRUE(nol_.PMInfoToPrnInfoEx(NOL_FUNC_PRINTER, &printer, NOL_PM_CHECK_PRINTER, 0xF, &record));

    alignas(8) BYTE bytes[sizeof(PrnInfo)];
    auto* fixed = reinterpret_cast<PrnInfo*>(bytes);
    ASSERT_TRUE(nol_.PrnInfoExToPrnInfo(&record, fixed, 0xFFFFFFFFu));
    EXPECT_EQ(fixed->size, 2400u);
    EXPECT_STREQ(fixed->modelName, "VDLX Office Series");
    EXPECT_STREQ(fixed->makerName, "Acme");
    EXPECT_EQ(fixed->modelIndex, 255);
    EXPECT_STREQ(fixed->sysVersion, "1.07");
    EXPECT_EQ(fixed->memorySize, 262144u);
    EXPECT_EQ(fixed->deviceState, 0u);
    EXPECT_EQ(fixed->notReady, 1);
    EXPECT_EQ(fixed->busy, 1);

    ASSERT_EQ(fixed->trayCount, 3u);
    // Pairs of tray id and value, with the bypass tray last because it came from the second list.
    // 297 x 420 gives the custom size 2: the table has that sheet only as 420 x 297.
    const DWORD sizes[3][2] = {{3, 8}, {4, 2}, {1, 12}};
    // Bit 9 gives 25, bit 4 gives empty, and the bypass tray's unreported level gives 100.
    const DWORD levels[3][2] = {{3, 25}, {4, 0}, {1, 100}};
    const DWORD media[3][2] = {{3, 1}, {4, 6}, {1, 3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fixed->traySizes[i].id, sizes[i][0]);
        EXPECT_EQ(fixed->traySizes[i].value, sizes[i][1]);
        EXPECT_EQ(fixed->trayLevels[i].value, levels[i][1]);
        EXPECT_EQ(fixed->trayMedia[i].value, media[i][1]);
    }
    EXPECT_EQ(fixed->trayWord, 0u);
    ASSERT_EQ(fixed->outBinCount, 2u);
    EXPECT_EQ(fixed->outBins[0].id, 1u);
    EXPECT_EQ(fixed->outBins[0].value, 2u);
    EXPECT_EQ(fixed->outBins[1].id, 8u);
    EXPECT_EQ(fixed->outBinWord, 255u);

    ASSERT_EQ(fixed->emulationCount, 3u);
    EXPECT_EQ(fixed->emulationIds[0], 1u);
    EXPECT_EQ(fixed->emulationIds[1], 2u);
    EXPECT_EQ(fixed->emulationIds[2], 15u);
    EXPECT_EQ(fixed->emulationWord, 0u);
    // The two version texts come from different emulations: the first from "Tarnel", the second
    // from "Adobe PostScript 3". VDLX adds its id but no text of its own here.
    EXPECT_STREQ(fixed->mainProgVersion, "1.20");
    EXPECT_STREQ(fixed->emul2Version, "3010.107");
    EXPECT_EQ(fixed->fontCount, 2u);

    // The reported status and the printing status the word adds.
    EXPECT_EQ(fixed->engineCount, 2u);
    EXPECT_EQ(fixed->engineCodes[0], 40990u);
    EXPECT_EQ(fixed->engineCodes[1], 10023u);
    EXPECT_EQ(fixed->error, 0);

    // Both duplex fields depend on the pair of options 155 and 156; with 155 alone its code 1
    // would have been removed before this step.
    EXPECT_EQ(fixed->duplexUnit, 1u);
    EXPECT_EQ(fixed->duplexOption, 1u);
    EXPECT_EQ(fixed->hardDisk, 0x00010003u);
    EXPECT_EQ(fixed->scanner, 2u);

    Release(&record);
    EXPECT_EQ(plattest::LiveHeapBlocks(), before);
}

TEST_F(PmExportsTest, ManagementRecordsServeStatusTexts) {
    // The general record from the whole device, the printer's from its own record.
    noltest::StatusRecords records;
    PMInfo device{};
    device.pTrays = build_.ListOf(std::vector<PMTrayItem>{Tray("Tray 1"), Tray("Tray 2")});
    ASSERT_TRUE(nol_.PMInfoToPrnInfoEx(NOL_FUNC_DEVICE, &device, NOL_PM_CHECK_DEVICE, NOL_PM_DEVICE_TRAYS,
                                       &records.general));

    // The printer record points at this variable, so each case below only assigns a new word and
    // converts again.
    DWORD word = 0;
    PMInfo printer{};
    printer.pStatusWord = &word;
    ASSERT_TRUE(nol_.SetLocale("EN"));
    struct Case {
        DWORD word;
        DWORD kind;
        const char* text;
    } cases[] = {
        {1u << 22 | 1, 2, "Printing..."},
        {1u << 22 | 1, 1, "Operational"},
        {1u << 27 | 1u << 22, 1, "No Response from Machine"},
        {1u << 7, 1, "Warming Up/Adjusting..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The word's statuses are added to those already present, so the printing or no-response
        // status of an earlier case would otherwise still influence the text.
        nol::ClearList(&records.function, nol::List::EngineStatus);
        word = c.word;
        ASSERT_TRUE(nol_.PMInfoToPrnInfoEx(NOL_FUNC_PRINTER, &printer, NOL_PM_CHECK_PRINTER, NOL_PM_PRINTER_STATE,
                                           &records.function));
        char text[1024] = {};
        // Passed by address, so it is set to the full buffer size again for every case.
        DWORD size = sizeof text;
        ASSERT_TRUE(nol_.GetStatusString(NOL_FUNC_PRINTER, records.Tree(NOL_FUNC_PRINTER), NOL_TAG_STATUS, c.kind,
                                         text, &size))
            << GetLastError();
        EXPECT_STREQ(text, c.text);
    }
    // Drawn from the state the last case left, warming up, which has to yield at least one drawing
    // record.
    BitmapInfo* picture = nol_.CreateBitmapInfo(NOL_FUNC_PRINTER, records.Tree(NOL_FUNC_PRINTER), NOL_TAG_STATUS);
    ASSERT_NE(picture, nullptr) << GetLastError();
    EXPECT_GT(picture->count, 0u);
    EXPECT_TRUE(nol_.DisposeBitmapInfo(picture));
}

TEST_F(PmExportsTest, ErrorsReachTheLastError) {
    PrnInfoEx record = Record();
    PMInfo pm{};
    // Cleared so that the error code checked below can only come from the refused call.
    SetLastError(0);
    EXPECT_FALSE(nol_.PMInfoToPrnInfoEx(NOL_FUNC_FAX, &pm, NOL_PM_CHECK_COPIER, 0, &record));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(record.pEngineStatus, nullptr);

    pm.pEngineStatus = build_.ListOf(std::vector<PMEngineStatusItem>{Status(40990)});
    // The first allocation is the node of the only reported status, so the call fails before
    // anything is in the list.
    plattest::FailAllocationAfter(1);
    EXPECT_FALSE(nol_.PMInfoToPrnInfoEx(NOL_FUNC_FAX, &pm, NOL_PM_CHECK_FAX, 0, &record));
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));

    SetLastError(0xDEAD);
    // Repeating the call on the same record after the failure must give exactly one status, so the
    // failed attempt has left nothing behind that blocks or doubles it.
    EXPECT_TRUE(nol_.PMInfoToPrnInfoEx(NOL_FUNC_FAX, &pm, NOL_PM_CHECK_FAX, 0, &record));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(record.engineStatusCount, 1u);
    Release(&record);
}

}  // namespace
