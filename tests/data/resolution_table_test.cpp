// The resolution table's lookup rule: a lookup by id finds the id's own row, a
// lookup by dpi takes the first row with that dpi, and the table served to the
// settings store ends with a row of zeros where every walk stops.
#include <gtest/gtest.h>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "data/tables.h"

namespace {

TEST(ResolutionTable, ADpiLookupTakesTheFirstRowWithThatDpiAndAnIdItsOwnRow) {
    const ResolutionEntry* table = StgGetResolutionTable();
    ASSERT_EQ(table, TblResolutions());
    int rows = 0;
    while (table[rows].id) ++rows;
    ASSERT_EQ(rows, TblResolutionCount()) << "the walk stops at the end row";
    EXPECT_EQ(table[rows].xDpi, 0);
    EXPECT_EQ(table[rows].yDpi, 0);

    for (int i = 0; i < rows; ++i) {
        const ResolutionEntry& row = table[i];
        SCOPED_TRACE("id " + std::to_string(row.id));
        EXPECT_EQ(MdlFindResolution(row.id), &row) << "ids are unique";
        int first = 0, firstX = 0;
        while (table[first].xDpi != row.xDpi || table[first].yDpi != row.yDpi) ++first;
        while (table[firstX].xDpi != row.xDpi) ++firstX;
        EXPECT_EQ(MdlResolutionIdFromDpi(row.xDpi, row.yDpi), table[first].id);
        EXPECT_EQ(MdlResolutionIdFromXDpi(row.xDpi), table[firstX].id);
    }
    // The first rows are the plain resolutions, so that a dpi finds them before
    // the later ids that share it.
    EXPECT_EQ(MdlResolutionIdFromDpi(300, 300), 1);
    EXPECT_EQ(MdlResolutionIdFromDpi(600, 600), 3);
    EXPECT_EQ(MdlResolutionIdFromDpi(1200, 1200), 4);
    EXPECT_EQ(MdlResolutionIdFromDpi(720, 720), 0) << "a dpi the table lacks";
    EXPECT_EQ(MdlFindResolution(7), nullptr) << "an id the table lacks";
}

}  // namespace
