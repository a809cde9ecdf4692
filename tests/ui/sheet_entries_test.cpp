// The property-sheet entries as the common property-sheet UI calls them: the context
// a sheet prepares at INIT, the header, the icon, the end of each sheet, the
// printer-properties call and the silent DEVMODE merge.
#include <algorithm>

#include "tests/ui/job_control_recorder.h"
#include "tests/ui/sheet_fixture.h"

namespace {

using uitest::SheetRecorder;

// The tests play the part of the common property-sheet UI: they call an entry with one
// PROPSHEETUI_INFO after another reason, and a SheetRecorder notes the pages added and the results
// reported. INIT leaves the settings context in UserData, and DESTROY uses it and ends the sheet,
// so both need the same info and the context may be read only in between. What a user would do is
// imitated by setting the context's state by hand. Other tests go through the modal
// printer-properties call, with an idle hook pressing the button, or through the silent merge,
// which has no sheet at all.
class SheetEntriesTest : public uitest::SheetTest {
protected:
    // Ends a sheet begun with Info(): DESTROY with the sheet's result.
    LONG Destroy(PROPSHEETUI_INFO& info, PFNPROPSHEETUI entry) {
        // The same info as at INIT has to be passed, since its UserData is what leads the entry to
        // the context.
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        return entry(&info, 0);
    }
    void SetPrinterDword(const std::u16string& value, DWORD data) {
        std::u16string name = value;
        // The number is stored as four bytes of REG_BINARY, not as REG_DWORD.
        ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, reinterpret_cast<LPBYTE>(&data), sizeof data),
                  DWORD(ERROR_SUCCESS));
    }
    DWORD PrinterDword(const std::u16string& value) {
        std::u16string name = value;
        DWORD type = 0, needed = 0, data = 0;
        // A missing value comes back as 0xFFFFFFFF, which none of the numbers expected in these
        // tests equals.
        if (GetPrinterDataW(printer_, name.data(), &type, reinterpret_cast<LPBYTE>(&data), sizeof data, &needed) !=
            ERROR_SUCCESS)
            return 0xFFFFFFFF;
        return data;
    }
    // "Vinsk.ini" of the printer's settings folder, with the printer's section.
    void WriteVinsk(const char16_t* key, const char16_t* value, const char16_t* key2 = nullptr,
                    const char16_t* value2 = nullptr) {
        // The settings folder depends on the printer, so a context is needed to build the path and
        // to name the section.
        SettingsContext* ctx = Keep(0, STG_MODE_UI);
        ASSERT_NE(ctx, nullptr);
        WCHAR path[CMN_PATH_CCH] = {};
        ASSERT_NE(CmnBuildSettingsPath(path, CMN_PATH_CCH, u"Vinsk.ini", ctx), nullptr);
        ASSERT_NE(path[0], 0);
        std::u16string folder = path;
        // WritePrivateProfileStringW creates the file but not its folder, so everything before the
        // last backslash is made first.
        MakeDirs(folder.substr(0, folder.rfind(u'\\')));
        LPCWSTR section = CmnGetPrinterName(ctx);
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, path));
        if (key2) {
            ASSERT_TRUE(WritePrivateProfileStringW(section, key2, value2, path));
        }
    }
    // The display language a document sheet's context has after INIT.
    uint64_t LanguageAtInit() {
        SheetRecorder sheet;
        DOCUMENTPROPERTYHEADER header = DocumentHeader();
        PROPSHEETUI_INFO info = Info(&sheet, &header);
        EXPECT_EQ(UiDocumentPropertySheets(&info, 0), 1);
        // The language is taken while the sheet is open, because the context is not to be used
        // after DESTROY. If INIT left no context the result is 0.
        uint64_t language = ContextOf(info) ? StgGetItemValue(ContextOf(info), QDV_qdmLanguageID, nullptr) : 0;
        // Each call ends its own sheet, so the next one goes through INIT again and reads the INI
        // file anew.
        Destroy(info, UiDocumentPropertySheets);
        return language;
    }
};

TEST_F(SheetEntriesTest, BothSheetsGiveTheHeaderAndRefuseTheIcon) {
    DOCUMENTPROPERTYHEADER doc = DocumentHeader();
    DEVICEPROPERTYHEADER dev = DeviceHeader();
    // Both entries run through the same steps with the header type each of them expects in
    // lParamInit.
    for (auto [entry, header] : {std::pair<PFNPROPSHEETUI, const void*>{UiDocumentPropertySheets, &doc},
                                 std::pair<PFNPROPSHEETUI, const void*>{UiDevicePropertySheets, &dev}}) {
        SheetRecorder sheet;
        PROPSHEETUI_INFO info = Info(&sheet, header);
        ASSERT_EQ(entry(&info, 0), 1);
        ASSERT_NE(info.UserData, 0u);

        PROPSHEETUI_INFO_HEADER h{};
        h.cbSize = sizeof h;
        // A made-up handle is put in first, so the check below shows that the entry really writes
        // hInst.
        h.hInst = reinterpret_cast<HINSTANCE>(uintptr_t{0x1234});
        info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
        EXPECT_EQ(entry(&info, reinterpret_cast<LPARAM>(&h)), 1);
        EXPECT_EQ(h.Flags, 6);
        EXPECT_EQ(h.IconID, 64082u);
        // The pointers are compared: the title is the name handed in with the header and not a
        // copy, so that text has to outlive the sheet.
        EXPECT_EQ(h.pTitle, name_.data());
        EXPECT_EQ(h.hInst, UiGetModuleInstance());  // none: DllMain did not run here

        info.Reason = PROPSHEETUI_REASON_GET_ICON;
        // The icon is refused although the context exists, so -1 here does not mean that the sheet
        // is broken.
        EXPECT_EQ(entry(&info, 0), -1);

        // The result 5 is carried from the SETRESULT_INFO into info.Result.
        SETRESULT_INFO set{sizeof set, 0, nullptr, 5};
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        EXPECT_EQ(entry(&info, reinterpret_cast<LPARAM>(&set)), 1);
        EXPECT_EQ(info.Result, 5u);

        EXPECT_EQ(Destroy(info, entry), 1);
        // DESTROY works out the result anew: the 5 set a moment ago gives way to 0, and nothing is
        // reported to the parent.
        EXPECT_EQ(info.Result, 0u);  // nothing changed
        EXPECT_TRUE(sheet.results.empty());
    }
}

TEST_F(SheetEntriesTest, CallsWithoutAHeaderOrAContextFail) {
    for (PFNPROPSHEETUI entry : {UiDocumentPropertySheets, UiDevicePropertySheets}) {
        SheetRecorder sheet;
        PROPSHEETUI_INFO info = Info(&sheet, nullptr);
        // With no header in lParamInit, INIT itself fails.
        EXPECT_EQ(entry(&info, 0), -1);
        DOCUMENTPROPERTYHEADER doc = DocumentHeader();
        DEVICEPROPERTYHEADER dev = DeviceHeader();
        // The header is supplied now, so the failures below come from the empty UserData alone.
        info.lParamInit = entry == UiDocumentPropertySheets ? reinterpret_cast<LPARAM>(&doc)
                                                            : reinterpret_cast<LPARAM>(&dev);
        for (WORD reason : {PROPSHEETUI_REASON_GET_INFO_HEADER, PROPSHEETUI_REASON_DESTROY,
                            PROPSHEETUI_REASON_GET_ICON}) {
            info.Reason = reason;
            EXPECT_EQ(entry(&info, 0), -1) << reason;  // no context in UserData
        }
    }
    // Only the device entry is tried with a null info, because the document entry takes that as
    // the call for the silent merge.
    EXPECT_EQ(UiDevicePropertySheets(nullptr, 0), -1);
}

TEST_F(SheetEntriesTest, ADeviceSheetWithoutPermissionIsNotEditable) {
    // The second pass sets the flag with which the caller says that the user may not change the
    // printer.
    for (WORD flags : {WORD(0), WORD(DPS_NOPERMISSION)}) {
        SCOPED_TRACE(flags);
        SheetRecorder sheet;
        DEVICEPROPERTYHEADER header = DeviceHeader(flags);
        PROPSHEETUI_INFO info = Info(&sheet, &header);
        ASSERT_EQ(UiDevicePropertySheets(&info, 0), 1);
        SettingsContext* ctx = ContextOf(info);
        ASSERT_NE(ctx, nullptr);
        bool denied = flags != 0;
        // The missing permission has to show in two places: in the context's DEVMODE and, the
        // other way round, in sheetEditable.
        EXPECT_EQ(DmReadNoPermission(DmGetContextDevmode(ctx)), denied ? 1 : 0);
        EXPECT_EQ(ctx->state->sheetEditable, denied ? 0 : 1);
        EXPECT_EQ(ctx->state->sheetKind, UI_SHEET_DEVICE);
        // These values, like the sheet kind and the number of pages, are the same with and without
        // permission; a sheet that cannot be edited still shows all its pages.
        EXPECT_EQ(DmGetUserDefaultMode(ctx), 1);
        EXPECT_EQ(DmReadFlag1231(DmGetContextDevmode(ctx)), 1);
        EXPECT_EQ(sheet.pages.size(), 3u);  // the demo model offers no page for output-tray names
        Destroy(info, UiDevicePropertySheets);
    }
}

TEST_F(SheetEntriesTest, AnAcceptedDeviceSheetReportsItsResult) {
    SheetRecorder sheet;
    DEVICEPROPERTYHEADER header = DeviceHeader();
    PROPSHEETUI_INFO info = Info(&sheet, &header);
    ASSERT_EQ(UiDevicePropertySheets(&info, 0), 1);
    // No page is edited here, so the mark of a change is set by hand; it is what makes DESTROY
    // treat the sheet as accepted.
    ContextOf(info)->state->uiSheetChanged = 1;
    EXPECT_EQ(Destroy(info, UiDevicePropertySheets), 1);
    EXPECT_EQ(info.Result, 1u);
    // The parent is told exactly once, and UserData is cleared afterwards, so a late call with
    // this info finds no context.
    EXPECT_EQ(sheet.results, (std::vector<LPARAM>{CPSUI_OK}));
    EXPECT_EQ(info.UserData, 0u);
}

TEST_F(SheetEntriesTest, PrinterPropertiesWithoutTheRightToWriteOpensTheSheetWithoutPermission) {
    // This handle may use the printer but not administer it, which is how the missing right
    // reaches the sheet.
    PRINTER_DEFAULTSW readOnly{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE user = nullptr;
    std::u16string name = name_;
    ASSERT_TRUE(OpenPrinterW(name.data(), &user, &readOnly));
    printers_.push_back(user);
    for (HANDLE printer : {printer_, user}) {
        SCOPED_TRACE(printer == user ? "user" : "administrator");
        // Both start at -1, a value that neither outcome has, so a sheet that never came up fails
        // the checks.
        LONG noPermission = -1;
        int32_t editable = -1;
        // UiPrinterProperties returns only when its sheet is closed. The hook therefore has to
        // read the context while the sheet is up and then press Cancel, or the call would not come
        // back.
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            HWND page = plattest::CurrentSheetPage(e.dialog);
            // A page without a context in DWLP_USER is passed over; the button is pressed all the
            // same.
            if (auto* ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER))) {
                noPermission = DmReadNoPermission(DmGetContextDevmode(ctx));
                editable = ctx->state->sheetEditable;
            }
            plattest::PressSheetButton(e.dialog, PSBTN_CANCEL);
        });
        EXPECT_FALSE(UiPrinterProperties(nullptr, printer));  // cancelled
        bool denied = printer == user;
        EXPECT_EQ(noPermission, denied ? 1 : 0);
        EXPECT_EQ(editable, denied ? 0 : 1);
    }
    // The stored value still reads 1 after both calls, although the second sheet ran without the
    // right to write.
    EXPECT_EQ(PrinterDword(u"Permission"), 1u);
}

TEST_F(SheetEntriesTest, PrinterPropertiesAnswersTrueWhenTheCommonPropertySheetUiIsMissing) {
    bool shown = false;
    // No sheet is expected. Should one appear after all, it is noted and cancelled, so the test
    // fails instead of waiting for a user.
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        shown = true;
        plattest::PressSheetButton(e.dialog, PSBTN_CANCEL);
    });
    plattest::SetSystemModuleMissing(u"compstui.dll", true);
    // 77 stands in the result beforehand to show that a call which could not be made leaves the
    // caller's variable alone.
    DWORD result = 77;
    EXPECT_EQ(UiCallCommonPropertySheet(nullptr, UiDevicePropertySheets, 0, &result), -1);
    EXPECT_EQ(result, 77u);
    // TRUE is the answer when no sheet can be shown at all, while a cancelled sheet gives FALSE.
    // TRUE alone thus does not tell that a user accepted anything.
    EXPECT_TRUE(UiPrinterProperties(nullptr, printer_));
    plattest::SetSystemModuleMissing(u"compstui.dll", false);
    // The second way to be without the UI: the library is there but lacks the function. It is
    // loaded only to learn the path under which the export is hidden.
    HMODULE compstui = LoadLibraryA("compstui.dll");
    ASSERT_NE(compstui, nullptr);
    WCHAR path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(compstui, path, MAX_PATH), 0u);
    FreeLibrary(compstui);
    plattest::HideExport(path, "CommonPropertySheetUIW");
    EXPECT_EQ(UiCallCommonPropertySheet(nullptr, UiDevicePropertySheets, 0, &result), -1);
    EXPECT_TRUE(UiPrinterProperties(nullptr, printer_));
    // The export is made visible again, since the other tests in the same process use the library
    // too.
    plattest::ShowAllExports();
    EXPECT_FALSE(shown);
}

TEST_F(SheetEntriesTest, AContextDevmodeOfAnotherSizeIsRebuiltFromTheDefaults) {
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign);
        // Flushing the cache gives each pass a context of its own; otherwise the altered DEVMODE
        // could reach across passes.
        StgFlushContextCache(1);
        SettingsContext* cached = StgOpenSettingsContext(printer_, printer_, nullptr, STG_MODE_UI);
        ASSERT_NE(cached, nullptr);
        StgSetItemValue(cached, QDV_dmCopies, 5);
        // Only the size field is falsified. That is enough for dmSize + dmDriverExtra to differ
        // from STG_DEVMODE_SIZE.
        if (foreign) reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(cached))->dmDriverExtra = 1000;
        StgCloseSettingsContext(cached);

        SheetRecorder sheet;
        DOCUMENTPROPERTYHEADER header = DocumentHeader();
        PROPSHEETUI_INFO info = Info(&sheet, &header);
        ASSERT_EQ(UiDocumentPropertySheets(&info, 0), 1);
        SettingsContext* ctx = ContextOf(info);
        // The rest of the test depends on this: a sheet with a new context would never see the
        // DEVMODE prepared above.
        ASSERT_EQ(ctx, cached) << "the sheet does not reuse the cached context";
        const auto* dm = reinterpret_cast<const DEVMODEW*>(DmGetContextDevmode(ctx));
        EXPECT_EQ(DWORD(dm->dmSize) + dm->dmDriverExtra, STG_DEVMODE_SIZE);
        // Five copies survive when the size is right. With the foreign size the whole DEVMODE is
        // replaced, so the copies are back at the default of 1.
        EXPECT_EQ(StgGetItemValue(ctx, QDV_dmCopies, nullptr), foreign ? 1u : 5u);
        Destroy(info, UiDocumentPropertySheets);
    }
}

TEST_F(SheetEntriesTest, TheInstallTimeDisplayLanguageIsTakenOnce) {
    const uint64_t before = LanguageAtInit();
    // The language to be taken over is 2, so a printer that already had it could not show the
    // change.
    ASSERT_NE(before, 2u);
    WriteVinsk(u"DispLang", u"258");  // 0x102; "VdlxInstDone" missing
    EXPECT_EQ(LanguageAtInit(), before);
    // Only the number 1 marks the installation as done; 5 is treated like a missing key.
    WriteVinsk(u"VdlxInstDone", u"5");
    EXPECT_EQ(LanguageAtInit(), before);
    WriteVinsk(u"VdlxInstDone", u"1");
    // 258 is 0x102, and its low byte 0x02 is the language the sheet starts with.
    EXPECT_EQ(LanguageAtInit(), 2u);  // the low byte
}

// A bidirectional printer whose device values have not been applied yet: the document
// sheet applies them and keeps the settings as they were; a cancelled sheet puts them
// back and still reports a result, so the caller gets its output DEVMODE.
TEST_F(SheetEntriesTest, ACancelledSheetOnABidirectionalPrinterRestoresTheSavedSettings) {
    for (bool bidi : {false, true}) {
        SCOPED_TRACE(bidi);
        // The flag has to be in printer data before INIT, because that is when the device values
        // are applied and the settings saved.
        if (bidi) SetPrinterDword(u"BidiFlag", 1);
        std::vector<BYTE> out(STG_DEVMODE_SIZE, 0);
        SheetRecorder sheet;
        // DM_OUT_BUFFER asks for an output DEVMODE; the zeroed buffer shows afterwards whether it
        // was written.
        DOCUMENTPROPERTYHEADER header = DocumentHeader(Dm(out), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
        PROPSHEETUI_INFO info = Info(&sheet, &header);
        ASSERT_EQ(UiDocumentPropertySheets(&info, 0), 1);
        SettingsContext* ctx = ContextOf(info);
        ASSERT_NE(ctx, nullptr);
        // The saved settings exist only on the bidirectional printer, and they are what DESTROY
        // puts back.
        EXPECT_EQ(ctx->state->savedImage != nullptr, bidi);
        uint64_t copies = StgGetItemValue(ctx, QDV_dmCopies, nullptr);
        // The value is changed without marking the sheet as changed or applied, so DESTROY sees a
        // cancelled sheet.
        StgSetItemValue(ctx, QDV_dmCopies, copies + 6);  // changed, never applied

        EXPECT_EQ(Destroy(info, UiDocumentPropertySheets), 1);
        EXPECT_EQ(info.Result, bidi ? 1u : 0u);
        EXPECT_EQ(sheet.results, bidi ? std::vector<LPARAM>{CPSUI_OK} : std::vector<LPARAM>{});
        if (bidi) {
            EXPECT_EQ(DWORD(Dm(out)->dmSize) + Dm(out)->dmDriverExtra, STG_DEVMODE_SIZE);
            // The output holds the number of copies from before the change and not copies + 6.
            EXPECT_EQ(uint64_t(Dm(out)->dmCopies), copies);
            EXPECT_EQ(PrinterDword(u"BidiExFlag"), 1u);  // the device values are applied once
        } else {
            // Without saved settings a cancelled sheet writes nothing: the buffer is still all
            // zero.
            EXPECT_EQ(Dm(out)->dmSize, 0);
        }
    }
    // The next sheet finds the device values applied: nothing to restore.
    SheetRecorder sheet;
    // "BidiFlag" is still set, but "BidiExFlag" is now 1 as well, so INIT saves nothing and the
    // sheet ends like one on an ordinary printer.
    DOCUMENTPROPERTYHEADER header = DocumentHeader();
    PROPSHEETUI_INFO info = Info(&sheet, &header);
    ASSERT_EQ(UiDocumentPropertySheets(&info, 0), 1);
    EXPECT_EQ(ContextOf(info)->state->savedImage, nullptr);
    Destroy(info, UiDocumentPropertySheets);
    EXPECT_EQ(info.Result, 0u);
}

TEST_F(SheetEntriesTest, AnAppliedDocumentSheetReportsItsResultWithoutAChange) {
    SheetRecorder sheet;
    DOCUMENTPROPERTYHEADER header = DocumentHeader();
    PROPSHEETUI_INFO info = Info(&sheet, &header);
    ASSERT_EQ(UiDocumentPropertySheets(&info, 0), 1);
    EXPECT_EQ(ContextOf(info)->state->sheetApplied, 0);
    // Only sheetApplied is set and uiSheetChanged is left alone, so the result of 1 comes from the
    // earlier Apply by itself.
    ContextOf(info)->state->sheetApplied = 1;
    Destroy(info, UiDocumentPropertySheets);
    EXPECT_EQ(info.Result, 1u);
    EXPECT_EQ(sheet.results, (std::vector<LPARAM>{CPSUI_OK}));
}

// ---- User authentication at the sheets' ends ----

class SheetAuthenticationTest : public SheetEntriesTest {
protected:
    // The base goes first because the recorder is registered under a path in the driver folder;
    // TearDown goes the opposite way.
    void SetUp() override {
        SheetEntriesTest::SetUp();
        uitest::JobControlRecord::Register(DriverFolder() + u"Jarlo64.DLL");
    }
    void TearDown() override {
        plattest::UnregisterModule(DriverFolder() + u"Jarlo64.DLL");
        SheetEntriesTest::TearDown();
    }
    // The record is shared by all the tests in the process, so a test has to clear it before the
    // step whose calls it wants to count.
    static uitest::JobControlRecord& Jc() { return uitest::JobControlRecord::Get(); }
    static void Put(SettingsContext* ctx, WORD id, const char16_t* text) {
        StgWriteItemText(ctx, StgFindItem(ctx, id), text);
    }
    // This asks whether a value of the type was sent at all, whatever its text, while Sent also
    // compares the text.
    static bool SentAny(DWORD type) {
        return std::any_of(Jc().values.begin(), Jc().values.end(), [&](const auto& v) { return v.first == type; });
    }
};

// An accepted document sheet sends the job information without the user's name,
// password and key, tells job control when no user name is typed, and empties a
// password that does not count.
TEST_F(SheetAuthenticationTest, AnAcceptedDocumentSheetSendsTheUserOnlyWhenTyped) {
    // In the first two cases no user counts, once because the name is empty and once because the
    // mode is 0. Only with the mode at 0 is the password emptied; with the mode on and no name it
    // is left as it is.
    const struct {
        const char* name;
        uint64_t mode;
        const char16_t *user, *password;
        bool passwordCleared;
    } cases[] = {
        {"no user name", 1, u"", u"pw", false},
        {"authentication mode off", 0, u"alice", u"pw", true},
        {"both typed", 1, u"alice", u"pw", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetRecorder sheet;
        DOCUMENTPROPERTYHEADER header = DocumentHeader();
        PROPSHEETUI_INFO info = Info(&sheet, &header);
        ASSERT_EQ(UiDocumentPropertySheets(&info, 0), 1);
        SettingsContext* ctx = ContextOf(info);
        StgSetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, c.mode);
        Put(ctx, QDV_wdmAuthenticationUserName, c.user);
        Put(ctx, QDV_wdmAuthenticationPassword, c.password);
        Put(ctx, QDV_wdmAuthenticationNetworkKey, u"k3y");
        ctx->state->uiSheetChanged = 1;
        // What INIT sent is dropped, so the counts below belong to DESTROY alone.
        Jc().Clear();
        Destroy(info, UiDocumentPropertySheets);
        EXPECT_EQ(info.Result, 1u);
        const bool noUser = c.mode == 0 || c.user[0] == 0;
        // Events and values are separate lists: event 9 comes exactly once when no user counts,
        // whereas a value of type 9 is not sent in any of the cases.
        EXPECT_EQ(std::count(Jc().events.begin(), Jc().events.end(), 9u), noUser ? 1 : 0);
        EXPECT_FALSE(SentAny(9));
        EXPECT_FALSE(SentAny(11));
        // The typed password is never handed over. A value of type 10 appears only in the case
        // with the mode off, and then with an empty text.
        EXPECT_FALSE(Jc().Sent(10, "pw"));
        EXPECT_EQ(Jc().Sent(10, ""), c.passwordCleared);
        EXPECT_EQ(SentAny(10), c.passwordCleared);
    }
}

// The device sheet shows from its opening the network key that job control holds.
TEST_F(SheetAuthenticationTest, TheDeviceSheetReadsTheNetworkKeyWhenItOpens) {
    SheetRecorder sheet;
    DEVICEPROPERTYHEADER header = DeviceHeader();
    PROPSHEETUI_INFO info = Info(&sheet, &header);
    // Job control has to hold the key before INIT, because the sheet reads it while it opens.
    Jc().held = {{11, "k3y"}};
    ASSERT_EQ(UiDevicePropertySheets(&info, 0), 1);
    SettingsContext* ctx = ContextOf(info);
    WCHAR key[256] = {};
    StgReadItemText(ctx, StgFindItem(ctx, QDV_wdmAuthenticationNetworkKey), key);
    EXPECT_EQ(std::u16string(key), u"k3y");
    Destroy(info, UiDevicePropertySheets);
}

// An accepted device sheet hands the network key to job control.
TEST_F(SheetAuthenticationTest, AnAcceptedDeviceSheetHandsTheNetworkKeyOver) {
    SheetRecorder sheet;
    DEVICEPROPERTYHEADER header = DeviceHeader();
    PROPSHEETUI_INFO info = Info(&sheet, &header);
    Jc().Clear();
    ASSERT_EQ(UiDevicePropertySheets(&info, 0), 1);
    SettingsContext* ctx = ContextOf(info);
    // Both modes are switched on before the key is typed, so the test covers the handing over with
    // authentication fully in use.
    StgSetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, 1);
    StgSetItemValue(ctx, QDV_qdmPrnFuncAuthenticationSecureMode, 1);
    Put(ctx, QDV_wdmAuthenticationNetworkKey, u"k3y");
    ctx->state->uiSheetChanged = 1;
    // Clearing again after INIT makes sure that the key found below was sent by DESTROY and not
    // during the opening.
    Jc().Clear();
    EXPECT_EQ(Destroy(info, UiDevicePropertySheets), 1);
    EXPECT_TRUE(Jc().Sent(11, "k3y"));
}

// ---- The silent merge ----

TEST_F(SheetEntriesTest, ASilentCallWithoutModeOrOutputAsksForTheSize) {
    std::vector<BYTE> out(STG_DEVMODE_SIZE, 0);
    // Either lack is enough to make it a question about the size: no mode although there is a
    // buffer, or DM_OUT_BUFFER without one.
    for (auto [mode, buffer] : {std::pair<DWORD, DEVMODEW*>{0, Dm(out)}, {DM_OUT_BUFFER, nullptr}}) {
        DOCUMENTPROPERTYHEADER header = DocumentHeader(buffer, nullptr, mode);
        // A null info turns the document entry into the silent call, and lParam is then the header
        // itself. The size comes back both as the result and in cbOut.
        EXPECT_EQ(UiDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), LONG(STG_DEVMODE_SIZE));
        EXPECT_EQ(header.cbOut, STG_DEVMODE_SIZE);
    }
    // The buffer passed with mode 0 must not have been touched.
    EXPECT_EQ(Dm(out)->dmSize, 0);
}

TEST_F(SheetEntriesTest, ASilentCallWritesTheOutputDevmodeOnlyWhenAskedTo) {
    std::vector<BYTE> in = DefaultDevmode();
    // A number other than the default of 1 shows that the output is made from the input DEVMODE.
    Dm(in)->dmCopies = 4;
    for (DWORD mode : {DWORD(DM_IN_BUFFER), DWORD(DM_IN_BUFFER | DM_OUT_BUFFER)}) {
        SCOPED_TRACE(mode);
        std::vector<BYTE> out(STG_DEVMODE_SIZE, 0);
        DOCUMENTPROPERTYHEADER header = DocumentHeader(Dm(out), Dm(in), mode);
        // The result is 1 with and without DM_OUT_BUFFER, so it does not tell the caller whether
        // the output was written.
        EXPECT_EQ(UiSilentDocumentMerge(&header), 1);
        bool written = mode & DM_OUT_BUFFER;
        // Without DM_OUT_BUFFER both size fields are still 0 from the zeroed buffer, although the
        // header did carry a pointer to it.
        EXPECT_EQ(DWORD(Dm(out)->dmSize) + Dm(out)->dmDriverExtra, written ? STG_DEVMODE_SIZE : 0u);
        if (written) {
            EXPECT_EQ(Dm(out)->dmCopies, Dm(in)->dmCopies);
        }
    }
}

}  // namespace
