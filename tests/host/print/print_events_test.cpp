// Document events: the printer's config module hears of a context's steps in
// GDI's order, can refuse the steps that ask it first, and hands the graphics
// module its texts before the document starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/win32_docevents.h"
#include "tests/host/print/print_fixture.h"

namespace {

using namespace printtest;
namespace hp = host::print;
using Lines = std::vector<std::string>;

// The event the recording config module refuses (0: none).
int g_refuse = 0;

// A config module that writes each document event into the module's call log.
int APIENTRY RecordEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID input, ULONG outSize, PVOID) {
    // The event number comes first and is followed by a space, because Names() cuts a line at its
    // first space: "Event:5 printer=yes ..." becomes "Event:5". The handles are logged only as
    // present or absent, since their values differ from run to run.
    std::string line = "Event:" + std::to_string(event) + " printer=" + (printer ? "yes" : "none") +
                       " dc=" + (dc ? "yes" : "none") + " in=" + std::to_string(inSize) +
                       " out=" + std::to_string(outSize);
    // After the start the input points at the job number itself, a LONG, hence in=4 in the log.
    if (event == DOCUMENTEVENT_STARTDOCPOST && input) line += " job=" + std::to_string(*static_cast<LONG*>(input));
    // Before the start the input points at a pointer to the DOCINFOW, so it is dereferenced once
    // more to reach the name, and the logged size is the pointer's 8 bytes.
    if (event == DOCUMENTEVENT_STARTDOCPRE && input) {
        const DOCINFOW* doc = *static_cast<const DOCINFOW* const*>(input);
        line += " doc=" + testkit::Utf8(doc->lpszDocName);
    }
    // Logged under "module", the name Calls() filters by, so events and the graphics module's
    // calls share one ordered list. Logging before the result is chosen keeps a refused event
    // visible too.
    plat::eng::LogCall("module", line);
    return event == g_refuse ? DOCUMENTEVENT_FAILURE : DOCUMENTEVENT_SUCCESS;
}

// Adds a recording config module to the printer of PrintTest. Recording is opt-in through
// RecordEvents(), so a test can install a real interface module instead.
class EventsTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        g_refuse = 0;
    }
    void TearDown() override {
        // The base deletes a context still open, and that may raise events, so g_refuse is cleared
        // only afterwards.
        PrintTest::TearDown();
        g_refuse = 0;
    }
    void RecordEvents() {
        // The path is that of the config file InstallPrinter names for the driver. Call this
        // before Open(), because event 1 is raised while the context is being created.
        plattest::RegisterModule(std::u16string(testkit::kDriverVersionDir) + u"\\recui.dll",
                                 {{"DrvDocumentEvent", &RecordEvent}});
    }
};

TEST_F(EventsTest, TheConfigModuleHearsOfEveryStepInGdisOrder) {
    RecordEvents();
    HDC dc = Open(RecConfig{});
    ASSERT_NE(dc, nullptr) << GetLastError();
    const DOCINFOW di = Doc(u"Letter");
    const int job = hp::StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    ASSERT_EQ(hp::StartPage(dc), 1);
    ASSERT_TRUE(hp::Rectangle(dc, 10, 10, 50, 40));
    ASSERT_EQ(hp::EndPage(dc), 1);
    ASSERT_EQ(hp::EndDoc(dc), 1);
    ASSERT_TRUE(hp::DeleteDC(dc));
    // The context is already gone; without this TearDown would delete it a second time.
    dc_ = nullptr;
    EXPECT_EQ(Names(), (Lines{"Event:1", "DllMain", "DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV",
                              "DrvEnableSurface", "Event:2", "Event:5", "DrvStartDoc", "Event:13", "Event:6",
                              "DrvStartPage", "DrvStrokeAndFillPath", "Event:7", "DrvSendPage", "Event:8",
                              "DrvEndDoc", "Event:12", "Event:10", "DrvDisableSurface", "DrvDisablePDEV",
                              "DrvDisableDriver", "DllMain"}));
    // What each event is given: the creation's request and the DEVMODE slot, the
    // document's information, the job.
    EXPECT_EQ(Calls("Event:1 "), (Lines{"Event:1 printer=yes dc=none in=32 out=8"}));
    // The space after the number matters: "Event:1" alone would also match events 10, 12 and 13.
    EXPECT_EQ(Calls("Event:2 "), (Lines{"Event:2 printer=yes dc=yes in=8 out=0"}));
    EXPECT_EQ(Calls("Event:5 "), (Lines{"Event:5 printer=yes dc=yes in=8 out=0 doc=Letter"}));
    EXPECT_EQ(Calls("Event:13 "), (Lines{"Event:13 printer=yes dc=yes in=4 out=0 job=" + std::to_string(job)}));
}

TEST_F(EventsTest, AnAbortedDocumentAndAResetAreTold) {
    RecordEvents();
    HDC dc = Open(RecConfig{});
    ASSERT_NE(dc, nullptr);
    const DOCINFOW di = Doc(u"Gone");
    ASSERT_GT(hp::StartDocW(dc, &di), 0);
    // Drops the calls of creation and start, leaving only what the abort and the reset cause.
    ClearCalls();
    ASSERT_EQ(hp::AbortDoc(dc), 1);
    ASSERT_NE(hp::ResetDCW(dc, nullptr), nullptr);
    Lines events;
    // Keeps only names that begin with "Event:", so this test fixes the order of the events but
    // not their place among the graphics module's calls.
    for (const std::string& name : Names())
        if (name.rfind("Event:", 0) == 0) events.push_back(name);
    EXPECT_EQ(events, (Lines{"Event:9", "Event:3", "Event:4"}));
}

TEST_F(EventsTest, StepsTheConfigModuleRefusesFail) {
    RecordEvents();
    g_refuse = DOCUMENTEVENT_CREATEDCPRE;
    EXPECT_EQ(Open(RecConfig{}), nullptr);
    EXPECT_EQ(Names(), (Lines{"Event:1"})) << "the graphics module is not loaded";

    // Creation passes now, as only the event in g_refuse fails. The same context serves the
    // remaining cases, which also shows that a refused start leaves it usable.
    g_refuse = DOCUMENTEVENT_STARTDOCPRE;
    HDC dc = Open(RecConfig{});
    ASSERT_NE(dc, nullptr);
    ClearCalls();
    const DOCINFOW di = Doc(u"Refused");
    EXPECT_EQ(hp::StartDocW(dc, &di), SP_ERROR);
    EXPECT_EQ(Names(), (Lines{"Event:5"})) << "no job and no DrvStartDoc";

    // This event comes after DrvStartDoc, so refusing it has to undo a started document: event 9
    // and DrvEndDoc follow.
    g_refuse = DOCUMENTEVENT_STARTDOCPOST;
    ClearCalls();
    EXPECT_EQ(hp::StartDocW(dc, &di), SP_ERROR);
    EXPECT_EQ(Names(), (Lines{"Event:5", "DrvStartDoc", "Event:13", "Event:9", "DrvEndDoc"}))
        << "the started document is aborted";

    g_refuse = DOCUMENTEVENT_STARTPAGE;
    ASSERT_GT(hp::StartDocW(dc, &di), 0);
    ClearCalls();
    EXPECT_EQ(hp::StartPage(dc), SP_ERROR);
    EXPECT_EQ(Names(), (Lines{"Event:6"}));
}

// A printer whose graphics module is the recording module and whose config
// module is the driver's interface module with its help resource module: the
// texts reach the graphics module by escape 122 before its document starts.
TEST_F(EventsTest, TheInterfaceModulesTextsReachTheGraphicsModuleBeforeTheDocument) {
    const std::u16string dir = std::u16string(testkit::kDriverVersionDir) + u"\\";
    // Replaces the placeholder text the fixture wrote as recui.dll. RecordEvents() is not called,
    // so no recorder stands in for the real module.
    WriteFile(dir + u"recui.dll", testkit::ReadHostFile(testkit::BuildDir() + "/lib/vdlxui.dll"));
    WriteFile(dir + u"VDLXHPUS.dll", testkit::ReadHostFile(testkit::BuildDir() + "/lib/VDLXHPUS.dll"));
    const std::u16string help = u"VDLXHPUS.HLP";
    // The size is in bytes and counts the terminator: 12 characters give (12 + 1) * 2 = 26.
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"HelpFileName"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(help.c_str())),
                              DWORD((help.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
    HDC dc = Open(RecConfig{});
    ASSERT_NE(dc, nullptr);
    const DOCINFOW di = Doc(u"Texts");
    ASSERT_GT(hp::StartDocW(dc, &di), 0);
    ASSERT_EQ(hp::StartPage(dc), 1);
    ASSERT_EQ(hp::EndPage(dc), 1);
    ASSERT_EQ(hp::EndDoc(dc), 1);
    // Kept in one vector because the iterators compared below must belong to the same container,
    // and Names() builds a new one at each call.
    const Lines names = Names();
    const auto escape = std::find(names.begin(), names.end(), "DrvEscape");
    const auto start = std::find(names.begin(), names.end(), "DrvStartDoc");
    ASSERT_NE(escape, names.end());
    EXPECT_LT(escape, start);
    // The whole list is compared, so the escape must come exactly once, with its rows as
    // number:text pairs joined by "|".
    EXPECT_EQ(Calls("DrvEscape"),
              (Lines{"DrvEscape escape=122 in=2104 rows=731:Page {page}|733:Page {page} of {pages}|735:- {page} -"}));
}

}  // namespace
