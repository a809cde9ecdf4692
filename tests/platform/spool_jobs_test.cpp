// Print jobs: GetJobW answers a job of the printer with its owner and document,
// in the two-call size protocol.
#include "platform/testing.h"
#include "tests/platform/spool_fixture.h"

namespace {

// Holds two printers open, so that a job queued on one by plattest::AddPrintJob can be asked for
// with GetJobW through its own printer's handle and through the other's.
class QueuedJobTest : public spooltest::SpoolTest {
protected:
    void SetUp() override {
        SpoolTest::SetUp();
        first_ = Add(u"First");
        second_ = Add(u"Second");
        ASSERT_NE(first_, nullptr);
        ASSERT_NE(second_, nullptr);
    }
    void TearDown() override {
        ClosePrinter(first_);
        ClosePrinter(second_);
        SpoolTest::TearDown();
    }
    // Null until SetUp adds the printers; TearDown runs even after a failed ASSERT in SetUp, so it
    // can pass null to ClosePrinter.
    HANDLE first_ = nullptr;
    HANDLE second_ = nullptr;
};

TEST_F(QueuedJobTest, AJobOfThePrinterComesBackWithItsOwnerAndDocument) {
    // Queued under "first" while the printer is "First": the name is matched without regard to
    // case, and the job reports the printer's own spelling.
    const DWORD job = plattest::AddPrintJob(u"first", u"alice", u"Report.txt");
    ASSERT_NE(job, 0u);
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(first_, job, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(needed, sizeof(JOB_INFO_1W));
    std::vector<BYTE> block(needed);
    // One byte too few is still refused, and this call must write the full size to needed again,
    // since the next call passes it on.
    EXPECT_FALSE(GetJobW(first_, job, 1, block.data(), needed - 1, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_TRUE(GetJobW(first_, job, 1, block.data(), needed, &needed));
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(block.data());
    EXPECT_EQ(info->JobId, job);
    EXPECT_EQ(std::u16string(info->pPrinterName), u"First");
    EXPECT_EQ(std::u16string(info->pUserName), u"alice");
    EXPECT_EQ(std::u16string(info->pDocument), u"Report.txt");
    EXPECT_TRUE(spooltest::InsideStr(block, info->pUserName));
    EXPECT_TRUE(spooltest::InsideStr(block, info->pDocument));
    EXPECT_EQ(info->Position, 1u);
}

TEST_F(QueuedJobTest, AJobOfAnotherPrinterOrNoneIsAnInvalidParameter) {
    const DWORD job = plattest::AddPrintJob(u"First", u"alice", u"Report.txt");
    ASSERT_NE(job, 0u);
    EXPECT_EQ(plattest::AddPrintJob(u"Missing", u"alice", u"Report.txt"), 0u);
    DWORD needed = 0;
    struct Case {
        HANDLE printer;
        DWORD job, level;
        DWORD error;
    };
    // With no buffer, a valid request would end in ERROR_INSUFFICIENT_BUFFER, so these errors must
    // come before the size check.
    const Case cases[] = {{second_, job, 1, ERROR_INVALID_PARAMETER},
                          {first_, job + 1, 1, ERROR_INVALID_PARAMETER},
                          {first_, job, 5, ERROR_INVALID_LEVEL},
                          {nullptr, job, 1, ERROR_INVALID_HANDLE}};
    for (const Case& c : cases) {
        // Cleared so that an error left by the previous case cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(GetJobW(c.printer, c.job, c.level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), c.error) << c.job << " " << c.level;
    }
}

}  // namespace
