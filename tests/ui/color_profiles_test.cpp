// Colour profiles and colour-matching favourites as a user meets them: the check of a
// profile's header, the colour-profile open dialog behind the reference button of the
// favourite dialogs, and the favourite selector and commands of feature module 2.
#include <cstring>
#include <string>
#include <vector>

#include "common/modeldata/model_image.h"
#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/system/system.h"
#include "tests/ui/page_fixture.h"
#include "ui/dialogs/dlg_color_profiles.h"
#include "ui/dialogs/dlg_files.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/dialogs/dlg_user_quality.h"
#include "ui/engine/ui_binding.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_settings.h"

namespace {

// A header of the driver's kind of profile (128 bytes) and what a file holds.
std::string ProfileHeader() {
    std::string head(128, '\0');
    head.replace(4, 4, "QCMS");
    head.replace(12, 4, "prtr");
    head.replace(16, 4, "mntr");
    head.replace(20, 4, "RGB ");
    head.replace(36, 4, "acsp");
    head.replace(48, 4, "QUAR");
    return head;
}

// The reference button of the favourite dialogs opens the file-reference dialog.
constexpr const char* kReferenceButtonModel = R"(*% ---- Colour-matching favourites: the profile reference ----
*Action 40=OpenProfileRefer: { QDV_FILEREFER 0 }
*Transact 40=ReferProfile: { NULL OpenProfileRefer }
*OpenUI *QDV_IDC_CMM_BUTTON_REFERENCE: Boolean
*CloseUI: *QDV_IDC_CMM_BUTTON_REFERENCE
*Exclusive: { QDV_IDC_CMM_BUTTON_REFERENCE NULL NULL NULL NULL ReferProfile NULL NULL }
)";

class ColorProfilesTest : public uitest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        const std::string marker = "*% Options and rules added to this printer go above this line";
        WriteModel(DemoModelWith(marker, kReferenceButtonModel + marker));
        // The driver's own feature modules, module 2 with the colour dialogs.
        ExtSetModuleTableForTest(nullptr, 0);
        UiSetCommonServices();
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        UiBindDialogTable(ctx_, nullptr);
        for (LPCWSTR folder : {u"C:\\A", u"C:\\A\\B"}) CreateDirectoryW(folder, nullptr);
        WCHAR settings[MAX_PATH];
        lstrcpynW(settings, CmnGetSettingsIniPath(ctx_), MAX_PATH);
        for (int i = lstrlenW(settings) - 1; i > 2 && settings[i] != u'\\'; --i) settings[i] = 0;
        CreateDirectoryW(settings, nullptr);
        plattest::ClearUserLogs();
    }
    void TearDown() override {
        CmnSetUiServices(nullptr);
        PageTest::TearDown();
    }
    void Put(LPCWSTR path, const std::string& bytes) {
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    std::u16string ProfileSetting() {
        WCHAR text[STG_TEXT_CCH] = {};
        UiGetControlText(ctx_, 2825, text);
        return text;
    }
    // The message boxes shown so far, by their string ids among those given.
    std::vector<UINT> Shown(std::initializer_list<UINT> ids) {
        std::vector<UINT> shown;
        for (const auto& box : plattest::MessageBoxLog()) {
            UINT found = 0;
            for (UINT id : ids)
                if (box.text == UiString(ctx_, id)) found = id;
            shown.push_back(found);
        }
        return shown;
    }
    void SetCount(int count, int max) {
        LPCWSTR ini = CmnGetSettingsIniPath(ctx_);
        WCHAR number[16];
        wsprintfW(number, u"%d", count);
        CmnIniWriteString(StgGetLanguageCode(ctx_), u"CmmCount", number, ini);
        wsprintfW(number, u"%d", max);
        CmnIniWriteString(StgGetLanguageCode(ctx_), u"CmmMax", number, ini);
    }
    void Favourite(int n, LPCWSTR name, LPCWSTR profile) {
        WCHAR section[32];
        ExtFormatCmmSection(ctx_, section, DWORD(n));
        CmnIniWriteString(section, u"qdmColorMatchingMode", name, CmnGetSettingsIniPath(ctx_));
        CmnIniWriteString(section, u"wdmColorProfilePath", profile, CmnGetSettingsIniPath(ctx_));
    }
    // The profile dialog as the reference button opens it.
    int LaunchProfileDialog() {
        DialogRecord* refer = StgFindDialog(ctx_, 4003);
        refer->flags = 0x4400;
        int result = UiLaunchDialog(ctx_, UI_LAUNCH_SINGLE, 4003, nullptr);
        refer->flags = 0x400;
        return result;
    }

    SettingsContext* ctx_ = nullptr;
};

TEST_F(ColorProfilesTest, OnlyAProfileOfTheDriversKindPasses) {
    const std::string good = ProfileHeader();
    auto with = [&](size_t at, const char* four) { return std::string(good).replace(at, 4, four); };
    struct Case {
        const char* what;
        std::string bytes;
        int expected;
    } cases[] = {
        {"the driver's kind", good, 1},
        {"longer than its header", good + std::string(500, 'x'), 1},
        {"another module", with(4, "ADBE"), 0},
        {"a display profile", with(12, "mntr"), 0},
        {"RGB as colour space, XYZ as connection space", with(20, "XYZ ").replace(16, 4, "RGB "), 0},
        {"no signature", with(36, "acsq"), 0},
        {"another maker", with(48, "QUAX"), 0},
        {"cut after 40 bytes", good.substr(0, 40), 0},
        {"cut inside the maker", good.substr(0, 50), 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(u"C:\\A\\p.qcm", c.bytes);
        EXPECT_EQ(DlgIsColorProfile(u"C:\\A\\p.qcm"), c.expected);
    }
    EXPECT_EQ(DlgIsColorProfile(u"C:\\A\\missing.qcm"), 0);
    // A path longer than 259 bytes is not cut to the profile it begins with.
    std::u16string first = u"C:\\A\\" + std::u16string(254, u'p');
    ASSERT_EQ(first.size(), 259u);
    Put(first.c_str(), good);
    EXPECT_EQ(DlgIsColorProfile(first.c_str()), 1);
    EXPECT_EQ(DlgIsColorProfile((first + u"\\q.qcm").c_str()), 0);
    EXPECT_EQ(DlgIsColorProfile(u"C:\\A"), 0);
    EXPECT_EQ(DlgIsColorProfile(nullptr), 0);
}

// A name is taken under the folder the folder list shows: the drive line, the folders
// down to the selected one, each with its separator.
TEST_F(ColorProfilesTest, TheChosenNameIsTestedUnderTheFolderTheListShows) {
    Put(u"C:\\A\\B\\p.qcm", ProfileHeader());
    Put(u"C:\\top.qcm", ProfileHeader());
    CmnIniWriteString(CmnGetPrinterName(ctx_), u"RefFile2Path", u"C:\\A\\B", CmnGetSettingsIniPath(ctx_));
    for (auto [typed, chosen] : {std::pair<LPCWSTR, LPCWSTR>{u"p.qcm", u"C:\\A\\B\\p.qcm"},
                                 std::pair<LPCWSTR, LPCWSTR>{u"\\top.qcm", u"C:\\top.qcm"},
                                 std::pair<LPCWSTR, LPCWSTR>{u"C:\\A\\B\\p.qcm", u"C:\\A\\B\\p.qcm"}}) {
        SCOPED_TRACE(testkit::Utf8(typed));
        plattest::ClearUserLogs();
        plattest::QueueFileDialogAnswer(typed);
        EXPECT_EQ(LaunchProfileDialog(), 1);
        EXPECT_TRUE(plattest::MessageBoxLog().empty());
        EXPECT_EQ(ProfileSetting(), chosen);
    }
}

// A file that is no profile of the driver's kind is refused on the open dialog, which
// stays open for another choice; a pattern only filters the list.
TEST_F(ColorProfilesTest, AFileOfAnotherKindIsRefusedAndTheDialogStaysOpen) {
    Put(u"C:\\A\\B\\bad.qcm", std::string(ProfileHeader()).replace(48, 4, "QUAX"));
    Put(u"C:\\A\\B\\good.qcm", ProfileHeader());
    CmnIniWriteString(CmnGetPrinterName(ctx_), u"RefFile2Path", u"C:\\A\\B", CmnGetSettingsIniPath(ctx_));
    plattest::QueueFileDialogAnswer(u"*.qcm");
    plattest::QueueFileDialogAnswer(u"bad.qcm");
    plattest::QueueFileDialogAnswer(u"missing.qcm");
    plattest::QueueFileDialogAnswer(u"good.qcm");
    EXPECT_EQ(LaunchProfileDialog(), 1);
    EXPECT_EQ(Shown({10077}), (std::vector<UINT>{10077, 10077}));
    auto boxes = plattest::MessageBoxLog();
    auto dialogs = plattest::FileDialogLog();
    ASSERT_EQ(dialogs.size(), 1u);
    for (const auto& box : boxes) EXPECT_EQ(box.owner, dialogs[0].dialog);
    EXPECT_EQ(ProfileSetting(), u"C:\\A\\B\\good.qcm");
    EXPECT_EQ(dialogs[0].block.lpfnHook, &DlgColorProfileOpenHook);
}

// Choosing the second file type lists every file: the edit shows "*.*" and OK only
// filters, so the named file that is no profile is not tested.
TEST_F(ColorProfilesTest, TheSecondFileTypeFiltersWithoutATest) {
    Put(u"C:\\A\\bad.qcm", "not a profile");
    UiSetControlText(ctx_, 2825, u"C:\\A\\bad.qcm");
    std::u16string edit;
    plattest::QueueFileDialogType(1);
    plattest::QueueFileDialogButton(IDOK);
    plattest::QueueFileDialogCancel();
    plattest::SetMessageSpy([&](HWND window, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK && edit.empty()) {
            WCHAR text[64] = {};
            GetDlgItemTextW(window, edt1, text, 64);
            edit = text;
        }
    });
    EXPECT_EQ(LaunchProfileDialog(), 0);
    plattest::SetMessageSpy({});
    EXPECT_EQ(edit, u"*.*");
    EXPECT_TRUE(plattest::MessageBoxLog().empty());
}

// A new favourite opens with an empty name and profile.
TEST_F(ColorProfilesTest, ANewFavouriteStartsEmpty) {
    UiSetControlText(ctx_, 2823, u"Vivid");
    UiSetControlText(ctx_, 2825, u"C:\\A\\p.qcm");
    StgRaiseChange(ctx_, 0x10000000);
    std::u16string name = u"?", profile = u"?";
    RunDialog(ctx_, 4011, [&](HWND dialog, int) {
        WCHAR text[STG_TEXT_CCH] = {};
        GetDlgItemTextW(dialog, 2823, text, STG_TEXT_CCH);
        name = text;
        profile = ProfileSetting();
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(name, u"");
    EXPECT_EQ(profile, u"");
    EXPECT_EQ(StgGetChangeWord(ctx_) & 0x10000000, 0u);
}

// Cancel keeps the profile the favourite had.
TEST_F(ColorProfilesTest, CancelKeepsTheProfile) {
    UiSetControlText(ctx_, 2825, u"C:\\A\\old.qcm");
    plattest::QueueFileDialogCancel();
    EXPECT_EQ(LaunchProfileDialog(), 0);
    EXPECT_EQ(ProfileSetting(), u"C:\\A\\old.qcm");
    EXPECT_EQ(ctx_->state->uiSheetChanged, 0u);
}

// The reference button of the favourite dialog opens the file-reference dialog for
// colour profiles, and afterwards it is the picture reference again.
TEST_F(ColorProfilesTest, TheReferenceButtonOpensTheProfileDialogAndPutsTheKindBack) {
    Put(u"C:\\A\\p.qcm", ProfileHeader());
    plattest::QueueFileDialogAnswer(u"C:\\A\\p.qcm");
    WORD flagsWhileOpen = 0;
    std::u16string filter, title;
    plattest::SetMessageSpy([&](HWND, UINT message, WPARAM, LPARAM lParam) {
        if (message != WM_INITDIALOG || UiGetCurrentDialog(ctx_) != 4003 || flagsWhileOpen) return;
        flagsWhileOpen = StgFindDialog(ctx_, 4003)->flags;
        auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        filter = ofn->lpstrFilter + lstrlenW(ofn->lpstrFilter) + 1;
        title = ofn->lpstrTitle;
    });
    INT_PTR result = RunDialog(ctx_, 4011, [&](HWND dialog, int step) {
        if (step == 0) SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(2826, BN_CLICKED), LPARAM(GetDlgItem(dialog, 2826)));
        if (step == 1) SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    plattest::SetMessageSpy({});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(flagsWhileOpen, 0x4400);
    EXPECT_EQ(StgFindDialog(ctx_, 4003)->flags, 0x400);
    auto dialogs = plattest::FileDialogLog();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(filter, u"*.qcm");
    EXPECT_EQ(title, UiString(ctx_, 917));
    EXPECT_EQ(ProfileSetting(), u"C:\\A\\p.qcm");
    WCHAR file[STG_TEXT_CCH] = {};
    UiGetControlText(ctx_, 2341, file);
    EXPECT_EQ(std::u16string(file), u"");
}

// ---- Favourites ----

TEST_F(ColorProfilesTest, AFavouriteIsAddedOnlyBelowTheLimit) {
    for (auto [count, max, added, told] : {std::tuple{2, 16, true, false}, std::tuple{16, 16, false, true},
                                           std::tuple{3, 3, false, true}}) {
        SCOPED_TRACE(count);
        SetCount(count, max);
        plattest::ClearUserLogs();
        UiSetControlText(ctx_, 2823, u"Vivid");
        UiSetControlText(ctx_, 2825, u"C:\\A\\p.qcm");
        EXPECT_EQ(DlgColorModuleCommand(ctx_, 111, nullptr), 1);
        EXPECT_EQ(ExtGetCmmCount(ctx_), added ? count + 1 : count);
        EXPECT_EQ(Shown({10079}), told ? std::vector<UINT>{10079} : std::vector<UINT>{});
        auto boxes = plattest::MessageBoxLog();
        if (told && !boxes.empty()) {
            EXPECT_EQ(boxes[0].owner, GetActiveWindow());
            EXPECT_EQ(boxes[0].caption, std::u16string(CmnGetPrinterName(ctx_)));
        }
    }
}

// The favourite selector of dialog 4010 with the options of its node given the values
// listed (the model names no favourite options), and a combo box as its window.
class FavouriteSelectorTest : public ColorProfilesTest {
protected:
    void SetUp() override {
        ColorProfilesTest::SetUp();
        selector_ = Control(ctx_, 4010, 2256);
        ASSERT_NE(selector_, nullptr);
        node_ = static_cast<BYTE*>(selector_->node);
        ASSERT_NE(node_, nullptr);
        combo_ = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, host_,
                                 nullptr, nullptr, nullptr);
        selector_->window = combo_;
    }
    void TearDown() override {
        for (size_t i = 0; i < kept_.size(); ++i) SetOption(int(i), kept_[i]);
        if (selector_) selector_->window = nullptr;
        if (combo_) DestroyWindow(combo_);
        ColorProfilesTest::TearDown();
    }
    BYTE* Option(int index) {
        const BYTE* option = MdlNodeData(node_);
        for (int i = 0; option && i < index; ++i) option = MdlOptionNext(option);
        return const_cast<BYTE*>(option);
    }
    void SetOption(int index, WORD value) {
        if (BYTE* option = Option(index)) std::memcpy(option + MDL_OPTION_VALUE, &value, sizeof value);
    }
    void Options(std::initializer_list<WORD> values) {
        int i = 0;
        for (WORD value : values) {
            ASSERT_NE(Option(i), nullptr);
            kept_.push_back(MdlOptionValue(Option(i)));
            SetOption(i++, value);
        }
    }
    void InitSelector() {
        EXPECT_EQ(DlgColorModuleHook(ctx_, StgFindDialog(ctx_, 4010), selector_, WM_INITDIALOG, 0, 0, nullptr), 1);
    }
    std::vector<std::pair<std::u16string, LRESULT>> Entries() {
        std::vector<std::pair<std::u16string, LRESULT>> entries;
        for (LRESULT i = 0; i < SendMessageW(combo_, CB_GETCOUNT, 0, 0); ++i) {
            WCHAR text[256] = {};
            SendMessageW(combo_, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            entries.emplace_back(text, SendMessageW(combo_, CB_GETITEMDATA, WPARAM(i), 0));
        }
        return entries;
    }

    ControlRecord* selector_ = nullptr;
    BYTE* node_ = nullptr;
    HWND combo_ = nullptr;
    std::vector<WORD> kept_;
};

TEST_F(FavouriteSelectorTest, TheSelectorListsTheFavouritesOfTheListAndStopsPastTheCount) {
    SetCount(2, 16);
    Favourite(0, u"Vivid", u"C:\\A\\v.qcm");
    Favourite(1, u"Soft", u"C:\\A\\s.qcm");
    Options({1, 565, 566, 567});
    InitSelector();
    using Entry = std::pair<std::u16string, LRESULT>;
    EXPECT_EQ(Entries(), (std::vector<Entry>{{UiString(ctx_, 1), 1}, {u"Vivid", 565}, {u"Soft", 566}}));
    // The favourite the selector holds is read into the favourite dialog's fields (the
    // list left the last one it showed there).
    StgSetItemValue(ctx_, 133, 200);
    SendMessageW(combo_, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(DlgColorModuleHook(ctx_, StgFindDialog(ctx_, 4010), selector_, WM_COMMAND,
                                 MAKEWPARAM(2256, CBN_SELCHANGE), LPARAM(combo_), nullptr),
              1);
    WCHAR name[STG_TEXT_CCH] = {};
    UiGetControlText(ctx_, 2823, name);
    EXPECT_EQ(std::u16string(name), u"Vivid");
    EXPECT_EQ(ProfileSetting(), u"C:\\A\\v.qcm");
}

// Adding through the selector's dialog selects the new favourite; deleting the last
// one falls back to the selector's first entry.
TEST_F(FavouriteSelectorTest, AddingSelectsTheNewFavouriteAndDeletingTheLastFallsBack) {
    SetCount(1, 16);
    Favourite(0, u"Vivid", u"C:\\A\\v.qcm");
    Options({3, 565, 566, 567});
    InitSelector();
    UiSetControlText(ctx_, 2823, u"Soft");
    UiSetControlText(ctx_, 2825, u"C:\\A\\s.qcm");
    EXPECT_EQ(DlgColorModuleCommand(ctx_, 123, nullptr), 1);
    EXPECT_EQ(ExtGetCmmCount(ctx_), 2);
    EXPECT_EQ(StgGetItemValue(ctx_, 133, nullptr), 201u);
    EXPECT_EQ(DlgColorModuleCommand(ctx_, 112, nullptr), 1);
    EXPECT_EQ(ExtGetCmmCount(ctx_), 1);
    EXPECT_EQ(StgGetItemValue(ctx_, 133, nullptr), 3u);
    // A favourite below the count stays selected when another goes.
    DlgSelectCmmSlot(ctx_, 0);
    EXPECT_EQ(StgGetItemValue(ctx_, 133, nullptr), 200u);
    DlgSelectCmmSlot(ctx_, 5);
    EXPECT_EQ(StgGetItemValue(ctx_, 133, nullptr), 3u);
}

}  // namespace
