// User authentication and the network key: the filters of the fields, the password
// and key typed twice (in the authentication dialog, on OK of the advanced dialog and
// on the apply of a sheet that hosts it) and the hand-over to the job-control module.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/text_dialog_fixture.h"
#include "tests/ui/job_control_recorder.h"
#include "tests/ui/page_fixture.h"
#include "ui/dialogs/dlg_authentication.h"
#include "ui/dialogs/dlg_job_type.h"
#include "ui/dialogs/dlg_modules.h"

namespace {

using uitest::PageTest;

// Drives the authentication and advanced dialogs with a recorder registered under the job-control
// module's path, and checks what reaches it, what stays in the settings items and which message
// boxes came up. The fixture routes dialogs 4019 to 4022 to DlgHandleAuthenticationDialogs. Tests
// reach that handler in two ways: Offer calls it directly with one message, while RunDialog runs a
// dialog and passes its steps to a callback. The callback also receives the second dialog, where a
// password or key is repeated, and recognises it by its repeat field.
constexpr WORD kAdvanced = 4019;
constexpr WORD kAuthentication = 4022;
constexpr WORD kUserName = 3003;
constexpr WORD kPassword = 3006;
constexpr WORD kPasswordAgain = 2996;
constexpr WORD kKey = 2988;
constexpr WORD kKeyAgain = 2999;

// Feature module 9's dispatcher as far as these dialogs go.
int AuthenticationHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam, void*) {
    // The range takes in 4020 and 4021, where the password and the key are repeated. A message
    // without a dialog, or for one outside the range, is answered with 0.
    if (!dialog || dialog->id < kAdvanced || dialog->id > kAuthentication) return 0;
    return DlgHandleAuthenticationDialogs(ctx, dialog, control, message, wParam, lParam);
}

class AuthenticationTest : public PageTest {
protected:
    // The base comes first, because DriverFolder belongs to it. The logs are cleared last, so that
    // nothing shown while the context was made counts in a test.
    void SetUp() override {
        PageTest::SetUp();
        uitest::JobControlRecord::Register(DriverFolder() + u"Jarlo64.DLL");
        UiSetCommonServices();
        // Static storage keeps the table in place after SetUp returns, while the tests run their
        // dialogs.
        static FeatureModule module[1] = {};
        module[0].dialogHook = &AuthenticationHook;
        ExtSetModuleTableForTest(module, 1);
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        plattest::ClearUserLogs();
    }
    // The module is unregistered before the base is torn down, since its path still has to be the
    // one it was registered under.
    void TearDown() override {
        CmnSetUiServices(nullptr);
        plattest::UnregisterModule(DriverFolder() + u"Jarlo64.DLL");
        PageTest::TearDown();
    }
    // Calls the handler with a control record that holds nothing but its id, so no window is
    // needed. An answer of 1 means that the handler keeps the message from the field, 0 that the
    // field gets it.
    int Offer(WORD dialogId, WORD controlId, UINT message, WPARAM wParam = 0) {
        ControlRecord control{};
        control.controlId = controlId;
        return DlgHandleAuthenticationDialogs(ctx_, StgFindDialog(ctx_, dialogId), &control, message, wParam, 0);
    }
    std::u16string ItemText(WORD id) {
        WCHAR text[STG_TEXT_CCH] = {};
        StgReadItemText(ctx_, StgFindItem(ctx_, id), text);
        return text;
    }
    void Put(WORD id, const std::u16string& text) { StgWriteItemText(ctx_, StgFindItem(ctx_, id), text.c_str()); }
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        for (const auto& box : plattest::MessageBoxLog()) texts.push_back(box.text);
        return texts;
    }
    static bool Sent(DWORD type, const std::string& text) { return uitest::JobControlRecord::Get().Sent(type, text); }

    SettingsContext* ctx_ = nullptr;
};

TEST_F(AuthenticationTest, CharactersAndPastesOfTheFields) {
    // The rows probe the edges: 31, 127 and codes above are dropped, while '~' (126) and backspace
    // pass. A colon or a quote is dropped for the user name but allowed in a password.
    struct Case {
        WORD dialog, control;
        WPARAM ch;
        int dropped;
    } chars[] = {
        {kAuthentication, kUserName, ':', 1}, {kAuthentication, kUserName, '"', 1}, {kAuthentication, kUserName, 'a', 0},
        {kAuthentication, kUserName, VK_BACK, 0}, {kAuthentication, kPassword, ':', 0},
        {kAuthentication, kPassword, '"', 0},  {kAuthentication, kPassword, 0xE9, 1},
        {4020, kPasswordAgain, ':', 0},        {4020, kPasswordAgain, 0x7F, 1},
        {4021, kKeyAgain, 31, 1},              {4021, kKeyAgain, 127, 1},
        {4021, kKeyAgain, VK_BACK, 0},         {4021, kKeyAgain, '~', 0},
        {kAdvanced, kKey, 200, 1},             {kAdvanced, kKey, 'k', 0},
    };
    for (const Case& c : chars)
        EXPECT_EQ(Offer(c.dialog, c.control, WM_CHAR, c.ch), c.dropped) << c.dialog << " " << c.control << " " << c.ch;

    // A user name pasted is judged by its first 128 bytes, whole.
    std::string name(128, 'u');
    name[100] = ':';
    uitest::SetClipboardBytes(name);
    EXPECT_EQ(Offer(kAuthentication, kUserName, WM_PASTE), 1);
    // This colon stands at offset 128, just past the bytes that are judged, so the paste passes;
    // the one at offset 100 was refused.
    uitest::SetClipboardBytes(std::string(128, 'u') + ":");
    EXPECT_EQ(Offer(kAuthentication, kUserName, WM_PASTE), 0);
    // The clipboard still holds the text that the user name field just let through, yet the
    // password and key fields refuse it.
    EXPECT_EQ(Offer(kAuthentication, kPassword, WM_PASTE), 1);
    EXPECT_EQ(Offer(kAdvanced, kKey, WM_PASTE), 1);
}

// A password is stored, but with mode 0 OK must not ask for it again. Event 9 is checked for its
// presence alone, while event 10 must carry an empty text; the next test shows them carrying the
// user name and the password.
TEST_F(AuthenticationTest, WithoutAuthenticationOkSendsNoUserAndClearsBoth) {
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, 0);
    Put(QDV_wdmAuthenticationUserName, u"alice");
    Put(QDV_wdmAuthenticationPassword, u"pw");
    bool reentry = false;
    INT_PTR result = RunDialog(ctx_, kAuthentication, [&](HWND dialog, int) {
        if (GetDlgItem(dialog, kPasswordAgain)) reentry = true;
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(reentry);
    const std::vector<DWORD>& events = uitest::JobControlRecord::Get().events;
    EXPECT_NE(std::find(events.begin(), events.end(), 9u), events.end());
    EXPECT_TRUE(Sent(10, ""));
    EXPECT_EQ(ItemText(QDV_wdmAuthenticationUserName), u"");
    EXPECT_EQ(ItemText(QDV_wdmAuthenticationPassword), u"");
}

// An empty again stands for cancelling the second dialog, which brings no box; a different text
// brings message 12013. Both leave the first dialog open, so the expected IDCANCEL comes from the
// callback's own cancel.
TEST_F(AuthenticationTest, PasswordTypedTwiceBeforeTheHandOver) {
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, 1);
    struct Case {
        std::u16string again;
        INT_PTR result;
        size_t boxes;
    } cases[] = {{u"pw:\"1", IDOK, 0}, {u"pw:\"2", IDCANCEL, 1}, {u"", IDCANCEL, 0}};
    for (const Case& c : cases) {
        std::string label = testkit::Utf8(c.again);
        uitest::JobControlRecord::Get().Clear();
        plattest::ClearUserLogs();
        Put(QDV_wdmAuthenticationUserName, u"alice");
        Put(QDV_wdmAuthenticationPassword, u"pw:\"1");
        // A preset that OK has to replace with the code from StgGetAnsiCharsetCode.
        StgSetItemValue(ctx_, QDV_qdmAuthUserNameCharSet, 0xFF);
        HWND focus = nullptr, field = nullptr;
        // The marker proves that the field was read: focus and field both start as null and would
        // compare equal even if the later step had not run.
        std::u16string shown = u"unread";
        INT_PTR result = RunDialog(ctx_, kAuthentication, [&](HWND dialog, int step) {
            if (GetDlgItem(dialog, kPasswordAgain)) {
                if (c.again.empty()) {
                    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                } else {
                    uitest::TypeThenOk(dialog, kPasswordAgain, c.again);
                }
                return;
            }
            // Reached when OK did not close the first dialog. The field and the focus are read
            // before the cancel, while the window still exists.
            if (step > 0) {
                field = GetDlgItem(dialog, kPassword);
                focus = GetFocus();
                shown = plattest::WindowText(field);
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            plattest::Click(GetDlgItem(dialog, IDOK));
        });
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(plattest::MessageBoxLog().size(), c.boxes) << label;
        if (c.boxes) {
            EXPECT_EQ(Boxes()[0], UiString(ctx_, 12013)) << label;
        }
        // The repeated password must be gone from its item after every outcome, success included.
        EXPECT_EQ(ItemText(QDV_wdmChkAuthenticationPassword), u"") << label;
        if (c.result == IDOK) {
            EXPECT_TRUE(Sent(9, "alice")) << label;
            EXPECT_TRUE(Sent(10, "pw:\"1")) << label;
            EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmAuthUserNameCharSet, nullptr), uint64_t(StgGetAnsiCharsetCode()));
            // The password went to the job-control module and nowhere else.
            StgSaveDefaultSection(ctx_);
            // The settings are saved first, because a search through files that were not written
            // would prove nothing.
            PrsSaveSettingsIni(ctx_->printer, (DriverFolder() + u"saved.ini").c_str(), 0, ctx_);
            EXPECT_TRUE(uitest::SettingsFilesHolding(root_, "pw:\"1").empty()) << label;
        } else {
            // A wrong or cancelled repeat hands nothing over, not even the user name.
            EXPECT_TRUE(uitest::JobControlRecord::Get().values.empty()) << label;
            EXPECT_EQ(shown, u"") << label;
            EXPECT_EQ(focus, field) << label;
        }
    }
}

// The key is asked for again when authentication and secure mode are both on and the key is not
// empty; the last three rows each take away one of these conditions.
TEST_F(AuthenticationTest, NetworkKeyTypedTwiceOnOkOfTheAdvancedDialog) {
    struct Case {
        int authentication, secure;
        std::u16string key, again;
        bool asked;
        INT_PTR result;
    } cases[] = {
        {1, 1, u"k1", u"k1", true, IDOK},   {1, 1, u"k1", u"k2", true, IDCANCEL},
        {1, 1, u"k1", u"", true, IDCANCEL}, {1, 0, u"k1", u"", false, IDOK},
        {0, 1, u"k1", u"", false, IDOK},    {1, 1, u"", u"", false, IDOK},
    };
    for (const Case& c : cases) {
        std::string label = std::to_string(c.authentication) + std::to_string(c.secure) + testkit::Utf8(c.key) +
                            "/" + testkit::Utf8(c.again);
        plattest::ClearUserLogs();
        // Clears the change left by the case before, so that a question now comes from this case's
        // typing.
        StgClearChange(ctx_, DLG_CHANGE_NETWORK_KEY);
        StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, uint64_t(c.authentication));
        StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationSecureMode, uint64_t(c.secure));
        Put(QDV_wdmAuthenticationNetworkKey, u"");
        bool asked = false;
        std::u16string shown = u"unread";
        INT_PTR result = RunDialog(ctx_, kAdvanced, [&](HWND dialog, int step) {
            if (GetDlgItem(dialog, kKeyAgain)) {
                asked = true;
                if (c.again.empty()) {
                    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                } else {
                    uitest::TypeThenOk(dialog, kKeyAgain, c.again);
                }
                return;
            }
            // Typing and OK are separate steps. A third one comes only if the dialog stayed open,
            // after a mismatch or a cancelled repeat; then the field is read and the dialog
            // cancelled.
            if (step < 2) {
                // Entering the field asks for the key again.
                if (step == 0) plattest::Type(GetDlgItem(dialog, kKey), c.key);
                if (step == 1) plattest::Click(GetDlgItem(dialog, IDOK));
                return;
            }
            shown = plattest::WindowText(GetDlgItem(dialog, kKey));
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(asked, c.asked) << label;
        EXPECT_EQ(result, c.result) << label;
        // "k1" against "k2" is a mismatch and must bring one box; "k1" against an empty again is a
        // cancel and must bring none.
        bool mismatch = c.asked && !c.again.empty() && c.again != c.key;
        EXPECT_EQ(Boxes(), mismatch ? std::vector<std::u16string>{UiString(ctx_, 12014)} : std::vector<std::u16string>{})
            << label;
        if (c.result == IDCANCEL) {
            EXPECT_EQ(shown, u"") << label;
        }
        if (c.result == IDOK) {
            EXPECT_EQ(ItemText(QDV_wdmAuthenticationNetworkKey), c.key) << label;
        }
        EXPECT_EQ(ItemText(QDV_wdmChkAuthenticationNetworkKey), u"") << label;
    }
}

// Takes the path of a sheet's apply instead of the OK button, with -1 in both answers to show
// whether the handler was reached.
TEST_F(AuthenticationTest, MismatchingKeyKeepsTheSheetPageOnApply) {
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, 1);
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationSecureMode, 1);
    LONG_PTR answer = -1;
    int handled = -1;
    RunDialog(ctx_, kAdvanced, [&](HWND dialog, int step) {
        if (GetDlgItem(dialog, kKeyAgain)) {
            uitest::TypeThenOk(dialog, kKeyAgain, u"other");
            return;
        }
        // The apply is sent once, in the first step; later steps must not repeat it.
        if (step > 0) return;
        Put(QDV_wdmAuthenticationNetworkKey, u"key");
        // Put writes the item without typing into the field, so the change has to be raised by
        // hand.
        StgRaiseChange(ctx_, DLG_CHANGE_NETWORK_KEY);
        NMHDR apply{dialog, 0, UINT(PSN_APPLY)};
        // The repeat dialog runs inside this call: the callback is entered again, types "other"
        // against "key", and the handler then returns its verdict.
        handled = DlgHandleAuthenticationDialogs(ctx_, StgFindDialog(ctx_, kAdvanced), nullptr, WM_NOTIFY, 0,
                                                 reinterpret_cast<LPARAM>(&apply));
        // A dialog leaves its reply to a notification in DWLP_MSGRESULT, and the 1 in handled says
        // that it did. It is read before the cancel closes the window.
        answer = GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(handled, 1);
    // This reply tells a property sheet to stay open on the same page. The wrong key is also
    // emptied, so it has to be typed anew.
    EXPECT_EQ(answer, PSNRET_INVALID_NOCHANGEPAGE);
    EXPECT_EQ(ItemText(QDV_wdmAuthenticationNetworkKey), u"");
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{UiString(ctx_, 12014)});
}

}  // namespace
