// The resolution table: fifteen rows in lookup order and an end row of zeros, served
// to the settings store as the table itself.
#include <gtest/gtest.h>

#include "common/settings/settings.h"
#include "data/tables.h"

namespace {

TEST(ResolutionTable, RowsInLookupOrderWithAnEndRow) {
    const ResolutionEntry expected[] = {
        {6, 200, 200},  {1, 300, 300},   {2, 400, 400},   {3, 600, 600},   {4, 1200, 1200},
        {5, 2400, 2400}, {17, 600, 600}, {18, 600, 600}, {19, 600, 600},  {33, 150, 150},
        {34, 300, 300}, {35, 300, 300},  {36, 600, 600},  {37, 1200, 1200}, {20, 600, 600},
    };
    ASSERT_EQ(TblResolutionCount(), 15);
    const ResolutionEntry* table = StgGetResolutionTable();
    ASSERT_EQ(table, TblResolutions());
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(table[i].id, expected[i].id) << i;
        EXPECT_EQ(table[i].xDpi, expected[i].xDpi) << i;
        EXPECT_EQ(table[i].yDpi, expected[i].yDpi) << i;
    }
    EXPECT_EQ(table[15].id, 0);
    EXPECT_EQ(table[15].xDpi, 0);
    EXPECT_EQ(table[15].yDpi, 0);
}

}  // namespace
