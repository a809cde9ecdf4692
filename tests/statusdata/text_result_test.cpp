// The size protocol of the text exports.
#include <cstring>

#include "statusdata/nol_internal.h"
#include "tests/support/testkit.h"

namespace {

class TextResultTest : public testkit::RootTest {};

TEST_F(TextResultTest, SizeWordTellsTheNeedAndTheTextComesOnlyWhenItFits) {
    struct Case {
        bool buffer;
        DWORD size;
        BOOL result;
        DWORD error;
    } cases[] = {
        {false, 0, FALSE, ERROR_INSUFFICIENT_BUFFER},
        {true, 0, FALSE, ERROR_INSUFFICIENT_BUFFER},
        {true, 11, FALSE, ERROR_INSUFFICIENT_BUFFER},
        {true, 12, TRUE, NO_ERROR},  // text length + 1
        {true, 64, TRUE, NO_ERROR},
        {false, 64, FALSE, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::memset(buf, '#', sizeof buf);
        DWORD size = c.size;
        SetLastError(77);
        EXPECT_EQ(nol::FinishText(NO_ERROR, "Tray 1,Tray", c.buffer ? buf : nullptr, &size), c.result);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(size, 12u);
        if (c.result)
            EXPECT_STREQ(buf, "Tray 1,Tray");
        else
            EXPECT_EQ(buf[0], '#');
    }
}

TEST_F(TextResultTest, CompositionErrorLeavesTheSizeWord) {
    for (DWORD error : {DWORD(NOL_ERROR_NOT_FOUND), DWORD(NOL_ERROR_LANGUAGE), DWORD(ERROR_INSUFFICIENT_BUFFER)}) {
        char buf[8] = "keep";
        DWORD size = 5;
        EXPECT_FALSE(nol::FinishText(error, "", buf, &size));
        EXPECT_EQ(GetLastError(), error);
        EXPECT_EQ(size, 5u);
        EXPECT_STREQ(buf, "keep");
    }
}

}  // namespace
