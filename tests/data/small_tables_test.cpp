// Allowed values, item-class lists, custom media slots, item-group links, charsets, languages,
// the model record and the build switches.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/data/table_helpers.h"

namespace {

using namespace tbltest;

// Checks small constant tables by comparing them with literal lists, number ranges and each other,
// so that an unintended change to a row, its order or a cross-reference fails an expectation.
// Expand, Values, Allowed and IsAllowed turn ranges and records into plain vectors and answers
// that the tests compare, while Item and Utf8 come from the table helpers. Tables are read either
// up to an end row or up to a count function, and several tests check the row behind the last
// counted one as well. The tests only read the tables, so they can run in any order.
std::vector<int> Expand(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<int> out;
    // Both ends of a range are included and ranges are appended in the order given, without
    // sorting or merging: {{256, 256}, {267, 271}} gives 256, 267, 268, 269, 270, 271.
    for (auto& [a, b] : ranges)
        for (int v = a; v <= b; ++v) out.push_back(v);
    return out;
}

// Copies the first count values in table order, so comparing the result with a vector checks the
// order as well as the contents.
std::vector<int> Values(const AllowedValuesRecord& r) { return std::vector<int>(r.values, r.values + r.count); }

// The walk stops at item 0, so it depends on the end record staying in the table. An item without
// a record gives nullptr, and tests that write *Allowed(n) rely on that record being there.
const AllowedValuesRecord* Allowed(int item) {
    for (const AllowedValuesRecord* r = TblAllowedValues(); r->item; ++r)
        if (r->item == item) return r;
    return nullptr;
}

// An item without a record allows no value at all; it does not count as unrestricted.
bool IsAllowed(int item, int value) {
    const AllowedValuesRecord* r = Allowed(item);
    if (!r) return false;
    for (int i = 0; i < r->count; ++i)
        if (r->values[i] == value) return true;
    return false;
}

// 259 records and an end record: one per item of the table, each a non-empty list of
// distinct values; the order begins with the paper items as the system gives it.
TEST(AllowedValues, RecordsAreWellFormed) {
    // This has to be an ASSERT, because the loop below indexes 259 records directly and must not
    // run on a shorter table.
    ASSERT_EQ(TblAllowedValuesCount(), 259);
    const AllowedValuesRecord* r = TblAllowedValues();
    std::set<int> items;
    for (int i = 0; i < 259; ++i) {
        SCOPED_TRACE(r[i].item);
        EXPECT_NE(Item(r[i].item), nullptr);
        EXPECT_TRUE(items.insert(r[i].item).second) << "item twice";
        ASSERT_GT(r[i].count, 0);
        ASSERT_NE(r[i].values, nullptr);
        std::vector<int> values = Values(r[i]);
        // A set drops repeats, so the two sizes match only when the values in the list are
        // distinct.
        EXPECT_EQ(std::set<int>(values.begin(), values.end()).size(), values.size()) << "a value twice";
    }
    // The count leaves out the end record, which sits at index 259, and this record is what stops
    // the walk in Allowed.
    EXPECT_EQ(r[259].item, 0);
    EXPECT_EQ(r[259].count, 0);
    const int first[] = {8, 13, 14, 17, 29};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i].item, first[i]) << i;
}

// The comparisons are exact, so reordering a list fails just as a missing value does. Item 8 has 1
// + 5 + 4 + 46 = 56 values, with 516 left out between its last two ranges. Item 46 contains all of
// these and adds 1-118, 384-393, 448 and 1024-1028.
TEST(AllowedValues, ListsTheSystemFixes) {
    EXPECT_EQ(Values(*Allowed(14)), (std::vector<int>{150, 200, 300, 400, 600, 1200, 2400}));
    EXPECT_EQ(Values(*Allowed(36)), (std::vector<int>{0, 1}));
    EXPECT_EQ(Values(*Allowed(87)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Values(*Allowed(94)), (std::vector<int>{0, 1, 2, 3, 17, 18, 19, 20, 21, 22}));
    EXPECT_EQ(Values(*Allowed(8)), Expand({{256, 256}, {267, 271}, {512, 515}, {517, 562}}));
    EXPECT_EQ(Values(*Allowed(46)), Expand({{1, 118}, {256, 256}, {267, 271}, {384, 393}, {448, 448},
                                            {512, 515}, {517, 562}, {1024, 1028}}));
    EXPECT_EQ(Values(*Allowed(54)), Expand({{1, 3}, {257, 276}, {279, 302}, {385, 386}, {513, 520},
                                            {1025, 1040}}));
    EXPECT_EQ(Values(*Allowed(117)), (std::vector<int>{0, 1, 2, 3, 128}));
    EXPECT_EQ(Values(*Allowed(939)), (std::vector<int>{0, 1, 2, 4, 8, 16, 32, 64, 65, 66, 68, 72, 80, 96}));
    for (int item : {947, 1025, 1032}) EXPECT_EQ(Values(*Allowed(item)), Expand({{0, 7}})) << item;
    EXPECT_EQ(Values(*Allowed(951)), Expand({{0, 3}}));
    EXPECT_EQ(Values(*Allowed(938)), Expand({{0, 4}}));
    for (int item : {1023, 1024, 1030}) EXPECT_EQ(Values(*Allowed(item)), Expand({{0, 10}})) << item;
    // The three answers IsAllowed can reach: a listed value, a value missing from an existing
    // list, and an item that has no record.
    EXPECT_TRUE(IsAllowed(14, 600));
    EXPECT_FALSE(IsAllowed(14, 500));
    EXPECT_FALSE(IsAllowed(5000, 0));
}

// Allowed values fit the item that holds them.
TEST(AllowedValues, ValuesFitTheirItems) {
    for (const AllowedValuesRecord* r = TblAllowedValues(); r->item; ++r) {
        const ItemTemplate* t = Item(r->item);
        uint32_t type = ItemType(t->typeWord);
        // Starts from the widest range, unsigned 32 bits, which the lines below narrow by the
        // item's type. A type without a line of its own keeps the full range.
        long lo = 0, hi = 0xffffffffl;
        if (ItemIsBit(t->typeWord)) hi = 1;
        if (type == IVT_U8) hi = 255;
        if (type == IVT_I8) lo = -128, hi = 127;
        if (type == IVT_U16) hi = 65535;
        if (type == IVT_I16) lo = -32768, hi = 32767;
        for (int v : Values(*r)) {
            EXPECT_GE(v, lo) << r->item;
            EXPECT_LE(v, hi) << r->item;
        }
    }
}

// Thirteen lists of distinct item ids of the table, in ascending order.
TEST(ItemClassLists, ListsOfItems) {
    ASSERT_EQ(TblItemClassListCount(), 13);
    const AllowedValuesRecord* r = TblItemClassLists();
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        // These records reuse the allowed-values type, but their values are item ids and the list
        // belongs to no single item, so item holds -1. The lists are therefore told apart by
        // position, as in r[0] and r[6] below.
        EXPECT_EQ(r[i].item, -1);
        ASSERT_GT(r[i].count, 0);
        std::vector<int> values = Values(r[i]);
        for (size_t k = 0; k < values.size(); ++k) {
            EXPECT_NE(Item(values[k]), nullptr) << values[k];
            // The first value has no predecessor to compare with. The strict comparison proves
            // ascending order and distinctness together.
            if (k) {
                EXPECT_LT(values[k - 1], values[k]);
            }
        }
    }
    EXPECT_EQ(Values(r[0]), (std::vector<int>{1, 17, 20}));
    EXPECT_EQ(Values(r[6]), Expand({{10014, 10045}}));
    EXPECT_EQ(r[7].count, 128);
}

// Slot numbers start at 1 while the index starts at 0. The three item ids of a slot come from
// consecutive blocks of sixteen: 1495-1510, 1511-1526 and 1527-1542. Slot 16, at index 15, thus
// has string 13723 and items 1510, 1526 and 1542.
TEST(CustomMediaSlots, SixteenSlotsAndAZeroRow) {
    const CustomMediaSlot* s = TblCustomMediaSlots();
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(s[n].slot, n + 1);
        EXPECT_EQ(s[n].stringId, 13708 + n);
        EXPECT_EQ(s[n].quoteItem, 1495 + n);
        EXPECT_EQ(s[n].nameItem, 1511 + n);
        EXPECT_EQ(s[n].charsetItem, 1527 + n);
    }
    // The OR of the five fields is zero only if each field is zero.
    EXPECT_EQ(s[16].slot | s[16].stringId | s[16].quoteItem | s[16].nameItem | s[16].charsetItem, 0);
}

// Eleven links, each from an item of the table to a dialog of the dialog table, one
// per item.
TEST(ItemGroupLinks, LinksJoinItemsToDialogs) {
    ASSERT_EQ(TblItemGroupLinkCount(), 11);
    std::set<int> dialogs, items;
    // Dialog ids are collected first, so that each link's target can be tested by membership.
    for (int i = 0; i < TblDialogCount(); ++i) dialogs.insert(TblDialogs()[i].id);
    for (int i = 0; i < 11; ++i) {
        const ItemGroupLink& l = TblItemGroupLinks()[i];
        EXPECT_NE(Item(l.item), nullptr) << l.item;
        EXPECT_TRUE(items.insert(l.item).second) << l.item;
        EXPECT_EQ(dialogs.count(l.dialog), 1u) << l.dialog;
        EXPECT_NE(l.control, 0) << l.item;
    }
    const ItemGroupLink& first = TblItemGroupLinks()[0];
    EXPECT_EQ(first.item, 13);
    EXPECT_EQ(first.dialog, 1002);
    EXPECT_EQ(first.control, 2007);
}

// Fourteen Windows charsets, each once, onto the printer's codes 1-13; the two Korean
// charsets share a code.
TEST(CharsetCodes, EachCharsetOnceOntoTheCodes) {
    ASSERT_EQ(TblCharsetCodeCount(), 14);
    std::set<int> charsets, codes;
    for (int i = 0; i < 14; ++i) {
        const CharsetCode& c = TblCharsetCodes()[i];
        // Only a repeated charset is an error. The insert result for the code is ignored, because
        // fourteen charsets on thirteen codes must share one.
        EXPECT_TRUE(charsets.insert(c.charset).second) << c.charset;
        codes.insert(c.code);
    }
    std::vector<int> all = Expand({{1, 13}});
    // Set equality shows both that each code from 1 to 13 is used and that no other code occurs.
    EXPECT_EQ(codes, std::set<int>(all.begin(), all.end()));
    auto codeOf = [](int charset) {
        for (int i = 0; i < TblCharsetCodeCount(); ++i)
            if (TblCharsetCodes()[i].charset == charset) return int(TblCharsetCodes()[i].code);
        return -1;
    };
    EXPECT_EQ(codeOf(128), 1);  // SHIFTJIS_CHARSET
    EXPECT_EQ(codeOf(0), 2);    // ANSI_CHARSET
    EXPECT_EQ(codeOf(129), codeOf(130));
}

// Nineteen rows with ids 0-18 and distinct two-letter codes. Lookups take the first
// row that matches, so a row for a sublanguage comes before any row of its primary
// language that takes any sublanguage.
TEST(Languages, RowsInLookupOrder) {
    const LanguageRow* l = TblLanguages();
    std::set<int> ids;
    std::set<std::string> codes;
    int n = 0;
    // Id 0 belongs to a real row, so the walk ends at kLanguageEnd and not at zero.
    for (; l[n].id != kLanguageEnd; ++n) {
        std::string code = Utf8(l[n].code);
        SCOPED_TRACE(code);
        EXPECT_TRUE(ids.insert(l[n].id).second);
        EXPECT_TRUE(codes.insert(code).second);
        EXPECT_TRUE(code.size() == 2 && std::islower(code[0]) && std::islower(code[1]));
        EXPECT_TRUE(l[n].langClass == 1 || l[n].langClass == 9);
        for (int k = 0; k < n; ++k) {
            // Sublanguage 0 matches any sublanguage. If row 2 had some primary language with
            // sublanguage 0 and row 5 the same primary with sublanguage 4, a lookup would stop at
            // row 2 and row 5 could not be reached.
            EXPECT_FALSE(l[k].primary == l[n].primary && l[k].sublang == 0) << "shadowed by an earlier row";
        }
    }
    EXPECT_EQ(n, 19);
    EXPECT_EQ(*ids.rbegin(), 18);
    EXPECT_EQ(l[n].code, nullptr);
    EXPECT_EQ(Utf8(l[0].code), "jp");
    EXPECT_EQ(l[0].primary, 0x11);
}

TEST(ModelRecord, ValuesTheSystemFixes) {
    const ModelRecord* m = TblModelRecord();
    EXPECT_EQ(m->specVersion, 0x401u);
    EXPECT_EQ(m->driverVersion, 0x400u);
    EXPECT_EQ(Utf8(m->driverIni), "Durno.ini");
    EXPECT_EQ(Utf8(m->resourceModule), "Kepla.DLL");
    EXPECT_EQ(m->fields, 0x7f03u);
    EXPECT_EQ(m->maxCopies, 999u);
    EXPECT_EQ(m->landscapeAngle, 90u);
    EXPECT_EQ(m->defaultResolution, 600u);
    const uint64_t defaults[] = {1, 9, 0, 0, 100, 1, 7, 600, 2, 1, 600, 3, 0};
    // Reads thirteen fields as one array from orientation on, so they must stay adjacent 64-bit
    // slots in this order. A field inserted among them would shift each later default by one
    // place.
    const uint64_t* field = &m->orientation;
    for (int i = 0; i < 13; ++i) EXPECT_EQ(field[i], defaults[i]) << i;
    EXPECT_EQ(Utf8(m->formName), "A4");
    EXPECT_EQ(m->icmMethod, 1u);
    EXPECT_EQ(m->icmIntent, 1u);
    EXPECT_EQ(m->mediaType, 1u);
    EXPECT_EQ(m->ditherType, 1u);
    EXPECT_EQ(m->scaleMin, 1u);
    EXPECT_EQ(m->scaleMax, 1000u);
    EXPECT_EQ(m->copiesMin, 1u);
    EXPECT_EQ(m->copiesMax, 999u);
    EXPECT_EQ(m->familyTag, 0x76697270u);
    EXPECT_EQ(m->layoutVersion, 322u);
    EXPECT_EQ(m->modelCode, 147u);
    EXPECT_EQ(m->modelVariant, 0u);
    EXPECT_EQ(Utf8(m->languageCode), "JP");
    EXPECT_EQ(Utf8(m->modelIni), "Semvik.ini");
    EXPECT_EQ(Utf8(m->installerIni), "Fuldo.INI");
    // slots by position: the wide texts at 2, 3, 49, 51 and 63
    auto slot = [m](int n) {
        // Slots are eight bytes wide, so slot 49 is read at byte 392. The texts were already
        // checked by member name above; reading them again by offset pins the record's layout,
        // which reordering members would break. The memcpy reads the pointer without aliasing the
        // record as another type.
        const char16_t* p;
        std::memcpy(&p, reinterpret_cast<const char*>(m) + 8 * n, sizeof p);
        return Utf8(p);
    };
    EXPECT_EQ(slot(2), "Durno.ini");
    EXPECT_EQ(slot(3), "Kepla.DLL");
    EXPECT_EQ(slot(49), "JP");
    EXPECT_EQ(slot(51), "Semvik.ini");
    EXPECT_EQ(slot(63), "Fuldo.INI");
}

// Slots whose values are chosen here: what the rest of the driver needs of them.
TEST(ModelRecord, ChosenValuesAreUsable) {
    const ModelRecord* m = TblModelRecord();
    EXPECT_TRUE(IsAllowed(38, int(m->item38)));
    EXPECT_TRUE(IsAllowed(39, int(m->item39)));
    EXPECT_LE(m->item233, 0xffu);  // a byte item
    for (const char16_t* text : {m->versionText1, m->versionText2, m->modelFileVersion}) {
        EXPECT_FALSE(Utf8(text).empty());
    }
    for (const char16_t* module : {m->auxModule1, m->auxModule2, m->auxModule3}) {
        std::string name = Utf8(module);
        // Lower-casing makes the extension test ignore case. The cast is needed because tolower is
        // undefined for negative char values other than EOF.
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The size test comes first so that the subtraction in substr cannot wrap, and it also
        // rejects a name that is nothing but the extension.
        EXPECT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".dll") << name;
    }
    EXPECT_NE(m->settingsFileVersion, 0u);
    EXPECT_LT(m->userWidthMin, m->userWidthMax);
    EXPECT_LT(m->userLengthMin, m->userLengthMax);
    // Both asserts guard the loop, which reads through the pointer, and the second one keeps an
    // empty model list from passing.
    ASSERT_NE(m->models, nullptr);
    ASSERT_GE(m->models->count, 1);
    for (int i = 0; i < m->models->count; ++i) EXPECT_FALSE(Utf8(m->models->entries[i].driverName).empty()) << i;
}

TEST(BuildFeatures, ZeroToFiveAreOn) {
    ASSERT_EQ(TblBuildFeatureCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(TblBuildFeatures()[i].feature, i);
        EXPECT_EQ(TblBuildFeatures()[i].on, 1);
    }
    EXPECT_EQ(TblAutoPaperList()[0], 0);   // empty in this build
}

}  // namespace

namespace {

// The validate-or-default table: 153 rows with callbacks in item order inside 35-615, a
// zero row behind them, and the fixed rows whose values stored settings depend on.
TEST(ItemDefaultTable, RowsRunInItemOrderWithTheFixedDefaults) {
    const ItemDefaultRow* rows = TblItemDefaultRows();
    ASSERT_EQ(TblItemDefaultRowCount(), 153);
    // Starting at 34 makes the first row's item at least 35. The strict comparison in the loop
    // then gives ascending order without repeats.
    uint32_t last = 34;
    int always = 0, allowed = 0;
    for (int i = 0; i < TblItemDefaultRowCount(); ++i) {
        EXPECT_GT(rows[i].item, last);
        EXPECT_LE(rows[i].item, 615u);
        EXPECT_GE(rows[i].callback, uint32_t(IDK_ALWAYS));
        EXPECT_LE(rows[i].callback, uint32_t(IDK_NOTHING));
        last = rows[i].item;
        // Each comparison adds 0 or 1, and the two variants of a callback are counted together.
        // The 63 and 58 rows expected below leave 32 of the 153 for the other callbacks.
        always += rows[i].callback == IDK_ALWAYS || rows[i].callback == IDK_ALWAYS_VERSION;
        allowed += rows[i].callback == IDK_ALLOWED || rows[i].callback == IDK_ALLOWED_RECORD;
    }
    EXPECT_EQ(always, 63);
    EXPECT_EQ(allowed, 58);
    const ItemDefaultRow& end = rows[TblItemDefaultRowCount()];
    EXPECT_EQ(end.item, 0u);
    EXPECT_EQ(end.callback, 0u);
    // Only the range rows listed here carry limits; the others have 0 for both. Item 89, for
    // example, defaults to 100 within 20-400. The 147 of item 35 is the same number as the model
    // record's modelCode.
    struct Fixed {
        uint32_t item, callback, value;
        int32_t minimum, maximum;
    } fixed[] = {
        {35, IDK_MACHINE, 147, 0, 0},        {61, IDK_ALWAYS, 1, 0, 0},          {89, IDK_RANGE, 100, 20, 400},
        {98, IDK_MARGIN, 0, 0, 0},           {118, IDK_NOTHING, 0, 0, 0},        {138, IDK_RANGE_SIGNED, 0, -50, 50},
        {233, IDK_ALWAYS_VERSION, 16, 0, 0}, {611, IDK_ALWAYS, 1027, 0, 0},      {137, IDK_ALLOWED, 257, 0, 0},
        {411, IDK_RANGE_SIGNED, 1, 1, 99},   {527, IDK_ALWAYS, 100, 0, 0},       {201, IDK_ALLOWED, 255, 0, 0},
    };
    for (const Fixed& f : fixed) {
        const ItemDefaultRow* row = nullptr;
        // The search has no break, but items ascend strictly, so at most one row can match.
        for (int i = 0; i < TblItemDefaultRowCount(); ++i)
            if (rows[i].item == f.item) row = &rows[i];
        ASSERT_NE(row, nullptr) << f.item;
        EXPECT_EQ(row->callback, f.callback) << f.item;
        EXPECT_EQ(row->defaultValue, f.value) << f.item;
        EXPECT_EQ(row->minimum, f.minimum) << f.item;
        EXPECT_EQ(row->maximum, f.maximum) << f.item;
    }
}

}  // namespace
