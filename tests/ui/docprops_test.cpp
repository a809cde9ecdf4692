// Document properties outside the sheet entries and DEVMODE conversion: size queries,
// the prompted and the silent paths, the three conversion modes with their size
// protocol, the driver's default DEVMODE and the set-up a conversion starts.
#include "tests/ui/sheet_fixture.h"
#include "ui/engine/ui_docprops.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/ui_build.h"
#include "ui/setup/ui_devmode.h"

namespace {

// The whole DEVMODE of the driver.
constexpr DWORD kSize = STG_DEVMODE_SIZE;

// Runs the document property calls against the printer the sheet fixture installs. Guarded and
// GuardIntact work as a pair to catch writes past a stated size, DriverIni and PrinterText show
// whether a conversion also set the printer up, and Prompted drives the calls that show a sheet.
class DocPropsTest : public uitest::SheetTest {
protected:
    // A buffer of the bytes given with a guard of 0xEE after it.
    static std::vector<BYTE> Guarded(size_t size, BYTE fill = 0) {
        // The vector is 16 bytes longer than the size the call is told, so an overrun lands in
        // memory the test owns and shows up as a changed 0xEE. Guarded(1204) has its guard in
        // bytes 1204 to 1219.
        std::vector<BYTE> bytes(size + 16, 0xEE);
        std::fill(bytes.begin(), bytes.begin() + long(size), fill);
        return bytes;
    }
    // The size must be the one given to Guarded; a smaller one would take payload bytes for guard
    // bytes.
    static bool GuardIntact(const std::vector<BYTE>& bytes, size_t size) {
        return std::all_of(bytes.begin() + long(size), bytes.end(), [](BYTE b) { return b == 0xEE; });
    }
    // The printer's driver INI in its settings folder ("Durno.ini").
    std::u16string DriverIni() {
        WCHAR path[CMN_PATH_CCH] = {};
        // A failure here does not stop the test, it only leaves the path empty, so callers that
        // depend on the path have to check it themselves.
        EXPECT_TRUE(CmnGetIniFileNameForApi(path, CMN_PATH_CCH, 0, printer_));
        return path;
    }
    std::u16string PrinterText(const std::u16string& value) {
        std::u16string name = value;
        WCHAR text[128] = {};
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(printer_, name.data(), &type, reinterpret_cast<LPBYTE>(text), sizeof text - 2, &needed) !=
            ERROR_SUCCESS)
            return u"<none>";
        return text;
    }
    // Shows a prompted call's sheet and presses the button when it is up.
    template <class Call>
    LONG Prompted(int button, Call call) {
        bool shown = false;
        // The hook has to be in place before the call, since the call does not return until the
        // sheet is closed and the button can only be pressed from inside it.
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            shown = true;
            plattest::PressSheetButton(e.dialog, button);
        });
        LONG r = call();
        // The hook holds references to this function's locals and must be gone before they are.
        plattest::SetIdleHook({});
        EXPECT_TRUE(shown);
        return r;
    }
};

// ---- Document properties ----

TEST_F(DocPropsTest, ASizeQueryAnswersTheDevmodeSizeWithoutAskingThePrinter) {
    std::vector<BYTE> out(STG_DEVMODE_SIZE, 0xCD);
    // This handle belongs to no printer. The right size with the last error still 0 shows that the
    // query is answered before the handle matters.
    HANDLE nothing = reinterpret_cast<HANDLE>(0x99);
    // Two forms count as a query: mode 0, even with a buffer, and a missing output buffer, even
    // when a prompt is asked for. No sheet may appear in the second case.
    for (auto [mode, buffer] : {std::pair<DWORD, DEVMODEW*>{0, Dm(out)}, {DM_OUT_BUFFER | DM_IN_PROMPT, nullptr}}) {
        SetLastError(0);
        EXPECT_EQ(UiDocumentProperties(nullptr, nothing, nullptr, buffer, nullptr, mode), LONG(STG_DEVMODE_SIZE));
        EXPECT_EQ(GetLastError(), 0u);
    }
    EXPECT_EQ(UiAdvancedDocumentProperties(nullptr, nothing, nullptr, nullptr, nullptr), LONG(STG_DEVMODE_SIZE));
    EXPECT_EQ(GetLastError(), 0u);
    // The buffer passed with mode 0 must come back as it was.
    EXPECT_EQ(out, std::vector<BYTE>(STG_DEVMODE_SIZE, 0xCD));
}

TEST_F(DocPropsTest, ASilentCallMergesTheInputAndAnswersIdOk) {
    std::vector<BYTE> in = DefaultDevmode();
    Dm(in)->dmCopies = 5;
    std::vector<BYTE> out(STG_DEVMODE_SIZE, 0);
    EXPECT_EQ(UiDocumentProperties(nullptr, printer_, name_.data(), Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(DWORD(Dm(out)->dmSize) + Dm(out)->dmDriverExtra, STG_DEVMODE_SIZE);
    EXPECT_EQ(Dm(out)->dmCopies, 5);
    // A printer without a model cannot be merged into: -1 passes through unchanged.
    WriteFile(DriverFolder() + u"VDLXDEMO.VDM", "");
    // Both caches have to be emptied, or the context and model loaded by the first call could
    // still answer although the model file is now empty.
    StgFlushContextCache(1);
    MdlFreeModelCache();
    EXPECT_EQ(UiDocumentProperties(nullptr, printer_, name_.data(), Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER),
              -1);
}

TEST_F(DocPropsTest, APromptedCallAnswersTheButtonAndTheAdvancedSheetTakesNoInput) {
    HMODULE ui = LoadLibraryA("compstui.dll");
    ASSERT_NE(ui, nullptr);
    std::vector<BYTE> in = DefaultDevmode();
    SHORT defaultCopies = Dm(in)->dmCopies;
    // Two more than the default, so copies taken from the input cannot be mistaken for the default
    // ones.
    Dm(in)->dmCopies = SHORT(defaultCopies + 2);
    std::vector<BYTE> out(STG_DEVMODE_SIZE, 0xCD);
    DWORD mode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
    EXPECT_EQ(Prompted(PSBTN_CANCEL, [&] { return UiDocumentProperties(nullptr, printer_, name_.data(), Dm(out),
                                                                       Dm(in), mode); }),
              IDCANCEL);
    // Cancel must leave the caller's buffer alone although DM_OUT_BUFFER was given.
    EXPECT_EQ(out, std::vector<BYTE>(STG_DEVMODE_SIZE, 0xCD));
    EXPECT_EQ(Prompted(PSBTN_OK, [&] { return UiDocumentProperties(nullptr, printer_, name_.data(), Dm(out),
                                                                   Dm(in), mode); }),
              IDOK);
    EXPECT_EQ(Dm(out)->dmCopies, Dm(in)->dmCopies);

    // The advanced sheet prompts with DM_OUT_BUFFER: OK writes the output.
    std::fill(out.begin(), out.end(), BYTE(0xCD));
    // The advanced call has its own answers, 1 for OK and 0 for Cancel, where the plain call gives
    // IDOK and IDCANCEL.
    EXPECT_EQ(Prompted(PSBTN_OK, [&] { return UiAdvancedDocumentProperties(nullptr, printer_, name_.data(),
                                                                           Dm(out), Dm(in)); }),
              1);
    EXPECT_EQ(DWORD(Dm(out)->dmSize) + Dm(out)->dmDriverExtra, STG_DEVMODE_SIZE);
    EXPECT_EQ(Dm(out)->dmCopies, SHORT(defaultCopies + 2));
    EXPECT_EQ(Prompted(PSBTN_CANCEL, [&] { return UiAdvancedDocumentProperties(nullptr, printer_, name_.data(),
                                                                               Dm(out), Dm(in)); }),
              0);
    FreeLibrary(ui);
}

TEST_F(DocPropsTest, APromptedCallWithoutTheSheetUiFails) {
    std::vector<BYTE> out(STG_DEVMODE_SIZE, 0xCD);
    // The library is made missing for the whole process. The checks up to the line that restores
    // it do not end the test early, so later tests find it again.
    plattest::SetSystemModuleMissing(u"compstui.dll", true);
    EXPECT_EQ(UiDocumentProperties(nullptr, printer_, name_.data(), Dm(out), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
              -1);
    // Failure is 0 here and -1 in the plain call, so from the advanced call a failure and a Cancel
    // look alike.
    EXPECT_EQ(UiAdvancedDocumentProperties(nullptr, printer_, name_.data(), Dm(out), nullptr), 0);
    plattest::SetSystemModuleMissing(u"compstui.dll", false);
    EXPECT_EQ(out, std::vector<BYTE>(STG_DEVMODE_SIZE, 0xCD));
}

// The silent merge compares the caller's buffer before it writes into it.
TEST_F(DocPropsTest, TheSilentMergeRefusesAnOutputBufferSmallerThanTheDevmode) {
    std::vector<BYTE> in = DefaultDevmode();
    for (DWORD cbOut : {DWORD(0), kSize - 1, kSize}) {
        SCOPED_TRACE(cbOut);
        std::vector<BYTE> out = Guarded(STG_DEVMODE_SIZE);
        DOCUMENTPROPERTYHEADER header = DocumentHeader(Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER);
        // The buffer really holds a whole DEVMODE in every round and only the stated size changes,
        // so a refusal can come from cbOut alone.
        header.cbOut = cbOut;
        SetLastError(0);
        LONG r = UiSilentDocumentMerge(&header);
        EXPECT_TRUE(GuardIntact(out, STG_DEVMODE_SIZE));
        if (cbOut < kSize) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
            // The refusal comes before the first write: not even a part of the DEVMODE may be in
            // the buffer.
            EXPECT_TRUE(std::all_of(out.begin(), out.begin() + STG_DEVMODE_SIZE, [](BYTE b) { return b == 0; }));
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(DWORD(Dm(out)->dmSize) + Dm(out)->dmDriverExtra, STG_DEVMODE_SIZE);
        }
    }
    // A size query is answered whatever cbOut says, and sets it.
    DOCUMENTPROPERTYHEADER query = DocumentHeader(nullptr, nullptr, 0);
    query.cbOut = 3;
    // A null output makes this a query, so the 3 is replaced by the full size instead of being
    // refused.
    EXPECT_EQ(UiSilentDocumentMerge(&query), LONG(STG_DEVMODE_SIZE));
    EXPECT_EQ(query.cbOut, STG_DEVMODE_SIZE);
}

// ---- The conversion worker's size protocol ----

TEST_F(DocPropsTest, EveryModeTellsTheSizeItNeedsWhenTheBufferIsTooSmall) {
    // The NT 3.51 form keeps the private part and shortens the public one to 188 bytes: 1016 + 188
    // = 1204.
    const LONG full = LONG(STG_DEVMODE_SIZE), nt351 = LONG(DmGetPrivateSize() + 188);
    ASSERT_EQ(nt351, 1204);
    std::vector<BYTE> in = DefaultDevmode();
    struct Case {
        DWORD mode;
        LONG given;
        bool withOutput;
        LONG needed;
    } cases[] = {
        {CDM_DRIVER_DEFAULT, full - 1, true, full},
        {CDM_DRIVER_DEFAULT, full, false, full},
        {CDM_DRIVER_DEFAULT, -5, true, full},
        {CDM_CONVERT351, nt351 - 1, true, nt351},
        {CDM_CONVERT351, nt351, false, nt351},
    };
    // A missing output is treated like one that is too small, even when the size given would do,
    // and so is a negative size. Each time the needed size is written back, so a caller can
    // allocate and call again.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.given << " " << c.withOutput);
        std::vector<BYTE> out = Guarded(STG_DEVMODE_SIZE, 0xCD);
        LONG size = c.given;
        SetLastError(0);
        EXPECT_FALSE(UiConvertDevMode(name_.data(), Dm(in), c.withOutput ? Dm(out) : nullptr, &size, c.mode));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(size, c.needed);
        EXPECT_TRUE(std::all_of(out.begin(), out.begin() + STG_DEVMODE_SIZE, [](BYTE b) { return b == 0xCD; }));
    }
    // No size at all, and a mode the driver does not know.
    std::vector<BYTE> out(STG_DEVMODE_SIZE, 0);
    // Without a size pointer there is nowhere to report the needed size, so the error is a bad
    // parameter and not a small buffer.
    for (DWORD mode : {DWORD(CDM_CONVERT), DWORD(CDM_CONVERT351), DWORD(CDM_DRIVER_DEFAULT)}) {
        SetLastError(0);
        EXPECT_FALSE(UiConvertDevMode(name_.data(), Dm(in), Dm(out), nullptr, mode));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    LONG size = full;
    SetLastError(0);
    // The size is sufficient here, which leaves the unknown mode as the only reason to refuse.
    EXPECT_FALSE(UiConvertDevMode(name_.data(), Dm(in), Dm(out), &size, 8));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(DocPropsTest, ConvertingForWindowsNt351GivesTheOldPublicPartAndTheWholePrivatePart) {
    std::vector<BYTE> in = DefaultDevmode();
    Dm(in)->dmCopies = 7;
    std::vector<BYTE> out = Guarded(1204, 0);
    LONG size = 1204;
    ASSERT_TRUE(UiConvertDevMode(name_.data(), Dm(in), Dm(out), &size, CDM_CONVERT351)) << GetLastError();
    EXPECT_EQ(size, 1204);
    EXPECT_EQ(Dm(out)->dmSpecVersion, 0x320);
    EXPECT_EQ(Dm(out)->dmSize, 188);
    EXPECT_EQ(Dm(out)->dmDriverVersion, 0x350);
    EXPECT_EQ(Dm(out)->dmDriverExtra, 1016);
    EXPECT_EQ(Dm(out)->dmCopies, 7);
    // The private part follows the shorter public part whole, with its own header.
    EXPECT_TRUE(testkit::BytesEqual(out.data() + 188, in.data() + 220, 16));
    EXPECT_TRUE(GuardIntact(out, 1204));
    EXPECT_FALSE(UiIsPrinterSetupFlagSet());
}

// ---- CDM_CONVERT ----

TEST_F(DocPropsTest, ConvertingWithoutTheDriverIniOnlyCopies) {
    std::u16string ini = DriverIni();
    ASSERT_FALSE(ini.empty());
    // The test means nothing if the INI is already there, so its absence is checked first.
    ASSERT_EQ(GetFileAttributesW(ini.c_str()), INVALID_FILE_ATTRIBUTES);
    std::vector<BYTE> in = DefaultDevmode();
    Dm(in)->dmCopies = 4;
    // The output starts as a valid DEVMODE because this mode reads the output's own sizes; a
    // zeroed buffer would claim to hold nothing.
    std::vector<BYTE> out = DefaultDevmode();
    LONG size = LONG(STG_DEVMODE_SIZE);
    EXPECT_TRUE(UiConvertDevMode(name_.data(), Dm(in), Dm(out), &size, CDM_CONVERT));
    EXPECT_EQ(size, LONG(STG_DEVMODE_SIZE));
    EXPECT_EQ(out, in);
    EXPECT_EQ(PrinterText(u"VDLXPrinterName"), u"<none>");  // the printer was not set up

    // With the driver INI in place the printer is brought up to date as well.
    MakeDirs(ini.substr(0, ini.rfind(u'\\')));
    // A file with one empty section is enough to bring on the set-up.
    WriteFile(ini, "[x]\r\n");
    // The size is both input and output, so it is set again before the second call.
    size = LONG(STG_DEVMODE_SIZE);
    EXPECT_TRUE(UiConvertDevMode(name_.data(), Dm(in), Dm(out), &size, CDM_CONVERT));
    EXPECT_EQ(Dm(out)->dmCopies, 4);
    // This printer value was missing after the first conversion, so finding it now proves that the
    // set-up ran.
    EXPECT_EQ(PrinterText(u"VDLXPrinterName"), name_);
    EXPECT_FALSE(UiIsPrinterSetupFlagSet());
}

// An output of an older layout than the driver's keeps its sizes: the set-up that
// writes the driver's whole DEVMODE reaches it only by them.
TEST_F(DocPropsTest, ConvertingIntoAShorterOutputWritesNoFurtherThanItsSize) {
    std::u16string ini = DriverIni();
    MakeDirs(ini.substr(0, ini.rfind(u'\\')));
    WriteFile(ini, "[x]\r\n");
    std::vector<BYTE> in = DefaultDevmode();
    DWORD foreign = 100;  // a layout of another generation: the printer is set up anew
    std::memcpy(in.data() + DM_OFF_LAYOUT_VERSION, &foreign, sizeof foreign);
    // Pins the version check's answer for the foreign layout, so the test stops here if the
    // patched field no longer leads to the path it is meant to cover.
    ASSERT_EQ(DmCheckPrivateVersion(in.data()), 2);
    std::vector<BYTE> out = Guarded(1204);
    // Only the sizes and versions are filled in. 188 + 1016 = 1204 describes the whole room the
    // output has, and the conversion must go by it.
    Dm(out)->dmSpecVersion = 0x320;
    Dm(out)->dmSize = 188;
    Dm(out)->dmDriverVersion = Dm(in)->dmDriverVersion;
    Dm(out)->dmDriverExtra = 1016;
    LONG size = 1204;
    EXPECT_TRUE(UiConvertDevMode(name_.data(), Dm(in), Dm(out), &size, CDM_CONVERT));
    EXPECT_EQ(size, 1204);
    EXPECT_EQ(Dm(out)->dmSize, 188);
    EXPECT_EQ(Dm(out)->dmDriverExtra, 1016);
    // The driver's own DEVMODE has a public part of 220 bytes, 32 more than this output, so
    // writing it whole would run straight into the guard.
    EXPECT_TRUE(GuardIntact(out, 1204));
}

TEST_F(DocPropsTest, ConvertingNeedsAnOutputThatHoldsItsOwnSize) {
    std::vector<BYTE> in = DefaultDevmode();
    std::vector<BYTE> out = DefaultDevmode();
    // The output claims the full size through its own fields, so one byte less or a negative size
    // contradicts it. Unlike the other two modes this one answers with ERROR_INVALID_PARAMETER,
    // not with a small buffer.
    for (LONG size : {LONG(kSize) - 1, LONG(-1)}) {
        LONG given = size;
        SetLastError(0);
        EXPECT_FALSE(UiConvertDevMode(name_.data(), Dm(in), Dm(out), &given, CDM_CONVERT));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    LONG size = LONG(STG_DEVMODE_SIZE);
    EXPECT_FALSE(UiConvertDevMode(name_.data(), Dm(in), nullptr, &size, CDM_CONVERT));
    EXPECT_FALSE(UiConvertDevMode(name_.data(), nullptr, Dm(out), &size, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// ---- CDM_DRIVER_DEFAULT ----

TEST_F(DocPropsTest, TheDriverDefaultIsTheWholeDevmodeOfTheDefaults) {
    // The set-up takes paper and unit from the user's locale: a German one asks for the
    // model's own A4 and millimetres.
    plattest::Profile().lcid = 0x0407;
    std::vector<BYTE> expected = DefaultDevmode();
    // The first round converts for a printer not marked as set up, the second for one that carries
    // the mark; both must give the same bytes.
    for (bool setUp : {false, true}) {
        SCOPED_TRACE(setUp);
        if (setUp) {
            // A printer set up already that stores a DEVMODE gets the defaults without
            // a new initialisation.
            DWORD done = 1;
            ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"BatchInstallDone"), REG_DWORD,
                                      reinterpret_cast<LPBYTE>(&done), 4),
                      DWORD(ERROR_SUCCESS));
        }
        // The output is offered 8 bytes more than needed. The size must come back cut to the real
        // one and the 8 spare bytes must keep their 0xCD.
        std::vector<BYTE> out = Guarded(STG_DEVMODE_SIZE + 8, 0xCD);
        LONG size = LONG(STG_DEVMODE_SIZE + 8);
        ASSERT_TRUE(UiConvertDevMode(name_.data(), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT)) << GetLastError();
        EXPECT_EQ(size, LONG(STG_DEVMODE_SIZE));
        EXPECT_TRUE(testkit::BytesEqual(out.data(), expected.data(), STG_DEVMODE_SIZE));
        EXPECT_TRUE(std::all_of(out.begin() + STG_DEVMODE_SIZE, out.begin() + STG_DEVMODE_SIZE + 8,
                                [](BYTE b) { return b == 0xCD; }));
        EXPECT_FALSE(UiIsPrinterSetupFlagSet());
    }
    LONG size = LONG(STG_DEVMODE_SIZE);
    std::vector<BYTE> out(STG_DEVMODE_SIZE);
    SetLastError(0);
    EXPECT_FALSE(UiConvertDevMode(const_cast<LPWSTR>(u"Nowhere"), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT));
    // Any error will do, as long as a failed call does not leave the last error at 0.
    EXPECT_NE(GetLastError(), 0u);
    // The locale set above is shared by the tests that follow, so it is put back.
    plattest::ResetProfile();
}

// A printer that stores the driver's default DEVMODE keeps the model's defaults for its
// own items: a context built over that DEVMODE has the printer block a context without
// it has.
TEST_F(DocPropsTest, APrinterStoringTheDriversDefaultKeepsItsOwnItemDefaults) {
    std::vector<BYTE> dm(kSize);
    LONG size = LONG(kSize);
    ASSERT_TRUE(UiConvertDevMode(name_.data(), nullptr, Dm(dm), &size, CDM_DRIVER_DEFAULT));
    // A cached context could hide what the printer now stores, so the comparison starts from an
    // empty cache.
    StgFlushContextCache(1);
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
    // Called once before and once after the DEVMODE is stored. It destroys its context and empties
    // the cache each time, so the second call has to build a new one from the printer.
    auto printerBlock = [&] {
        SettingsContext* ctx = Open(0, STG_MODE_CONFLICT_API);
        EXPECT_NE(ctx, nullptr);
        std::vector<BYTE> block;
        if (ctx) {
            const BYTE* own = StgGetPrinterBlock(ctx);
            // The block is copied while the context is alive, because the pointer is not to be
            // used after the release below.
            block.assign(own, own + StgGetPrinterBlockSize());
            StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        }
        StgFlushContextCache(1);
        return block;
    };
    std::vector<BYTE> without = printerBlock();
    DWORD needed = 0;
    // Only asks for the size; this call is expected to fail, so its result is not checked.
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
    // Everything but the DEVMODE goes back as it was read. The info only points to dm, which has
    // to outlive the SetPrinterW call.
    reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = Dm(dm);
    ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0));
    std::vector<BYTE> with = printerBlock();
    // An empty block would make the length below wrap round, since 40 is subtracted from an
    // unsigned size.
    ASSERT_FALSE(without.empty());
    // The block begins with the handles of the font lists of each context (up to
    // offset 40); the settings follow, the installed output options among them.
    constexpr size_t kSettingsFrom = 40;
    EXPECT_TRUE(testkit::BytesEqual(with.data() + kSettingsFrom, without.data() + kSettingsFrom,
                                    without.size() - kSettingsFrom));
}

// ---- Helpers ----

TEST_F(DocPropsTest, AClientsPrinterIsStampedWithInstallTypeZero) {
    // A name containing "\Client" gives type 0 whatever the server type, here even with 18. The
    // match depends on case, as "\\client\P1" shows. Other names go by the server type: 17 gives
    // 0, while 18 and 0 give 2.
    struct Case {
        const char16_t* name;
        BYTE serverType;
        DWORD type;
    } cases[] = {
        {u"\\\\Client\\P1", 0, 0}, {u"P1\\Client", 18, 0}, {u"P1", 17, 0},
        {u"P1", 18, 2},           {u"\\\\client\\P1", 0, 2}, {nullptr, 0, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(InstGetInstallType(c.name, c.serverType), c.type) << c.serverType;
    EXPECT_TRUE(UiIsServerPrinterName(u"\\\\srv\\P9") == FALSE);  // no such printer
    // The same name was refused a moment ago, so the answer depends on the printer existing on
    // that server and not just on the form of the name.
    HANDLE far = AddPrinter(u"P9", u"srv");
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(UiIsServerPrinterName(u"\\\\srv\\P9"));
    EXPECT_FALSE(UiIsServerPrinterName(name_.c_str()));
    EXPECT_FALSE(UiIsServerPrinterName(nullptr));
}

TEST_F(DocPropsTest, MergingBySizeTakesTheSmallerSizesOfSourceAndReference) {
    // Sets only the header fields the merge compares, plus the copies, in a zeroed buffer with 16
    // bytes to spare. The different versions and copies show afterwards which side a field came
    // from.
    auto make = [](WORD spec, WORD size, WORD driverVersion, WORD extra, SHORT copies) {
        std::vector<BYTE> dm(STG_DEVMODE_SIZE + 16, 0);
        DEVMODEW* d = reinterpret_cast<DEVMODEW*>(dm.data());
        d->dmSpecVersion = spec;
        d->dmSize = size;
        d->dmDriverVersion = driverVersion;
        d->dmDriverExtra = extra;
        d->dmFields = DM_COPIES;
        d->dmCopies = copies;
        return dm;
    };
    std::vector<BYTE> source = make(0x401, 220, 0x600, 1016, 3);
    // A missing destination is the failing case and gives -1; a missing reference is allowed.
    EXPECT_EQ(UiMergeDevmodeBySize(source.data(), nullptr, nullptr), -1);

    // Without a reference the source is copied whole.
    std::vector<BYTE> out = Guarded(STG_DEVMODE_SIZE, 0xCD);
    EXPECT_EQ(UiMergeDevmodeBySize(source.data(), nullptr, out.data()), 1);
    EXPECT_TRUE(testkit::BytesEqual(out.data(), source.data(), STG_DEVMODE_SIZE));
    EXPECT_TRUE(GuardIntact(out, STG_DEVMODE_SIZE));

    struct Case {
        WORD refSize, refExtra;
        WORD wantSpec, wantSize, wantDriverVersion, wantExtra;
    } cases[] = {
        {188, 1016, 0x320, 188, 0x600, 1016},  // the reference's smaller public part
        {220, 500, 0x401, 220, 0x350, 500},    // the reference's smaller private part
        {220, 1016, 0x401, 220, 0x600, 1016},  // equal sizes: the source's versions
        {188, 0, 0x320, 188, 0x350, 0},
    };
    // The public and private parts are decided separately. Each takes the smaller size along with
    // the version of the side that had it, and the source wins a tie. With a reference of 220 and
    // 500, the public part ties and keeps 0x401, while the private part becomes 500 with the
    // reference's 0x350.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refSize << " " << c.refExtra);
        std::vector<BYTE> ref = make(c.refSize == 188 ? 0x320 : 0x401, c.refSize, 0x350, c.refExtra, 1);
        std::vector<BYTE> dst = Guarded(STG_DEVMODE_SIZE);
        EXPECT_EQ(UiMergeDevmodeBySize(source.data(), ref.data(), dst.data()), 1);
        const DEVMODEW* d = reinterpret_cast<const DEVMODEW*>(dst.data());
        EXPECT_EQ(d->dmSpecVersion, c.wantSpec);
        EXPECT_EQ(d->dmSize, c.wantSize);
        EXPECT_EQ(d->dmDriverVersion, c.wantDriverVersion);
        EXPECT_EQ(d->dmDriverExtra, c.wantExtra);
        // The contents come from the source in every case; the reference, with its 1 copy, lends
        // only sizes and versions.
        EXPECT_EQ(d->dmCopies, 3);
        EXPECT_TRUE(GuardIntact(dst, STG_DEVMODE_SIZE));
    }
}

}  // namespace
