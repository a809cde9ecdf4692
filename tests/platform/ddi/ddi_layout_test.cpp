// The records a graphics module shares with the engine keep their 64-bit Windows sizes.
#include <gtest/gtest.h>

#include "platform/win32_ddi.h"

namespace {

TEST(DdiLayout, RecordsHaveTheirWindowsSizes) {
    EXPECT_EQ(sizeof(GDIINFO), 320u);
    EXPECT_EQ(sizeof(DRVENABLEDATA), 16u);
    EXPECT_EQ(sizeof(LOGFONTW), 92u);
    EXPECT_EQ(sizeof(COLORADJUSTMENT), 24u);
    EXPECT_EQ(sizeof(DEVINFO), 312u);
    EXPECT_EQ(sizeof(SURFOBJ), 80u);
    EXPECT_EQ(sizeof(LINEATTRS), 40u);
    EXPECT_EQ(sizeof(STROBJ), 48u);
    EXPECT_EQ(sizeof(GLYPHPOS), 24u);
    EXPECT_EQ(sizeof(FONTOBJ), 64u);
    EXPECT_EQ(sizeof(IFIMETRICS), 224u);
    EXPECT_EQ(sizeof(LOGCOLORSPACEW), 588u);
    EXPECT_EQ(offsetof(GDIINFO, ciDevice), 108u);
    EXPECT_EQ(offsetof(DEVINFO, hpalDefault), 296u);
}

}  // namespace
