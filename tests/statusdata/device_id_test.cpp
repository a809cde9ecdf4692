// Device-ID strings applied to the extended record.
#include <cstring>
#include <string>
#include <vector>

#include "statusdata/reply_internal.h"
#include "tests/support/testkit.h"

namespace {

class DeviceIdTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        std::memset(&record_, 0, sizeof record_);
        record_.version = NOL_PRNINFOEX_VERSION;
        live_ = plattest::LiveHeapBlocks();
    }
    void TearDown() override {
        nol::ClearList(&record_, nol::List::EngineStatus);
        for (nol::Text t : {nol::Text::ModelName, nol::Text::MakerName, nol::Text::Description})
            nol::ClearText(&record_, t);
        EXPECT_EQ(plattest::LiveHeapBlocks(), live_) << "the record leaks";
        RootTest::TearDown();
    }
    DWORD Apply(const std::string& text) { return nol::ApplyDeviceId(text.data(), text.size(), &record_); }
    std::vector<DWORD> Codes() const {
        std::vector<DWORD> codes;
        for (const InfoNode* n = record_.pEngineStatus; n; n = n->next)
            codes.push_back(reinterpret_cast<const EngineStatusNode*>(n)->code);
        return codes;
    }
    static std::string Str(const char* s) { return s ? s : "(null)"; }
    PrnInfoEx record_;
    long live_ = 0;
};

TEST_F(DeviceIdTest, FillsIdentityAndStatus) {
    EXPECT_EQ(Apply("MFG:Acme;CMD:VDLX;MDL:Model X;DES:Acme Model X;STS:10001/40990,2;"), 0u);
    EXPECT_EQ(Str(record_.pMakerName), "Acme");
    EXPECT_EQ(Str(record_.pModelName), "Model X");
    EXPECT_EQ(Str(record_.pDescription), "Acme Model X");
    EXPECT_EQ(record_.modelIndex, 255);
    EXPECT_EQ(Codes(), (std::vector<DWORD>{10001, 40990}));
    EXPECT_EQ(record_.engineStatusCount, 2u);
    EXPECT_EQ(reinterpret_cast<EngineStatusNode*>(record_.pEngineStatus)->id, 10001);
    EXPECT_EQ(record_.deviceState, 2);
    EXPECT_EQ(record_.notReady, 1);
    EXPECT_EQ(record_.error, 1);
}

TEST_F(DeviceIdTest, StatusFieldCases) {
    struct Case {
        const char* text;
        std::vector<DWORD> codes;
        BYTE state, notReady, error;
    } cases[] = {
        {"STS:10001,1;", {10001}, 1, 0, 0},
        {"STS:10002,1;", {10002}, 1, 0, 1},
        {"STS:40440/40342,1;", {40440, 40342}, 1, 0, 0},  // not significant
        {"STS:49999,1;", {49999}, 1, 0, 1},
        {"STS:", {}, 0, 1, 0},
        {"STS:;", {}, 0, 1, 0},
        {"STS:;MFG:Acme;", {}, 0, 1, 0},
        {"STS:10001;MFG:X;STS2:3", {10001}, 0, 1, 0},  // no comma: swallows to the end
        {"STS:10001;MFG:X,7;", {10001}, 7, 1, 0},
        {"STS:99999999999/10001,1;", {10001}, 1, 0, 0},  // an overflowing code is refused
        {"STS:10001,4294967297;", {10001}, 0, 1, 0},    // so is an overflowing state
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Apply(c.text), 0u) << c.text;
        EXPECT_EQ(Codes(), c.codes) << c.text;
        EXPECT_EQ(record_.deviceState, c.state) << c.text;
        EXPECT_EQ(record_.notReady, c.notReady) << c.text;
        EXPECT_EQ(record_.error, c.error) << c.text;
    }
}

TEST_F(DeviceIdTest, UnknownAndLowerCaseKeysArePassedOver) {
    EXPECT_EQ(Apply("CLS:PRINTER;mfg:Wrong;MFG:Right;"), 0u);
    EXPECT_EQ(Str(record_.pMakerName), "Right");
    EXPECT_EQ(record_.pModelName, nullptr);  // absent fields stay as they were
}

TEST_F(DeviceIdTest, LongFieldsDoNotDesynchronise) {
    std::string longValue(300, 'x');
    EXPECT_EQ(Apply("DES:" + longValue + ";MFG:Acme;" + std::string(400, 'K') + ":v;MDL:M;"), 0u);
    EXPECT_EQ(Str(record_.pDescription), std::string(255, 'x'));
    EXPECT_EQ(Str(record_.pMakerName), "Acme");
    EXPECT_EQ(Str(record_.pModelName), "M");
    EXPECT_EQ(Apply("STS:" + std::string(40, '1') + "/10001,1;"), 0u);
    EXPECT_EQ(Codes(), (std::vector<DWORD>{10001}));  // the long token is refused, not split
}

TEST_F(DeviceIdTest, NeverReadsPastTheData) {
    const char text[] = "MFG:Acme;MDL:Model";
    // Only "MFG:Ac" is data: the parse stops there without a terminator.
    std::vector<char> data(text, text + 6);
    EXPECT_EQ(nol::ApplyDeviceId(data.data(), data.size(), &record_), 0u);
    EXPECT_EQ(Str(record_.pMakerName), "Ac");
    EXPECT_EQ(record_.pModelName, nullptr);
}

// Each STS field replaces the statuses of the one before, writing over the list's
// nodes: a later field needs no memory for as many statuses as the list holds.
TEST_F(DeviceIdTest, LaterStatusFieldsKeepTheList) {
    EXPECT_EQ(Apply("STS:1/2/3,1;"), 0u);
    const std::string later = "STS:4/5/6,1;STS:7/8,2;";
    plattest::FailAllocationAfter(1, true);
    DWORD result = Apply(later);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(Codes(), (std::vector<DWORD>{7, 8}));
    EXPECT_EQ(record_.engineStatusCount, 2u);
    EXPECT_EQ(record_.deviceState, 2);
    auto* first = reinterpret_cast<EngineStatusNode*>(record_.pEngineStatus);
    EXPECT_EQ(first->id, 7);
    EXPECT_EQ(first->text[0], 0);
    EXPECT_EQ(Apply("STS:9/10/11/12,1;"), 0u);  // grows again
    EXPECT_EQ(Codes(), (std::vector<DWORD>{9, 10, 11, 12}));
    EXPECT_EQ(record_.engineStatusCount, 4u);
}

// A node the caller made smaller than a status node is replaced, not written past.
TEST_F(DeviceIdTest, SmallerNodeOfTheCallerIsReplaced) {
    ASSERT_TRUE(nol::AddNode(&record_, nol::List::EngineStatus, nol::NewNode(16)));
    EXPECT_EQ(Apply("STS:40990/10001,1;"), 0u);
    EXPECT_EQ(Codes(), (std::vector<DWORD>{40990, 10001}));
    EXPECT_EQ(record_.pEngineStatus->size, nol::kEngineStatusNodeSize);
}

// A status or name that cannot be stored fails the text with 8: a monitor must not
// show "ready" for a device that reports an error.
TEST_F(DeviceIdTest, StatusOrModelWithoutMemoryReports8) {
    const struct {
        const char* text;
        int failing;  // the allocation that fails
    } cases[] = {{"STS:40990,2;", 1}, {"STS:10001/40990,2;", 2}, {"MDL:Model X;", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        nol::ClearList(&record_, nol::List::EngineStatus);
        const std::string bytes = c.text;
        plattest::FailAllocationAfter(c.failing);
        DWORD result = Apply(bytes);
        plattest::FailAllocationAfter(0);
        EXPECT_EQ(result, DWORD(ERROR_NOT_ENOUGH_MEMORY));
    }
}

TEST_F(DeviceIdTest, MakerWithoutMemoryReports8) {
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(Apply("MFG:Acme;MDL:M;"), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(record_.pMakerName, nullptr);
    EXPECT_EQ(record_.pModelName, nullptr);  // fields after it are not read
}

}  // namespace
