// The item table: ids, counts, fixed places, the layout of the three blocks and persistence.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

#include "platform/win32.h"
#include "tests/data/table_helpers.h"

namespace {

using namespace tbltest;

// Walks the item table row by row and checks it against numbers and names written out here, so an
// accidental edit of the table shows as a failed test. One group of tests checks general rules
// such as dense ids, items inside their block, no overlap and unique names. A second group pins
// single ids to their offset, length, type or stored name, and the last test hashes the stored
// layout as a whole. The tests share no changing state and can run in any order. The sizes below
// are indexed by block number; entry 0 is zero, so an item with block 0 cannot fit.
constexpr uint32_t kBlockSize[4] = {0, 1236, 5264, 4228};

TEST(ItemTable, IdsAreDenseThenTheOptionRange) {
    // The count is asserted first because the loops below index fixed positions, and a shorter
    // table would be read past its end.
    ASSERT_EQ(TblItemTemplateCount(), 1993);
    const ItemTemplate* t = TblItemTemplates();
    // Position and id are tied together: position 0 holds id 1 and position 1558 holds id 1559. An
    // item put in the middle shifts every later row and fails here.
    for (int i = 0; i < 1559; ++i) ASSERT_EQ(t[i].id, i + 1) << "position " << i;
    // The second range starts again at 10001, so position 1559 holds 10001 and the last position,
    // 1992, holds 10001 + 433 = 10434.
    for (int i = 1559; i < 1993; ++i) ASSERT_EQ(t[i].id, 10001 + (i - 1559)) << "position " << i;
}

TEST(ItemTable, BlockFollowsTheIdRange) {
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        // Ids up to 722 belong to the DEVMODE block, and 1452 to 1542 together with everything
        // from 10001 to the printer block. What remains, 723 to 1451 and 1543 to 1559, is the
        // extended block.
        uint32_t want = t.id <= 722 ? IB_DEVMODE
                        : (t.id >= 1452 && t.id <= 1542) || t.id >= 10001 ? IB_PRINTER
                                                                          : IB_EXTENDED;
        EXPECT_EQ(ItemBlockOf(t.typeWord), want) << t.id;
        // Bits 16 to 23 of the type word must stay zero in every row.
        EXPECT_EQ((t.typeWord >> 16) & 0xff, 0u) << t.id;
    }
}

TEST(ItemTable, CountsPerValueTypeStorageAndName) {
    std::map<uint32_t, int> types;
    int bits = 0, keys = 0, maps = 0, sections = 0, iniKeys = 0;
    std::map<uint32_t, int> storage;
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        // Each bit position has a type number of its own, counted up from IVT_BIT0, so bits go
        // into one total instead of adding many entries to the type map.
        if (ItemIsBit(t.typeWord))
            ++bits;
        else
            ++types[ItemType(t.typeWord)];
        ++storage[t.storage];
        keys += t.keyName != nullptr;
        maps += t.valueMap != nullptr;
        sections += t.iniSection != nullptr;
        iniKeys += t.iniKey != nullptr;
    }
    // The eight type counts add up to 620, and with the 1373 bits that gives all 1993 items. A new
    // item therefore changes one of these numbers as well as one storage count.
    std::map<uint32_t, int> want = {{IVT_I8, 35},  {IVT_I16, 64},  {IVT_I32, 1},         {IVT_U8, 149},
                                    {IVT_U16, 153}, {IVT_U32, 136}, {IVT_ANSI_TEXT, 80}, {IVT_WIDE_TEXT, 2}};
    EXPECT_EQ(types, want);
    EXPECT_EQ(bits, 1373);
    EXPECT_EQ(storage[IS_NONE], 116);
    EXPECT_EQ(storage[IS_PRINTER_DATA], 1867);
    EXPECT_EQ(storage[IS_SETTINGS_INI], 10);
    EXPECT_EQ(keys, 1765);
    EXPECT_EQ(maps, 133);
    EXPECT_EQ(sections, 71);
    // The 71 items with a section and the 10 kept in the settings INI make up the 81 value names,
    // as PersistenceNamesAreConsistent requires a value name of both kinds and lets no item be
    // both.
    EXPECT_EQ(iniKeys, 81);
}

// Items 1-34 are the fields of the public DEVMODEW in order: the key is the field's
// name, the place and length the field's, the type follows the field's type.
TEST(ItemTable, PublicDevmodeFieldsAreTheFieldsOfDevmodeW) {
    struct Field {
        const char* name;
        uint32_t offset, length, type;
    };
// Offset and size come from the compiler's own DEVMODEW, not from typed numbers. An array counts
// as wide text, SHORT and WORD as the signed and unsigned 16-bit types, and whatever is left as
// 32-bit unsigned.
#define FIELD(f)                                                                                          \
    Field {                                                                                               \
        #f, uint32_t(offsetof(DEVMODEW, f)), uint32_t(sizeof(DEVMODEW::f)),                               \
            std::is_array_v<decltype(DEVMODEW::f)>        ? uint32_t(IVT_WIDE_TEXT)                       \
            : std::is_same_v<decltype(DEVMODEW::f), SHORT> ? uint32_t(IVT_I16)                            \
            : std::is_same_v<decltype(DEVMODEW::f), WORD>  ? uint32_t(IVT_U16)                            \
                                                           : uint32_t(IVT_U32)                            \
    }
    // The order carries meaning, because entry id - 1 is compared with item id. dmOrientation is
    // seventh and so must be item 7, at offset 64 + 4 * 2 + 4 = 76.
    const Field fields[] = {
        FIELD(dmDeviceName),   FIELD(dmSpecVersion),   FIELD(dmDriverVersion),   FIELD(dmSize),
        FIELD(dmDriverExtra),  FIELD(dmFields),        FIELD(dmOrientation),     FIELD(dmPaperSize),
        FIELD(dmPaperLength),  FIELD(dmPaperWidth),    FIELD(dmScale),           FIELD(dmCopies),
        FIELD(dmDefaultSource), FIELD(dmPrintQuality), FIELD(dmColor),           FIELD(dmDuplex),
        FIELD(dmYResolution),  FIELD(dmTTOption),      FIELD(dmCollate),         FIELD(dmFormName),
        FIELD(dmLogPixels),    FIELD(dmBitsPerPel),    FIELD(dmPelsWidth),       FIELD(dmPelsHeight),
        FIELD(dmDisplayFlags), FIELD(dmDisplayFrequency), FIELD(dmICMMethod),    FIELD(dmICMIntent),
        FIELD(dmMediaType),    FIELD(dmDitherType),    FIELD(dmICCManufacturer), FIELD(dmICCModel),
        FIELD(dmPanningWidth), FIELD(dmPanningHeight),
    };
#undef FIELD
    for (int id = 1; id <= 34; ++id) {
        const Field& f = fields[id - 1];
        const ItemTemplate* t = Item(id);
        ASSERT_NE(t, nullptr) << id;
        EXPECT_EQ(Utf8(t->keyName), f.name) << id;
        EXPECT_EQ(Block(t), uint32_t(IB_DEVMODE)) << f.name;
        EXPECT_EQ(t->offset, f.offset) << f.name;
        EXPECT_EQ(Length(t), f.length) << f.name;
        EXPECT_EQ(Type(t), f.type) << f.name;
    }
}

// Items whose type, place or length the system's definition pins down.
TEST(ItemTable, FixedPointsOfThePrivateDevmodeAndTheBlocks) {
    struct Row {
        int id;
        // Zero switches off the check for type and length only; block and offset are compared in
        // every row.
        uint32_t type, block, offset, length;  // 0: not checked
    };
    // Items 697 to 703 lie end to end from 228: 244, 260, 276, 284, 285 and 317 follow, and the
    // last ends at 349. That is where the reserved range 349 to 368 in NoTwoItemsShareABytePlace
    // begins, so moving one of them breaks both tests.
    const Row rows[] = {
        {7, IVT_I16, 1, 76, 2},          {37, IVT_I8, 1, 370, 1},       {101, 17, 1, 462, 0},
        {1249, IVT_ANSI_TEXT, 3, 3472, 9}, {10002, IVT_U8, 2, 1, 1},    {10417, 47, 2, 336, 4},
        {35, IVT_U8, 1, 368, 1},         {242, IVT_U8, 1, 811, 1},      {348, IVT_U32, 1, 852, 4},
        {689, IVT_U8, 1, 1178, 1},       {704, IVT_U32, 1, 224, 4},     {697, IVT_ANSI_TEXT, 1, 228, 16},
        {698, IVT_ANSI_TEXT, 1, 244, 16}, {699, IVT_ANSI_TEXT, 1, 260, 16}, {700, IVT_ANSI_TEXT, 1, 276, 8},
        {701, IVT_U8, 1, 284, 1},        {702, 0, 1, 285, 32},          {703, 0, 1, 317, 32},
        {562, IVT_BIT0 + 0, 1, 1020, 4}, {563, IVT_BIT0 + 1, 1, 1020, 4},
    };
    for (const Row& r : rows) {
        const ItemTemplate* t = Item(r.id);
        ASSERT_NE(t, nullptr) << r.id;
        if (r.type) {
            EXPECT_EQ(Type(t), r.type) << r.id;
        }
        EXPECT_EQ(Block(t), r.block) << r.id;
        EXPECT_EQ(t->offset, r.offset) << r.id;
        if (r.length) {
            EXPECT_EQ(Length(t), r.length) << r.id;
        }
    }
    // the eighteen state bytes
    for (int k = 0; k < 18; ++k) {
        // Items 705 to 722 take one byte each from 1218 to 1235, so the last ends exactly at the
        // DEVMODE block size of 1236.
        const ItemTemplate* t = Item(705 + k);
        EXPECT_EQ(Type(t), IVT_U8) << 705 + k;
        EXPECT_EQ(t->offset, 1218u + k) << 705 + k;
    }
    // quality bits in the 16-bit word at 576, hidden bits in the 32-bit word at 896
    for (int id = 153; id <= 168; ++id) {
        // Sixteen ids share one two-byte word, the lowest id at bit 0: item 153 is bit 0 and item
        // 168 is bit 15.
        EXPECT_EQ(Item(id)->offset, 576u) << id;
        EXPECT_EQ(Type(Item(id)), IVT_BIT0 + (id - 153)) << id;
        EXPECT_EQ(Length(Item(id)), 2u) << id;
    }
    for (int id = 447; id <= 478; ++id) {
        EXPECT_EQ(Item(id)->offset, 896u) << id;
        EXPECT_EQ(Type(Item(id)), IVT_BIT0 + (id - 447)) << id;
    }
    // items 35-696 lie between the private header and byte 1187
    uint32_t end = 0;
    // The ids need not follow the offsets, so the highest end is collected over the whole range.
    // The final comparison is exact: an item that reaches past byte 1187 fails, and so does a
    // layout that ends earlier.
    for (int id = 35; id <= 696; ++id) {
        EXPECT_GE(Item(id)->offset, 368u) << id;
        end = std::max(end, Item(id)->offset + Length(Item(id)));
    }
    EXPECT_EQ(end, 1188u);
}

TEST(ItemTable, ConditionAndHookItemsAreBitsOfTheExtendedBlock) {
    // These 192 ids fill six words of 32 bits.
    for (int id = 723; id <= 914; ++id) {
        const ItemTemplate* t = Item(id);
        EXPECT_EQ(Type(t), IVT_BIT0 + (id - 723) % 32) << id;
        EXPECT_EQ(Block(t), 3u) << id;
        // The integer division rounds down to the first id of the word, whose offset the others
        // must share. For id 760 the distance is 37, so it is bit 5 and is compared with item 755.
        EXPECT_EQ(t->offset, Item(723 + (id - 723) / 32 * 32)->offset) << id;
        EXPECT_EQ(t->keyName, nullptr) << id;
    }
    // For this second run of 192 ids only the bit type is required; their offsets and bit order
    // are left open here.
    for (int id = 1259; id <= 1450; ++id) EXPECT_TRUE(ItemIsBit(Item(id)->typeWord)) << id;
}

// Bytes of an item: a bit covers only its own byte of the word.
struct Span {
    // The range is half open: end is the first byte after the item, so two neighbours may have end
    // equal to begin.
    uint32_t begin, end;
    // The item's id, used only in failure messages. Zero stands for a whole word of bits, and a
    // negative number for a reserved range that is no item.
    int id;
};

// Collects the byte ranges of one block's items in table order, not sorted by offset. Bits are
// left out, because many of them share the same bytes and would look like overlaps; the caller
// adds each word of bits once.
std::vector<Span> Spans(uint32_t block) {
    std::vector<Span> spans;
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        if (ItemBlockOf(t.typeWord) != block) continue;
        if (ItemIsBit(t.typeWord))
            continue;
        spans.push_back({t.offset, t.offset + ItemLength(t.typeWord), t.id});
    }
    return spans;
}

TEST(ItemTable, EveryItemLiesInsideItsBlock) {
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        uint32_t len = ItemLength(t.typeWord);
        // NoTwoItemsShareABytePlace relies on this, since it takes a length of zero to mean that a
        // word has not been seen yet.
        ASSERT_GT(len, 0u) << t.id;
        // An item may end exactly at the block size: item 722 has offset 1235 and length 1, which
        // gives 1236.
        EXPECT_LE(t.offset + len, kBlockSize[ItemBlockOf(t.typeWord)]) << t.id;
        if (ItemIsBit(t.typeWord)) {
            EXPECT_TRUE(len == 1 || len == 2 || len == 4) << t.id;
            // The length of a bit item is that of its word, so a two-byte word allows bit numbers
            // 0 to 15.
            EXPECT_LT(ItemType(t.typeWord) - IVT_BIT0, len * 8) << t.id;
        }
    }
}

TEST(ItemTable, LengthsAgreeWithTheNumericTypes) {
    // Types that are not in this map, such as ANSI text and bits, have no single fixed size and
    // are passed over.
    const std::map<uint32_t, uint32_t> size = {{IVT_I8, 1}, {IVT_U8, 1},  {IVT_I16, 2},
                                               {IVT_U16, 2}, {IVT_I32, 4}, {IVT_U32, 4}};
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        auto it = size.find(ItemType(t.typeWord));
        if (it != size.end()) {
            EXPECT_EQ(ItemLength(t.typeWord), it->second) << t.id;
        }
        if (ItemType(t.typeWord) == IVT_WIDE_TEXT) {
            // Wide characters take two bytes each on Windows, so an odd length would cut one in
            // half.
            EXPECT_EQ(ItemLength(t.typeWord) % 2, 0u) << t.id;
        }
    }
}

// Works block by block, since the same offset in two blocks is no conflict. Plain items, reserved
// ranges and words of bits all become spans, which are sorted by their start and compared with
// their neighbour.
TEST(ItemTable, NoTwoItemsShareABytePlace) {
    for (uint32_t block = 1; block <= 3; ++block) {
        std::vector<Span> spans = Spans(block);
        // the private header fields and the signature are not items
        if (block == 1) spans.push_back({220, 224, -1}), spans.push_back({349, 368, -2});
        // a word of bits is one span; all bits of one word share offset and length
        std::map<uint32_t, std::pair<uint32_t, std::set<uint32_t>>> words;
        for (int i = 0; i < TblItemTemplateCount(); ++i) {
            const ItemTemplate& t = TblItemTemplates()[i];
            if (ItemBlockOf(t.typeWord) != block || !ItemIsBit(t.typeWord)) continue;
            auto& w = words[t.offset];
            // The first bit item met at an offset sets the length that the others there must have.
            if (w.first == 0) w.first = ItemLength(t.typeWord);
            EXPECT_EQ(w.first, ItemLength(t.typeWord)) << "bit item " << t.id << " in a word of another length";
            EXPECT_TRUE(w.second.insert(ItemType(t.typeWord)).second) << "bit of item " << t.id << " taken twice";
        }
        // Two words that start at different offsets but overlap are not caught by the map; as
        // spans they are.
        for (auto& [off, w] : words) spans.push_back({off, off + w.first, 0});
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
        // Comparing neighbours is enough: once each span ends before the next one begins, it also
        // ends before all the later ones.
        for (size_t k = 1; k < spans.size(); ++k)
            EXPECT_LE(spans[k - 1].end, spans[k].begin)
                << "block " << block << ": item " << spans[k - 1].id << " overlaps item " << spans[k].id;
    }
}

TEST(ItemTable, KeyNamesAreUniqueAndNamedByTheirPrefix) {
    std::set<std::string> seen;
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        // Nameless items are skipped before the uniqueness check, as many rows have no key name.
        if (!t.keyName) continue;
        std::string k = Utf8(t.keyName);
        EXPECT_TRUE(seen.insert(k).second) << k;
        // Searching backwards from position 0 can only match at the start of the string, so this
        // is a prefix test and not a search through the whole name.
        bool prefixed = k.rfind("dm", 0) == 0 || k.rfind("qdm", 0) == 0 || k.rfind("wdm", 0) == 0;
        EXPECT_TRUE(prefixed) << k;
        if (t.id >= 35 && t.id <= 722) {
            EXPECT_EQ(k.rfind("qdm", 0), 0u) << k;
        }
        if (t.id >= 10001) {
            EXPECT_EQ(k.rfind("qdm", 0), 0u) << k;
        }
    }
}

TEST(ItemTable, KeyNamesTheSystemFixes) {
    // Several rows give the first and last name of a numbered run, which fixes its length too:
    // wdmCustomFunc0 is 1461 and wdmCustomFunc31 is 1492, so exactly 30 items must lie between
    // them.
    const std::pair<int, const char*> rows[] = {
        {35, "qdmMachineID"},       {37, "qdmPresetNo"},         {46, "qdmOutPaperSize"},
        {54, "qdmMediaType"},       {87, "qdmScaleType"},        {92, "qdmNUPType"},
        {94, "qdmDuplexType"},      {119, "qdmSortType"},        {120, "qdmPunchType"},
        {121, "qdmStapleType"},     {169, "qdmLanguageID"},      {171, "qdmDspUnit"},
        {209, "qdmPrnMethod"},      {233, "qdmVDLXVer"},         {242, "qdmDriverType"},
        {348, "qdmFrontFunc"},      {689, "qdmLockPrnMethod"},   {697, "qdmIniFileName"},
        {915, "wdmFreeSizeName"},   {925, "wdmPresetName"},      {1020, "wdmConvertVersion"},
        {1118, "wdmFreeSize1Width"}, {1157, "wdmFreeSize10Orient"}, {1169, "wdmSpecial1"},
        {1249, "wdmDriverVersion"}, {1259, "wdmJudgeHookUcf00"}, {1418, "wdmJudgeHookUcf915"},
        {1419, "wdmJudgeHookCore00"}, {1461, "wdmCustomFunc0"}, {1492, "wdmCustomFunc31"},
        {1495, "wdmCustomMedia1Quot"}, {1526, "wdmCustomMedia16Name"}, {1542, "wdmMedia16NameCharSet"},
        {10001, "qdmServerLogCode"}, {10111, "qdmTrayField0"},   {10143, "qdmTrayOrient0"},
        {10175, "qdmTray1Paper"},   {10200, "qdmTray26PaperLCT1"}, {10206, "qdmTray32PaperExt3"},
        {10207, "qdmTray1Media"},   {10238, "qdmTray32MediaExt3"}, {10239, "qdmTrayLock0"},
        {10386, "qdmLockInfoLockInfo"}, {10418, "qdmLock000InfoBitDefault"}, {10426, "qdmLock001InfoBitColor"},
        {10434, "qdmLockDstResolutionBoth"},
    };
    for (auto& [id, key] : rows) EXPECT_EQ(Utf8(Item(id)->keyName), key) << id;
    // the state bytes, the condition items and the dialog work items have no key name
    for (int id : {704, 713, 722, 723, 914, 1543, 1558, 1559}) EXPECT_EQ(Item(id)->keyName, nullptr) << id;
}

// Printer-data and INI persistence: an item stored nowhere has no value name; one with
// a section is printer data under a name of its own; the settings INI keeps its items
// under the printer's name; no two items share a section and name.
TEST(ItemTable, PersistenceNamesAreConsistent) {
    // The pair of section and value name is the key, so the same value name may appear again under
    // another section.
    std::set<std::pair<std::string, std::string>> places;
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        SCOPED_TRACE(t.id);
        EXPECT_LE(t.storage, uint32_t(IS_SETTINGS_INI));
        if (t.storage == IS_NONE) {
            EXPECT_EQ(t.iniKey, nullptr);
            EXPECT_EQ(t.iniSection, nullptr);
        }
        // The rule runs one way only: printer data without a section or value name passes this
        // test.
        if (t.iniSection) {
            EXPECT_NE(t.iniKey, nullptr);
            EXPECT_EQ(t.storage, uint32_t(IS_PRINTER_DATA));
        }
        if (t.storage == IS_SETTINGS_INI) {
            EXPECT_NE(t.iniKey, nullptr);
            EXPECT_EQ(t.iniSection, nullptr);
        }
        if (t.iniKey) {
            EXPECT_TRUE(places.insert({Utf8(t.iniSection), Utf8(t.iniKey)}).second) << Utf8(t.iniKey) << " twice";
        }
    }
}

// Value names and sections the system fixes: the tray families, then single rows.
TEST(ItemTable, PersistenceTheSystemFixes) {
    // Ids count from 0 here and names from 1: item 1452 is Tray1 and item 1460 is Tray9.
    for (int n = 0; n < 9; ++n) {
        const ItemTemplate* t = Item(1452 + n);
        EXPECT_EQ(Utf8(t->iniKey), "Tray" + std::to_string(n + 1));
        EXPECT_EQ(Utf8(t->iniSection), "BINNAME");
        EXPECT_EQ(Type(t), IVT_ANSI_TEXT);
        EXPECT_EQ(Length(t), 17u);
    }
    // Only the first four trays of each family are checked. For n = 2 the Paper family gives item
    // 10177, which must be Tray3Paper in PAPERSIZE.
    for (int n = 0; n < 4; ++n) {
        std::string tray = "Tray" + std::to_string(n + 1);
        struct Family {
            int first;
            const char* suffix;
            const char* section;
            uint32_t type;
        } fams[] = {{10111, "Field", "TRAYFIELD", IVT_BIT0}, {10143, "Orient", "ORIENTATION", IVT_BIT0},
                    {10175, "Paper", "PAPERSIZE", IVT_U16},   {10207, "Media", "MEDIATYPE", IVT_U16},
                    {10239, "Lock", "LOCK", IVT_BIT0}};
        for (const Family& f : fams) {
            const ItemTemplate* t = Item(f.first + n);
            EXPECT_EQ(Utf8(t->iniKey), tray + f.suffix);
            EXPECT_EQ(Utf8(t->iniSection), f.section);
            // IVT_BIT0 in a family row stands for a bit at whatever position, so the exact bit
            // number is not compared.
            if (f.type == IVT_BIT0)
                EXPECT_TRUE(ItemIsBit(t->typeWord)) << t->id;
            else
                EXPECT_EQ(Type(t), f.type) << t->id;
        }
    }
    struct Row {
        const char* value;
        int item;
        uint32_t type;  // IVT_BIT0: any bit
        // Bit rows carry 0 here, and it is never compared.
        uint32_t bytes;
        const char* section;  // null: the printer's name
        uint32_t storage;
    };
    const Row rows[] = {
        {"ServerUse", 10001, IVT_U8, 1, "PRINTLOG", 1},     {"RAM", 10012, IVT_U32, 4, "OPTION", 1},
        {"Duplex", 10014, IVT_BIT0, 0, "OPTION", 1},        {"HDD", 10070, IVT_BIT0, 0, "OPTION", 1},
        {"Other", 10274, IVT_ANSI_TEXT, 33, "OTHER", 1},   {"CoverTray", 10276, IVT_I16, 2, "COVER_MARK", 1},
        {"UserCode", 10003, IVT_ANSI_TEXT, 9, nullptr, 1},  {"PrnMethod", 209, IVT_U8, 1, nullptr, 2},
        {"FrontFunc", 348, IVT_U32, 4, nullptr, 2},         {"OverlayDataPath", 953, IVT_ANSI_TEXT, 521, nullptr, 2},
        {"ACT_SECUREPRINT", 211, IVT_BIT0, 0, nullptr, 2},
    };
    for (const Row& r : rows) {
        const ItemTemplate* t = Item(r.item);
        EXPECT_EQ(Utf8(t->iniKey), r.value) << r.item;
        EXPECT_EQ(t->storage, r.storage) << r.item;
        // A null section in the row skips this comparison. For the settings INI items,
        // PersistenceNamesAreConsistent already demands that there is none.
        if (r.section) {
            EXPECT_EQ(Utf8(t->iniSection), r.section) << r.item;
        }
        if (r.type == IVT_BIT0) {
            EXPECT_TRUE(ItemIsBit(t->typeWord)) << r.item;
        } else {
            EXPECT_EQ(Type(t), r.type) << r.item;
            EXPECT_EQ(Length(t), r.bytes) << r.item;
        }
    }
}

TEST(ItemTable, TextKindCodes) {
    // The list is complete: an item that is not in it must have text kind 0, so giving another
    // item a text kind needs a row here.
    const std::map<int, uint32_t> want = {{1, 3},  {96, 9},   {97, 10},  {98, 2},   {99, 2},  {111, 13},
                                          {210, 1}, {697, 5}, {991, 102}, {992, 6}, {993, 7}};
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        auto it = want.find(t.id);
        EXPECT_EQ(t.textKind, it == want.end() ? 0u : it->second) << t.id;
    }
}

TEST(ItemTable, TextLengthsTheSystemFixes) {
    const std::pair<int, uint32_t> rows[] = {
        {202, 9},  {203, 9},  {204, 17}, {205, 65}, {206, 17}, {207, 9},    {208, 9},    {231, 65},
        {925, 37}, {926, 513}, {927, 33}, {953, 521}, {1112, 129}, {1113, 193}, {1114, 33}, {1115, 193},
        {1116, 33}, {1249, 9}, {1554, 9}, {1558, 33}, {1559, 521}, {10003, 9}, {10273, 9},  {10274, 33}};
    for (auto& [id, len] : rows) {
        EXPECT_EQ(Type(Item(id)), IVT_ANSI_TEXT) << id;
        EXPECT_EQ(Length(Item(id)), len) << id;
    }
    // The sixteen custom media names all have the same length, so a loop replaces sixteen rows.
    for (int id = 1511; id <= 1526; ++id) EXPECT_EQ(Length(Item(id)), 257u) << id;
}

// The offsets chosen for the stored blocks are frozen: stored DEVMODEs and printer data depend on
// them. A change here needs a new private layout version with its conversion step.
TEST(ItemTable, StoredLayoutIsFrozen) {
    uint64_t h = 1469598103934665603ull;
    // Folds in a value one byte at a time, lowest byte first, with an xor and then a
    // multiplication that wraps at 64 bits. Taking the bytes by shifts keeps the result
    // independent of the machine's byte order, and swapping two items changes the hash as well.
    auto mix = [&h](uint32_t v) {
        for (int k = 0; k < 4; ++k) h = (h ^ ((v >> (8 * k)) & 0xff)) * 1099511628211ull;
    };
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        // Offsets in the extended block may change without touching the hash.
        if (ItemBlockOf(t.typeWord) == IB_EXTENDED) continue;
        mix(t.id);
        // The type word holds type, block and length together, so a change to any of them alters
        // the hash. Key names and value names are not part of it.
        mix(t.typeWord);
        mix(t.offset);
    }
    // On a mismatch the message prints the computed hash in hexadecimal. It tells only that
    // something moved, not which item; the tests with fixed offsets help to narrow that down.
    EXPECT_EQ(h, 0x17eaf80278939616ull) << std::hex << h;
}

}  // namespace
