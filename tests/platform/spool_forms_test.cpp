// Forms: the standard forms are there with their sizes; users add their own.
#include "tests/platform/spool_fixture.h"

namespace {

class SpoolFormTest : public spooltest::SpoolTest {
protected:
    void SetUp() override {
        SpoolTest::SetUp();
        printer_ = Add(u"Forms");
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        ClosePrinter(printer_);
        SpoolTest::TearDown();
    }
    bool Get(const char16_t* name, FORM_INFO_1W* out, std::vector<BYTE>* block) {
        DWORD needed = 0;
        if (GetFormW(printer_, const_cast<LPWSTR>(name), 1, nullptr, 0, &needed)) return false;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
        block->resize(needed);
        if (!GetFormW(printer_, const_cast<LPWSTR>(name), 1, block->data(), needed, &needed)) return false;
        *out = *reinterpret_cast<FORM_INFO_1W*>(block->data());
        return true;
    }
    HANDLE printer_ = nullptr;
};

TEST_F(SpoolFormTest, StandardFormsHaveTheirSizesInThousandthsOfMillimetres) {
    struct Case {
        const char16_t* name;
        LONG cx, cy;
    } cases[] = {
        {u"Letter", 215900, 279400},        {u"Legal", 215900, 355600},
        {u"A3", 297000, 420000},            {u"A4", 210000, 297000},
        {u"A5", 148000, 210000},            {u"B4 (JIS)", 257000, 364000},
        {u"B5 (JIS)", 182000, 257000},      {u"Executive", 184150, 266700},
        {u"Tabloid", 279400, 431800},       {u"Statement", 139700, 215900},
        {u"Envelope #10", 104775, 241300},  {u"Envelope DL", 110000, 220000},
        {u"Envelope C5", 162000, 229000},   {u"Envelope Monarch", 98425, 190500},
    };
    for (auto& c : cases) {
        FORM_INFO_1W fi{};
        std::vector<BYTE> block;
        ASSERT_TRUE(Get(c.name, &fi, &block)) << testkit::Utf8(c.name);
        EXPECT_EQ(std::u16string(fi.pName), c.name);
        EXPECT_TRUE(spooltest::InsideStr(block, fi.pName));
        EXPECT_EQ(fi.Flags, DWORD(FORM_BUILTIN));
        EXPECT_EQ(fi.Size.cx, c.cx);
        EXPECT_EQ(fi.Size.cy, c.cy);
        EXPECT_EQ(fi.ImageableArea.right, c.cx);
        EXPECT_EQ(fi.ImageableArea.bottom, c.cy);
    }
    FORM_INFO_1W fi{};
    std::vector<BYTE> block;
    EXPECT_FALSE(Get(u"A0 Poster", &fi, &block));
    DWORD needed = 0;
    EXPECT_FALSE(GetFormW(printer_, const_cast<LPWSTR>(u"A0 Poster"), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FORM_NAME));
}

TEST_F(SpoolFormTest, EnumerationListsEveryFormInsideItsBlock) {
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumFormsW(printer_, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(EnumFormsW(printer_, 1, block.data(), needed, &needed, &count));
    ASSERT_GE(count, 14u);
    auto* forms = reinterpret_cast<FORM_INFO_1W*>(block.data());
    EXPECT_EQ(std::u16string(forms[0].pName), u"Letter");
    for (DWORD i = 0; i < count; ++i) EXPECT_TRUE(spooltest::InsideStr(block, forms[i].pName)) << i;
}

TEST_F(SpoolFormTest, AddedFormsAreUserFormsWithUniqueNamesAndSaneSizes) {
    FORM_INFO_1W fi{FORM_BUILTIN, const_cast<LPWSTR>(u"Ticket"), {80000, 200000}, {1000, 1000, 79000, 199000}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&fi)));
    FORM_INFO_1W got{};
    std::vector<BYTE> block;
    ASSERT_TRUE(Get(u"TICKET", &got, &block));
    EXPECT_EQ(std::u16string(got.pName), u"Ticket");
    EXPECT_EQ(got.Flags, DWORD(FORM_USER));
    EXPECT_EQ(got.ImageableArea.left, 1000);

    struct Case {
        FORM_INFO_1W form;
        bool admin;
        DWORD error;
    } cases[] = {
        {{0, const_cast<LPWSTR>(u"a4"), {1, 1}, {0, 0, 1, 1}}, true, ERROR_FILE_EXISTS},
        {{0, const_cast<LPWSTR>(u"Flat"), {0, 1000}, {0, 0, 0, 1000}}, true, ERROR_INVALID_FORM_SIZE},
        {{0, const_cast<LPWSTR>(u"Overhang"), {1000, 1000}, {0, 0, 1001, 1000}}, true, ERROR_INVALID_FORM_SIZE},
        {{0, const_cast<LPWSTR>(u"Mine"), {1000, 1000}, {0, 0, 1000, 1000}}, false, ERROR_ACCESS_DENIED},
    };
    for (auto& c : cases) {
        Profile().admin = c.admin;
        SetLastError(0);
        EXPECT_FALSE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&c.form)));
        EXPECT_EQ(GetLastError(), c.error) << testkit::Utf8(c.form.pName);
    }
}

}  // namespace
