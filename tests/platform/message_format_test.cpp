// FormatMessageW: the system's error texts, the buffer protocols, inserts and
// the escapes of message texts.
#include <cstdarg>

#include "tests/support/testkit.h"

namespace {

class MessageFormat : public testkit::RootTest {
protected:
    // Formats a string with inserts taken from the arguments that follow.
    static DWORD Format(DWORD flags, LPCWSTR text, LPWSTR out, DWORD size, ...) {
        va_list ap;
        va_start(ap, size);
        DWORD n = FormatMessageW(flags | FORMAT_MESSAGE_FROM_STRING, text, 0, 0, out, size, &ap);
        va_end(ap);
        return n;
    }
};

TEST_F(MessageFormat, SystemTextsComeInABlockTheCallerFrees) {
    LPWSTR text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                       FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                   nullptr, ERROR_FILE_NOT_FOUND, 0x400, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"The system cannot find the file specified.\r\n");
    EXPECT_EQ(n, DWORD(std::u16string(text).size()));
    EXPECT_EQ(LocalFree(text), nullptr);
    struct Case {
        DWORD code, language, error;
    } failures[] = {
        {0x20001234, 0, ERROR_MR_MID_NOT_FOUND},         // no such text
        {ERROR_FILE_NOT_FOUND, 0x0407, ERROR_RESOURCE_LANG_NOT_FOUND},  // no German texts
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.code);
        text = nullptr;
        SetLastError(0);
        EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, c.code, c.language,
                                 reinterpret_cast<LPWSTR>(&text), 0, nullptr),
                  0u);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A module of ours carries no message table; with FROM_SYSTEM the system's texts follow.
    WCHAR buf[100];
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandleW(nullptr), 5, 0, buf, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_NE(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM, GetModuleHandleW(nullptr), 5, 0,
                             buf, 100, nullptr),
              0u);
    EXPECT_EQ(std::u16string(buf), u"Access is denied.\r\n");
}

TEST_F(MessageFormat, TheCallersBufferMustHoldTheTerminator) {
    const std::u16string expected = u"The parameter is incorrect.\r\n";
    WCHAR buf[64];
    const DWORD exact = DWORD(expected.size() + 1);
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INVALID_PARAMETER, 0, buf, exact - 1, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INVALID_PARAMETER, 0, buf, exact, nullptr),
              exact - 1);
    EXPECT_EQ(std::u16string(buf), expected);
    // An allocated block holds at least the size asked for.
    LPWSTR block = nullptr;
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 0, 0,
                   reinterpret_cast<LPWSTR>(&block), 500, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(LocalSize(block), 500 * sizeof(WCHAR));
    LocalFree(block);
}

TEST_F(MessageFormat, InsertsAndEscapes) {
    WCHAR buf[200];
    EXPECT_EQ(Format(0, u"%1 has %2!d! pages%n%%done%0 and more", buf, 200, u"Report", 12), 26u);
    EXPECT_EQ(std::u16string(buf), u"Report has 12 pages\r\n%done");
    // Inserts may repeat and come in any order.
    Format(0, u"%2!04X!-%1-%2!u!", buf, 200, u"a", 255);
    EXPECT_EQ(std::u16string(buf), u"00FF-a-255");
    // An array of arguments.
    const DWORD_PTR array[] = {reinterpret_cast<DWORD_PTR>(u"x"), 7};
    FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, u"%2!d!%1%t%.", 0, 0, buf, 200,
                   reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(array)));
    EXPECT_EQ(std::u16string(buf), u"7x\t.");
    // Ignored inserts stay as written; without arguments they are an error.
    Format(FORMAT_MESSAGE_IGNORE_INSERTS, u"Keep %1 and %12!s!.", buf, 200);
    EXPECT_EQ(std::u16string(buf), u"Keep %1 and %12!s!.");
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"%1", 0, 0, buf, 200, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A width mask of 0xFF turns the text's own line breaks into blanks.
    Format(FORMAT_MESSAGE_MAX_WIDTH_MASK, u"one\r\ntwo%nthree", buf, 200);
    EXPECT_EQ(std::u16string(buf), u"one two\r\nthree");
}

}  // namespace
