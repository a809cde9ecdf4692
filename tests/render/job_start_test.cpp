// The document-start refresh of the PDEV's settings: the job strings that escapes
// placed before the document, the job's paper rules and the bidirectional state;
// and the escapes of the rendering module through the DRVFN table.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "common/settings/dm_public_fields.h"
#include "render/gr_escape.h"
#include "render/gr_script.h"
#include "render/gr_settings.h"
#include "tests/render/item_text.h"
#include "tests/render/pdev_fixture.h"
#include "tests/render/render_fixture.h"

namespace {

using rtest::ItemText;

// Each byte becomes one UTF-16 unit, with no code page conversion, so the result matches the
// driver's text only for ASCII input such as these tests use.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Fixture for the tests that start from an enabled PDEV. Settings reach it in two ways: through
// the DEVMODE that DevmodeWith builds and Enable takes, or through Escape and EscapeText
// afterwards. Refresh then merges the DEVMODE over the settings as at document start, and the
// tests look at which of the two values is left.
class JobStartTest : public rtest::PdevTest {
protected:
    // A DEVMODE of the printer whose job strings are the values given.
    std::vector<BYTE> DevmodeWith(const std::vector<std::pair<WORD, std::u16string>>& texts,
                                  const std::vector<std::pair<WORD, uint64_t>>& values = {}) {
        SettingsContext* ctx =
            StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        EXPECT_NE(ctx, nullptr);
        // EXPECT_NE only records the failure and a function that returns a value cannot use
        // ASSERT_NE, so the null context has to be caught here before it is used.
        if (!ctx) return {};
        for (const auto& [id, text] : texts) StgWriteItemText(ctx, StgFindItem(ctx, id), text.c_str());
        for (const auto& [id, value] : values) StgSetItemValue(ctx, id, value);
        const BYTE* dm = DmGetContextDevmode(ctx);
        // The DEVMODE is copied out while its context still exists; the caller gets bytes that do
        // not depend on the context destroyed on the next line.
        std::vector<BYTE> bytes(dm, dm + DmGetDevmodeSize());
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        return bytes;
    }
    // Calls the driver's entry from the DRVFN table, so the dispatch is tested too. The surface
    // carries nothing but the PDEV handle. DrvEscape takes each size before its buffer, the
    // reverse of this helper's order, and a non-const input pointer, hence the cast.
    ULONG Escape(Pdev* pdev, ULONG escape, const void* in, ULONG inSize, void* out = nullptr, ULONG outSize = 0) {
        SURFOBJ so{};
        so.dhpdev = pdev;
        return Fn<PFN_DrvEscape>(INDEX_DrvEscape)(&so, escape, inSize, const_cast<void*>(in), outSize, out);
    }
    // The size passed counts the terminator; tests of unterminated text call Escape directly.
    ULONG EscapeText(Pdev* pdev, ULONG escape, const std::string& text) {
        return Escape(pdev, escape, text.c_str(), ULONG(text.size() + 1));
    }
    // Returns 1 when the refresh ran through and 0 when the merge failed, as
    // AFailingMergeFailsTheRefresh relies on.
    int Refresh(Pdev* pdev) {
        return GrRefreshJobSettings(pdev->settings, pdev->devmode, kGrMergeAtStartDoc, pdev->printer, 1);
    }
};

// ---- Job strings kept across the refresh ----

TEST_F(JobStartTest, JobStringsWithinTheirLimitsSurviveTheMergeLongerOnesDoNot) {
    struct Case {
        ULONG escape;
        WORD item;
        size_t limit;
    };
    // The limit is in characters without the terminator: for escape 111 and item 203, eight
    // characters survive the refresh and nine do not.
    const Case cases[] = {{111, 203, 8}, {112, 204, 16}, {113, 207, 8}, {114, 202, 8},
                          {115, 206, 16}, {116, 231, 64}, {118, 208, 8}};
    std::vector<std::pair<WORD, std::u16string>> merged;
    // Every item gets the same marker in the DEVMODE, so after a refresh "DM" means that the
    // merge's value won and anything else that the escape's text was kept.
    for (const Case& c : cases) merged.push_back({c.item, u"DM"});
    std::vector<BYTE> dm = DevmodeWith(merged);
    Enabled e = Enable(reinterpret_cast<DEVMODEW*>(dm.data()));
    ASSERT_NE(e.pdev, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escape);
        // For a limit of 8 these are eight K and eight L followed by M. The different letters keep
        // a text left over from the first half from passing for the second.
        const std::string atLimit(c.limit, 'K'), overLimit = std::string(c.limit, 'L') + "M";
        ASSERT_EQ(EscapeText(e.pdev, c.escape, atLimit), 1u);
        ASSERT_EQ(Refresh(e.pdev), 1);
        EXPECT_EQ(ItemText(e.pdev->settings, c.item), Wide(atLimit));
        ASSERT_EQ(EscapeText(e.pdev, c.escape, overLimit), 1u);
        EXPECT_EQ(ItemText(e.pdev->settings, c.item), Wide(overLimit)) << "the escape stores the whole text";
        ASSERT_EQ(Refresh(e.pdev), 1);
        EXPECT_EQ(ItemText(e.pdev->settings, c.item), u"DM");
    }
}

TEST_F(JobStartTest, TelephoneLineOfTheEscapeSurvivesAndThePreviewFlagIsSet) {
    std::vector<BYTE> dm = DevmodeWith({}, {{232, 5}});
    Enabled e = Enable(reinterpret_cast<DEVMODEW*>(dm.data()));
    ASSERT_NE(e.pdev, nullptr);
    // Cleared first, so that the 1 found at the end must come from the refresh.
    StgSetItemValue(e.pdev->settings, 561, 0);
    // The number is read past the leading blank and up to the first character that is no digit: "
    // 12th" gives 12.
    ASSERT_EQ(EscapeText(e.pdev, 117, " 12th"), 1u);
    EXPECT_EQ(StgGetItemValue(e.pdev->settings, 232, nullptr), 12u);
    ASSERT_EQ(Refresh(e.pdev), 1);
    EXPECT_EQ(StgGetItemValue(e.pdev->settings, 232, nullptr), 12u);
    EXPECT_EQ(StgGetItemValue(e.pdev->settings, 561, nullptr), 1u);
}

TEST_F(JobStartTest, AFailingMergeFailsTheRefresh) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    ASSERT_EQ(EscapeText(e.pdev, 111, "U1"), 1u);
    // Item 561 serves as a progress mark: a refresh that completes sets it to 1, so a 0 at the end
    // shows that the refresh stopped before that step.
    StgSetItemValue(e.pdev->settings, 561, 0);
    // Every allocation from the merge's working copy on fails.
    int failing = 1;
    // The failure point moves one allocation further each round until the refresh reports 0. Item
    // 561 is not cleared between rounds, so a round that set it and still returned nonzero would
    // make the last check fail.
    for (; failing < 200; ++failing) {
        plattest::FailAllocationAfter(failing, true);
        const int result = Refresh(e.pdev);
        // The shortage is lifted before the result is looked at, so that the checks and the
        // teardown can allocate again.
        plattest::FailAllocationAfter(0);
        if (result == 0) break;
    }
    ASSERT_LT(failing, 200) << "no shortage of memory made the refresh fail";
    EXPECT_EQ(StgGetItemValue(e.pdev->settings, 561, nullptr), 0u) << "the refresh stopped at the merge";
}

// ---- Paper rules of the job ----

TEST_F(JobStartTest, SortFollowsTheCollationOfTheDevmode) {
    struct Case {
        bool collateField;
        SHORT collate;
        uint64_t before;
        uint64_t after;
    };
    // Without DM_COLLATE in dmFields the sort item goes to 0, even though dmCollate says TRUE.
    // With the field, TRUE sets the item to 1, while a dmCollate of 0 leaves it as it was: 1 stays
    // 1 and 0 stays 0.
    const Case cases[] = {{false, DMCOLLATE_TRUE, 1, 0}, {true, DMCOLLATE_TRUE, 0, 1}, {true, 0, 1, 1},
                          {true, 0, 0, 0}};
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    SettingsContext* ctx = e.pdev->settings;
    for (const Case& c : cases) {
        // The rules read the context's own DEVMODE, so the test edits that one in place rather
        // than the DEVMODE passed to Enable.
        auto* dm = reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx));
        dm->dmFields = c.collateField ? dm->dmFields | DM_COLLATE : dm->dmFields & ~DWORD(DM_COLLATE);
        dm->dmCollate = c.collate;
        StgSetItemValue(ctx, 61, c.before);
        GrApplyJobPaperRules(ctx);
        EXPECT_EQ(StgGetItemValue(ctx, 61, nullptr), c.after) << c.collateField << " " << c.collate << " " << c.before;
    }
}

// Adds an enabled PDEV and short access to its items by number for tests that set many of them.
class PaperRulesTest : public JobStartTest {
protected:
    void SetUp() override {
        JobStartTest::SetUp();
        e_ = Enable();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use ctx_
        // without checking it.
        ASSERT_NE(e_.pdev, nullptr);
        ctx_ = e_.pdev->settings;
    }
    void Set(std::initializer_list<std::pair<WORD, uint64_t>> items) {
        for (const auto& [id, value] : items) StgSetItemValue(ctx_, id, value);
    }
    uint64_t Get(WORD id) { return StgGetItemValue(ctx_, id, nullptr); }
    Enabled e_;
    SettingsContext* ctx_ = nullptr;
};

// This build's automatic paper list is empty: the A4-fit rule never holds and no
// paper is listed, so the rules keep the job's output paper and only record it.
TEST_F(PaperRulesTest, RulesThatDoNotHoldKeepTheOutputPaper) {
    struct Case {
        uint64_t front;
        uint64_t outPaper;
        DWORD firstSaved, secondSaved;  // flags after the rules, both set before
    };
    // In the first column 0x08 asks for the A4 fit and 0x20 for the automatic output, and 0x28
    // asks for both. Output papers from 1024 up let the rules run, while a lower number such as 9
    // is a paper the user chose.
    const Case cases[] = {
        {0x08, 1025, 0, 1},  // A4 fit asked, not holding: its set is cleared
        {0x20, 1026, 1, 1},  // automatic output: the set keeps the replaced values
        {0x28, 1024, 0, 1},
        {0x28, 9, 1, 0},     // a chosen output paper: no rule runs
        {0x00, 1025, 1, 0},
    };
    for (const Case& c : cases) {
        Set({{348, c.front}, {383, 1}, {46, c.outPaper}, {55, 1}, {87, 3}, {56, 0}, {58, 0}});
        // The expected flags hold only while the A4 fit does not apply, so this precondition is
        // checked for every case.
        ASSERT_FALSE(StgIsA4FitOutput(ctx_));
        // Both sets start as saved but with zero values. A cleared flag then shows that a rule
        // dropped the set, and an outPaper still 0 that no rule wrote it, as no case uses paper 0.
        for (auto& set : ctx_->state->savedOutPaper) set = {1, 0, 0, 0};
        GrApplyJobPaperRules(ctx_);
        SCOPED_TRACE(testing::Message() << c.front << " " << c.outPaper);
        EXPECT_EQ(ctx_->state->savedOutPaper[0].saved, c.firstSaved);
        const auto& second = ctx_->state->savedOutPaper[1];
        // True for the second and third cases only. With 0x20 and paper 1026 the set must hold
        // 1026, scale 1 from item 55 and scale type 3 from item 87. With 0x28 and paper 9 the
        // second condition fails and the set keeps its zeros.
        if (c.front & 0x20 && c.outPaper >= 1024) {
            EXPECT_EQ(second.saved, 1u);
            EXPECT_EQ(second.outPaper, c.outPaper);
            EXPECT_EQ(second.scale, 1u);
            EXPECT_EQ(second.scaleType, 3u);
        } else {
            EXPECT_EQ(second.outPaper, 0u) << "the set is untouched";
        }
        EXPECT_EQ(Get(46), c.outPaper);
        EXPECT_EQ(Get(55), 1u);
        EXPECT_EQ(Get(87), 3u);
    }
}

// ---- Bidirectional state ----

TEST_F(JobStartTest, BidirectionalStateComesFromTheRightSource) {
    struct Case {
        bool served;
        int iniFlag;  // -1: the INI has none
        DWORD printerFlag;
        bool active;
    };
    // The INI flag counts only for a printer that is not served, and there it wins over the
    // printer data even when it is 0. The printer data decides in the other cases.
    const Case cases[] = {
        {true, 0, 1, true},     // a served printer reads its printer data even with an INI flag
        {true, 1, 0, false},
        {false, -1, 1, true},   // no INI flag: printer data
        {false, 0, 1, false},   // the INI flag holds over the printer data
        {false, 1, 0, true},
    };
    MakeDirs(u"C:\\_vdlx");  // the settings folder of Orbek.ini
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    SettingsContext* ctx = e.pdev->settings;
    for (const Case& c : cases) {
        DmPutServedPrinter(ctx, c.served ? 1 : 0);
        ASSERT_TRUE(BidWriteBidiFlag(printer_, c.printerFlag, ctx));
        // The flag of the round before must go, or the case with -1 would still find one.
        BidDeleteIniSection(ctx);
        if (c.iniFlag >= 0) {
            ASSERT_TRUE(BidWriteIniBidiFlag(ctx, c.iniFlag));
        }
        ASSERT_EQ(BidIniHasFlag(ctx) != FALSE, c.iniFlag >= 0);
        // The state starts as the opposite of the expected one, so a refresh that changes nothing
        // fails in every case.
        DmPutBidiActive(ctx, c.active ? 0 : 1);
        GrRefreshBidiState(ctx);
        EXPECT_EQ(DmReadBidiActive(DmGetContextDevmode(ctx)) != 0, c.active)
            << c.served << " " << c.iniFlag << " " << c.printerFlag;
    }
}

// ---- Escapes ----

TEST_F(JobStartTest, EscapeSupportAndCopyCount) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    // Escape 8 asks whether another escape is supported, with that escape's number as a WORD. Most
    // answers are 0 or 1, but 17 answers with the largest copy count, 999.
    const std::pair<WORD, ULONG> support[] = {{17, 999}, {19, 0}, {121, 1}, {127, 0}, {8, 1}, {42, 1},
                                              {110, 0},  {126, 1}, {140, 1}, {141, 1}, {139, 0}};
    for (const auto& [escape, answer] : support) {
        EXPECT_EQ(Escape(e.pdev, 8, &escape, sizeof escape), answer) << escape;
    }
    // Pass-through, escape 19, is reported as supported only in job-binder mode: the same question
    // was answered with 0 above.
    e.pdev->jobBinder = 1;
    const WORD passThrough = 19;
    EXPECT_EQ(Escape(e.pdev, 8, &passThrough, sizeof passThrough), 1u);
    EXPECT_EQ(Escape(e.pdev, 127, nullptr, 0), 0u);

    // Zero becomes one copy and counts over 999 become 999. A negative count also ends at the
    // maximum, not at 1.
    const std::pair<int32_t, int32_t> copies[] = {{0, 1}, {5, 5}, {998, 998}, {999, 999}, {5000, 999}, {-1, 999}};
    for (const auto& [asked, stored] : copies) {
        int32_t out = 0;
        EXPECT_EQ(Escape(e.pdev, 17, &asked, sizeof asked, &out, sizeof out), 1u);
        EXPECT_EQ(out, stored) << asked;
        EXPECT_EQ(e.pdev->copies, stored);
        EXPECT_EQ(StgGetItemValue(e.pdev->settings, 12, nullptr), uint64_t(stored));
    }
    // Without an input count the answer is -1 seen as a ULONG, the error value of an escape.
    EXPECT_EQ(Escape(e.pdev, 17, nullptr, 0), 0xFFFFFFFFu);
}

TEST_F(JobStartTest, EscapesAnswerWithinTheCallersBuffers) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    char tech[8];
    std::memset(tech, 'x', sizeof tech);
    EXPECT_EQ(Escape(e.pdev, 20, nullptr, 0, tech, 4), 0u) << "no room for the terminator";
    // "VDLX" takes five bytes with its terminator. The buffer was filled with 'x', so the string
    // can only end if the escape wrote the terminator.
    EXPECT_EQ(Escape(e.pdev, 20, nullptr, 0, tech, sizeof tech), 1u);
    EXPECT_STREQ(tech, "VDLX");

    float units[4] = {-1, -1, -1, -1};
    // The answer is four floats, 16 bytes; at 15 nothing is answered.
    EXPECT_EQ(Escape(e.pdev, 42, nullptr, 0, units, sizeof units - 1), 0u);
    EXPECT_EQ(Escape(e.pdev, 42, nullptr, 0, units, sizeof units), 1u);
    EXPECT_EQ(units[0], float(e.pdev->printableWidthPx));
    EXPECT_EQ(units[1], float(e.pdev->printableLengthPx));
    EXPECT_EQ(units[2], 0.0f) << "no page is open";
    EXPECT_EQ(units[3], 0.0f);
    e.pdev->offsetX = 71;
    e.pdev->offsetY = 95;
    // The offsets are reported only while this flag is set, so the same call now gives 71 and 95
    // instead of zeros.
    e.pdev->flags |= kGrPdevPageOpen;
    EXPECT_EQ(Escape(e.pdev, 42, nullptr, 0, units, sizeof units), 1u);
    EXPECT_EQ(units[2], 71.0f);
    EXPECT_EQ(units[3], 95.0f);
    e.pdev->flags &= ~kGrPdevPageOpen;

    StgSetItemValue(e.pdev->settings, 13, 260);
    StgSetItemValue(e.pdev->settings, 209, 4);
    StgSetItemValue(e.pdev->settings, 243, 1);
    const std::pair<ULONG, WORD> reads[] = {{119, 260}, {120, 4}, {126, 1}};
    for (const auto& [escape, value] : reads) {
        // The fill pattern shows what was written: with one byte of room neither WORD changes
        // although the escape returns 1, and with two bytes only the first does.
        WORD out[2] = {0xAAAA, 0xAAAA};
        EXPECT_EQ(Escape(e.pdev, escape, nullptr, 0, out, 1), 1u) << "answered without room";
        EXPECT_EQ(out[0], 0xAAAA);
        EXPECT_EQ(Escape(e.pdev, escape, nullptr, 0, out, sizeof(WORD)), 1u);
        EXPECT_EQ(out[0], value) << escape;
        EXPECT_EQ(out[1], 0xAAAA);
    }

    // A text without its terminator is read only as far as the caller's size.
    const char code[4] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(Escape(e.pdev, 111, code, 2), 1u);
    EXPECT_EQ(ItemText(e.pdev->settings, 203), u"AB");
    // A missing text is refused and does not clear the item, which still holds "AB".
    EXPECT_EQ(Escape(e.pdev, 111, nullptr, 0), 0u);
    EXPECT_EQ(ItemText(e.pdev->settings, 203), u"AB");

    const char16_t path[] = u"C:\\Users\\user\\job.ini";
    // The size is in bytes, so 8 covers four UTF-16 units and the path is cut after "C:\U".
    EXPECT_EQ(Escape(e.pdev, 121, path, 8), 1u);
    EXPECT_EQ(std::u16string(e.pdev->settings->state->settingsIniPath), u"C:\\U");

    char version[64];
    EXPECT_EQ(Escape(e.pdev, 140, nullptr, 0, version, sizeof version), 1u);
    EXPECT_EQ(Wide(version), ItemText(e.pdev->settings, 1249));
    EXPECT_EQ(Escape(e.pdev, 140, nullptr, 0, nullptr, 0), 0u);
}

// The authentication escapes write their own items (124 the network key, 125 the
// password), and the text is taken only as far as the caller's size.
TEST_F(JobStartTest, AuthenticationEscapesWriteTheirItems) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    const std::pair<ULONG, WORD> cases[] = {{123, 1112}, {124, 1114}, {125, 1113}};
    for (const auto& [escape, item] : cases) {
        // The text differs for each escape, so a text that lands in another escape's item is
        // noticed.
        const std::string text = "text of " + std::to_string(escape);
        EXPECT_EQ(EscapeText(e.pdev, escape, text), 1u);
        EXPECT_EQ(ItemText(e.pdev->settings, item), Wide(text)) << escape;
    }
    for (const auto& [escape, item] : cases) {
        EXPECT_EQ(Escape(e.pdev, escape, "abcdef", 3), 1u);
        EXPECT_EQ(ItemText(e.pdev->settings, item), u"abc") << escape;
    }
}

TEST_F(JobStartTest, PassThroughWritesTheCallersBytesInJobBinderMode) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    // The first two bytes are a little-endian count, here 3, and the data follows. Four data bytes
    // are present but only the three counted are written, and the answer is that number.
    const BYTE bytes[] = {3, 0, 'a', 'b', 'c', 'd'};
    EXPECT_EQ(Escape(e.pdev, 19, bytes, sizeof bytes), 0u) << "not in job-binder mode";
    e.pdev->jobBinder = 1;
    rtest::Consumer consumer;
    OutputStream* s = &e.pdev->stream;
    // The stream is pointed at a local consumer that collects the bytes, which replaces the output
    // module for the rest of the test.
    s->consumer = reinterpret_cast<HMODULE>(&consumer);
    s->spool = &consumer;
    s->write = &rtest::Consumer::Write;
    EXPECT_EQ(Escape(e.pdev, 19, bytes, sizeof bytes), 3u);
    EXPECT_EQ(consumer.bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));
    // The count says 9 but two bytes follow; the call must fail before anything is written, so the
    // consumer still holds its three bytes.
    const BYTE claim[] = {9, 0, 'a', 'b'};
    EXPECT_EQ(Escape(e.pdev, 19, claim, sizeof claim), 0u) << "more bytes claimed than given";
    EXPECT_EQ(consumer.bytes.size(), 3u);
    consumer.refuse = true;
    EXPECT_EQ(Escape(e.pdev, 19, bytes, sizeof bytes), 0xFFFFFFFFu);
    // The consumer is declared after e and is destroyed before it, so the stream must not keep
    // pointing at it.
    s->consumer = nullptr;
    s->spool = nullptr;
    s->write = nullptr;
}

TEST_F(JobStartTest, NamesAreAnsweredWholeOrNotAtAll) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    e.pdev->consumerName = u"Fiorl64.DLL";
    char name[16];
    std::memset(name, 'x', sizeof name);
    // The name has 11 characters and needs 12 bytes with its terminator. At 11 the call fails and
    // leaves the buffer untouched instead of cutting the name.
    EXPECT_EQ(Escape(e.pdev, 141, nullptr, 0, name, 11), 0u);
    EXPECT_EQ(name[0], 'x');
    EXPECT_EQ(Escape(e.pdev, 141, nullptr, 0, name, 12), 1u);
    EXPECT_STREQ(name, "Fiorl64.DLL");
    e.pdev->consumerName = nullptr;
}

TEST_F(JobStartTest, EscapeWithABadPdevFails) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    // A wrong end guard makes the PDEV invalid for the escape entry. The guard is put back at the
    // end so that the PDEV is valid again for its teardown.
    e.pdev->guardEnd = 0;
    // Cleared first, so that the error code checked below must have been set by the failing call.
    SetLastError(0);
    const WORD asked = 17;
    EXPECT_EQ(Escape(e.pdev, 8, &asked, sizeof asked), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    e.pdev->guardEnd = kGrPdevGuard;
}

TEST_F(JobStartTest, StringTableEscapeTakesTheModulesRows) {
    // The rows belong to the module, not to the PDEV, so they are reset before and after to keep
    // this test and others from seeing each other's texts.
    GrResetEscapeStrings();
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    // Four rows and the end row, with keys that are not the module's own.
    std::vector<BYTE> rows(5 * kGrEscapeRowSize, 0);
    const char16_t* texts[] = {u"Eins", u"Zwei", u"Drei", u"Vier"};
    for (int i = 0; i < 4; ++i) {
        // A row holds its key from byte 0 and its UTF-16 text from byte 4. The zeroed buffer
        // supplies the terminators and the end row.
        rows[i * kGrEscapeRowSize] = BYTE(i + 1);
        std::memcpy(&rows[i * kGrEscapeRowSize + 4], texts[i], std::char_traits<char16_t>::length(texts[i]) * 2);
    }
    EXPECT_EQ(Escape(e.pdev, 122, rows.data(), ULONG(rows.size())), 1u);
    // The rows were sent with keys 1 to 4 but are read back under the module's own keys, which
    // shows that they are matched by position: the first row answers for 731, the second for 733.
    const WORD keys[] = {731, 733, 735};
    const char* expected[] = {"Eins", "Zwei", "Drei"};
    for (int i = 0; i < 3; ++i) {
        char text[kGrTextMax + 1];
        ASSERT_TRUE(GrEscapeStringText(e.pdev->settings, keys[i], text));
        EXPECT_STREQ(text, expected[i]);
    }
    EXPECT_EQ(Escape(e.pdev, 122, nullptr, 0), 1u) << "nothing to take";

    // Two rows without their end row, in a buffer of exactly that size: the third
    // row is not read from beyond it and is left empty.
    std::unique_ptr<BYTE[]> two(new BYTE[2 * kGrEscapeRowSize]());
    std::memcpy(two.get(), rows.data(), 2 * kGrEscapeRowSize);
    EXPECT_EQ(Escape(e.pdev, 122, two.get(), 2 * kGrEscapeRowSize), 1u);
    // The third row held "Drei" from the first call, so an empty text shows that the new table
    // replaced it rather than leaving the old row standing.
    const char* taken[] = {"Eins", "Zwei", ""};
    for (int i = 0; i < 3; ++i) {
        char text[kGrTextMax + 1];
        ASSERT_TRUE(GrEscapeStringText(e.pdev->settings, keys[i], text));
        EXPECT_STREQ(text, taken[i]) << keys[i];
    }
    GrResetEscapeStrings();
}

}  // namespace
