// Allowed values, item-class lists, custom media slots, item-group links, charsets, languages,
// the model record and the build switches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/data/table_helpers.h"

namespace {

using namespace tbltest;

std::vector<int> Expand(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<int> out;
    for (auto& [a, b] : ranges)
        for (int v = a; v <= b; ++v) out.push_back(v);
    return out;
}

std::vector<int> Values(const AllowedValuesRecord& r) { return std::vector<int>(r.values, r.values + r.count); }

const AllowedValuesRecord* Allowed(int item) {
    for (const AllowedValuesRecord* r = TblAllowedValues(); r->item; ++r)
        if (r->item == item) return r;
    return nullptr;
}

bool IsAllowed(int item, int value) {
    const AllowedValuesRecord* r = Allowed(item);
    if (!r) return false;
    for (int i = 0; i < r->count; ++i)
        if (r->values[i] == value) return true;
    return false;
}

TEST(AllowedValues, RecordsInTheirOrder) {
    const std::vector<int> order = Expand(
        {{8, 8},       {13, 14},     {17, 17},     {29, 29},     {36, 36},     {38, 39},     {46, 46},
         {53, 54},     {87, 88},     {91, 92},     {94, 95},     {108, 113},   {117, 117},   {119, 129},
         {131, 134},   {137, 137},   {152, 152},   {169, 171},   {173, 173},   {175, 182},   {200, 201},
         {209, 209},   {227, 227},   {229, 229},   {232, 232},   {242, 243},   {342, 343},   {346, 347},
         {398, 398},   {403, 410},   {444, 444},   {511, 512},   {522, 523},   {526, 526},   {600, 600},
         {602, 603},   {611, 612},   {679, 680},   {685, 685},   {687, 690},   {693, 696},   {10175, 10238},
         {10276, 10280}, {10288, 10288}, {10434, 10434}, {918, 919}, {923, 924}, {935, 936},  {938, 939},
         {941, 941},   {947, 947},   {951, 951},   {954, 969},   {997, 999},   {1002, 1009}, {1018, 1018},
         {1023, 1025}, {1030, 1032}, {1097, 1097}, {1110, 1110}, {1117, 1117}, {1120, 1121}, {1124, 1125},
         {1128, 1129}, {1132, 1133}, {1136, 1137}, {1140, 1141}, {1144, 1145}, {1148, 1149}, {1152, 1153},
         {1156, 1158}, {1162, 1168}, {1495, 1510}});
    ASSERT_EQ(order.size(), 259u);
    ASSERT_EQ(TblAllowedValuesCount(), 259);
    const AllowedValuesRecord* r = TblAllowedValues();
    for (int i = 0; i < 259; ++i) {
        EXPECT_EQ(r[i].item, order[i]) << i;
        EXPECT_GT(r[i].count, 0) << r[i].item;
        EXPECT_NE(r[i].values, nullptr) << r[i].item;
        EXPECT_NE(Item(r[i].item), nullptr) << r[i].item;
    }
    EXPECT_EQ(r[259].item, 0);
    EXPECT_EQ(r[259].count, 0);
}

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
    EXPECT_TRUE(IsAllowed(14, 600));
    EXPECT_FALSE(IsAllowed(14, 500));
    EXPECT_FALSE(IsAllowed(5000, 0));
}

// Allowed values fit the item that holds them.
TEST(AllowedValues, ValuesFitTheirItems) {
    for (const AllowedValuesRecord* r = TblAllowedValues(); r->item; ++r) {
        const ItemTemplate* t = Item(r->item);
        uint32_t type = ItemType(t->typeWord);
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

TEST(ItemClassLists, ThirteenListsInIndexOrder) {
    ASSERT_EQ(TblItemClassListCount(), 13);
    const std::vector<std::vector<int>> want = {
        {1, 17, 20},
        {2, 3, 18, 19, 21, 22},
        Expand({{10004, 10009}}),
        {1, 2, 3, 4, 5},
        {1, 2, 3, 4, 5},
        Expand({{10001, 10011}, {10354, 10355}}),
        Expand({{10014, 10045}}),
        Expand({{10046, 10109}, {10290, 10353}}),
        Expand({{10111, 10174}}),
        {18, 19},
        {21, 22},
        {17},
        {20},
    };
    const AllowedValuesRecord* r = TblItemClassLists();
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(r[i].item, -1) << i;
        EXPECT_EQ(Values(r[i]), want[i]) << i;
    }
    EXPECT_EQ(r[7].count, 128);
}

TEST(CustomMediaSlots, SixteenSlotsAndAZeroRow) {
    const CustomMediaSlot* s = TblCustomMediaSlots();
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(s[n].slot, n + 1);
        EXPECT_EQ(s[n].stringId, 13708 + n);
        EXPECT_EQ(s[n].quoteItem, 1495 + n);
        EXPECT_EQ(s[n].nameItem, 1511 + n);
        EXPECT_EQ(s[n].charsetItem, 1527 + n);
    }
    EXPECT_EQ(s[16].slot | s[16].stringId | s[16].quoteItem | s[16].nameItem | s[16].charsetItem, 0);
}

TEST(ItemGroupLinks, ElevenRowsInOrder) {
    const ItemGroupLink want[] = {{13, 1002, 2007}, {54, 1002, 2064},  {53, 1002, 2066},  {8, 1002, 2017},
                                  {46, 1002, 2053}, {209, 1002, 2041}, {65, 1042, 2071},  {64, 1042, 2073},
                                  {128, 1038, 2633}, {129, 1038, 2635}, {37, 1001, 2001}};
    ASSERT_EQ(TblItemGroupLinkCount(), 11);
    for (int i = 0; i < 11; ++i) {
        const ItemGroupLink& l = TblItemGroupLinks()[i];
        EXPECT_EQ(l.item, want[i].item) << i;
        EXPECT_EQ(l.dialog, want[i].dialog) << i;
        EXPECT_EQ(l.control, want[i].control) << i;
    }
}

TEST(CharsetCodes, FourteenRowsInOrder) {
    const CharsetCode want[] = {{128, 1}, {0, 2},   {238, 3},  {161, 4},  {204, 5},  {162, 6},  {186, 7},
                                {134, 8}, {136, 9}, {177, 10}, {178, 11}, {222, 12}, {130, 13}, {129, 13}};
    ASSERT_EQ(TblCharsetCodeCount(), 14);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(TblCharsetCodes()[i].charset, want[i].charset) << i;
        EXPECT_EQ(TblCharsetCodes()[i].code, want[i].code) << i;
    }
}

// Row order matters: lookups by code take the first row that matches.
TEST(Languages, NineteenRowsInLookupOrder) {
    struct Row {
        int id, primary, sub, cls;
        const char* code;
    };
    const Row want[] = {{0, 0x11, 0, 9, "jp"}, {1, 0x09, 0, 1, "us"},  {2, 0x05, 0, 1, "cz"},  {3, 0x06, 0, 1, "dn"},
                        {4, 0x07, 0, 1, "gm"}, {5, 0x0A, 0, 1, "sp"},  {6, 0x0C, 0, 1, "fr"},  {7, 0x10, 0, 1, "it"},
                        {8, 0x0E, 0, 1, "hn"}, {9, 0x13, 0, 1, "dt"},  {10, 0x14, 0, 1, "nw"}, {11, 0x15, 0, 1, "pl"},
                        {12, 0x16, 0, 1, "pr"}, {13, 0x0B, 0, 1, "fn"}, {14, 0x1D, 0, 1, "sw"}, {16, 0x04, 2, 9, "cs"},
                        {17, 0x04, 1, 9, "ct"}, {18, 0x12, 0, 9, "kr"}, {15, 0x19, 0, 9, "ru"}};
    const LanguageRow* l = TblLanguages();
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(l[i].id, want[i].id) << i;
        EXPECT_EQ(l[i].primary, want[i].primary) << i;
        EXPECT_EQ(l[i].sublang, want[i].sub) << i;
        EXPECT_EQ(l[i].langClass, want[i].cls) << i;
        EXPECT_EQ(Utf8(l[i].code), want[i].code) << i;
    }
    EXPECT_EQ(l[19].id, kLanguageEnd);
    EXPECT_EQ(l[19].code, nullptr);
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
    EXPECT_EQ(m->item38, 600u);
    EXPECT_EQ(m->item39, 600u);
    EXPECT_EQ(m->item233, 16u);
    EXPECT_EQ(Utf8(m->versionText1), "01.00");
    EXPECT_EQ(Utf8(m->versionText2), "01.00");
    EXPECT_EQ(Utf8(m->languageCode), "JP");
    EXPECT_EQ(Utf8(m->modelIni), "Semvik.ini");
    EXPECT_EQ(Utf8(m->auxModule1), "Pallo.dll");
    EXPECT_EQ(Utf8(m->auxModule2), "vdlxexc.DLL");
    EXPECT_EQ(Utf8(m->auxModule3), "NOLWAd64.dll");
    EXPECT_EQ(Utf8(m->modelFileVersion), "7.60");
    EXPECT_EQ(m->settingsFileVersion, 322u);
    EXPECT_EQ(m->userWidthMin, 4250u);
    EXPECT_EQ(m->userWidthMax, 14412u);
    EXPECT_EQ(m->userLengthMin, 6992u);
    EXPECT_EQ(m->userLengthMax, 59530u);
    EXPECT_EQ(Utf8(m->installerIni), "Fuldo.INI");
    ASSERT_NE(m->models, nullptr);
    ASSERT_EQ(m->models->count, 1);
    EXPECT_NE(m->models->entries[0].driverName, nullptr);
    EXPECT_EQ(m->models->entries[0].featureMask, 0);
    // slots by position: the wide texts at 2, 3, 49, 51 and 63
    auto slot = [m](int n) {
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

TEST(BuildFeatures, ZeroToFiveAreOn) {
    ASSERT_EQ(TblBuildFeatureCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(TblBuildFeatures()[i].feature, i);
        EXPECT_EQ(TblBuildFeatures()[i].on, 1);
    }
    EXPECT_EQ(TblAutoPaperList()[0], 0);   // empty in this build
}

}  // namespace
