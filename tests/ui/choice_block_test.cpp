// The request side of the compact choice block: a marked request of an outside program
// decoded into settings of the DEVMODE that carries it, the operations that rebuild the
// settings, and the request merged with a caller's DEVMODE.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/testing.h"
#include "tests/ui/devmode_image.h"
#include "tests/ui/ui_fixture.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_choice_block.h"

namespace {

using uitest::UiContextTest;

constexpr uint32_t kRequestBlock = 285;
constexpr DWORD kDocument = UI_APPLY_DOCUMENT | DM_IN_BUFFER;
constexpr WORD kFinisher50 = 10083;  // a finisher whose trays are codes 42 and 43
constexpr WORD kFinisher1000 = 10049;

class ChoiceBlockTest : public UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        // No finisher is installed unless a test says so.
        for (const FinisherCodeRow* row = UiFindSetFinisherRow(ctx_); row->item != 0; row = UiFindSetFinisherRow(ctx_))
            StgSetItemValue(ctx_, row->item, 0);
    }
    BYTE* Own() { return DmGetContextDevmode(ctx_); }
    std::vector<BYTE> Input() { return uitest::ContextDevmode(ctx_); }
    static DEVMODEW* Dm(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
    uint64_t Item(WORD id) { return StgGetItemValue(ctx_, id, nullptr); }
    // A copy of the context's DEVMODE carrying a request (byte, value pairs), marked.
    std::vector<BYTE> Request(std::initializer_list<std::pair<int, int>> bytes, BYTE marker = 1) {
        BYTE block[UI_CHOICE_BLOCK_SIZE] = {};
        block[1] = marker;
        for (auto [at, value] : bytes) block[at] = BYTE(value);
        std::vector<BYTE> dm = Input();
        std::copy(block, block + UI_CHOICE_BLOCK_SIZE, dm.begin() + kRequestBlock);
        return dm;
    }
    // Decodes the request; the context's own DEVMODE must come out as it went in.
    int Decode(std::vector<BYTE>* dm) {
        const std::vector<BYTE> own = Input();
        int result = UiApplyCompactChoiceBlock(ctx_, dm->data());
        EXPECT_EQ(Input(), own);
        return result;
    }
    uint64_t ItemIn(const std::vector<BYTE>& dm, WORD id) { return uitest::ItemIn(ctx_, dm, id); }
    // What the item holds after -1 was written into it.
    uint64_t Unknown(WORD id) {
        const uint64_t kept = Item(id);
        StgSetItemValue(ctx_, id, ~uint64_t(0));
        const uint64_t value = Item(id);
        StgSetItemValue(ctx_, id, kept);
        return value;
    }
    // Puts an item into the context before a request is made of its DEVMODE.
    void Put(WORD id, uint64_t value) {
        StgSetItemValue(ctx_, id, value);
        ASSERT_EQ(Item(id), value) << id;
    }
};

TEST_F(ChoiceBlockTest, RequestWithoutTheMarkerIsIgnored) {
    for (BYTE marker : {0, 2, 255}) {
        for (BYTE operation : {0, 2, 4}) {
            std::vector<BYTE> dm = Request({{0, operation}, {7, 3}, {10, 150}}, marker);
            const std::vector<BYTE> sent = dm;
            ctx_->state->refreshFlags = 0;
            EXPECT_EQ(Decode(&dm), 1);
            EXPECT_EQ(dm, sent) << int(marker) << " " << int(operation);
            EXPECT_EQ(ctx_->state->refreshFlags, 0u);
        }
    }
    // A DEVMODE of other sizes holds no block where the exchange puts it.
    std::vector<BYTE> dm = Request({{7, 3}});
    Dm(dm)->dmDriverExtra = 100;
    const std::vector<BYTE> sent = dm;
    EXPECT_EQ(Decode(&dm), 1);
    EXPECT_EQ(dm, sent);
}

TEST_F(ChoiceBlockTest, ResolutionRequestChangesTheResolutionAlone) {
    Put(38, 300);
    DmApplyResolutionItems(Own(), ctx_);
    // The same DEVMODE with and without the marker: only the resolution differs.
    std::vector<BYTE> plain = Request({{7, 2}}, 0), marked = Request({{7, 2}});
    const std::vector<BYTE> before(ctx_->buffer->bytes, ctx_->buffer->bytes + STG_SETTINGS_BUFFER_SIZE);
    ASSERT_EQ(UiApplyDevmode(ctx_, plain.data(), kDocument), 1);
    EXPECT_FALSE(ctx_->state->refreshFlags & UI_APPLY_CHOICE_BLOCK);
    std::vector<uint64_t> unmarked;
    for (int i = 0; i < ctx_->itemTable->count; ++i) unmarked.push_back(StgReadItem(ctx_, &ctx_->itemTable->items[i]));
    ASSERT_EQ(Item(38), 300u);

    std::memcpy(ctx_->buffer->bytes, before.data(), before.size());
    ASSERT_EQ(UiApplyDevmode(ctx_, marked.data(), kDocument), 1);
    EXPECT_TRUE(ctx_->state->refreshFlags & UI_APPLY_CHOICE_BLOCK);
    EXPECT_EQ(Item(38), 600u);
    // Besides the request block itself, only the resolution's other forms follow: its
    // vertical half (39) and the public fields dmPrintQuality and dmYResolution.
    for (int i = 0; i < ctx_->itemTable->count; ++i) {
        ItemDescriptor* item = &ctx_->itemTable->items[i];
        if (item->id == 38 || item->id == 39 || item->id == 14 || item->id == 17 || item->id == QDV_qdmQcomMember)
            continue;
        EXPECT_EQ(StgReadItem(ctx_, item), unmarked[size_t(i)]) << item->id;
    }
    // The request is spent: the context keeps no marked block, so a later merge of its
    // own DEVMODE leaves a resolution chosen since then alone.
    const std::vector<BYTE> own = Input();
    EXPECT_TRUE(std::all_of(own.begin() + kRequestBlock, own.begin() + kRequestBlock + UI_CHOICE_BLOCK_SIZE,
                            [](BYTE b) { return b == 0; }));
    Put(38, 300);
    DmApplyResolutionItems(Own(), ctx_);
    std::vector<BYTE> again = Input();
    ASSERT_EQ(UiApplyDevmode(ctx_, again.data(), kDocument), 1);
    EXPECT_EQ(Item(38), 300u);
}

TEST_F(ChoiceBlockTest, ZoomCodesAndPercentages) {
    const std::pair<int, uint64_t> cases[] = {{16388, 80}, {150, 150}, {16385, 67}, {16386, 70},
                                              {16391, 115}, {16392, 16392}, {25, 25}};
    for (auto [code, percent] : cases) {
        Put(QDV_qdmFuncSelectScale, 0);
        Put(QDV_qdmScaleType, 0);
        Put(QDV_qdmScaleH, 100);
        std::vector<BYTE> dm = Request({{10, code & 0xff}, {11, code >> 8}});
        ASSERT_EQ(Decode(&dm), 1);
        EXPECT_EQ(ItemIn(dm, QDV_qdmScaleH), percent) << code;
        EXPECT_EQ(ItemIn(dm, QDV_qdmFuncSelectScale), 1u) << code;
        EXPECT_EQ(ItemIn(dm, QDV_qdmScaleType), 1u) << code;
    }
    // Zoom 0 leaves the three alone.
    Put(QDV_qdmFuncSelectScale, 0);
    std::vector<BYTE> dm = Request({{7, 2}});
    ASSERT_EQ(Decode(&dm), 1);
    EXPECT_EQ(ItemIn(dm, QDV_qdmScaleH), 100u);
    EXPECT_EQ(ItemIn(dm, QDV_qdmFuncSelectScale), 0u);
}

TEST_F(ChoiceBlockTest, OutputTrayCodesAndTheFinishersTrays) {
    struct Case {
        int code;
        bool finisher;
        uint64_t tray;
    };
    const Case cases[] = {
        {14, true, 43}, {15, true, 42}, {14, false, 0}, {15, false, 0}, {1, false, 0},  {2, false, 2},
        {3, false, 13}, {4, false, 4},  {5, false, 15}, {13, false, 23}, {16, false, 14}, {17, false, 1},
    };
    for (const Case& c : cases) {
        Put(kFinisher50, c.finisher ? 1 : 0);
        Put(QDV_qdmOutputTrayID, 7);
        std::vector<BYTE> dm = Request({{6, c.code}});
        ASSERT_EQ(Decode(&dm), 1);
        EXPECT_EQ(ItemIn(dm, QDV_qdmOutputTrayID), c.tray) << c.code << " " << c.finisher;
    }
    Put(kFinisher50, 0);
    std::vector<BYTE> dm = Request({{6, 18}});
    ASSERT_EQ(Decode(&dm), 1);
    EXPECT_EQ(ItemIn(dm, QDV_qdmOutputTrayID), Unknown(QDV_qdmOutputTrayID));
}

TEST_F(ChoiceBlockTest, FeaturesSwitchOnWithTheirTypesAndOff) {
    constexpr uint64_t kUnknown = ~uint64_t(0);
    struct Case {
        int byte, code;
        std::vector<std::pair<WORD, uint64_t>> items;
    };
    const Case cases[] = {
        {2, 1, {{58, 0}, {94, 9}}},  // off keeps the type
        {2, 3, {{58, 1}, {94, 2}}},
        {2, 20, {{58, 1}, {94, kUnknown}}},
        {3, 3, {{61, 1}, {119, 4}, {QDV_dmCollate, 1}}},
        {3, 4, {{61, 1}, {119, 6}, {QDV_dmCollate, 1}}},
        {3, 1, {{61, 0}, {119, 9}, {QDV_dmCollate, 0}}},
        {4, 4, {{62, 1}, {120, 3}}},
        {4, 1, {{62, 0}, {120, 9}}},
        {5, 2, {{63, 1}, {121, 34}}},
        {5, 3, {{63, 1}, {121, 33}}},
        {5, 4, {{63, 1}, {121, 50}}},
        {5, 5, {{63, 1}, {121, 49}}},
        {5, 8, {{63, 1}, {121, 65}}},
        {5, 9, {{63, 1}, {121, 67}}},
        {5, 11, {{63, 1}, {121, 50}}},
        {5, 12, {{63, 1}, {121, 49}}},
        {5, 10, {{63, 1}, {121, 66}}},
        {5, 13, {{63, 1}, {121, kUnknown}}},
        {12, 3, {{56, 1}, {91, 1}, {92, 2}}},
        {12, 7, {{56, 1}, {91, 2}, {92, 38}}},
        {12, 8, {{56, 1}, {91, kUnknown}, {92, kUnknown}}},
        {12, 1, {{56, 0}, {91, 9}, {92, 9}}},
        {7, 3, {{38, 1200}}},
        {7, 1, {{38, 400}}},
        {7, 4, {{38, kUnknown}}},
        {8, 2, {{173, 1}}},
        {8, 1, {{173, 0}}},
        {13, 10, {{46, 43}}},
        {13, 18, {{46, 269}}},
        {13, 16, {{46, kUnknown}}},
    };
    const WORD touched[] = {58, 94, 61, 119, 62, 120, 63, 121, 56, 91, 92, QDV_dmCollate, 38, 173, 46};
    auto IsSwitch = [](WORD id) { return id == 56 || id == 58 || id == 61 || id == 62 || id == 63; };
    for (const Case& c : cases) {
        // Every item starts at 9, the on/off items off (or on where the case ends off).
        for (WORD id : touched) Put(id, IsSwitch(id) ? 0 : 9);
        // Stapling needs a finisher that staples the page as it lies.
        Put(kFinisher1000, c.byte == 5 ? 1 : 0);
        for (auto [id, value] : c.items)
            if (value <= 1) Put(id, 1 - value);
        std::vector<BYTE> dm = Request({{c.byte, c.code}});
        ASSERT_EQ(Decode(&dm), 1);
        for (auto [id, value] : c.items) {
            EXPECT_EQ(ItemIn(dm, id), value == kUnknown ? Unknown(id) : value)
                << "byte " << c.byte << " code " << c.code << " item " << id;
        }
    }
}

TEST_F(ChoiceBlockTest, NupTwoUpFollowsTheOrientation) {
    for (auto [orientation, type] : {std::pair{DMORIENT_PORTRAIT, 1}, std::pair{DMORIENT_LANDSCAPE, 3}}) {
        Put(QDV_dmOrientation, uint64_t(orientation));
        Put(56, 0);
        std::vector<BYTE> dm = Request({{12, 2}});
        ASSERT_EQ(Decode(&dm), 1);
        EXPECT_EQ(ItemIn(dm, 56), 1u);
        EXPECT_EQ(ItemIn(dm, 91), 1u);
        EXPECT_EQ(ItemIn(dm, 92), uint64_t(type)) << orientation;
    }
}

TEST_F(ChoiceBlockTest, DecodedResolutionAndDuplexReachTheDevmodesFields) {
    Put(38, 300);
    Put(58, 0);
    std::vector<BYTE> dm = Request({{7, 3}, {2, 2}});
    Dm(dm)->dmPrintQuality = 300;
    Dm(dm)->dmDuplex = DMDUP_SIMPLEX;
    ASSERT_EQ(Decode(&dm), 1);
    EXPECT_EQ(Dm(dm)->dmPrintQuality, 1200);
    EXPECT_NE(Dm(dm)->dmDuplex, DMDUP_SIMPLEX);
}

TEST_F(ChoiceBlockTest, ChoiceItemsAnswerTheirBits) {
    const std::pair<WORD, DWORD> bits[] = {{QDV_qdmJobBinder, 0x1}, {38, 0x2}, {53, 0x8}, {89, 0x800},
                                           {94, 0x4000}, {173, 0x40000}};
    for (auto [id, bit] : bits) {
        Put(id, 0);
        EXPECT_EQ(UiSetChoiceItem(ctx_, id, 1), bit) << id;
        EXPECT_EQ(Item(id), 1u) << id;
    }
    // Any other item is not set.
    for (WORD id : {WORD(QDV_dmCollate), WORD(QDV_wdmCtrlWorkPrompt), WORD(0)}) {
        if (id) Put(id, 0);
        EXPECT_EQ(UiSetChoiceItem(ctx_, id, 1), 0u) << id;
        if (id) {
            EXPECT_EQ(Item(id), 0u) << id;
        }
    }
}

TEST_F(ChoiceBlockTest, ActionsRunForTheItemsOfTheMaskOnly) {
    // The demo model sends stapled jobs to the shift bin of its finisher, sorted.
    Put(kFinisher1000, 1);
    const DWORD stapleBit = UiSetChoiceItem(ctx_, 63, 1);
    ASSERT_EQ(stapleBit, 0x200u);
    Put(QDV_qdmOutputTrayID, 2);
    Put(QDV_qdmSortType, 0);
    UiRunChoiceItemActions(ctx_, 0x2 | 0x8);  // resolution and output tray
    EXPECT_EQ(Item(QDV_qdmOutputTrayID), 2u);
    EXPECT_EQ(Item(QDV_qdmSortType), 0u);
    UiRunChoiceItemActions(ctx_, stapleBit);
    const uint64_t shiftBin = Item(QDV_qdmOutputTrayID);
    EXPECT_NE(shiftBin, 2u);
    EXPECT_NE(Item(QDV_qdmSortType), 0u);

    // A request that staples runs them after its codes, over the tray it asked for.
    Put(63, 0);
    Put(QDV_qdmOutputTrayID, 2);
    std::vector<BYTE> dm = Request({{5, 2}, {6, 4}});
    ASSERT_EQ(Decode(&dm), 1);
    EXPECT_EQ(ItemIn(dm, QDV_qdmOutputTrayID), shiftBin);
}

TEST_F(ChoiceBlockTest, ResetOperationBringsBackTheDefaults) {
    Put(38, 300);
    Put(173, 1);
    std::vector<BYTE> dm = Request({{0, 2}, {7, 3}});
    ctx_->state->refreshFlags = 0;
    ASSERT_EQ(UiApplyCompactChoiceBlock(ctx_, dm.data()), 1);
    EXPECT_EQ(ctx_->state->refreshFlags, UI_APPLY_CHOICE_BLOCK);
    // The context is rebuilt from defaults, and the DEVMODE carries them.
    EXPECT_EQ(Item(38), 600u);
    EXPECT_EQ(Item(173), 0u);
    EXPECT_EQ(dm, Input());
}

TEST_F(ChoiceBlockTest, DeviceOperationsAnswer0WhenTheDeviceCannotBeAsked) {
    // The demo printer has no bidirectional channel.
    Put(38, 300);
    std::vector<BYTE> dm = Request({{0, 3}, {7, 3}});
    const std::vector<BYTE> sent = dm;
    EXPECT_EQ(Decode(&dm), 0);
    EXPECT_EQ(dm, sent);
    // Operation 4 has rebuilt the defaults and handed them over before it asks.
    dm = Request({{0, 4}, {7, 3}});
    EXPECT_EQ(UiApplyCompactChoiceBlock(ctx_, dm.data()), 0);
    EXPECT_EQ(Item(38), 600u);
    EXPECT_EQ(dm, Input());
}

TEST_F(ChoiceBlockTest, QueryOperationHandsOverWhatTheDeviceSaid) {
    // A printer with a bidirectional channel to a device of two trays.
    std::error_code ec;
    std::filesystem::copy_file(testkit::BuildDir() + "/lib/Solva64.dll", Host(DriverFolder() + u"Solva64.dll"), ec);
    ASSERT_FALSE(ec) << ec.message();
    HANDLE printer = AddPrinter(u"B1", u"", PRINTER_ATTRIBUTE_ENABLE_BIDI);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\BidiDevices", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              LONG(ERROR_SUCCESS));
    const std::u16string file = u"C:\\_vdlx\\device.ini";
    RegSetValueExW(key, u"B1", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()), DWORD((file.size() + 1) * 2));
    RegCloseKey(key);
    WriteFile(file, "[Device]\nModel=VDLX 5000\n[Answers]\n1=3 70\n20=23 58\n21=1 3\n23=4 4\n");
    SettingsContext* ctx = Open(0, STG_MODE_UI, printer);
    ASSERT_NE(ctx, nullptr);
    open_.push_back(ctx);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Models", CmnGetDriverName(ctx), u"VDLX 5000", CmnGetModelIniPath(ctx)));

    std::vector<BYTE> dm = uitest::ContextDevmode(ctx);
    dm[kRequestBlock] = 3;
    dm[kRequestBlock + 1] = 1;
    DmWriteBidiActive(DmGetContextDevmode(ctx), 0);
    EXPECT_EQ(UiApplyCompactChoiceBlock(ctx, dm.data()), 1);
    EXPECT_EQ(StgGetItemValue(ctx, 10111, nullptr), 1u);
    EXPECT_EQ(DmReadBidiActive(dm.data()), 1);
    EXPECT_EQ(dm, uitest::ContextDevmode(ctx));
}

TEST_F(ChoiceBlockTest, WithoutMemoryTheRequestIsNotDecoded) {
    Put(38, 300);
    std::vector<BYTE> dm = Request({{7, 3}});
    const std::vector<BYTE> sent = dm, own = Input();
    plattest::FailAllocationAfter(1);
    const int result = UiApplyCompactChoiceBlock(ctx_, dm.data());
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dm, sent);
    EXPECT_EQ(Input(), own);
}

}  // namespace

// The module's copy of the common library merges a caller's DEVMODE with the
// module's own merge, which decodes a marked request; the least form does not.
TEST_F(ChoiceBlockTest, TheCommonLibrarysMergeIsTheModulesOwn) {
    for (bool own : {false, true}) {
        if (own)
            UiSetCommonServices();
        else
            CmnSetUiServices(nullptr);
        Put(38, 300);
        DmApplyResolutionItems(Own(), ctx_);
        std::vector<BYTE> dm = Request({{7, 2}});
        EXPECT_EQ(CmnApplyUiDevmode(ctx_, dm.data(), kDocument), 1);
        EXPECT_EQ(Item(38), own ? 600u : 300u) << own;
    }
}
