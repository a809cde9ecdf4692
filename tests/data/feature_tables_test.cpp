// The feature modules' tables: custom paper-size limits, value substitutions, installed-option
// codes and the tray codes of the chapter trays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "tests/data/table_helpers.h"

namespace {

using namespace tbltest;

// Every row of a limit table: a known platform, a tray, and pairs whose minimum is not above
// the maximum; the metric and the inch columns name the same size within one hundredth of an
// inch (12 units), so a slip of a digit in one column shows.
void ExpectLimitTableWellFormed(const PaperLimitRow* table) {
    ASSERT_NE(table, nullptr);
    int rows = 0;
    for (const PaperLimitRow* r = table; r->key1; ++r, ++rows) {
        SCOPED_TRACE("row " + std::to_string(rows));
        EXPECT_GE(r->platform, 1);
        EXPECT_LE(r->platform, 3);
        EXPECT_EQ(r->pad, 0);
        for (const int32_t* pair : {r->metricLength, r->metricWidth, r->inchLength, r->inchWidth}) {
            EXPECT_GT(pair[1], 0);
            EXPECT_LE(pair[1], pair[0]);
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_LE(std::abs(r->metricLength[k] - r->inchLength[k]), 12) << k;
            EXPECT_LE(std::abs(r->metricWidth[k] - r->inchWidth[k]), 12) << k;
        }
    }
    EXPECT_GT(rows, 0);
}

TEST(FeatureTables, PaperLimitTablesAreWellFormed) {
    const PaperLimitRow* table = TblDefaultPaperLimits();
    ExpectLimitTableWellFormed(table);
    // The default table: tray 4 in both feed directions, for every platform.
    ASSERT_EQ(table[0].key1, 4);
    EXPECT_EQ(table[0].key2, 1);
    EXPECT_EQ(table[0].metricLength[0], 59526);
    EXPECT_EQ(table[0].inchWidth[1], 4260);
    ASSERT_EQ(table[1].key1, 4);
    EXPECT_EQ(table[1].key2, 2);
    EXPECT_EQ(table[2].key1, 0);
    for (const ModelPaperLimitEntry* e = TblModelPaperLimits(); e->table; ++e) {
        EXPECT_NE(e->modelMask, 0u);
        ExpectLimitTableWellFormed(e->table);
    }
}

TEST(FeatureTables, SubstitutionsNameItemsOfTheTable) {
    int rows = 0;
    for (const ValueSubstitutionRow* r = TblValueSubstitutions(); r->trayCode || r->value || r->itemId; ++r, ++rows) {
        EXPECT_NE(Item(r->itemId), nullptr) << r->itemId;
        EXPECT_NE(r->trayCode, 0);
    }
    EXPECT_EQ(rows, 0);  // none in this build
}

// Installed-option items answer the device's codes: each code once, each item an
// installed-option setting of the source or output side.
TEST(FeatureTables, OptionCodesNameInstalledOptionItems) {
    std::set<int32_t> codes;
    int rows = 0;
    for (const BidiCodeRow* r = TblOptionCodes(); r->item; ++r, ++rows) {
        SCOPED_TRACE(r->item);
        const ItemTemplate* t = Item(r->item);
        ASSERT_NE(t, nullptr);
        std::string key = Utf8(t->keyName);
        EXPECT_TRUE(key.rfind("qdmSourceOptionType", 0) == 0 || key.rfind("qdmOutputOptionType", 0) == 0 ||
                    key.rfind("qdmOutputOption3Type", 0) == 0)
            << key;
        EXPECT_TRUE(codes.insert(r->code).second) << "code " << r->code << " twice";
    }
    EXPECT_EQ(rows, 16);  // the system's 14 and the demo's finisher and folding unit
}

// Every tray that item 1003 offers has its own bit in the set of distinct trays, and the
// table names no value the item does not have.
TEST(FeatureTables, ChapterTrayCodesCoverTheChapterTrayItem) {
    const ItemTemplate* tray = Item(1003);
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(tray->valueMap, nullptr);
    std::set<int> mapCodes;
    for (const ValueMapEntry* e = tray->valueMap; e->code; ++e) mapCodes.insert(e->code);
    int count = -1;
    const ChapterTrayCodeRow* rows = TblChapterTrayCodes(&count);
    std::set<int> tableCodes, bits;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].valueCode);
        EXPECT_TRUE(tableCodes.insert(rows[i].valueCode).second) << "value code twice";
        EXPECT_GE(rows[i].trayCode, 0);
        EXPECT_TRUE(bits.insert(rows[i].trayCode % 32).second) << "tray bit shared";
    }
    EXPECT_EQ(rows[count].valueCode, 0);
    EXPECT_EQ(tableCodes, mapCodes);
}

}  // namespace
