// TrueType font substitution: the entries of the font page's two lists, a device font
// chosen for a face, the Default button, the drawing of an entry, and the table's life
// across the settings history.
#include <string>
#include <vector>

#include "tests/ui/page_fixture.h"
#include "ui/dialogs/dlg_fonts.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/setup/inst_printer_data.h"

namespace {

using uitest::PageTest;

constexpr WORD kFontPage = 1009;
constexpr WORD kFaces = 2385;
constexpr WORD kDevices = 2384;
constexpr WORD kDefault = 2386;
constexpr WORD kSelectedFace = 2383;

const std::u16string kLongFace = u"Abcdefghijklmnopqrstuvwxyz01234";  // 31 characters

std::u16string Entry(const std::u16string& face, const std::u16string& device) {
    std::u16string text = face;
    text.resize(31, u' ');
    return text + u" > " + device;
}

class FontSubstitutionTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ExtSetModuleTableForTest(nullptr, 0);
        UiSetCommonServices();
        plattest::SetFontFamilies({{u"Arial", true, 0, 0},
                                   {u"@Arial Unicode", true, 0, 0},
                                   {u"Modern", false, 0, 0},
                                   {kLongFace, true, 0, 0},
                                   {u"Courier New", true, 0, 0}});
    }
    void TearDown() override {
        // The pages go before their context.
        if (host_) DestroyWindow(host_);
        host_ = nullptr;
        if (ctx_) StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
        ctx_ = nullptr;
        CmnSetUiServices(nullptr);
        PageTest::TearDown();
    }
    // The printer's context with the default table set up as printer set-up stores it.
    void OpenContext() {
        ctx_ = Open(0, STG_MODE_UI);
        ASSERT_NE(ctx_, nullptr);
        ASSERT_NE(StgLoadUiResourceDll(ctx_), nullptr);
        ASSERT_EQ(InstWriteDefaultFontTable(printer_, ctx_), 1);
    }
    HWND OpenFontPage() {
        if (!ctx_) OpenContext();
        plattest::SetMessageSpy([this](HWND window, UINT message, WPARAM wParam, LPARAM) {
            if (window == host_ && message == PSM_CHANGED) changed_.push_back(reinterpret_cast<HWND>(wParam));
        });
        HWND page = MakePage(ctx_, kFontPage);
        EXPECT_NE(page, nullptr);
        ShowWindow(page, SW_SHOW);
        plattest::PumpMessages();
        return page;
    }
    // The table as face/device pairs.
    std::vector<std::pair<std::u16string, std::u16string>> Table() {
        std::vector<std::pair<std::u16string, std::u16string>> pairs;
        auto count = int(StgGetItemValue(ctx_, QDV_qdmFontTableNum, nullptr));
        auto* table = static_cast<FontSubstEntry*>(StgFontListGet(DWORD(StgGetItemValue(ctx_, QDV_qdmFontTable, nullptr))));
        for (int i = 0; table && i < count; ++i) pairs.emplace_back(table[i].face, table[i].deviceFont);
        return pairs;
    }
    static FontSubstEntry* NewTable(std::vector<std::pair<std::u16string, std::u16string>> pairs) {
        auto* table = static_cast<FontSubstEntry*>(StgAllocZero(DWORD(pairs.size() ? pairs.size() : 1) * 128));
        for (size_t i = 0; i < pairs.size(); ++i) {
            pairs[i].first.copy(table[i].face, 31);
            pairs[i].second.copy(table[i].deviceFont, 31);
        }
        return table;
    }
    // A person picks the entry with that text.
    static void Pick(HWND list, const std::u16string& text) {
        std::vector<std::u16string> items = plattest::Items(list);
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == text) {
                ASSERT_TRUE(plattest::PickList(list, int(i)));
                return;
            }
        FAIL() << "no entry " << testkit::Utf8(text);
    }
    static std::u16string FaceEntry(HWND faces, const std::u16string& face) {
        for (const std::u16string& item : plattest::Items(faces))
            if (item.compare(0, face.size(), face) == 0 && (item.size() == face.size() || item[face.size()] == u' '))
                return item;
        return u"";
    }

    SettingsContext* ctx_ = nullptr;
    std::vector<HWND> changed_;
};

TEST_F(FontSubstitutionTest, FaceListShowsTrueTypeFamiliesWithTheirSubstitutes) {
    HWND page = OpenFontPage();
    HWND faces = GetDlgItem(page, kFaces);
    // Vertical and non-TrueType families are left out; a face of 31 characters gets no
    // padding and its substitute still starts at character 34; a face the table does
    // not name shows the first device font.
    EXPECT_EQ(plattest::Items(faces), (std::vector<std::u16string>{Entry(u"Arial", u"Helvetica"),
                                                                   Entry(kLongFace, u"No substitute"),
                                                                   Entry(u"Courier New", u"Courier")}));
    EXPECT_EQ(Entry(kLongFace, u"Courier").find(u"Courier"), size_t(DLG_FONT_DEVICE_AT));
    EXPECT_EQ(plattest::Selection(faces), 0);
    EXPECT_EQ(plattest::WindowText(GetDlgItem(page, kSelectedFace)), u"Arial");
    // The device fonts follow with the option fonts; none is selected yet.
    HWND devices = GetDlgItem(page, kDevices);
    EXPECT_EQ(plattest::Items(devices),
              (std::vector<std::u16string>{u"No substitute", u"Courier", u"Helvetica", u"Times Roman", u"Letter Gothic",
                                           u"Symbol", u"Bar Code Cartridge", u"OCR Cartridge"}));
    EXPECT_EQ(plattest::Selection(devices), -1);
}

TEST_F(FontSubstitutionTest, VerticalDeviceFontsAndNoDeviceFontsAtAll) {
    WriteModel(DemoModelWith("{ \"Symbol\" 5 }", "{ \"Symbol\" 5 }\r\n { \"@Mincho\" 6 }"));
    OpenContext();
    EXPECT_EQ(DlgGetDeviceFontCount(ctx_), 9);
    EXPECT_EQ(std::u16string(DlgGetDeviceFontName(ctx_, 6)), u"@Mincho");
    EXPECT_EQ(std::u16string(DlgGetDeviceFontName(ctx_, 8)), u"OCR Cartridge");
    EXPECT_EQ(std::u16string(DlgGetDeviceFontName(ctx_, 9)), u"");
    HWND page = OpenFontPage();
    std::vector<std::u16string> devices = plattest::Items(GetDlgItem(page, kDevices));
    EXPECT_EQ(devices.size(), 8u);
    for (const std::u16string& name : devices) EXPECT_NE(name[0], u'@');
    DestroyWindow(page);

    // Without device fonts a face the table does not name shows an empty substitute.
    StgSetItemValue(ctx_, QDV_qdmDeviceFontNum, 0);
    StgSetItemValue(ctx_, QDV_qdmOptionFontNum, 0);
    page = OpenFontPage();
    EXPECT_EQ(FaceEntry(GetDlgItem(page, kFaces), kLongFace), Entry(kLongFace, u""));
    EXPECT_EQ(FaceEntry(GetDlgItem(page, kFaces), u"Courier New"), Entry(u"Courier New", u"Courier"));
    EXPECT_TRUE(plattest::Items(GetDlgItem(page, kDevices)).empty());
}

TEST_F(FontSubstitutionTest, OtherListsGetTheFacesAloneWithTheirIndexes) {
    OpenContext();
    HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | LBS_HASSTRINGS, 0, 0, 100, 100, host_, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(list, nullptr);
    ControlRecord control{};
    control.controlId = 2318;
    control.window = list;
    WCHAR text[DLG_FONT_ENTRY_CCH];
    DlgFontEnumParam param{ctx_, &control, text};
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesW(screen, nullptr, &DlgEnumTrueTypeProc, reinterpret_cast<LPARAM>(&param));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(plattest::Items(list), (std::vector<std::u16string>{u"Arial", kLongFace, u"Courier New"}));
    EXPECT_EQ(plattest::ItemData(list), (std::vector<LONG_PTR>{0, 1, 2}));
}

TEST_F(FontSubstitutionTest, ChoosingADeviceFontRebuildsTheTable) {
    HWND page = OpenFontPage();
    HWND faces = GetDlgItem(page, kFaces), devices = GetDlgItem(page, kDevices);
    Pick(faces, Entry(u"Courier New", u"Courier"));
    EXPECT_EQ(plattest::Items(devices)[size_t(plattest::Selection(devices))], u"Courier");
    Pick(devices, u"Times Roman");
    EXPECT_EQ(plattest::Items(faces)[size_t(plattest::Selection(faces))], Entry(u"Courier New", u"Times Roman"));
    // Only the faces the list shows count; every stored pair is a real substitution.
    using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
    EXPECT_EQ(Table(), (Pairs{{u"Arial", u"Helvetica"}, {u"Courier New", u"Times Roman"}}));
    ASSERT_FALSE(changed_.empty());
    for (HWND changed : changed_) EXPECT_EQ(changed, page);

    // The first device font means no substitution: the face leaves the table.
    Pick(faces, Entry(u"Arial", u"Helvetica"));
    Pick(devices, u"No substitute");
    EXPECT_EQ(Table(), (Pairs{{u"Courier New", u"Times Roman"}}));
    // Taking the last one out leaves an empty table, not the defaults.
    Pick(faces, Entry(u"Courier New", u"Times Roman"));
    Pick(devices, u"No substitute");
    EXPECT_TRUE(Table().empty());
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmFontTableNum, nullptr), 0u);
    EXPECT_NE(StgGetItemValue(ctx_, QDV_qdmFontTable, nullptr), 0u);
}

TEST_F(FontSubstitutionTest, DefaultButtonBringsBackTheDefaultTable) {
    HWND page = OpenFontPage();
    HWND faces = GetDlgItem(page, kFaces), devices = GetDlgItem(page, kDevices);
    Pick(faces, Entry(u"Arial", u"Helvetica"));
    Pick(devices, u"Symbol");
    changed_.clear();
    ASSERT_TRUE(plattest::Click(GetDlgItem(page, kDefault)));
    plattest::PumpMessages();
    EXPECT_EQ(Table().size(), 4u);
    EXPECT_EQ(FaceEntry(faces, u"Arial"), Entry(u"Arial", u"Helvetica"));
    EXPECT_FALSE(changed_.empty());
}

TEST_F(FontSubstitutionTest, EntryDrawsTheFaceLeftAndTheSubstituteFromTheMiddle) {
    HWND page = OpenFontPage();
    HWND faces = GetDlgItem(page, kFaces);
    plattest::ClearTextLog();
    InvalidateRect(faces, nullptr, TRUE);
    UpdateWindow(faces);
    RECT client{};
    GetClientRect(faces, &client);
    LONG middle = client.right / 2;
    bool face = false, device = false;
    for (const plattest::TextRecord& text : plattest::TextLog()) {
        if (text.window != faces) continue;
        // The face part is drawn with its padding.
        if (text.text.rfind(u"Arial ", 0) == 0) face = text.box.left == 0;
        if (text.text == u"Helvetica") device = text.box.left == middle;
    }
    EXPECT_TRUE(face);
    EXPECT_TRUE(device);
    // A picture of the page for people to look at.
    EXPECT_TRUE(plattest::CaptureWindow(page, testkit::BuildDir() + "/font_page.png"));
}

TEST_F(FontSubstitutionTest, HistoryRestoresTheTableOfItsStep) {
    OpenContext();
    using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
    Pairs original = Table();
    ASSERT_EQ(original.size(), 4u);
    long live = StgFontListLiveCount();

    // A cancelled dialog brings the table back; a kept one keeps the replacement.
    StgPushHistory(ctx_);
    ASSERT_EQ(DlgSetFontSubstitutionTable(ctx_, 1, NewTable({{u"Arial", u"Symbol"}})), 1);
    StgPopHistory(ctx_, 1);
    EXPECT_EQ(Table(), original);
    StgPushHistory(ctx_);
    ASSERT_EQ(DlgSetFontSubstitutionTable(ctx_, 1, NewTable({{u"Arial", u"Symbol"}})), 1);
    StgPopHistory(ctx_, 0);
    EXPECT_EQ(Table(), (Pairs{{u"Arial", u"Symbol"}}));

    // Nested steps each bring back their own table, none of them freed meanwhile.
    StgPushHistory(ctx_);
    ASSERT_EQ(DlgSetFontSubstitutionTable(ctx_, 1, NewTable({{u"Arial", u"Courier"}})), 1);
    StgPushHistory(ctx_);
    ASSERT_EQ(DlgSetFontSubstitutionTable(ctx_, 0, NewTable({})), 1);
    EXPECT_TRUE(Table().empty());
    StgPopHistory(ctx_, 1);
    EXPECT_EQ(Table(), (Pairs{{u"Arial", u"Courier"}}));
    StgPopHistory(ctx_, 1);
    EXPECT_EQ(Table(), (Pairs{{u"Arial", u"Symbol"}}));

    // Every table the context kept goes with it.
    EXPECT_GT(StgFontListLiveCount(), live);
    StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
    ctx_ = nullptr;
    EXPECT_LT(StgFontListLiveCount(), live);
}

}  // namespace
