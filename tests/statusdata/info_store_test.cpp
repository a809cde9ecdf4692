// The store of the extended printer-information record: lists, texts, names.
#include <cstring>

#include "statusdata/nol_internal.h"
#include "tests/support/testkit.h"

namespace {

class InfoStoreTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        std::memset(&record_, 0, sizeof record_);
        record_.version = NOL_PRNINFOEX_VERSION;
        live_ = plattest::LiveHeapBlocks();
    }
    void TearDown() override {
        nol::FreeRecordContents(&record_);
        EXPECT_EQ(plattest::LiveHeapBlocks(), live_) << "the record leaks";
        RootTest::TearDown();
    }
    InfoNode* Add(nol::List list, DWORD size, WORD id) {
        InfoNode* node = nol::NewNode(size);
        node->id = id;
        nol::AddNode(&record_, list, node);
        return node;
    }
    static std::vector<WORD> Ids(const InfoNode* head) {
        std::vector<WORD> ids;
        for (; head; head = head->next) ids.push_back(head->id);
        return ids;
    }
    PrnInfoEx record_;
    long live_ = 0;
};

TEST_F(InfoStoreTest, NodesAreZeroFilledAndAppendedInOrder) {
    InfoNode* node = nol::NewNode(nol::kTrayNodeSize);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->size, nol::kTrayNodeSize);
    EXPECT_EQ(GlobalSize(node), nol::kTrayNodeSize);
    auto* tray = reinterpret_cast<TrayNode*>(node);
    EXPECT_EQ(tray->next, nullptr);
    EXPECT_EQ(tray->id | tray->paperSize | tray->paperLevel | tray->media | tray->flags, 0);
    node->id = 3;
    EXPECT_EQ(nol::AddNode(&record_, nol::List::TrayInfo, node), 1);
    EXPECT_EQ(record_.pTrayInfo, node);  // the first addition sets the head
    Add(nol::List::TrayInfo, nol::kTrayNodeSize, 11);
    Add(nol::List::TrayInfo, nol::kTrayNodeSize, 1);
    EXPECT_EQ(Ids(record_.pTrayInfo), (std::vector<WORD>{3, 11, 1}));
    EXPECT_EQ(record_.trayCount, 3u);
    EXPECT_EQ(nol::AddNode(&record_, nol::List::TrayInfo, nullptr), 0);  // nothing to add
    EXPECT_EQ(record_.trayCount, 3u);
}

TEST_F(InfoStoreTest, ClearingFreesEveryNodeAndTouchesNoOtherList) {
    Add(nol::List::DeviceInfo, nol::kDeviceInfoNodeSize, 3);
    Add(nol::List::OutBinInfo, nol::kOutBinNodeSize, 1);
    // A node the caller allocated itself is freed the same way.
    auto* own = static_cast<InfoNode*>(GlobalAlloc(GPTR, nol::kDeviceInfoNodeSize));
    own->size = nol::kDeviceInfoNodeSize;
    own->id = 16;
    nol::AddNode(&record_, nol::List::DeviceInfo, own);
    long before = plattest::LiveHeapBlocks();
    EXPECT_EQ(nol::ClearList(&record_, nol::List::DeviceInfo), 1);
    EXPECT_EQ(plattest::LiveHeapBlocks(), before - 2);
    EXPECT_EQ(record_.pDeviceInfo, nullptr);
    EXPECT_EQ(record_.deviceInfoCount, 0u);
    EXPECT_EQ(record_.outBinCount, 1u);
    EXPECT_EQ(nol::ClearList(&record_, nol::List::DeviceInfo), 1);  // empty: harmless
    EXPECT_EQ(record_.deviceInfoCount, 0u);
}

TEST_F(InfoStoreTest, FindOrAddLinksANewNodeOnlyWhenTheIdIsMissing) {
    InfoNode* tray3 = nol::FindOrAddNode(&record_.pTrayInfo, nol::kTrayNodeSize, 3, &record_.trayCount);
    ASSERT_NE(tray3, nullptr);
    EXPECT_EQ(record_.pTrayInfo, tray3);
    EXPECT_EQ(tray3->size, nol::kTrayNodeSize);
    EXPECT_EQ(record_.trayCount, 1u);
    EXPECT_EQ(nol::FindOrAddNode(&record_.pTrayInfo, nol::kTrayNodeSize, 3, &record_.trayCount), tray3);
    EXPECT_EQ(record_.trayCount, 1u);
    InfoNode* lct = nol::FindOrAddNode(&record_.pTrayInfo, nol::kTrayNodeSize, 11, &record_.trayCount);
    EXPECT_EQ(tray3->next, lct);
    EXPECT_EQ(record_.trayCount, 2u);

    plattest::FailAllocationAfter(1);
    EXPECT_EQ(nol::FindOrAddNode(&record_.pTrayInfo, nol::kTrayNodeSize, 5, &record_.trayCount), nullptr);
    EXPECT_EQ(record_.trayCount, 2u);
    EXPECT_EQ(Ids(record_.pTrayInfo), (std::vector<WORD>{3, 11}));
}

TEST_F(InfoStoreTest, RepeatedIdsStayAndTheFirstIsFound) {
    InfoNode* msu = Add(nol::List::DeviceInfo, nol::kDeviceInfoNodeSize, 3);
    Add(nol::List::DeviceInfo, nol::kDeviceInfoNodeSize, 16);
    Add(nol::List::DeviceInfo, nol::kDeviceInfoNodeSize, 3);
    EXPECT_EQ(record_.deviceInfoCount, 3u);
    EXPECT_TRUE(nol::HasDeviceInfo(&record_, 3));
    EXPECT_FALSE(nol::HasDeviceInfo(&record_, 135));
    EXPECT_EQ(nol::FindNode(record_.pDeviceInfo, 3), msu);
    EXPECT_EQ(nol::FindNode(nullptr, 3), nullptr);
}

TEST_F(InfoStoreTest, RemoveUnlinksAndFreesOnlyAListedNode) {
    InfoNode* a = Add(nol::List::DeviceInfo, nol::kDeviceInfoNodeSize, 1);
    InfoNode* b = Add(nol::List::DeviceInfo, nol::kDeviceInfoNodeSize, 2);
    Add(nol::List::DeviceInfo, nol::kDeviceInfoNodeSize, 3);
    long before = plattest::LiveHeapBlocks();
    record_.pDeviceInfo = nol::RemoveNode(record_.pDeviceInfo, b);
    EXPECT_EQ(Ids(record_.pDeviceInfo), (std::vector<WORD>{1, 3}));
    record_.pDeviceInfo = nol::RemoveNode(record_.pDeviceInfo, a);  // the head
    EXPECT_EQ(Ids(record_.pDeviceInfo), (std::vector<WORD>{3}));
    EXPECT_EQ(plattest::LiveHeapBlocks(), before - 2);
    InfoNode* stranger = nol::NewNode(nol::kDeviceInfoNodeSize);
    EXPECT_EQ(nol::RemoveNode(record_.pDeviceInfo, stranger), record_.pDeviceInfo);
    GlobalFree(stranger);  // still ours: the store left it alone
    record_.deviceInfoCount = 1;
}

TEST_F(InfoStoreTest, EngineStatusCarriesTheFullCodeAndAnEmptyText) {
    ASSERT_TRUE(nol::AddEngineStatus(&record_, 1041000));
    ASSERT_EQ(record_.engineStatusCount, 1u);
    auto* node = reinterpret_cast<EngineStatusNode*>(record_.pEngineStatus);
    EXPECT_EQ(node->size, 280u);
    EXPECT_EQ(node->id, WORD(1041000 & 0xFFFF));
    EXPECT_EQ(node->code, 1041000u);
    EXPECT_EQ(node->text[0], 0);
    plattest::FailAllocationAfter(1);
    EXPECT_FALSE(nol::AddEngineStatus(&record_, DWORD(-254)));  // no memory: left out, list consistent
    EXPECT_EQ(record_.engineStatusCount, 1u);
    EXPECT_EQ(node->next, nullptr);
}

TEST_F(InfoStoreTest, TextsAreExactCopiesAndReplacingFreesTheOld) {
    EXPECT_EQ(nol::SetText(&record_, nol::Text::ModelName, "VDLX 4500"), 1);
    ASSERT_NE(record_.pModelName, nullptr);
    EXPECT_STREQ(record_.pModelName, "VDLX 4500");
    EXPECT_EQ(GlobalSize(record_.pModelName), 10u);
    long withOne = plattest::LiveHeapBlocks();
    EXPECT_EQ(nol::SetText(&record_, nol::Text::ModelName, "VDLX 9000 PS"), 1);
    EXPECT_EQ(plattest::LiveHeapBlocks(), withOne);
    EXPECT_STREQ(record_.pModelName, "VDLX 9000 PS");

    plattest::FailAllocationAfter(1);
    EXPECT_EQ(nol::SetText(&record_, nol::Text::KpsVersion, "3010.105"), 0);
    EXPECT_EQ(record_.pKPSVersion, nullptr);
    ASSERT_TRUE(nol::SetText(&record_, nol::Text::SysVersion, "1.00"));
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(nol::SetText(&record_, nol::Text::SysVersion, "1.01"), 0);
    EXPECT_EQ(record_.pSYSVersion, nullptr);  // the old text is gone as well
}

TEST_F(InfoStoreTest, NameLookupAnswersTheRowOrTheEndValue) {
    struct Case {
        const char* text;
        const nol::NameRow* table;
        DWORD value;
    } cases[] = {
        {"VDLX Office Series", nol::kModelNames, 255},
        {"anything else", nol::kModelNames, 255},
        {"vdlx office series", nol::kModelNames, 255},
        {"Courier", nol::kFontNames, 0},
        {"PLAIN", nol::kMediaNames, 0},
        {"VDLX", nol::kDeviceIdEmulations, 0},
        {nullptr, nol::kModelNames, 0xFFFFFFFFu},
        {"x", nullptr, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(nol::LookUpName(c.text, c.table), c.value) << (c.text ? c.text : "null");
    const nol::NameRow rows[] = {{"A", 1}, {"B", 2}, {"A", 3}, {nullptr, 9}};
    EXPECT_EQ(nol::LookUpName("A", rows), 1u);
    EXPECT_EQ(nol::LookUpName("AB", rows), 9u);
}

}  // namespace
