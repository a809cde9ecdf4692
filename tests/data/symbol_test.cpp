// The four symbol tables: counts, unique keys and names, and agreement with the item table.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "data/item_ids.h"
#include "tests/data/table_helpers.h"

namespace {

using namespace tbltest;

// Checks that the symbol tables, which give names and keys to settings, option values and
// messages, are consistent in themselves and with the item table. The key is the link: an item's
// symbolKey leads to its item symbol, and value symbols repeat both the item id and that key. A
// value symbol also holds a stored value and a code, and CheckValueTable derives the code again
// through the item's value map. Other tests pin particular names, items and codes, so that a
// consistent but changed table still fails.
TEST(ItemSymbols, CountsAndUniqueKeysAndNames) {
    const ItemSymbolTable* t = TblItemSymbols();
    // 1,766, "QDV_ConditionOption", the setting without storage that settings files'
    // [condition] rules name options of, 10 settings that dialog controls edit, the
    // present marks of the demo printer's three trays and its hard disk option.
    ASSERT_EQ(t->count, 1781);
    std::set<int> keys;
    std::set<std::string> names;
    for (int i = 0; i < t->count; ++i) {
        const ItemSymbol& s = t->entries[i];
        // Zero is how the item table says that an item has no symbol, so no symbol may use it as
        // its key.
        EXPECT_NE(s.key, 0) << s.name;
        EXPECT_LE(s.key, 0x7fff) << s.name;   // control and dialog records keep it signed
        EXPECT_EQ(s.zero, 0u);
        EXPECT_TRUE(keys.insert(s.key).second) << "key " << s.key << " twice";
        EXPECT_TRUE(names.insert(s.name).second) << s.name << " twice";
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        EXPECT_EQ(std::string(s.name).rfind("QDV_", 0), 0u) << s.name;
    }
}

// Every item's symbol key names a symbol of that item, and every item symbol one item.
TEST(ItemSymbols, AgreeWithTheItemTable) {
    // Only symbols that have an item go into the map. Some, such as QDV_ConvertDevmode, have item
    // 0 and would otherwise spoil the count compared at the end.
    std::map<int, int> itemOfKey;
    const ItemSymbolTable* t = TblItemSymbols();
    for (int i = 0; i < t->count; ++i)
        if (t->entries[i].item) itemOfKey[t->entries[i].key] = t->entries[i].item;
    int withKey = 0;
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& it = TblItemTemplates()[i];
        if (!it.symbolKey) continue;
        ++withKey;
        // The key is looked up with count first, because operator[] below would add a missing key
        // and so change the map's size.
        ASSERT_TRUE(itemOfKey.count(it.symbolKey)) << it.id;
        EXPECT_EQ(itemOfKey[it.symbolKey], it.id);
    }
    // The loop proves that each keyed item leads to a symbol that names it. Equal counts add the
    // other direction: no symbol names an item that fails to point back to it.
    EXPECT_EQ(withKey, static_cast<int>(itemOfKey.size()));
}

// The generated item ids carry the item's symbol, else "QDV_" and its key name: a
// setting with both, symbols of items without a key, and items without a symbol.
TEST(ItemIds, NameTheItemOfTheirSymbolOrKey) {
    const struct {
        ItemId id;
        const char* name;
        bool symbol;
    } kCases[] = {
        {QDV_dmPaperSize, "QDV_dmPaperSize", true},
        {QDV_qdmJobBinder, "QDV_qdmJobBinder", true},
        {QDV_Fin2250PortSet, "QDV_Fin2250PortSet", true},
        {QDV_dmDeviceName, "QDV_dmDeviceName", false},
        {QDV_qdmFontTableNum, "QDV_qdmFontTableNum", false},
        {QDV_qdmLockDstResolutionBoth, "QDV_qdmLockDstResolutionBoth", true},
        {QDV_qdmMachineID, "QDV_qdmMachineID", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const ItemTemplate* item = Item(c.id);
        ASSERT_NE(item, nullptr);
        // With a symbol, the name must lead to the item and the keys must agree. Without one, the
        // key must be 0 and the name is built from the key name, so dmDeviceName gives
        // QDV_dmDeviceName.
        if (c.symbol) {
            const ItemSymbol* symbol = Symbol(c.name);
            ASSERT_NE(symbol, nullptr);
            EXPECT_EQ(symbol->item, item->id);
            EXPECT_EQ(symbol->key, item->symbolKey);
        } else {
            EXPECT_EQ(item->symbolKey, 0);
            EXPECT_EQ("QDV_" + Utf8(item->keyName), c.name);
        }
    }
    // Checked at compile time: an item id must keep the width of a 16-bit number.
    static_assert(sizeof(ItemId) == sizeof(uint16_t));
}

TEST(ItemSymbols, NamesTheSystemFixes) {
    const std::pair<const char*, int> rows[] = {
        {"QDV_qdmJobBinder", 704},        {"QDV_qdmPLInstalled", 705},     {"QDV_qdmCallSrc", 706},
        {"QDV_qdmOSKind", 707},           {"QDV_qdmBatchInst", 708},       {"QDV_qdmPrintLog", 709},
        {"QDV_qdmBiDirect", 710},         {"QDV_qdmNoPermission", 711},    {"QDV_qdmPresentUIMode", 712},
        {"QDV_qdmBidiSupport", 713},      {"QDV_qdmServerClientMode", 714}, {"QDV_qdmUserCodeFIX", 715},
        {"QDV_qdmUserCodeGet", 716},      {"QDV_qdmJBInstalled", 717},     {"QDV_qdmPropertyType", 718},
        {"QDV_qdmUserCodeDLL", 719},      {"QDV_qdmTSE", 720},             {"QDV_qdmAdmin", 721},
        {"QDV_qdmBidiFunc", 722},         {"QDV_Fin2250PortSet", 723},     {"QDV_Fin2250LandSet", 724},
        {"QDV_Fin2250StapleSupportSize", 725}, {"QDV_Fin2250PunchTypeSupport", 726},
        {"QDV_Fin2250StapleTypeSupport", 727}, {"QDV_Fin2250PunchSupportSize", 728},
        {"QDV_Fin500PortSet", 739},       {"QDV_Fin500LandSet", 740},      {"QDV_Fin1000PortSet", 755},
        {"QDV_Fin1000LandSet", 756},      {"QDV_Fin1000SupportSize", 757}, {"QDV_Fin1000StapleTypeSupport", 758},
        {"QDV_FinVornPortSet", 771},      {"QDV_FinVornLandSet", 772},     {"QDV_FinBF11PortSet", 787},
        {"QDV_FinBF11LandSet", 788},      {"QDV_FinBF11A4LTSet", 789},     {"QDV_FinBF11MiddleSet", 790},
        {"QDV_FinBF11SupportSize", 791},  {"QDV_FinBF11StapleTypeSupport", 792}, {"QDV_PrintPaperOrient", 819},
        {"QDV_SameSizeAuto", 820},        {"QDV_SameSizeTray1", 821},      {"QDV_SameSizeTray2", 822},
        {"QDV_SameSizeTray3", 823},       {"QDV_SameSizeTray4", 824},      {"QDV_SameSizeLCT", 825},
        {"QDV_ForceFeedPort", 827},       {"QDV_ForceFeedLand", 828},      {"QDV_ResolutionOverCheck", 835},
        {"QDV_SamePaperCoverSrcTray", 836}, {"QDV_SamePaperMarkSrcTray", 837},
        {"QDV_ConvertDevmode", 0},        {"QDV_IDC_BASIC_CHOICE_PRESETNAME", 0}, {"QDV_IDD_PRESET", 0},
        {"QDV_RADIOLIST_5", 0},           {"QDV_FILEOPEN", 0},
    };
    for (auto& [name, item] : rows) {
        const ItemSymbol* s = Symbol(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->item, item) << name;
        // Rows with item 0 are symbols that belong to no item, so there is no item whose key could
        // be compared.
        if (item) {
            EXPECT_EQ(Item(item)->symbolKey, s->key) << name;
        }
    }
    // the condition items: exactly 32 carry a symbol
    int named = 0;
    // Each id from 723 to 914 must exist in the item table, as the result is used unchecked. The
    // rows above already name 32 items in this range, so a total of 32 shows that none of the
    // other 160 ids has a symbol.
    for (int id = 723; id <= 914; ++id) named += Item(id)->symbolKey != 0;
    EXPECT_EQ(named, 32);
}

// Items that the validate-or-default pass treats as closed to the model have no symbol key; the
// other items of its rows have one.
TEST(ItemSymbols, OpenAndClosedItemsOfTheDefaultRows) {
    // The 53 ids here and the 100 in the open list add up to 153, the row count expected of the
    // validate-or-default table. A row added to that table should therefore have its item entered
    // in one of the two lists.
    const int closed[] = {35,  57,  59,  66,  69,  104, 105, 106, 107, 126, 170, 172, 182, 199, 214, 228,
                          233, 398, 399, 400, 401, 402, 404, 405, 406, 407, 411, 445, 446, 512, 513, 514,
                          515, 516, 517, 518, 519, 520, 522, 523, 526, 527, 528, 529, 530, 531, 562, 563,
                          600, 602, 603, 611, 612};
    for (int id : closed) EXPECT_EQ(Item(id)->symbolKey, 0) << id;
    const int open[] = {36,  37,  38,  39,  46,  53,  54,  55,  56,  58,  60,  61,  62,  63,  64,  65,
                        67,  68,  87,  88,  89,  90,  91,  92,  93,  94,  95,  98,  99,  100, 101, 102,
                        103, 108, 109, 110, 111, 112, 113, 116, 117, 118, 119, 120, 121, 122, 123, 124,
                        125, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141,
                        142, 143, 144, 145, 146, 147, 169, 171, 173, 174, 175, 176, 177, 178, 179, 180,
                        181, 183, 184, 200, 201, 202, 207, 209, 211, 212, 213, 215, 216, 217, 227, 229,
                        231, 232, 242, 243};
    for (int id : open) EXPECT_NE(Item(id)->symbolKey, 0) << id;
}

// The caller owns the name set and passes it to both calls, so a name must be unique across both
// tables. The item and code pairs are local, so the same pair may occur once in each table. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void CheckValueTable(const ValueSymbolTable* t, std::set<std::string>& names) {
    std::set<std::pair<int, int>> pairs;
    for (int i = 0; i < t->count; ++i) {
        const ValueSymbol& v = t->entries[i];
        const ItemTemplate* it = Item(v.item);
        ASSERT_NE(it, nullptr) << v.name;
        EXPECT_EQ(v.key, it->symbolKey) << v.name;
        // Needed beside the equality above, which would also hold if the symbol and its item both
        // had key 0.
        EXPECT_NE(v.key, 0) << v.name;
        EXPECT_TRUE(names.insert(v.name).second) << v.name << " twice";
        EXPECT_TRUE(pairs.insert({v.item, v.code}).second) << v.name << ": code taken twice";
        EXPECT_TRUE(v.flag == 0 || v.flag == 1) << v.name;
        EXPECT_EQ(v.zero, 0);
        EXPECT_EQ(v.zero2, 0u);
        // the code is the stored value passed through the item's value map
        int mapped = MapCode(it, static_cast<uint32_t>(v.stored), 0);
        // A value map can have a second section that gives another code for the same stored value.
        // Without one, -1 is used as the second result.
        int mapped2 = MapSections(it) == 2 ? MapCode(it, static_cast<uint32_t>(v.stored), 1) : -1;
        if (!it->valueMap) {
            EXPECT_EQ(v.code, v.stored) << v.name;
        } else {
            // The code may come from either section. When a section yields kValueCodeNone for the
            // stored value, the stored value itself is also accepted as the code. Item 8 shows a
            // mapped case: stored value 9 has code 41.
            bool ok = v.code == mapped || v.code == mapped2 ||
                      ((mapped == kValueCodeNone || mapped2 == kValueCodeNone) && v.code == v.stored);
            EXPECT_TRUE(ok) << v.name << " code " << v.code << " stored " << v.stored;
        }
        // the stored value fits the item
        uint32_t type = ItemType(it->typeWord);
        // The limits are 64-bit so that they can hold both -32768 and 0xffffffff.
        int64_t lo = 0, hi = 0xffffffffll;
        if (ItemIsBit(it->typeWord)) hi = 1;
        if (type == IVT_U8) hi = 255;
        if (type == IVT_I8) lo = -128, hi = 127;
        if (type == IVT_U16) hi = 65535;
        if (type == IVT_I16) lo = -32768, hi = 32767;
        EXPECT_GE(v.stored, lo) << v.name;
        EXPECT_LE(v.stored, hi) << v.name;
    }
}

TEST(ValueSymbols, CountsNamesAndCodes) {
    ASSERT_EQ(TblValueSymbols()->count, 2840);
    ASSERT_EQ(TblStringSymbols()->count, 1538);
    // Filled by both calls below, so after them it holds the option names of both tables for the
    // comparison with the setting names.
    std::set<std::string> names;
    CheckValueTable(TblValueSymbols(), names);
    CheckValueTable(TblStringSymbols(), names);
    // option names do not reuse setting names
    const ItemSymbolTable* t = TblItemSymbols();
    for (int i = 0; i < t->count; ++i) EXPECT_EQ(names.count(t->entries[i].name), 0u) << t->entries[i].name;
}

TEST(ValueSymbols, RowsTheSystemFixes) {
    // Returns the first row with the name; the test above requires names to be unique, so the
    // order of rows does not matter.
    auto find = [](const ValueSymbolTable* t, const char* name) -> const ValueSymbol* {
        for (int i = 0; i < t->count; ++i)
            if (std::string(t->entries[i].name) == name) return &t->entries[i];
        return nullptr;
    };
    const char* binder[] = {"QDMJOBBINDER_OFF", "QDMJOBBINDER_PASSTHROUGH", "QDMJOBBINDER_JOBBINDER",
                            "QDMJOBBINDER_JBPASS"};
    // The position in the array serves as both the expected code and the expected stored value, so
    // the names must stay in value order.
    for (int v = 0; v < 4; ++v) {
        const ValueSymbol* s = find(TblValueSymbols(), binder[v]);
        ASSERT_NE(s, nullptr) << binder[v];
        EXPECT_EQ(s->item, 704);
        EXPECT_EQ(s->code, v);
        EXPECT_EQ(s->stored, v);
    }
    // The stored value 5 is the Windows paper id for Legal, while the code 49 is a separate
    // number. Mixing up the two fields would fail here, which the binder rows cannot show because
    // their two numbers are equal.
    const ValueSymbol* legal = find(TblStringSymbols(), "IDS_PAPERSIZE_LEGAL");
    ASSERT_NE(legal, nullptr);
    EXPECT_EQ(legal->item, 8);
    EXPECT_EQ(legal->code, 49);
    EXPECT_EQ(legal->stored, 5);
    // string symbols of the paper item carry the paper ids as stored values
    const ValueSymbol* a4 = find(TblStringSymbols(), "IDS_PAPERSIZE_A4");
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->code, 41);
    EXPECT_EQ(a4->stored, 9);
}

// Thirty-nine messages with consecutive keys from 312, each a "QDV_...Message" with
// its own text and the printer's name as caption.
TEST(MessageSymbols, KeysNamesAndMessages) {
    const MessageSymbolTable* t = TblMessageSymbols();
    ASSERT_EQ(t->count, 39);
    std::set<std::string> names;
    std::set<int> messages;
    for (int i = 0; i < t->count; ++i) {
        const MessageSymbol& m = t->entries[i];
        // The trace is built before the assert on the name, so it has to cope with a null name
        // itself.
        SCOPED_TRACE(m.name ? m.name : "(no name)");
        // Keys follow the row index, so the 39 rows run from 312 to 350 and a row inserted in the
        // middle would renumber those behind it.
        EXPECT_EQ(m.key, 312 + i);
        ASSERT_NE(m.name, nullptr);
        std::string name = m.name;
        EXPECT_EQ(name.rfind("QDV_", 0), 0u);
        // A name of seven characters or fewer is compared whole, which keeps the subtraction from
        // wrapping.
        EXPECT_EQ(name.size() > 7 ? name.substr(name.size() - 7) : name, "Message");
        EXPECT_TRUE(names.insert(name).second) << "name twice";
        EXPECT_TRUE(messages.insert(m.message).second) << "message twice";
        EXPECT_NE(m.message, 0);
        EXPECT_EQ(m.caption, 0);
        EXPECT_EQ(m.zero, 0);
        EXPECT_EQ(m.zero2, 0u);
    }
    EXPECT_STREQ(t->entries[0].name, "QDV_ScaleIllegalMessage");
    EXPECT_EQ(t->entries[0].message, 235);
    EXPECT_STREQ(t->entries[38].name, "QDV_PostCardMessage");
    EXPECT_EQ(t->entries[38].message, 10083);
}

}  // namespace
