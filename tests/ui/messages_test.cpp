// Composed message boxes: formats and their inserts, leading and trailing texts,
// captions, a text that does not fit its buffer, texts from users and files that are
// never formats; the warning boxes and the system error box; no box without words.
#include <fstream>
#include <set>
#include <sstream>

#include "common/modeldata/model_image.h"
#include "common/system/system.h"
#include "tests/ui/ui_fixture.h"
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/setup/ui_messages.h"

namespace {

constexpr WORD kTrayText = 29;  // "Tray %d", decorated with ":" and the name of tray 1
constexpr WORD kTrayName = 1452;
constexpr WORD kThreeNumbers = 9101;  // "%d-%d-%d"
constexpr WORD kOneNumber = 9102;     // "Only %d here"
constexpr WORD kOneString = 9103;     // "Insert: %s."
constexpr WORD kOwnCaption = 9104;    // "Own caption"
constexpr WORD kLongText = 9105;      // 1,020 times "x"

class MessagesTest : public uitest::UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        plattest::ClearUserLogs();
    }
    std::vector<plattest::MessageBoxRecord> Boxes() { return plattest::MessageBoxLog(); }
    // The one box a call showed (a record saying how many there were otherwise); the
    // log is cleared.
    plattest::MessageBoxRecord OnlyBox() {
        std::vector<plattest::MessageBoxRecord> boxes = Boxes();
        plattest::ClearUserLogs();
        if (boxes.size() == 1) return boxes[0];
        return {nullptr, u"<" + std::u16string(1, char16_t(u'0' + boxes.size())) + u" boxes>", u"", 0, 0};
    }
    std::u16string Shown() { return OnlyBox().text; }
    static MessageRequest Numbers(WORD id, const WORD* values, WORD count) {
        MessageRequest r{};
        r.messageId = id;
        r.insertKind = UI_INSERT_NUMBERS;
        r.insertCount = count;
        r.insert = values;
        return r;
    }
};

TEST_F(MessagesTest, NumbersFillTheFormatAndTextsGoAroundTheMessage) {
    const WORD values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 65535};
    MessageRequest r = Numbers(kThreeNumbers, values, 3);
    r.style = MB_ICONINFORMATION;
    r.extraStyle = MB_OKCANCEL;
    EXPECT_EQ(UiComposeMessage(ctx_, &r, nullptr), IDOK);
    plattest::MessageBoxRecord box = OnlyBox();
    EXPECT_EQ(box.text, u"1-2-3");
    EXPECT_EQ(box.caption, std::u16string(CmnGetPrinterName(ctx_)));
    EXPECT_EQ(box.type, UINT(MB_ICONINFORMATION | MB_OKCANCEL));

    const struct {
        WORD id;
        WORD count;
        LPCWSTR leading, trailing;
        std::u16string text;
    } cases[] = {
        {kThreeNumbers, 3, u"L", nullptr, u"L\r\n\r\n1-2-3"},
        {kThreeNumbers, 3, nullptr, u"T", u"1-2-3\r\n\r\nT\r\n\r\n"},
        {kThreeNumbers, 3, u"L", u"T", u"L\r\n\r\n1-2-3\r\n\r\nT\r\n\r\n"},
        // Numbers are widened unsigned; slots without a number format as 0.
        {kThreeNumbers, 2, nullptr, nullptr, u"1-2-0"},
        {kOneNumber, 1, nullptr, nullptr, u"Only 1 here"},
        // Above eight numbers only the first is formatted.
        {kThreeNumbers, 9, nullptr, nullptr, u"1-0-0"},
        {kThreeNumbers, 8, nullptr, nullptr, u"1-2-3"},
    };
    for (const auto& c : cases) {
        MessageRequest q = Numbers(c.id, values, c.count);
        q.leading = c.leading;
        q.trailing = c.trailing;
        UiComposeMessage(ctx_, &q, nullptr);
        EXPECT_EQ(Shown(), c.text) << c.id << " " << c.count;
    }
    const WORD high[1] = {65535};
    MessageRequest q = Numbers(kOneNumber, high, 1);
    UiComposeMessage(ctx_, &q, nullptr);
    EXPECT_EQ(Shown(), u"Only 65535 here");
}

TEST_F(MessagesTest, ACaptionStringReplacesThePrinterName) {
    MessageRequest r{};
    r.messageId = kOneNumber;
    r.captionId = kOwnCaption;
    EXPECT_EQ(UiComposeMessage(ctx_, &r, nullptr), IDOK);
    plattest::MessageBoxRecord box = OnlyBox();
    EXPECT_EQ(box.caption, u"Own caption");
    // Without an insert the message stays as it is loaded.
    EXPECT_EQ(box.text, u"Only %d here");
}

TEST_F(MessagesTest, InvalidRequestsAndShortMemoryShowNothing) {
    const WORD values[1] = {1};
    MessageRequest noKind = Numbers(kThreeNumbers, values, 1);
    noKind.insertKind = 0;
    MessageRequest noNumbers = Numbers(kThreeNumbers, values, 0);
    EXPECT_EQ(UiComposeMessage(ctx_, nullptr, nullptr), 0);
    EXPECT_EQ(UiComposeMessage(ctx_, &noKind, nullptr), 0);
    EXPECT_EQ(UiComposeMessage(ctx_, &noNumbers, nullptr), 0);
    EXPECT_TRUE(Boxes().empty());

    const long blocks = plattest::LiveHeapBlocks();
    for (int n = 1; n <= 3; ++n) {
        MessageRequest r = Numbers(kThreeNumbers, values, 1);
        plattest::FailAllocationAfter(n);
        EXPECT_EQ(UiComposeMessage(ctx_, &r, nullptr), 0) << n;
        plattest::FailAllocationAfter(0);
        EXPECT_EQ(plattest::LiveHeapBlocks(), blocks) << n;
    }
    EXPECT_TRUE(Boxes().empty());
}

// A tray name, a user's text or a leading text keeps its '%' signs: only the resource's
// own text is a format.
TEST_F(MessagesTest, ATraysNameWithPercentSignsIsShownLiterally) {
    PutText(kTrayName, u"A%sB%d%%");
    const WORD values[1] = {3};
    MessageRequest r = Numbers(kTrayText, values, 1);
    UiComposeMessage(ctx_, &r, nullptr);
    EXPECT_EQ(Shown(), u"Tray 3:A%sB%d%%");
    // Without inserts the decorated text is shown as it stands.
    UiShowWarningBox(ctx_, nullptr, kTrayText, 0);
    EXPECT_EQ(Shown(), u"Tray %d:A%sB%d%%");

    // The common library's warning with a text reaches the module's box.
    UiShowWarningWithText(ctx_, nullptr, kOneString, u"50%d %s%n");
    EXPECT_EQ(Shown(), u"Insert: 50%d %s%n.");
    MessageRequest lead = Numbers(kOneNumber, values, 1);
    lead.leading = u"%s%d";
    lead.trailing = u"%n";
    UiComposeMessage(ctx_, &lead, nullptr);
    EXPECT_EQ(Shown(), u"%s%d\r\n\r\nOnly 3 here\r\n\r\n%n\r\n\r\n");
}

// A format that asks for what the inserts do not give is shown as it stands, never
// formatted with arguments that were not passed.
TEST_F(MessagesTest, AFormatTheInsertsCannotServeIsNotFormatted) {
    const WORD values[1] = {7};
    MessageRequest strings = Numbers(kOneString, values, 1);
    UiComposeMessage(ctx_, &strings, nullptr);
    EXPECT_EQ(Shown(), u"Insert: %s.");
    UiShowWarningWithText(ctx_, nullptr, kThreeNumbers, u"text");
    EXPECT_EQ(Shown(), u"%d-%d-%d");
}

// A message close to the load limit with both a leading and a trailing text does not
// fit its buffer: it is cut there, and nothing is written past it.
TEST_F(MessagesTest, AMessageLongerThanItsBufferIsCut) {
    MessageRequest r{};
    r.messageId = kLongText;
    r.leading = u"L";
    r.trailing = u"T";
    const long blocks = plattest::LiveHeapBlocks();
    EXPECT_EQ(UiComposeMessage(ctx_, &r, nullptr), IDOK);
    EXPECT_EQ(plattest::LiveHeapBlocks(), blocks);
    std::u16string text = Shown();
    // The buffer holds (2 + 2) + (2 + 2) + 2,048 bytes: 1,027 characters and the end.
    ASSERT_EQ(text.size(), 1027u);
    EXPECT_EQ(text.substr(0, 5), u"L\r\n\r\n");
    EXPECT_EQ(text.substr(5, 1020), std::u16string(1020, u'x'));
    EXPECT_EQ(text.substr(1025), u"\r\n");
}

TEST_F(MessagesTest, WarningBoxesUseTheActiveWindowAndTheirStyles) {
    HWND active = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(active, nullptr);
    SetActiveWindow(active);
    HWND other = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    plattest::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(UiShowWarningInsert1(ctx_, nullptr, kOneNumber), IDCANCEL);
    EXPECT_EQ(UiShowWarningInsert0(ctx_, other, kOneNumber), IDOK);
    EXPECT_EQ(UiShowWarningBox(ctx_, nullptr, kOneNumber, MB_YESNO), IDYES);
    EXPECT_EQ(UiShowMessageWithNumber(ctx_, nullptr, kOneNumber, MB_ICONINFORMATION, 0), IDOK);
    const struct {
        HWND owner;
        UINT type;
    } expected[] = {{active, MB_ICONWARNING | MB_OKCANCEL},
                    {other, MB_ICONWARNING | MB_OK},
                    {active, MB_ICONWARNING | MB_YESNO},
                    {active, MB_ICONINFORMATION}};
    std::vector<plattest::MessageBoxRecord> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes[i].owner, expected[i].owner) << i;
        EXPECT_EQ(boxes[i].type, expected[i].type) << i;
        EXPECT_EQ(boxes[i].caption, std::u16string(CmnGetPrinterName(ctx_))) << i;
        EXPECT_EQ(boxes[i].text, u"Only %d here") << i;
    }
    DestroyWindow(other);
    DestroyWindow(active);
}

TEST_F(MessagesTest, TheSystemErrorBoxShowsOnlyCodesWithText) {
    HWND owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    const long blocks = plattest::LiveHeapBlocks();
    EXPECT_EQ(UiShowSystemError(ctx_, ERROR_FILE_NOT_FOUND, owner), 1);
    plattest::MessageBoxRecord box = OnlyBox();
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.text, u"The system cannot find the file specified.\r\n");
    EXPECT_EQ(box.caption, std::u16string(CmnGetPrinterName(ctx_)));
    EXPECT_EQ(box.type, UINT(MB_ICONWARNING));
    EXPECT_EQ(UiShowSystemError(ctx_, 0x2000FFFF, owner), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(plattest::LiveHeapBlocks(), blocks);
    DestroyWindow(owner);
}

// The ids of every text of the demo's UI resource modules (its messages among them).
std::set<WORD> DemoStringIds() {
    std::set<WORD> ids;
    for (const char* file : {"strings_us.txt", "strings_gm.txt"}) {
        std::ifstream in(testkit::SourceDir() + "/models/uires/" + file);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            unsigned id = 0;
            if (line.empty() || line[0] == '#' || !(fields >> id) || id == 0 || id > 0xFFFF) continue;
            ids.insert(WORD(id));
        }
    }
    return ids;
}

// A message whose string does not load shows no box, whatever path shows it: each
// message of the demo's modules (the test's module has none of them), through every way
// the module shows one, with every kind of buttons. What the caller gets is what closing
// the box gives, or its declining button: a question that cannot be asked is declined.
TEST_F(MessagesTest, AMessageWithoutWordsShowsNoBoxAndDeclines) {
    const struct {
        UINT buttons;
        int answer;
    } kinds[] = {{MB_OK, IDOK},          {MB_OKCANCEL, IDCANCEL},    {MB_ABORTRETRYIGNORE, IDABORT},
                 {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO, IDNO},         {MB_RETRYCANCEL, IDCANCEL},
                 {MB_CANCELTRYCONTINUE, IDCANCEL}};
    // Texts that decoration gives words of their own (a tray's or a paper's name) are
    // names of options, not messages.
    std::set<WORD> ids = DemoStringIds();
    WCHAR probe[64];
    for (auto it = ids.begin(); it != ids.end();) {
        StgLoadUiString(ctx_, *it, probe, 64, 1);
        it = probe[0] ? ids.erase(it) : std::next(it);
    }
    ASSERT_GT(ids.size(), 500u);
    // A message this module has, so that each path is seen to show its box.
    std::vector<WORD> shown(ids.begin(), ids.end());
    shown.push_back(kOneNumber);
    std::vector<BYTE> alert(MDL_ALERT_SIZE, 0);
    int boxes = 0;
    for (WORD id : shown) {
        SCOPED_TRACE(id);
        const bool words = id == kOneNumber;
        auto expect = [&](int got, int declined) {
            EXPECT_EQ(int(Boxes().size()), boxes += words);
            if (!words) {
                EXPECT_EQ(got, declined);
            }
        };
        for (const auto& k : kinds) {
            MessageRequest r{};
            r.messageId = id;
            r.extraStyle = WORD(k.buttons);
            expect(UiComposeMessage(ctx_, &r, nullptr), k.answer);
            expect(UiShowWarningBox(ctx_, nullptr, id, k.buttons), k.answer);
            expect(UiShowMessageWithNumber(ctx_, nullptr, id, MB_ICONINFORMATION, k.buttons), k.answer);
        }
        expect(UiShowWarningInsert0(ctx_, nullptr, id), IDOK);
        expect(UiShowWarningInsert1(ctx_, nullptr, id), IDCANCEL);
        UiShowWarningWithText(ctx_, nullptr, id, u"");
        expect(0, 0);
        ControlRecord control{};
        control.lockNoteId = id;
        UiShowRefusedOption(ctx_, &control);
        expect(0, 0);
    }
    // The model's alerts name their messages by key: every message of the table this
    // module lacks, with the buttons of each kind.
    const MessageSymbolTable* messages = TblMessageSymbols();
    int alerts = 0;
    for (int i = 0; i < messages->count; ++i) {
        SCOPED_TRACE(messages->entries[i].name);
        StgLoadUiString(ctx_, messages->entries[i].message, probe, 64, 1);
        if (probe[0]) continue;
        ++alerts;
        for (const auto& k : kinds) {
            *reinterpret_cast<WORD*>(&alert[MDL_ALERT_MESSAGE]) = WORD(messages->entries[i].key);
            *reinterpret_cast<SHORT*>(&alert[MDL_ALERT_ICON]) = SHORT(MB_ICONWARNING);
            *reinterpret_cast<SHORT*>(&alert[MDL_ALERT_BUTTONS]) = SHORT(k.buttons);
            EXPECT_EQ(UiShowConflictMessage(ctx_, alert.data(), nullptr), k.answer);
        }
    }
    EXPECT_GT(alerts, 30);
    EXPECT_EQ(int(Boxes().size()), boxes);
    // Blanks and line ends alone are no words either.
    EXPECT_EQ(UiMessageBox(nullptr, u" \t\r\n\r\n ", u"Caption", MB_YESNO), IDNO);
    EXPECT_EQ(UiMessageBox(nullptr, nullptr, u"Caption", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(int(Boxes().size()), boxes);
    plattest::ClearUserLogs();
    EXPECT_EQ(UiMessageBox(nullptr, u" .", u"Caption", MB_YESNO), IDYES);
    EXPECT_EQ(OnlyBox().text, u" .");
}

}  // namespace
