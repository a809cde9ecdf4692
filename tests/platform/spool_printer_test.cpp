// Printers: the information blocks and their two-call protocol, access rights,
// changes, enumeration, deletion and the default printer.
#include "tests/platform/spool_fixture.h"

namespace {

using spooltest::Inside;
using spooltest::InsideStr;

// Uses the base fixture without the fake config module, so a printer added without a DEVMODE has
// none.
class SpoolPrinterTest : public spooltest::SpoolTest {};

TEST_F(SpoolPrinterTest, Level2BlockIsSelfContainedAndHoldsTheStoredDevmode) {
    auto dm = spooltest::MakeDevmode(u"Office");
    HANDLE added = Add(u"Office", u"\\\\print-srv", PRINTER_ATTRIBUTE_ENABLE_BIDI, &dm);
    ASSERT_NE(added, nullptr) << GetLastError();
    ClosePrinter(added);
    // Server and printer are both written in another case than at the add, and the name must still
    // be found.
    HANDLE h = Open(u"\\\\PRINT-SRV\\office", 0);
    ASSERT_NE(h, nullptr);

    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // The size covers the structure, the DEVMODE and the strings behind them, so it must be larger
    // than the first two together.
    ASSERT_GT(needed, sizeof(PRINTER_INFO_2W) + dm.size());
    // One byte short still fails, with the same size.
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, needed));
    DWORD again = 0;
    // The short call must also report the full size again, so a caller can still recover from it.
    EXPECT_FALSE(GetPrinterW(h, 2, block, needed - 1, &again));
    EXPECT_EQ(again, needed);
    ASSERT_TRUE(GetPrinterW(h, 2, block, needed, &again));

    std::vector<BYTE> view(block, block + needed);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(block);
    // Checked before the strings are read below: each must start inside the caller's block, not in
    // the spooler's own memory.
    for (LPWSTR s : {pi->pServerName, pi->pPrinterName, pi->pDriverName, pi->pPortName}) {
        ASSERT_TRUE(s >= reinterpret_cast<LPWSTR>(block) && s < reinterpret_cast<LPWSTR>(block + needed));
    }
    EXPECT_EQ(std::u16string(pi->pServerName), u"\\\\print-srv");
    // The stored spelling comes back, not the one used to open the printer, and the server is part
    // of the name.
    EXPECT_EQ(std::u16string(pi->pPrinterName), u"\\\\print-srv\\Office");
    EXPECT_EQ(std::u16string(pi->pDriverName), spooltest::kDriver);
    EXPECT_EQ(std::u16string(pi->pPortName), u"FILE:");
    ASSERT_NE(pi->pDevMode, nullptr);
    // Tests the end as well as the start, so the whole DEVMODE with its private part has to lie in
    // the block.
    EXPECT_TRUE(reinterpret_cast<BYTE*>(pi->pDevMode) >= block &&
                reinterpret_cast<BYTE*>(pi->pDevMode) + dm.size() <= block + needed);
    // The strings in the block have 2-byte units and can end at an offset that is not a multiple
    // of 4, so the DEVMODE's place has to be aligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pi->pDevMode) % 4, 0u);
    EXPECT_TRUE(testkit::BytesEqual(pi->pDevMode, dm.data(), dm.size()));
    EXPECT_EQ(pi->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI, DWORD(PRINTER_ATTRIBUTE_ENABLE_BIDI));
    // The add asked only for the bidi attribute; the network one follows from the server name.
    EXPECT_EQ(pi->Attributes & PRINTER_ATTRIBUTE_NETWORK, DWORD(PRINTER_ATTRIBUTE_NETWORK));
    EXPECT_EQ(pi->pShareName, nullptr);
    GlobalFree(block);
    ClosePrinter(h);
}

TEST_F(SpoolPrinterTest, EveryLevelPointsOnlyInsideItsBlock) {
    HANDLE h = Add(u"Local One");
    ASSERT_NE(h, nullptr);
    auto one = Info(h, 1);
    auto* i1 = reinterpret_cast<PRINTER_INFO_1W*>(one.data());
    EXPECT_TRUE(InsideStr(one, i1->pName));
    EXPECT_TRUE(InsideStr(one, i1->pDescription));
    // The printer name, the driver name and an empty last part, joined by commas, which is why the
    // text ends in one.
    EXPECT_EQ(std::u16string(i1->pDescription), u"Local One,VDLX Demo Printer,");
    auto two = Info(h, 2);
    auto* i2 = reinterpret_cast<PRINTER_INFO_2W*>(two.data());
    EXPECT_EQ(i2->pServerName, nullptr);  // a local printer
    EXPECT_TRUE(InsideStr(two, i2->pPrinterName));
    EXPECT_EQ(i2->pDevMode, nullptr);  // none given, and the driver module gave none
    EXPECT_EQ(i2->Attributes & PRINTER_ATTRIBUTE_LOCAL, DWORD(PRINTER_ATTRIBUTE_LOCAL));
    auto four = Info(h, 4);
    auto* i4 = reinterpret_cast<PRINTER_INFO_4W*>(four.data());
    EXPECT_TRUE(InsideStr(four, i4->pPrinterName));
    // Levels 2 and 4 must agree on the attributes, since both describe the same printer.
    EXPECT_EQ(i4->Attributes, i2->Attributes);

    DWORD needed = 0;
    // An unknown level is reported as such and not as a buffer that is too small, so a caller does
    // not try again with a larger one.
    EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
    ClosePrinter(h);
    // After the close even a size query is refused because of the handle.
    EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(SpoolPrinterTest, AdministeringRightsNeedAnAdministrator) {
    ClosePrinter(Add(u"P"));
    // Without administrator rights, use and read access open the printer, while a request that
    // includes administering is refused at the open itself and not at a later call.
    struct Case {
        bool admin;
        DWORD access;
        bool opens;
    } cases[] = {
        {false, 0, true},
        {false, PRINTER_ACCESS_USE, true},
        {false, PRINTER_READ, true},
        {false, PRINTER_ALL_ACCESS, false},
        {false, PRINTER_ACCESS_ADMINISTER, false},
        {false, 0x10000000 /*GENERIC_ALL*/, false},
        {true, PRINTER_ALL_ACCESS, true},
        {true, PRINTER_ACCESS_ADMINISTER, true},
    };
    for (auto& c : cases) {
        // The rights are those at the time of the open, so they are switched for each row. The
        // last rows leave them on for the rest of the test.
        Profile().admin = c.admin;
        SetLastError(0);
        HANDLE h = Open(u"p", c.access);
        EXPECT_EQ(h != nullptr, c.opens) << c.admin << " " << std::hex << c.access;
        if (!c.opens) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        }
        if (h) ClosePrinter(h);
    }
    // Starts as a non-null value, so the null found below must have been written by the failed
    // open.
    HANDLE h = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Nobody"), &h, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(h, nullptr);
}

TEST_F(SpoolPrinterTest, RefusedAddsLeaveNoPrinterBehind) {
    ClosePrinter(Add(u"Taken"));
    // Each row has one thing wrong and the rest right, so the error code shows which check refused
    // it. The first name differs from the existing printer only in case, and the last row fails on
    // rights alone.
    struct Case {
        const char16_t* name;
        const char16_t* driver;
        bool admin;
        DWORD error;
    } cases[] = {
        {u"taken", spooltest::kDriver, true, ERROR_PRINTER_ALREADY_EXISTS},
        {u"New", u"No Such Driver", true, ERROR_UNKNOWN_PRINTER_DRIVER},
        {u"A,B", spooltest::kDriver, true, ERROR_INVALID_PRINTER_NAME},
        {u"A\\B", spooltest::kDriver, true, ERROR_INVALID_PRINTER_NAME},
        {u"", spooltest::kDriver, true, ERROR_INVALID_PRINTER_NAME},
        {u"New", spooltest::kDriver, false, ERROR_ACCESS_DENIED},
    };
    for (auto& c : cases) {
        Profile().admin = c.admin;
        PRINTER_INFO_2W pi{};
        pi.pPrinterName = const_cast<LPWSTR>(c.name);
        pi.pDriverName = const_cast<LPWSTR>(c.driver);
        SetLastError(0);
        EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)), nullptr);
        EXPECT_EQ(GetLastError(), c.error) << testkit::Utf8(c.name);
    }
    Profile().admin = true;
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(u"X");
    pi.pDriverName = const_cast<LPWSTR>(spooltest::kDriver);
    // The name and driver would do; only the level is wrong, since adding takes level 2.
    EXPECT_EQ(AddPrinterW(nullptr, 1, reinterpret_cast<LPBYTE>(&pi)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
    DWORD needed = 0, count = 0;
    // With printers present the size call fails for want of a buffer; with none it succeeds.
    // Either is accepted here, and the count below decides.
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count) ||
                GetLastError() == ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, block.data(), needed, &needed,
                              &count));
    // Only \"Taken\" is there, so none of the refused adds left an entry.
    EXPECT_EQ(count, 1u);
}

TEST_F(SpoolPrinterTest, SetPrinterChangesDevmodeAndAttributesOnlyForAdministeringHandles) {
    HANDLE admin = Add(u"Changing");
    ASSERT_NE(admin, nullptr);
    auto dm = spooltest::MakeDevmode(u"Changing", 16);
    // Name, driver and port stay null, which SetPrinterW takes as \"leave as it is\" and not as
    // \"clear\".
    PRINTER_INFO_2W change{};
    change.pDevMode = reinterpret_cast<LPDEVMODEW>(dm.data());
    change.Attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;

    HANDLE use = Open(u"Changing", PRINTER_ACCESS_USE);
    // What counts is the access the handle was opened with: the same user succeeds through the
    // other handle below.
    EXPECT_FALSE(SetPrinterW(use, 2, reinterpret_cast<LPBYTE>(&change), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    auto before = Info(use, 2);
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(before.data())->pDevMode, nullptr);

    ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&change), 0));
    // Read through the use handle, which was opened before the change: the settings belong to the
    // printer and not to a handle.
    auto after = Info(use, 2);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(after.data());
    ASSERT_NE(pi->pDevMode, nullptr);
    EXPECT_TRUE(Inside(after, pi->pDevMode, dm.size()));
    EXPECT_TRUE(testkit::BytesEqual(pi->pDevMode, dm.data(), dm.size()));
    // The change named only the bidi attribute; the local one stays set, since a caller cannot
    // take it away by leaving it out.
    EXPECT_EQ(pi->Attributes, DWORD(PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_LOCAL));
    EXPECT_EQ(std::u16string(pi->pPortName), u"FILE:");  // not given, kept

    DEVMODEW bad{};
    bad.dmSize = 40;  // shorter than any DEVMODE
    change.pDevMode = &bad;
    EXPECT_FALSE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&change), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    ClosePrinter(use);
    ClosePrinter(admin);
}

// A new name in level 2 renames a local printer: open handles, its printer data and
// the users' default follow; names in use, bad names and connections are refused.
TEST_F(SpoolPrinterTest, SetPrinterRenamesALocalPrinter) {
    // The first printer added, so it becomes the user's default, and the end of the test checks
    // that the default follows the rename.
    HANDLE admin = Add(u"Old");
    ASSERT_NE(admin, nullptr);
    ClosePrinter(Add(u"Taken"));
    DWORD value = 7;
    ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"Mark"), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
              DWORD(ERROR_SUCCESS));
    HANDLE served = Add(u"Far", u"\\\\srv");
    ASSERT_NE(served, nullptr);

    // Only the name is filled in for each attempt, so nothing else can be the cause of a refusal.
    PRINTER_INFO_2W change{};
    const struct {
        HANDLE printer;
        const char16_t* name;
        DWORD error;
    } refused[] = {{admin, u"taken", ERROR_PRINTER_ALREADY_EXISTS},
                   {admin, u"", ERROR_INVALID_PRINTER_NAME},
                   {admin, u"A,B", ERROR_INVALID_PRINTER_NAME},
                   {served, u"Near", ERROR_INVALID_PRINTER_NAME}};
    for (const auto& r : refused) {
        // A copy that can be written to, because pPrinterName is not a pointer to const.
        std::u16string name = r.name;
        change.pPrinterName = name.data();
        EXPECT_FALSE(SetPrinterW(r.printer, 2, reinterpret_cast<LPBYTE>(&change), 0)) << testkit::Utf8(r.name);
        EXPECT_EQ(GetLastError(), r.error) << testkit::Utf8(r.name);
    }
    EXPECT_NE(Open(u"Old", 0), nullptr);

    std::u16string name = u"New";
    change.pPrinterName = name.data();
    ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&change), 0));
    // The handle was opened under the old name and must now report the new one.
    auto info = Info(admin, 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPrinterName), u"New");
    EXPECT_EQ(Open(u"Old", 0), nullptr);
    HANDLE renamed = Open(u"new", 0);
    ASSERT_NE(renamed, nullptr);
    DWORD type = 0, got = 0, needed = 0;
    // The value was stored before the rename and is read through a handle opened under the new
    // name.
    EXPECT_EQ(GetPrinterDataW(renamed, const_cast<LPWSTR>(u"Mark"), &type, reinterpret_cast<LPBYTE>(&got), 4,
                              &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(got, 7u);
    WCHAR buf[64];
    DWORD chars = 64;
    // Nobody set the default again, so the new name shows that the stored default was changed with
    // the printer.
    ASSERT_TRUE(GetDefaultPrinterW(buf, &chars));
    EXPECT_EQ(std::u16string(buf), u"New");
    ClosePrinter(renamed);
    ClosePrinter(served);
    ClosePrinter(admin);
}

TEST_F(SpoolPrinterTest, EnumerationSeparatesLocalPrintersAndConnections) {
    // Starting at 5 makes sure that the zeros below were written by the call.
    DWORD needed = 5, count = 5;
    // With nothing to list the call succeeds even without a buffer, so a caller cannot count on
    // the first call failing.
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(count, 0u);
    // Added in the order zeta, Alpha, while the lists below expect Alpha first: they are sorted by
    // name and not by age.
    for (auto* n : {u"zeta", u"Alpha"}) ClosePrinter(Add(n));
    ClosePrinter(Add(u"Remote", u"srv"));
    // The expected names are in order: local printers come before connections when both are asked
    // for.
    struct Case {
        DWORD flags;
        std::vector<std::u16string> names;
    } cases[] = {
        {PRINTER_ENUM_LOCAL, {u"Alpha", u"zeta"}},
        {PRINTER_ENUM_CONNECTIONS, {u"\\\\srv\\Remote"}},
        {PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, {u"Alpha", u"zeta", u"\\\\srv\\Remote"}},
        {PRINTER_ENUM_DEFAULT, {u"zeta"}},  // the first one added
    };
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(EnumPrintersW(c.flags, nullptr, 2, nullptr, 0, &needed, &count));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        // A failed size call reports no entries, even though it knows how many bytes they need.
        EXPECT_EQ(count, 0u);
        std::vector<BYTE> block(needed);
        ASSERT_TRUE(EnumPrintersW(c.flags, nullptr, 2, block.data(), needed, &needed, &count));
        ASSERT_EQ(count, c.names.size());
        // The structures stand side by side at the front of the block and are indexed as an array;
        // their strings lie elsewhere in the same block.
        auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
        for (DWORD i = 0; i < count; ++i) {
            EXPECT_TRUE(InsideStr(block, pi[i].pPrinterName));
            EXPECT_EQ(std::u16string(pi[i].pPrinterName), c.names[i]);
        }
    }
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
}

TEST_F(SpoolPrinterTest, DeleteNeedsDeleteRightsAndTakesThePrinterDataAlong) {
    HANDLE admin = Add(u"Doomed");
    DWORD v = 7;
    ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"BidiFlag"), REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), 0u);
    HANDLE use = Open(u"Doomed", PRINTER_ACCESS_USE);
    EXPECT_FALSE(DeletePrinter(use));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Succeeds while the use handle is still open, so an open handle does not hold up the
    // deletion.
    ASSERT_TRUE(DeletePrinter(admin));
    DWORD needed = 0;
    // The remaining handle is still known but its printer is gone, which has an error code of its
    // own. It still has to be closed, and ClosePrinter accepts it below.
    EXPECT_FALSE(GetPrinterW(use, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINTER_DELETED));
    EXPECT_EQ(Open(u"Doomed", 0), nullptr);
    EXPECT_TRUE(ClosePrinter(use));
    EXPECT_TRUE(ClosePrinter(admin));
    // The first close ended the handle, so a second one is refused.
    EXPECT_FALSE(ClosePrinter(admin));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    HANDLE again = Add(u"Doomed");
    ASSERT_NE(again, nullptr);
    DWORD type = 0;
    // The new printer has the old name but must not find the old printer's value.
    EXPECT_EQ(GetPrinterDataW(again, const_cast<LPWSTR>(u"BidiFlag"), &type, reinterpret_cast<BYTE*>(&v), 4, &needed),
              DWORD(ERROR_FILE_NOT_FOUND));
    ClosePrinter(again);
}

TEST_F(SpoolPrinterTest, PrinterHandlesAreClosedByClosePrinterNotCloseHandle) {
    HANDLE h = Add(u"Kept");
    // Printer handles are the spooler's own, so CloseHandle does not know them and must leave them
    // alone.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, 4, nullptr, 0, &needed));
    // A complaint about the buffer, not the handle, proves that the handle survived CloseHandle.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(SpoolPrinterTest, DefaultPrinterIsPerUserAndFollowsTheSizeProtocol) {
    DWORD chars = 64;
    WCHAR buf[64];
    EXPECT_FALSE(GetDefaultPrinterW(buf, &chars));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    ClosePrinter(Add(u"First"));
    ClosePrinter(Add(u"Second"));
    chars = 0;
    EXPECT_FALSE(GetDefaultPrinterW(nullptr, &chars));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // Counted in characters with the terminating zero: \"First\" is 5 and 1 more makes 6.
    EXPECT_EQ(chars, 6u);
    // chars still holds 6 from the size call, so this also tests a buffer length that fits
    // exactly.
    ASSERT_TRUE(GetDefaultPrinterW(buf, &chars));
    EXPECT_EQ(std::u16string(buf), u"First");

    // Given in lower case; the name read back below has the stored spelling.
    EXPECT_TRUE(SetDefaultPrinterW(u"second"));
    chars = 64;
    ASSERT_TRUE(GetDefaultPrinterW(buf, &chars));
    EXPECT_EQ(std::u16string(buf), u"Second");
    EXPECT_FALSE(SetDefaultPrinterW(u"Missing"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));

    // Another user sees the same printers but has no default yet, since the add set one only for
    // the user who made it.
    Profile().user = u"other";
    chars = 64;
    EXPECT_FALSE(GetDefaultPrinterW(buf, &chars));
    EXPECT_TRUE(SetDefaultPrinterW(nullptr));  // no default yet: the first printer
    ASSERT_TRUE(GetDefaultPrinterW(buf, &chars));
    EXPECT_EQ(std::u16string(buf), u"First");
    // Back to the first user, whose default is still \"Second\", the printer deleted next.
    Profile().user = u"user";

    HANDLE h = Open(u"Second", PRINTER_ALL_ACCESS);
    ASSERT_TRUE(DeletePrinter(h));
    ClosePrinter(h);
    chars = 64;
    // \"First\" still exists but does not take over: once its printer is deleted, the user has no
    // default until one is set.
    EXPECT_FALSE(GetDefaultPrinterW(buf, &chars));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
