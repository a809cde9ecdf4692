// The printer's items in printer data and in the settings INI: value names, types
// and sizes, the packed groups, writes that would change nothing, and loads.
#include <cstring>

#include "platform/testing.h"
#include "tests/common/persist/persist_fixture.h"
#include "data/item_ids.h"

namespace {

using persisttest::Bytes;
using persisttest::kSettingsIni;

class PrinterItemsTest : public persisttest::PersistTest {};

void SetItemText(SettingsContext* ctx, WORD id, const char16_t* text) {
    ASSERT_NE(StgWriteItemText(ctx, StgFindItem(ctx, id), text), nullptr) << id;
}

std::string ItemBytes(SettingsContext* ctx, WORD id) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    return std::string(reinterpret_cast<char*>(StgItemAddress(ctx, item)), STG_TYPE_LENGTH(item->typeWord));
}

// Every kind of value the printer data keeps: set, saved, stored bytes as the format
// says, and read back by a new context of the printer.
TEST_F(PrinterItemsTest, EveryValueKindRoundTripsThroughPrinterData) {
    const struct {
        WORD item;
        uint64_t value;  // numbers and bits
        const char16_t* text;
        const char16_t* name;
        DWORD type;
        std::string bytes;
    } rows[] = {
        {10014, 1, nullptr, u"Duplex", REG_BINARY, Bytes({1, 0, 0, 0})},
        {10111, 1, nullptr, u"Tray1Field", REG_BINARY, Bytes({1, 0, 0, 0})},
        {10175, 9, nullptr, u"Tray1Paper", REG_BINARY, Bytes({9, 0})},
        {10012, 262144, nullptr, u"RAM", REG_BINARY, Bytes({0, 0, 4, 0})},
        {10110, 0xfffffffe, nullptr, u"1StepNum", REG_BINARY, Bytes({0xfe, 0xff, 0xff, 0xff})},
        {10013, 200, nullptr, u"RAMType", REG_BINARY, Bytes({200})},
        {10276, uint64_t(uint32_t(-5)), nullptr, u"CoverTray", REG_BINARY, Bytes({0xfb, 0xff})},
        {10275, 1, nullptr, u"Logging", REG_DWORD, Bytes({1, 0, 0, 0})},
        {10274, 0, u"ABC", u"Other", REG_BINARY, std::string("ABC") + std::string(30, '\0')},
        {1452, 0, u"Upper", u"Tray1", REG_BINARY, std::string("Upper") + std::string(12, '\0')},
        {10273, 0, u"12345678", u"DllUserCode", REG_BINARY, std::string("12345678") + std::string(1, '\0')},
    };
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    for (const auto& r : rows) {
        if (r.text) {
            SetItemText(ctx, r.item, r.text);
        } else {
            StgSetItemValue(ctx, r.item, r.value);
        }
    }
    ASSERT_TRUE(PrsSaveItems(printer_, ctx, IB_PRINTER, PRS_SAVE_ALWAYS));
    for (const auto& r : rows) {
        std::string bytes;
        DWORD type = 0;
        ASSERT_TRUE(Stored(r.name, &bytes, &type)) << r.item;
        EXPECT_EQ(type, r.type) << r.item;
        EXPECT_TRUE(testkit::BytesEqual(bytes.data(), r.bytes.data(), r.bytes.size())) << r.item;
        EXPECT_EQ(bytes.size(), r.bytes.size()) << r.item;
    }
    SettingsContext* again = Open(0, STG_MODE_DRIVER_API, OpenPrinter(u"P1"));
    ASSERT_NE(again, nullptr);
    open_.push_back(again);
    for (const auto& r : rows) EXPECT_EQ(ItemBytes(again, r.item), ItemBytes(ctx, r.item)) << r.item;
}

// The settings INI keeps the storage-kind-2 items in the printer's section.
TEST_F(PrinterItemsTest, SettingsIniItemsRoundTripInTheirTextForms) {
    SettingsContext* ctx = Keep();
    StgSetItemValue(ctx, 209, 3);
    StgSetItemValue(ctx, 348, 0xfffffff0u);
    SetItemText(ctx, 953, u"C:\\forms\\overlay.dat");
    StgSetItemValue(ctx, 211, 1);
    StgSetItemValue(ctx, 217, 1);
    ASSERT_TRUE(PrsSaveItems(printer_, ctx, IB_DEVMODE, 0));
    ASSERT_TRUE(PrsSaveItems(printer_, ctx, IB_EXTENDED, 0));
    EXPECT_EQ(Ini(kSettingsIni, u"P1", u"PrnMethod"), u"3");
    EXPECT_EQ(Ini(kSettingsIni, u"P1", u"FrontFunc"), u"4294967280");
    EXPECT_EQ(Ini(kSettingsIni, u"P1", u"OverlayDataPath"), u"C:\\forms\\overlay.dat");
    EXPECT_EQ(Get(ctx, 214), 1u);  // on by default
    EXPECT_EQ(Ini(kSettingsIni, u"P1", u"qdmAction"), u"73");
    // The single action keys are not written.
    EXPECT_EQ(Ini(kSettingsIni, u"P1", u"ACT_SECUREPRINT"), u"(absent)");

    SettingsContext* again = Open(0, STG_MODE_DRIVER_API, OpenPrinter(u"P1"));
    ASSERT_NE(again, nullptr);
    open_.push_back(again);
    EXPECT_EQ(Get(again, 209), 3u);
    EXPECT_EQ(Get(again, 348), 0xfffffff0u);
    EXPECT_EQ(ItemBytes(again, 953), ItemBytes(ctx, 953));
    EXPECT_EQ(Get(again, 211), 1u);
    EXPECT_EQ(Get(again, 212), 0u);
    EXPECT_EQ(Get(again, 217), 1u);
}

// A reload finds every key the profile would find, however the file spells it and
// however many other keys the section holds, and what another writer put there
// since the last load: the plain load of the printer data and the load of the items
// the feature modules keep by name (the first chapter tray switch, item 997) alike.
TEST_F(PrinterItemsTest, ReloadFindsKeysAsTheProfileReadsThem) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    const std::u16string chapters = StgGetItemKeyName(ctx, QDV_wdmChapterUseTray1);
    ASSERT_FALSE(chapters.empty());
    std::u16string manyKeys;
    for (int i = 0; i < 400; ++i) manyKeys += u"qdmUnusedKeyNumber" + testkit::Utf16(std::to_string(i)) + u"=1\r\n";
    std::u16string upper = chapters, lower = chapters;
    for (auto& c : upper) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    for (auto& c : lower) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    const struct {
        const char* what;
        std::u16string section;  // the printer's section as the file holds it
        uint64_t frontFunc;      // item 348 after the reload
        uint64_t chapterTray;    // item 997 after the load by name
    } rows[] = {
        {"as written", u"[P1]\r\nPrnMethod=2\r\nFrontFunc=7\r\n" + chapters + u"=3\r\n", 7, 3},
        {"other case", u"[p1]\r\nPRNMETHOD=2\r\nfrontfunc=8\r\n" + upper + u"=4\r\n", 8, 4},
        {"blanks about the name", u"[P1]\r\nPrnMethod=2\r\n  FrontFunc\t = 9\r\n \t" + lower + u" =5\r\n", 9, 5},
        {"behind many keys", u"[P1]\r\n" + manyKeys + u"PrnMethod=2\r\nFrontFunc=10\r\n" + chapters + u"=6\r\n", 10, 6},
        {"in a second section of the name",
         u"[P1]\r\nPrnMethod=2\r\n[P1]\r\nFrontFunc=11\r\n" + chapters + u"=7\r\n", 0, 0},
        {"missing", u"[P1]\r\nPrnMethod=2\r\n", 0, 0},
    };
    for (const auto& r : rows) {
        // Loaded once before the file changes, so that only a fresh read finds the keys.
        ASSERT_TRUE(PrsLoadPrinterData(printer_, 1, ctx));
        ASSERT_TRUE(PrsLoadItems(printer_, ctx, IB_EXTENDED, PRS_MODE_BY_NAME, nullptr));
        WriteFile(kSettingsIni, testkit::Utf8(r.section));
        StgSetItemValue(ctx, 209, 0);
        StgSetItemValue(ctx, 348, 0);
        StgSetItemValue(ctx, QDV_wdmChapterUseTray1, 0);
        ASSERT_TRUE(PrsLoadPrinterData(printer_, 1, ctx));
        EXPECT_EQ(Get(ctx, 209), 2u) << r.what;
        EXPECT_EQ(Get(ctx, 348), r.frontFunc) << r.what;
        ASSERT_TRUE(PrsLoadItems(printer_, ctx, IB_EXTENDED, PRS_MODE_BY_NAME, nullptr));
        EXPECT_EQ(Get(ctx, QDV_wdmChapterUseTray1), r.chapterTray) << r.what;
        // And a key the context itself then writes is found by the next reload.
        StgSetItemValue(ctx, 348, 0);
        StgSetItemValue(ctx, QDV_wdmChapterUseTray1, 0);
        SetIni(kSettingsIni, u"P1", u"FrontFunc", u"12");
        SetIni(kSettingsIni, u"P1", chapters, u"8");
        ASSERT_TRUE(PrsLoadPrinterData(printer_, 1, ctx));
        EXPECT_EQ(Get(ctx, 348), 12u) << r.what;
        ASSERT_TRUE(PrsLoadItems(printer_, ctx, IB_EXTENDED, PRS_MODE_BY_NAME, nullptr));
        EXPECT_EQ(Get(ctx, QDV_wdmChapterUseTray1), 8u) << r.what;
    }
}

TEST_F(PrinterItemsTest, PackedLockGroupsAreStoredBitExact) {
    SettingsContext* ctx = Keep();
    for (WORD id : {10386, 10417, 10419, 10426, 10433}) StgSetItemValue(ctx, id, 1);
    ASSERT_TRUE(PrsSaveItems(printer_, ctx, IB_PRINTER, PRS_SAVE_ALWAYS));
    std::string bytes;
    DWORD type = 0;
    ASSERT_TRUE(Stored(u"qdmLockInfo", &bytes, &type));
    EXPECT_EQ(bytes, Bytes({0x01, 0, 0, 0x80}));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    ASSERT_TRUE(Stored(u"qdmLock000InfoBit", &bytes));
    EXPECT_EQ(bytes, Bytes({0x02}));
    ASSERT_TRUE(Stored(u"qdmLock001InfoBit", &bytes));
    EXPECT_EQ(bytes, Bytes({0x81}));
    // The members are never stored one by one.
    for (WORD id = 10386; id <= 10433; ++id) EXPECT_EQ(StgFindItem(ctx, id)->iniKey, nullptr) << id;

    // A stored word sets exactly its bits in a new context.
    Store(u"qdmLockInfo", Bytes({0x04, 0, 0, 0}));
    Store(u"qdmLock000InfoBit", Bytes({0x80}));
    Store(u"qdmLock001InfoBit", Bytes({0x00}));
    SettingsContext* again = Open(0, STG_MODE_DRIVER_API, OpenPrinter(u"P1"));
    ASSERT_NE(again, nullptr);
    open_.push_back(again);
    for (WORD id = 10386; id <= 10433; ++id) {
        bool on = id == 10388 || id == 10425;
        EXPECT_EQ(Get(again, id), on ? 1u : 0u) << id;
    }
}

TEST_F(PrinterItemsTest, FirstLoadOfAnEmptyPrinterCreatesTheCombinedValues) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    std::string bytes;
    ASSERT_TRUE(Stored(u"qdmLockInfo", &bytes));
    EXPECT_EQ(bytes.size(), 4u);
    ASSERT_TRUE(Stored(u"qdmLock000InfoBit", &bytes));
    EXPECT_EQ(bytes.size(), 1u);
    ASSERT_TRUE(Stored(u"qdmLock001InfoBit", &bytes));
    EXPECT_EQ(bytes.size(), 1u);
    EXPECT_EQ(Ini(kSettingsIni, u"P1", u"qdmAction"), u"8");  // the default word: item 214 on
    EXPECT_EQ(Get(ctx, 10014), 0u);  // nothing stored: defaults stay
}

TEST_F(PrinterItemsTest, ActionWordWinsOverTheSingleKeys) {
    SetIni(kSettingsIni, u"P1", u"qdmAction", u"5");
    SetIni(kSettingsIni, u"P1", u"ACT_PROOFPRINT", u"1");
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    for (WORD id = 211; id <= 226; ++id) EXPECT_EQ(Get(ctx, id), id == 211 || id == 213 ? 1u : 0u) << id;
}

// However the file spells them, as the profile finds them.
TEST_F(PrinterItemsTest, SingleActionKeysAreReadOnceAndCombined) {
    for (const char* section : {"[P1]\r\nACT_SECUREPRINT=1\r\nACT_FORMOVERLAY=1\r\n",
                                "[p1]\r\n act_SecurePrint =1\r\nother=2\r\nAct_FormOverlay\t=1\r\n"}) {
        WriteFile(kSettingsIni, section);
        SettingsContext* ctx = Open(0, STG_MODE_DRIVER_API, OpenPrinter(u"P1"));
        ASSERT_NE(ctx, nullptr);
        open_.push_back(ctx);
        // Items without a single key of their own keep their defaults (214 is on).
        for (WORD id = 211; id <= 226; ++id)
            EXPECT_EQ(Get(ctx, id), id == 211 || id == 214 || id == 217 ? 1u : 0u) << id << " " << section;
        EXPECT_EQ(Ini(kSettingsIni, u"P1", u"qdmAction"), u"73") << section;
    }
}

TEST_F(PrinterItemsTest, ShorterStoredValueLeavesNothingOfAnEarlierOne) {
    SettingsContext* ctx = Keep();
    SetItemText(ctx, 10274, u"ABCDEFGHIJKLMNOP");
    Store(u"Other", "XY");
    ItemDescriptor* other = StgFindItem(ctx, 10274);
    ASSERT_TRUE(PrsReadPrinterDataItem(printer_, ctx, other, 0, nullptr));
    EXPECT_EQ(ItemBytes(ctx, 10274), std::string("XY") + std::string(31, '\0'));
    // A value longer than its item is not read.
    StgSetItemValue(ctx, 10175, 5);
    Store(u"Tray1Paper", Bytes({9, 0, 0, 0}));
    EXPECT_FALSE(PrsReadPrinterDataItem(printer_, ctx, StgFindItem(ctx, 10175), 0, nullptr));
    EXPECT_EQ(Get(ctx, 10175), 5u);
    // A stored text that fills its item still ends inside it.
    Store(u"Other", std::string(33, 'Z'));
    ASSERT_TRUE(PrsReadPrinterDataItem(printer_, ctx, other, 0, nullptr));
    EXPECT_EQ(ItemBytes(ctx, 10274), std::string(32, 'Z') + std::string(1, '\0'));
}

TEST_F(PrinterItemsTest, SavesThatWouldChangeNothingWriteNothing) {
    SettingsContext* ctx = Keep();
    long before = plattest::PrinterDataWrites();
    ASSERT_TRUE(PrsSaveItems(printer_, ctx, IB_PRINTER, 0));
    EXPECT_EQ(plattest::PrinterDataWrites(), before);

    StgSetItemValue(ctx, 10014, 1);
    StgSetItemValue(ctx, 10420, 1);
    ASSERT_TRUE(PrsSaveItems(printer_, ctx, IB_PRINTER, 0));
    EXPECT_EQ(plattest::PrinterDataWrites(), before + 2);  // "Duplex" and "qdmLock000InfoBit"
    std::string bytes;
    ASSERT_TRUE(Stored(u"Duplex", &bytes));
    EXPECT_EQ(bytes, Bytes({1, 0, 0, 0}));

    // Every admitted value is written when asked.
    before = plattest::PrinterDataWrites();
    ASSERT_TRUE(PrsSaveItems(printer_, ctx, IB_PRINTER, PRS_SAVE_ALWAYS | PRS_SAVE_OPTIONS));
    EXPECT_GT(plattest::PrinterDataWrites(), before + 40);
}

// Only block 2 leaves out values equal to what the context found: a settings-INI key of
// blocks 1 and 3 that another process took out of the file comes back with the next
// save of its block, whether the item changed or not.
TEST_F(PrinterItemsTest, ASettingsIniKeyRemovedElsewhereComesBackWithTheNextSave) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(PrsSaveItems(printer_, ctx, -1, 0));
    const struct {
        const char16_t* key;
        WORD item;
        int block;
    } cases[] = {{u"PrnMethod", 209, IB_DEVMODE}, {u"FrontFunc", 348, IB_DEVMODE}, {u"OverlayDataPath", 953, IB_EXTENDED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.key));
        ItemDescriptor* item = StgFindItem(ctx, c.item);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(int(STG_TYPE_BLOCK(item->typeWord)), c.block);
        std::u16string stored = Ini(kSettingsIni, u"P1", c.key);
        ASSERT_NE(stored, u"(absent)");
        ASSERT_TRUE(WritePrivateProfileStringW(u"P1", c.key, nullptr, kSettingsIni));
        ASSERT_TRUE(PrsSaveItems(printer_, ctx, c.block, 0));
        EXPECT_EQ(Ini(kSettingsIni, u"P1", c.key), stored);
    }
}

TEST_F(PrinterItemsTest, ServedPrinterWithoutServerLogWritesNoUserCode) {
    HANDLE served = AddPrinter(u"SP", u"\\\\srv");
    SettingsContext* ctx = Open(0, STG_MODE_DRIVER_API, served);
    ASSERT_NE(ctx, nullptr);
    open_.push_back(ctx);
    ASSERT_TRUE(StgIsServedPrinter(ctx));
    StgSetItemValue(ctx, 10001, 0);
    StgSetItemValue(ctx, 10002, 1);
    ASSERT_TRUE(PrsSaveItems(served, ctx, IB_PRINTER, PRS_SAVE_ALWAYS));
    EXPECT_FALSE(Stored(u"UserCodeUse", nullptr, nullptr, served));
    EXPECT_FALSE(Stored(u"UserCode", nullptr, nullptr, served));
    EXPECT_TRUE(Stored(u"ServerUse", nullptr, nullptr, served));
    StgSetItemValue(ctx, 10001, 1);
    ASSERT_TRUE(PrsSaveItems(served, ctx, IB_PRINTER, PRS_SAVE_ALWAYS));
    EXPECT_TRUE(Stored(u"UserCodeUse", nullptr, nullptr, served));
}

int AdmitEverything(SettingsContext*, int32_t, void*, void*) { return 0; }

// Items kept by the feature modules under their key names never include a secret,
// even when a module would admit every item.
TEST_F(PrinterItemsTest, ItemsKeptByNameNeverIncludeSecrets) {
    SettingsContext* ctx = Keep();
    SetItemText(ctx, 207, u"4711");
    SetItemText(ctx, 683, u"overlay");
    StgSetItemValue(ctx, 996, 1);
    ASSERT_TRUE(PrsSaveItems(printer_, ctx, IB_EXTENDED, 0));  // the modules' own items follow
    std::u16string chapter = StgGetItemKeyName(ctx, 996);
    EXPECT_NE(Ini(kSettingsIni, u"P1", chapter), u"(absent)");
    EXPECT_EQ(Ini(kSettingsIni, u"P1", u"dmPaperSize"), u"(absent)");  // the chapter module admits only its own

    int count = 0;
    FeatureModule table[EXT_MODULE_COUNT];
    std::memcpy(table, ExtGetModuleTable(&count), sizeof table);
    for (FeatureModule& m : table) m.event = AdmitEverything;
    ExtSetModuleTableForTest(table, EXT_MODULE_COUNT);
    SettingsContext* all = Open(0, STG_MODE_DRIVER_API, OpenPrinter(u"P1"));
    ASSERT_NE(all, nullptr);
    open_.push_back(all);
    SetItemText(all, 207, u"4711");
    SetItemText(all, 683, u"overlay");
    ASSERT_TRUE(PrsSaveItems(printer_, all, IB_DEVMODE, PRS_MODE_BY_NAME));
    EXPECT_NE(Ini(kSettingsIni, u"P1", u"dmPaperSize"), u"(absent)");
    std::string file = ReadFile(kSettingsIni);
    EXPECT_EQ(file.find("4711"), std::string::npos) << file;
    EXPECT_EQ(file.find("qdmJOBPassword"), std::string::npos);
    EXPECT_EQ(file.find("qdmOverlayPassword"), std::string::npos);
}

// One feature module that keeps item 1217 by name and, while armed, has the lock
// snapshot of a load keep it too and then change its value.
bool g_snapshotKeeps = false;
HANDLE g_snapshotPrinter = nullptr;

int KeepOneItem(SettingsContext*, int32_t event, void* param, void*) {
    if (event != EXT_EVENT_SAVE_ITEM_BY_NAME && event != EXT_EVENT_LOAD_ITEM_BY_NAME) return 0;
    auto* offer = static_cast<ExtItemOffer*>(param);
    if (offer->item->id != QDV_wdmWorkFuncValidDefaultStamp) offer->skip = 1;
    return 1;
}

int KeepOnSnapshot(SettingsContext* ctx, WORD command, void*) {
    if (command != 312 || !g_snapshotKeeps) return 0;
    g_snapshotKeeps = false;
    PrsSaveItems(g_snapshotPrinter, ctx, IB_EXTENDED, PRS_MODE_BY_NAME);
    StgSetItemValue(ctx, QDV_wdmWorkFuncValidDefaultStamp, 0);
    return 1;
}

// A printer-data item that the modules come to keep by name is read from the settings
// INI by every later plain load, also when it is admitted in the middle of one; a
// table put back to before the admission reads it as before.
TEST_F(PrinterItemsTest, ItemsAdmittedByNameAreLoadedFromTheSettingsIni) {
    FeatureModule module{0, nullptr, KeepOnSnapshot, nullptr, KeepOneItem};
    ExtSetModuleTableForTest(&module, 1);
    g_snapshotPrinter = printer_;

    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    ASSERT_NE(StgGetItemKeyName(ctx, QDV_wdmWorkFuncValidDefaultStamp), nullptr);
    std::u16string key = StgGetItemKeyName(ctx, QDV_wdmWorkFuncValidDefaultStamp);
    ASSERT_TRUE(PrsLoadItems(printer_, ctx, IB_EXTENDED, 0, nullptr));
    ItemTable* before = StgSnapshotItemTable(ctx);
    StgSetItemValue(ctx, QDV_wdmWorkFuncValidDefaultStamp, 1);
    ASSERT_TRUE(PrsSaveItems(printer_, ctx, IB_EXTENDED, PRS_MODE_BY_NAME));
    EXPECT_EQ(Ini(kSettingsIni, u"P1", key), u"1");
    StgSetItemValue(ctx, QDV_wdmWorkFuncValidDefaultStamp, 0);
    ASSERT_TRUE(PrsLoadItems(printer_, ctx, IB_EXTENDED, 0, nullptr));
    EXPECT_EQ(Get(ctx, QDV_wdmWorkFuncValidDefaultStamp), 1u);
    StgRestoreItemTable(ctx, before);
    StgSetItemValue(ctx, QDV_wdmWorkFuncValidDefaultStamp, 0);
    ASSERT_TRUE(PrsLoadItems(printer_, ctx, -1, 0, nullptr));
    EXPECT_EQ(Get(ctx, QDV_wdmWorkFuncValidDefaultStamp), 0u);

    // Admitted by the lock snapshot, which comes before the item in the walk.
    SettingsContext* other = Keep();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(PrsLoadItems(printer_, other, IB_EXTENDED, 0, nullptr));
    StgSetItemValue(other, QDV_wdmWorkFuncValidDefaultStamp, 1);
    g_snapshotKeeps = true;
    ASSERT_TRUE(PrsLoadItems(printer_, other, IB_EXTENDED, 0, nullptr));
    EXPECT_FALSE(g_snapshotKeeps);
    EXPECT_EQ(Get(other, QDV_wdmWorkFuncValidDefaultStamp), 1u);
}

}  // namespace
