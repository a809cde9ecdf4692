// The clipboard's text: either text format gives the text in the other, the
// clipboard keeps the blocks it hands out, and OpenClipboard can fail.
#include <cstring>

#include "tests/platform/user/window_fixture.h"

namespace {

using Clipboard = wintest::WindowTest;

HGLOBAL Block(const void* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

std::string AnsiOf(HANDLE block) {
    const char* p = static_cast<const char*>(GlobalLock(block));
    std::string out(p, strnlen(p, GlobalSize(block)));
    GlobalUnlock(block);
    return out;
}

std::u16string WideOf(HANDLE block) {
    std::u16string out(static_cast<const WCHAR*>(GlobalLock(block)));
    GlobalUnlock(block);
    return out;
}

// Text put as CF_TEXT comes back as its bytes and as UTF-16, and the other way
// round; both formats show as available once there is text.
TEST_F(Clipboard, EitherTextFormatGivesTheTextInBoth) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_TEXT, Block("ABC12345X\xE9", 11)), nullptr);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(ansi, nullptr);
    EXPECT_EQ(AnsiOf(ansi), "ABC12345X\xE9");
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(WideOf(wide), u"ABC12345X\u00e9");  // code page 1252
    EXPECT_EQ(AnsiOf(ansi), "ABC12345X\xE9");      // the first block is still the clipboard's

    const char16_t text[] = u"Wide \u00fc";
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, Block(text, sizeof text)), nullptr);
    EXPECT_EQ(AnsiOf(GetClipboardData(CF_TEXT)), "Wide \xFC");
    EXPECT_EQ(WideOf(GetClipboardData(CF_UNICODETEXT)), text);
    ASSERT_TRUE(CloseClipboard());
    SetLastError(0);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
}

// CF_TEXT gives back the bytes it was given, even those the code page cannot
// turn into text (a lead byte of code page 932 alone); a block without a
// terminator is read only up to its end.
TEST_F(Clipboard, TextBytesComeBackAsGiven) {
    Profile().acp = 932;
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_NE(SetClipboardData(CF_TEXT, Block("AB\x82", 3)), nullptr);
    HANDLE ansi = GetClipboardData(CF_TEXT);
    EXPECT_EQ(GlobalSize(ansi), 4u);
    EXPECT_EQ(AnsiOf(ansi), "AB\x82");
    CloseClipboard();
}

// OpenClipboard fails while the clipboard is open, and when a test makes it fail
// as another program holding it would; nothing can be read then.
TEST_F(Clipboard, OpenClipboardCanFail) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(CloseClipboard());

    plattest::FailCall("OpenClipboard", ERROR_ACCESS_DENIED, 1, false);
    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_TRUE(OpenClipboard(nullptr));  // once only
    CloseClipboard();
}

}  // namespace
