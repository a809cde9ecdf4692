// Message boxes: the button a box takes when nobody chooses, and the host's answerer.
#include "platform/vdlxplat.h"
#include "tests/platform/user/window_fixture.h"

namespace {

using MessageBoxes = wintest::WindowTest;

// Without a scripted answer a box ends with its default button: the one
// MB_DEFBUTTON1-4 names, the first where the box has no such button.
TEST_F(MessageBoxes, ABoxTakesTheButtonItsDefaultFlagNames) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
        {MB_OK | MB_DEFBUTTON4 | MB_ICONWARNING, IDOK},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.answer) << c.type;
    int buttons[4] = {};
    int preset = 0;
    EXPECT_EQ(PlatMessageBoxButtons(MB_YESNOCANCEL | MB_DEFBUTTON2, buttons, 4, &preset), 3);
    EXPECT_EQ(buttons[0], IDYES);
    EXPECT_EQ(buttons[1], IDNO);
    EXPECT_EQ(buttons[2], IDCANCEL);
    EXPECT_EQ(preset, IDNO);
    // Only as many as asked for are written.
    int one[2] = {0, 77};
    EXPECT_EQ(PlatMessageBoxButtons(MB_OKCANCEL, one, 1, nullptr), 2);
    EXPECT_EQ(one[1], 77);
}

struct Seen {
    std::u16string text, caption;
    UINT type = 0;
    int calls = 0;
    int answer = 0;
};

int WINAPI Answerer(HWND, LPCWSTR text, LPCWSTR caption, UINT type, void* data) {
    auto* seen = static_cast<Seen*>(data);
    seen->text = text;
    seen->caption = caption;
    seen->type = type;
    ++seen->calls;
    return seen->answer;
}

// The host's hook sees every box and ends it with a button the box has; an answer
// the box has no button for leaves it to its default. A queued test answer comes first.
TEST_F(MessageBoxes, TheHostsHookAnswersWithAButtonOfTheBox) {
    Seen seen;
    PlatSetMessageBoxHook(&Answerer, &seen);
    seen.answer = IDNO;
    EXPECT_EQ(MessageBoxW(nullptr, u"Replace it?", u"Printer", MB_YESNO | MB_ICONWARNING), IDNO);
    EXPECT_EQ(seen.text, u"Replace it?");
    EXPECT_EQ(seen.caption, u"Printer");
    EXPECT_EQ(seen.type, UINT(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);  // no No button
    seen.answer = 0;
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), IDYES);
    plattest::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(seen.calls, 3);
    PlatSetMessageBoxHook(nullptr, nullptr);
    seen.answer = IDNO;
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), IDYES);
    EXPECT_EQ(seen.calls, 3);
    EXPECT_EQ(plattest::MessageBoxLog().size(), 5u);
}

}  // namespace
