// Status texts and device names as a status monitor gets them: through the
// exports of the loaded library, in the language it chose.
#include <cstring>
#include <string>

#include "tests/statusdata/nol_module.h"
#include "tests/statusdata/status_records.h"

namespace {

// Text in a code page, as the library must hand it out.
std::string Ansi(UINT codePage, const std::u16string& text) {
    // The first call only measures. Since the length is passed instead of -1, no terminator is
    // counted, and n is exactly the number of bytes the string must hold for the second call.
    int n = WideCharToMultiByte(codePage, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string Ansi932(const std::u16string& text) { return Ansi(932, text); }

// Both helpers gather the result, last error, size word and text of one call, so that a test can
// check all four together. The text functions under test are reached through the pointers in nol_.
class StatusTextExportsTest : public noltest::NolModuleTest {
protected:
    // The size goes in as the buffer's size and comes out as whatever the call left there. The
    // text is filled only after a success, so it stays empty for a failed call.
    struct Answer {
        BOOL result;
        DWORD error;
        DWORD size;
        std::string text;
    };
    // NolGetStatusString with a buffer of `size` bytes (none for 0).
    Answer Status(DWORD functionType, DWORD kind, DWORD size = 1024) {
        // The extra '#' behind the usable bytes makes a missing terminator visible: if 25 bytes
        // were filled without a zero, the text read back would end in '#'. The string's own zero
        // still stops the reading.
        std::string buf(size_t(size) + 1, '#');
        Answer a{};
        a.size = size;
        // No test expects 77. A success is expected to give 0, so a call that left the last error
        // alone would be noticed.
        SetLastError(77);
        // Tree frees the tree of the previous call and builds a new one over the same records, so
        // statuses added between two calls show up in the second.
        a.result = nol_.GetStatusString(functionType, records_.Tree(functionType), NOL_TAG_STATUS, kind,
                                        size ? buf.data() : nullptr, &a.size);
        a.error = GetLastError();
        if (a.result) a.text = buf.c_str();
        return a;
    }
    // The key is untyped because its meaning depends on the kind: a tray's name for kinds 1 and 2,
    // the address of a DWORD option code for kind 3.
    Answer Name(DWORD kind, const void* key, DWORD check, DWORD size = 256) {
        std::string buf(size_t(size) + 1, '#');
        Answer a{};
        a.size = size;
        SetLastError(77);
        a.result = nol_.GetDeviceName(kind, key, check, size ? buf.data() : nullptr, &a.size);
        a.error = GetLastError();
        if (a.result) a.text = buf.c_str();
        return a;
    }
    // GoogleTest makes a new fixture object for each test, so the records start empty. Within a
    // test the statuses add up from call to call.
    noltest::StatusRecords records_;
};

TEST_F(StatusTextExportsTest, StatusTextsInTheChosenLanguage) {
    records_.AddStatuses({13200, 13300});
    // The literal is split after \xe4 because a hex escape takes every hex digit that follows, and
    // the c of "cher" is one. The item names are joined by the language's own separator, a comma
    // or the ideographic comma.
    struct Case {
        const char* locale;
        DWORD kind;
        std::string text;
    } cases[] = {
        {"EN", 2, "The following paper source tray(s) is empty: \nTray 1,Tray 2"},
        {"EN", 1, "Operational"},
        {"DE", 2, "Folgende Papierf\xe4" "cher sind leer: \nFach 1,Fach 2"},
        {"DE", 1, "In Betrieb"},
        {"cs", 2, Ansi(1250, u"Následující zásobníky papíru jsou prázdné: \nZásobník 1,Zásobník 2")},
        {"JP", 2, Ansi932(u"次の給紙トレイの用紙がなくなりました：\nトレイ1、トレイ2")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(nol_.SetLocale(c.locale));
        Answer a = Status(NOL_FUNC_PRINTER, c.kind);
        EXPECT_TRUE(a.result) << c.locale << " " << c.kind;
        EXPECT_EQ(a.error, 0u);
        EXPECT_EQ(a.text, c.text) << c.locale << " " << c.kind;
        // The size counts bytes of the code page and the terminator, not characters: "Operational"
        // gives 12.
        EXPECT_EQ(a.size, c.text.size() + 1);
    }
}

TEST_F(StatusTextExportsTest, ReadyIsEmptyInEnglishButNotInJapanese) {
    records_.AddStatus(10001);
    ASSERT_TRUE(nol_.SetLocale("EN"));
    Answer english = Status(NOL_FUNC_PRINTER, 2);
    EXPECT_TRUE(english.result);
    EXPECT_EQ(english.text, "");
    // An empty text is a success of size 1, the terminator alone, which sets it apart from a text
    // that was not found.
    EXPECT_EQ(english.size, 1u);
    ASSERT_TRUE(nol_.SetLocale("JP"));
    EXPECT_EQ(Status(NOL_FUNC_PRINTER, 2).text, Ansi932(u"印刷できます。"));
    // With the detail flag a ready device has no text in any language.
    Answer detail = Status(NOL_FUNC_PRINTER | NOL_FUNC_DETAIL, 2);
    EXPECT_TRUE(detail.result);
    EXPECT_EQ(detail.text, "");
}

TEST_F(StatusTextExportsTest, BeforeAnyLocaleTheUsersLanguageIsUsed) {
    // As a DWORD this negative code is 0xFFFFFF02. The node keeps it whole in its code field,
    // while its id holds just the low word, 0xFF02.
    records_.AddStatus(DWORD(-254));
    struct Case {
        LCID user;
        std::string text;
    } cases[] = {
        {0x0407, "Keine Antwort vom Ger\xe4t"},
        {0x0411, Ansi932(u"本体から応答がありません")},
        {0x0419, "No Response from Machine"},  // a language the library does not have
    };
    for (const Case& c : cases) {
        // One loaded module answers for three users in turn without a locale being set, so the
        // user's language has to be looked up again for each call.
        Profile().lcid = c.user;
        Answer a = Status(NOL_FUNC_PRINTER, 1);
        EXPECT_TRUE(a.result) << std::hex << c.user;
        EXPECT_EQ(a.text, c.text) << std::hex << c.user;
    }
}

// The language chosen is the module's state: freed and loaded again, the module
// speaks the user's language until a language is chosen again.
TEST_F(StatusTextExportsTest, ALanguageChosenLastsUntilTheModuleIsFreed) {
    records_.AddStatus(DWORD(-254));
    Profile().lcid = 0x0411;
    const std::string user = Ansi932(u"本体から応答がありません");
    const std::string german = "Keine Antwort vom Ger\xe4t";
    // The second round is the real check: it starts after German was chosen and the module
    // reloaded, and must find the user's language again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Status(NOL_FUNC_PRINTER, 1).text, user) << round;
        ASSERT_TRUE(nol_.SetLocale("DE"));
        EXPECT_EQ(Status(NOL_FUNC_PRINTER, 1).text, german) << round;
        ASSERT_TRUE(FreeLibrary(module_));
        // A null handle proves that the last reference is gone. With another one left, the module
        // would stay loaded and keep its German, and the reload would prove nothing.
        EXPECT_EQ(GetModuleHandleW(noltest::kModulePath), nullptr);
        module_ = LoadLibraryW(noltest::kModulePath);
        ASSERT_NE(module_, nullptr) << GetLastError();
        // The old pointers lead into the freed module. The two functions used here are bound again
        // before the next call; other pointers in nol_ are not, so this test must not call them
        // after this.
        Bind(nol_.GetStatusString, "NolGetStatusString");
        Bind(nol_.SetLocale, "NolSetLocale");
    }
    EXPECT_EQ(Status(NOL_FUNC_PRINTER, 1).text, user);
}

TEST_F(StatusTextExportsTest, SizeProtocolOfTheStatusText) {
    records_.AddStatus(DWORD(-254));
    ASSERT_TRUE(nol_.SetLocale("EN"));
    const std::string text = "No Response from Machine";
    // The text has 24 characters, so 25 bytes are needed and the sizes tried are 0, 24, 25 and 65.
    const DWORD needed = DWORD(text.size() + 1);
    struct Case {
        DWORD size;
        BOOL result;
        DWORD error;
    } cases[] = {
        {0, FALSE, ERROR_INSUFFICIENT_BUFFER},  // no buffer: the size needed
        {needed - 1, FALSE, ERROR_INSUFFICIENT_BUFFER},
        {needed, TRUE, 0},
        {needed + 40, TRUE, 0},
    };
    for (const Case& c : cases) {
        Answer a = Status(NOL_FUNC_PRINTER, 1, c.size);
        EXPECT_EQ(a.result, c.result) << c.size;
        EXPECT_EQ(a.error, c.error) << c.size;
        // A success reports the size needed too: with 65 bytes offered, the word comes back as 25.
        EXPECT_EQ(a.size, needed) << c.size;
        if (c.result) {
            EXPECT_EQ(a.text, text);
        }
    }
}

TEST_F(StatusTextExportsTest, CompositionErrorsLeaveTheSizeWord) {
    ASSERT_TRUE(nol_.SetLocale("EN"));
    // A fifth mailbox has no item name: the whole long text fails, the short one is fine.
    records_.AddStatus(30356);
    Answer a = Status(NOL_FUNC_PRINTER, 2, 1024);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.error, NOL_ERROR_NOT_FOUND);
    // The untouched 1024 tells a caller that a larger buffer would not help, unlike the size
    // failures, which put the needed size here.
    EXPECT_EQ(a.size, 1024u);
    EXPECT_TRUE(Status(NOL_FUNC_PRINTER, 1).result);
    // A text kind that selects no map.
    a = Status(NOL_FUNC_PRINTER, 3, 1024);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.error, NOL_ERROR_NOT_FOUND);
    EXPECT_EQ(a.size, 1024u);
}

TEST_F(StatusTextExportsTest, ServiceCallsCarryTheirCode) {
    ASSERT_TRUE(nol_.SetLocale("EN"));
    // The text is used from "SC" on, so "service call, " is dropped and "SC542, occurred" follows
    // the sentence without a separator. That tail is the same in German.
    records_.AddStatus(40801, "service call, SC542, occurred");
    EXPECT_EQ(Status(NOL_FUNC_PRINTER, 2).text,
              "Turn the main switch off, then on. \nIf this error occurs again, please call your service "
              "center.SC542, occurred");
    ASSERT_TRUE(nol_.SetLocale("DE"));
    EXPECT_EQ(Status(NOL_FUNC_PRINTER, 2).text,
              "Schalten Sie den Hauptschalter aus und wieder ein. \nWenn dieser Fehler erneut auftritt, wenden Sie "
              "sich bitte an den Kundendienst.SC542, occurred");
}

TEST_F(StatusTextExportsTest, DeviceNamesByTrayNameAndOptionCode) {
    ASSERT_TRUE(nol_.SetLocale("EN"));
    const DWORD punch = 151, disk = 157, duplex = 156, unknown = 999;
    // Tray names go with a check byte of 0x97 and option codes with 0x96; swapped, the call fails.
    // A null text marks a row that must fail, whereas "" is a success without a name. Trailing
    // blanks in a tray name are ignored, but upper and lower case matter.
    struct Case {
        DWORD kind;
        const void* key;
        DWORD check;
        BOOL result;
        DWORD error;
        const char* text;
    } cases[] = {
        {1, "Tray 1", 0x97, TRUE, 0, "Tray 1"},
        {1, "Tray 3 (LCT)", 0x97, TRUE, 0, "Tray 3 (LCT)"},
        {1, "Bypass Tray", 0x1297, TRUE, 0, "Bypass Tray"},  // only the low byte is checked
        {2, "External Tray", 0x97, TRUE, 0, "External Tray"},
        {2, "External Tray ", 0x97, TRUE, 0, "External Tray"},
        {2, "Left Tray 2", 0x97, TRUE, 0, "Left Tray 2"},
        {2, "external tray", 0x97, FALSE, ERROR_INVALID_PARAMETER, nullptr},
        {1, "Standard Tray", 0x97, FALSE, ERROR_INVALID_PARAMETER, nullptr},  // an output tray
        {3, &punch, 0x96, TRUE, 0, ""},  // no English name
        {3, &disk, 0x96, TRUE, 0, "Hard Disk Unit"},
        {3, &duplex, 0x96, TRUE, 0, "Duplex Unit"},
        {3, &unknown, 0x96, FALSE, ERROR_INVALID_PARAMETER, nullptr},
        {1, "Tray 1", 0x96, FALSE, ERROR_INVALID_PARAMETER, nullptr},
        {3, &disk, 0x97, FALSE, ERROR_INVALID_PARAMETER, nullptr},
        {0, "Tray 1", 0x97, FALSE, ERROR_INVALID_PARAMETER, nullptr},
        {4, "Tray 1", 0x97, FALSE, ERROR_INVALID_PARAMETER, nullptr},
        {1, nullptr, 0x97, FALSE, ERROR_INVALID_PARAMETER, nullptr},
        {3, nullptr, 0x96, FALSE, ERROR_INVALID_PARAMETER, nullptr},
    };
    for (const Case& c : cases) {
        Answer a = Name(c.kind, c.key, c.check);
        // For kind 3 the key points at a number, so it must not be printed as a string, and
        // neither must a null key.
        const std::string what = std::to_string(c.kind) + " " + (c.kind == 3 || !c.key ? "" : (const char*)c.key);
        EXPECT_EQ(a.result, c.result) << what;
        EXPECT_EQ(a.error, c.error) << what;
        if (c.text) {
            EXPECT_EQ(a.text, c.text) << what;
            EXPECT_EQ(a.size, std::strlen(c.text) + 1) << what;
        } else {
            EXPECT_EQ(a.size, 256u) << what;  // left as it was
        }
    }
}

TEST_F(StatusTextExportsTest, DeviceNamesInOtherLanguagesAndTheirSizeProtocol) {
    ASSERT_TRUE(nol_.SetLocale("DE"));
    // The key stays the English tray name whatever language is chosen; just the answer is
    // translated.
    EXPECT_EQ(Name(2, "External Tray ", 0x97).text, "Externe Ablage");
    ASSERT_TRUE(nol_.SetLocale("JP"));
    const std::string tray = Ansi932(u"トレイ1");
    EXPECT_EQ(Name(1, "Tray 1", 0x97).text, tray);

    Answer none = Name(1, "Tray 1", 0x97, 0);
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.error, DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(none.size, tray.size() + 1);
    // The name takes 7 bytes, three double-byte characters and a digit. A buffer of 7 has no room
    // for the terminator and is refused, and 8 is the exact fit.
    Answer tight = Name(1, "Tray 1", 0x97, DWORD(tray.size()));
    EXPECT_FALSE(tight.result);
    EXPECT_EQ(tight.size, tray.size() + 1);
    Answer exact = Name(1, "Tray 1", 0x97, DWORD(tray.size() + 1));
    EXPECT_TRUE(exact.result);
    EXPECT_EQ(exact.error, 0u);
    EXPECT_EQ(exact.text, tray);

    SetLastError(77);
    char buf[8];
    // Without a size word the call fails even though the 8 bytes offered would hold the name.
    EXPECT_FALSE(nol_.GetDeviceName(1, "Tray 1", 0x97, buf, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
