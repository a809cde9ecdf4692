// Document events, the table of texts sent to the rendering module at every
// document start, the help resource module it is filled from, and the print query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "tests/ui/sheet_fixture.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/engine/ui_docevents.h"
#include "ui/engine/ui_help_module.h"
#include "ui/vdlxui_api.h"

namespace {

constexpr char16_t kHelpFile[] = u"VDLXHPUS.HLP";

// One escape a device context received.
struct SentEscape {
    int escape;
    std::vector<BYTE> input;
    int outputSize;
};

// A row of a sent table.
struct Row {
    WORD key;
    WORD stringId;
    std::u16string text;
};

class DocEventsTest : public uitest::SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        UiSetCommonServices();
        CopyBuilt("VDLXHPUS.dll", DriverFolder() + u"VDLXHPUS.dll");
        SetText(printer_, u"HelpFileName", kHelpFile);
        dc_ = plat::eng::AddPrinterDc(&DocEventsTest::Sink, this);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override {
        plat::eng::RemovePrinterDc(dc_);
        CmnSetUiServices(nullptr);
        SheetTest::TearDown();
    }

    void CopyBuilt(const char* file, const std::u16string& to) {
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/" + file, Host(to),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << file << ": " << ec.message();
    }

    static int Sink(void* context, int escape, int inputSize, const char* input, int outputSize, char*) {
        auto* self = static_cast<DocEventsTest*>(context);
        self->sent_.push_back({escape, std::vector<BYTE>(input, input + inputSize), outputSize});
        return 1;
    }

    // The rows of a sent table, up to its zero row.
    static std::vector<Row> Rows(const std::vector<BYTE>& table) {
        std::vector<Row> rows;
        for (size_t at = 0; at + UI_STRING_ROW_SIZE <= table.size(); at += UI_STRING_ROW_SIZE) {
            Row r{WORD(table[at] | table[at + 1] << 8), WORD(table[at + 2] | table[at + 3] << 8), {}};
            if (r.key == 0) break;
            for (size_t c = 0; c < UI_STRING_TEXT_CCH; ++c) {
                const auto ch = char16_t(table[at + 4 + 2 * c] | table[at + 5 + 2 * c] << 8);
                if (!ch) break;
                r.text += ch;
            }
            rows.push_back(r);
        }
        return rows;
    }

    int Event(int event) { return UiDocumentEvent(printer_, dc_, event, 0, nullptr, 0, nullptr); }

    HDC dc_ = nullptr;
    std::vector<SentEscape> sent_;
};

TEST_F(DocEventsTest, DocumentStartSendsOneTableOfTheHelpTexts) {
    // The high 16 bits of the event are not looked at.
    for (int event : {DOCUMENTEVENT_STARTDOCPRE, 0x10005}) {
        sent_.clear();
        EXPECT_EQ(Event(event), DOCUMENTEVENT_SUCCESS) << event;
        ASSERT_EQ(sent_.size(), 1u) << event;
        const SentEscape& e = sent_[0];
        EXPECT_EQ(e.escape, 122);
        EXPECT_EQ(e.outputSize, 0);
        ASSERT_EQ(e.input.size(), 2104u);
        const std::vector<Row> rows = Rows(e.input);
        ASSERT_EQ(rows.size(), 3u);
        const std::pair<WORD, WORD> ids[] = {{731, 15000}, {733, 15001}, {735, 15002}};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i].key, ids[i].first);
            EXPECT_EQ(rows[i].stringId, ids[i].second);
            EXPECT_FALSE(rows[i].text.empty()) << "the help module's text of " << ids[i].second;
        }
        EXPECT_EQ(rows[1].text, u"Page {page} of {pages}");
        EXPECT_EQ(std::vector<BYTE>(e.input.end() - 526, e.input.end()), std::vector<BYTE>(526, 0))
            << "the zero row ends the table";
    }
}

TEST_F(DocEventsTest, EventsAnswerByTheirLowSixteenBits) {
    const std::pair<int, int> answers[] = {
        {0, 0},  {1, 1},  {2, 1},  {3, 0},  {4, 0},       {6, 1},       {7, 0},       {8, 0},      {9, 0},
        {10, 0}, {11, 0}, {12, 0}, {13, 1}, {14, 0},      {15, 0},      {0x10001, 1}, {0x20006, 1}, {0x1000D, 1},
        {0x10000, 0}, {-1, 0}};
    for (const auto& [event, answer] : answers) EXPECT_EQ(Event(event), answer) << event;
    EXPECT_TRUE(sent_.empty()) << "only the document start sends the table";
}

TEST_F(DocEventsTest, TextsThatCannotBeLoadedTravelEmpty) {
    for (const char16_t* name : {u"", u"MISSING.HLP"}) {
        SetText(printer_, u"HelpFileName", name);
        sent_.clear();
        EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPRE), DOCUMENTEVENT_SUCCESS);
        ASSERT_EQ(sent_.size(), 1u);
        ASSERT_EQ(sent_[0].input.size(), 2104u);
        const std::vector<Row> rows = Rows(sent_[0].input);
        ASSERT_EQ(rows.size(), 3u);
        for (const Row& r : rows) EXPECT_EQ(r.text, u"") << testkit::Utf8(name);
    }
}

// A help text longer than the field is cut at 260 characters; it never runs into
// the next row.
TEST_F(DocEventsTest, ALongHelpTextIsCutAtTheFieldsCapacity) {
    CopyBuilt("LONGHELP.dll", DriverFolder() + u"LONGHELP.dll");
    SetText(printer_, u"HelpFileName", u"LONGHELP.HLP");
    HMODULE module = nullptr;
    ASSERT_NE(UiLoadHelpResourceModule(printer_, &module), nullptr);
    FreeLibrary(module);
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPRE), DOCUMENTEVENT_SUCCESS);
    ASSERT_EQ(sent_.size(), 1u);
    const std::vector<Row> rows = Rows(sent_[0].input);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, std::u16string(260, u'x'));
    EXPECT_EQ(rows[1].key, 733);
    EXPECT_EQ(rows[1].stringId, 15001);
    EXPECT_EQ(rows[1].text, u"second");
    EXPECT_EQ(rows[2].text, u"third");
}

// The spooler's DocumentEvent reaches the export of the installed module, which
// sends the table through the device context as GDI's calls would.
TEST_F(DocEventsTest, DocumentEventReachesTheInstalledModule) {
    EXPECT_EQ(DocumentEvent(printer_, dc_, DOCUMENTEVENT_STARTDOCPRE, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].escape, 122);
    EXPECT_EQ(Rows(sent_[0].input).size(), 3u);
    EXPECT_EQ(DocumentEvent(printer_, dc_, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr), DOCUMENTEVENT_UNSUPPORTED);

    SetLastError(0);
    EXPECT_EQ(DocumentEvent(reinterpret_cast<HANDLE>(0x7777), dc_, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_FAILURE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    // A module without the entry does not take the event.
    plattest::HideExport(DriverFolder() + u"vdlxui.dll", "DrvDocumentEvent");
    EXPECT_EQ(DocumentEvent(printer_, dc_, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), DOCUMENTEVENT_UNSUPPORTED);
    plattest::ShowAllExports();

    HMODULE module = LoadLibraryW((DriverFolder() + u"vdlxui.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto query = reinterpret_cast<decltype(&DevQueryPrintEx)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DevQueryPrintEx")));
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(query(nullptr));
    DEVQUERYPRINT_INFO info{};
    info.hPrinter = printer_;
    EXPECT_TRUE(query(&info));
    FreeLibrary(module);
}

// ---- The help resource module ----

TEST_F(DocEventsTest, OnlyABareHelpFileNameIsLoadedAndOnlyFromTheDriverFolder) {
    // The same module elsewhere: beside the program, in the system folder and one
    // folder above the driver folder.
    for (const std::u16string& folder :
         {std::u16string(u"C:\\Windows\\system32\\"), std::u16string(u"C:\\Windows\\system32\\spool\\drivers\\x64\\")})
        CopyBuilt("VDLXHPUS.dll", folder + u"OTHERHLP.dll");
    struct Case {
        const char16_t* value;
        bool loads;
    };
    const Case cases[] = {
        {u"VDLXHPUS.HLP", true},
        {u"vdlxhpus.chm", true},
        {u"VDLXHPUS", true},
        {u"VDLXHPUS.dll", true},
        {u"OTHERHLP.HLP", false},  // not in the driver folder
        {u"..\\OTHERHLP.HLP", false},
        {u"../OTHERHLP.HLP", false},
        {u"..OTHERHLP.HLP", false},
        {u"C:\\Windows\\system32\\OTHERHLP.HLP", false},
        {u"C:OTHERHLP.HLP", false},
        {u"\\\\server\\share\\VDLXHPUS.HLP", false},
        {u"sub\\VDLXHPUS.HLP", false},
        {u"", false},
        {u".HLP", false},
    };
    for (const Case& c : cases) {
        SetText(printer_, u"HelpFileName", c.value);
        HMODULE module = nullptr;
        HMODULE loaded = UiLoadHelpResourceModule(printer_, &module);
        EXPECT_EQ(loaded != nullptr, c.loads) << testkit::Utf8(c.value);
        EXPECT_EQ(module, loaded);
        if (loaded) FreeLibrary(loaded);
    }
    // Without the value nothing is loaded.
    ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"HelpFileName")), DWORD(ERROR_SUCCESS));
    HMODULE module = nullptr;
    EXPECT_EQ(UiLoadHelpResourceModule(printer_, &module), nullptr);
}

TEST_F(DocEventsTest, AHelpFileNameThatLeavesNoRoomIsNotLoaded) {
    // The driver folder and a name of 230 characters do not fit in 260.
    SetText(printer_, u"HelpFileName", std::u16string(226, u'a') + u".HLP");
    HMODULE module = nullptr;
    EXPECT_EQ(UiLoadHelpResourceModule(printer_, &module), nullptr);
}

TEST_F(DocEventsTest, HelpStringsEmptyTheBufferAndKeepTheModule) {
    WCHAR text[32];
    std::fill(std::begin(text), std::end(text), u'#');
    HMODULE module = nullptr;
    EXPECT_GT(UiLoadHelpResourceString(printer_, &module, 15000, text, 32), 0);
    EXPECT_EQ(std::u16string(text), u"Page {page}");
    ASSERT_NE(module, nullptr);
    // The caller's module is used as it is: the value is not read again.
    HMODULE kept = module;
    SetText(printer_, u"HelpFileName", u"MISSING.HLP");
    EXPECT_EQ(UiLoadHelpResourceString(printer_, &module, 15002, text, 4), 3);
    EXPECT_EQ(std::u16string(text), u"- {") << "cut to the buffer";
    EXPECT_EQ(module, kept);
    FreeLibrary(module);

    module = nullptr;
    std::fill(std::begin(text), std::end(text), u'#');
    EXPECT_EQ(UiLoadHelpResourceString(printer_, &module, 15000, text, 32), 0);
    EXPECT_EQ(text[0], 0) << "emptied though nothing was loaded";
    EXPECT_EQ(module, nullptr);
}

// ---- The print query ----

TEST_F(DocEventsTest, PrintQueryWithoutInformationOrDevmode) {
    EXPECT_FALSE(UiDevQueryPrintEx(nullptr));
    // A handle no context can be opened for shows that no context is opened.
    DEVQUERYPRINT_INFO info{};
    info.cbSize = sizeof info;
    info.Level = 1;
    info.hPrinter = reinterpret_cast<HANDLE>(0x7777);
    EXPECT_TRUE(UiDevQueryPrintEx(&info));
    std::vector<BYTE> dm = DefaultDevmode();
    info.pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
    EXPECT_FALSE(UiDevQueryPrintEx(&info)) << "no context for that handle";
}

TEST_F(DocEventsTest, PrintQueryMatchesTheJobsFormOnlyWithinItsDevmode) {
    DEVQUERYPRINT_INFO info{};
    info.cbSize = sizeof info;
    info.Level = 1;
    info.hPrinter = printer_;
    std::vector<BYTE> dm = DefaultDevmode();
    auto* job = reinterpret_cast<DEVMODEW*>(dm.data());
    std::memset(job->dmFormName, 0, sizeof job->dmFormName);
    info.pDevMode = job;
    // The job gives its paper by size: A4.
    job->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    job->dmPaperWidth = 2100;
    job->dmPaperLength = 2970;
    EXPECT_TRUE(UiDevQueryPrintEx(&info));
    EXPECT_EQ(std::u16string(job->dmFormName), u"A4") << "the matched form's name is written back";

    // A job DEVMODE of the old public size without private part ends before the
    // form name: nothing is written past its end.
    const size_t shortSize = offsetof(DEVMODEW, dmFormName);
    std::vector<BYTE> small(shortSize + 16, 0xEE);
    std::memcpy(small.data(), dm.data(), shortSize);
    auto* old = reinterpret_cast<DEVMODEW*>(small.data());
    old->dmSize = WORD(shortSize);
    old->dmDriverExtra = 0;
    info.pDevMode = old;
    UiDevQueryPrintEx(&info);
    EXPECT_EQ(std::vector<BYTE>(small.begin() + shortSize, small.end()), std::vector<BYTE>(16, 0xEE));
}

}  // namespace
