// Forms: the standard forms are there with their sizes; users add their own.
#include <sqlite3.h>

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
    // The names of every form, in the order the spooler lists them.
    std::vector<std::u16string> Names() {
        DWORD needed = 0, count = 0;
        EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> block(needed);
        std::vector<std::u16string> names;
        if (!EnumFormsW(printer_, 1, block.data(), needed, &needed, &count)) return names;
        auto* forms = reinterpret_cast<FORM_INFO_1W*>(block.data());
        for (DWORD i = 0; i < count; ++i) names.emplace_back(forms[i].pName);
        return names;
    }
    HANDLE printer_ = nullptr;
};

// Drivers map a DEVMODE's paper size to a form by position: the standard form at
// index i is paper size i + 1; forms added by users follow them.
TEST_F(SpoolFormTest, StandardFormsStandInPaperSizeOrderAheadOfAddedForms) {
    FORM_INFO_1W ticket{0, const_cast<LPWSTR>(u"Ticket"), {80000, 200000}, {0, 0, 80000, 200000}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&ticket)));
    const std::vector<std::u16string> names = Names();
    ASSERT_EQ(names.size(), 119u);
    const struct {
        int paperSize;
        const char16_t* name;
    } cases[] = {
        {DMPAPER_LETTER, u"Letter"}, {DMPAPER_A3, u"A3"},         {DMPAPER_A4, u"A4"},
        {DMPAPER_A5, u"A5"},         {DMPAPER_ENV_10, u"Envelope #10"}, {27, u"Envelope DL"},
        {37, u"Envelope Monarch"},   {43, u"Japanese Postcard"}, {70, u"A6"},
        {88, u"B6 (JIS)"},           {118, u"PRC Envelope #10 Rotated"},
    };
    for (const auto& c : cases) EXPECT_EQ(names[c.paperSize - 1], c.name) << c.paperSize;
    EXPECT_EQ(names.back(), u"Ticket");
}

// A machine whose database holds the forms of an older list, in another order, gets
// the standard list in its order; the forms its users added stay, after it.
TEST_F(SpoolFormTest, AnOlderFormListIsReplacedAndAddedFormsKept) {
    FORM_INFO_1W ticket{0, const_cast<LPWSTR>(u"Ticket"), {80000, 200000}, {0, 0, 80000, 200000}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&ticket)));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((root_ + "/system.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        EXPECT_EQ(sqlite3_exec(db,
                               "DELETE FROM spl_form WHERE flags = 1 AND fold NOT IN ('LETTER', 'A5', 'A4');"
                               "UPDATE spl_form SET id = id + 1000 WHERE fold = 'A4';"
                               "INSERT INTO spl_form(name, fold, flags, cx, cy, area_left, area_top, area_right, "
                               "area_bottom) VALUES('Quarto', 'QUARTO', 0, 1000, 1000, 0, 0, 1000, 1000);"
                               "PRAGMA user_version=1;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ClosePrinter(printer_);
    plattest::SetRoot(root_);  // the next call opens the database again
    printer_ = Open(u"Forms", PRINTER_ALL_ACCESS);
    ASSERT_NE(printer_, nullptr);
    const std::vector<std::u16string> names = Names();
    ASSERT_EQ(names.size(), 119u);
    EXPECT_EQ(names[DMPAPER_A4 - 1], u"A4");
    EXPECT_EQ(names[DMPAPER_A5 - 1], u"A5");
    EXPECT_EQ(names.back(), u"Ticket");
    FORM_INFO_1W quarto{};
    std::vector<BYTE> block;
    ASSERT_TRUE(Get(u"Quarto", &quarto, &block));
    EXPECT_EQ(quarto.Flags, DWORD(FORM_BUILTIN));
    EXPECT_EQ(quarto.Size.cx, 215000);
}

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
