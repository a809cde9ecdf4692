// The bridge to the job-control module: the link and session cycle of the events,
// reads and writes of the information types through the module's stand-in, a module
// that answers badly (a recording module of the test's own), and the one-shot query.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/persist/jc_bridge.h"
#include "common/persist/persist.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

// Copying, registering, loading and the loaded check all use this one path. With a different
// spelling in one of them, the checks could look at another module.
constexpr char16_t kModulePath[] = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\Jarlo64.DLL";
// Offsets of the two user-code state bytes in the context's DEVMODE.
constexpr DWORD kUserCodeOffset1 = 1229, kUserCodeOffset2 = 1232;

// The id must name an item of the context, since the descriptor is used unchecked. Returning
// c_str() cuts the text at its first terminator; the whole buffer would carry trailing zeros and
// never equal a literal.
std::u16string ItemText(SettingsContext* ctx, WORD id) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    std::u16string text(STG_TYPE_LENGTH(item->typeWord) + 1, u'\0');
    StgReadItemText(ctx, item, text.data());
    return text.c_str();
}

void SetItemText(SettingsContext* ctx, WORD id, const std::u16string& text) {
    StgWriteItemText(ctx, StgFindItem(ctx, id), text.c_str());
}

// The length is in characters and counts the terminator, so an item holds at most this number less
// one.
DWORD ItemLength(SettingsContext* ctx, WORD id) { return STG_TYPE_LENGTH(StgFindItem(ctx, id)->typeWord); }

// ---- A job-control module of the test's own that records what it is asked ----

struct Call {
    // Names the entry that was called. For open the printer name is appended, as in "open:P1".
    std::string what;
    // Type and kind hold whichever two numbers matter to the entry: both arguments for "mode", the
    // version for "interface", the code for "value".
    DWORD type;
    DWORD kind;
    // Filled for "set" only.
    std::vector<BYTE> data;
};

// Holds both the answers the module gives and the calls it received. The defaults describe a
// module that accepts everything and has an empty text as its value, so a test sets just what
// should go wrong.
struct Recorder {
    std::vector<Call> calls;
    DWORD getInterfaceAnswer = 0;
    // Compared with tablesDisposed to show that each interface table handed out was given back.
    int tablesGiven = 0;
    int tablesDisposed = 0;
    DWORD flags = JC_FLAG_HAS_VALUE;
    std::u16string text;   // the value every get answers
    DWORD neededClaim = 0;  // when set: the size the get claims in place of the text's
    bool fillWhole = false;  // the get fills the whole buffer, without a terminator
    // Returned only when a buffer is passed, so the size request before it still succeeds in its
    // usual way.
    DWORD secondGetAnswer = 0;
    int gets = 0;
    DWORD openAnswer = 0;
};
// The entries are plain functions with no parameter for the test's state, so they find the
// recorder here. It must be set before an entry is called and stay set until the last session has
// closed.
Recorder* g_rec = nullptr;

DWORD WINAPI RecOpen(LPCWSTR printer, HANDLE* session) {
    g_rec->calls.push_back({"open:" + testkit::Utf8(printer), 0, 0, {}});
    // A refusal returns before the session handle is written, so the caller's handle stays as it
    // was.
    if (g_rec->openAnswer) return g_rec->openAnswer;
    *session = reinterpret_cast<HANDLE>(0x5e55);
    return 0;
}
DWORD WINAPI RecClose(HANDLE) {
    g_rec->calls.push_back({"close", 0, 0, {}});
    return 0;
}
// Follows the two-step protocol: without a buffer it reports the size and answers JC_E_MORE_DATA,
// with one it delivers the text. The two steps are recorded under different names, "size" and
// "get".
DWORD WINAPI RecGet(HANDLE, DWORD type, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
    g_rec->calls.push_back({buffer ? "get" : "size", type, kind, {}});
    // In bytes, with the terminator: "ab" needs 6.
    DWORD bytes = DWORD((g_rec->text.size() + 1) * 2);
    *needed = g_rec->neededClaim ? g_rec->neededClaim : bytes;
    if (!buffer) return JC_E_MORE_DATA;
    if (g_rec->secondGetAnswer) return g_rec->secondGetAnswer;
    // Checked before the size test, and it writes as much as the caller said there is room for,
    // whatever size was announced.
    if (g_rec->fillWhole) {
        for (DWORD i = 0; i < size / 2; ++i) static_cast<LPWSTR>(buffer)[i] = u'W';
        return 0;
    }
    if (size < bytes) return JC_E_MORE_DATA;
    std::memcpy(buffer, g_rec->text.c_str(), bytes);
    return 0;
}
DWORD WINAPI RecSet(HANDLE, DWORD type, DWORD kind, const void* data, DWORD size) {
    auto* p = static_cast<const BYTE*>(data);
    // The bytes are copied, because the caller's buffer need not outlive the call and the tests
    // look at the data later.
    g_rec->calls.push_back({"set", type, kind, std::vector<BYTE>(p, p + size)});
    return 0;
}
// Events and language records are accepted but not recorded, so they don't appear in the call
// lists the tests compare.
DWORD WINAPI RecEvent(HANDLE, DWORD) { return 0; }
DWORD WINAPI RecLanguage(HANDLE, DWORD, const JcLanguageRecord*) { return 0; }
DWORD WINAPI RecSetMode(HANDLE, DWORD a, DWORD b) {
    g_rec->calls.push_back({"mode", a, b, {}});
    return 0;
}
// Answers the word 0x1234 for every code. Requests without a buffer are recorded as well, so a
// size request would show as an extra "value".
DWORD WINAPI RecGetValue(HANDLE, DWORD code, DWORD, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
    g_rec->calls.push_back({"value", code, kind, {}});
    *needed = 4;
    if (!buffer || size < 4) return JC_E_MORE_DATA;
    DWORD word = 0x1234;
    std::memcpy(buffer, &word, 4);
    return 0;
}
DWORD WINAPI RecFlags(HANDLE, DWORD type, DWORD* flags) {
    g_rec->calls.push_back({"flags", type, 0, {}});
    *flags = g_rec->flags;
    return 0;
}
// Filled by position, so the order must follow the members of JcInterface. The one static table
// serves every request, which is why giving and disposing are only counted.
JcInterface g_recTable = {RecOpen, RecClose, RecGet, RecSet, RecEvent, RecLanguage, RecSetMode, RecGetValue, RecFlags};

DWORD WINAPI RecGetInterface(DWORD version, void** table, ULONG_PTR) {
    g_rec->calls.push_back({"interface", version, 0, {}});
    // A refused request is not counted as a table given, so it needs no matching disposal.
    if (g_rec->getInterfaceAnswer) return g_rec->getInterfaceAnswer;
    ++g_rec->tablesGiven;
    *table = &g_recTable;
    return 0;
}
void WINAPI RecDispose(void*, ULONG_PTR, ULONG_PTR) { ++g_rec->tablesDisposed; }

// Contexts on the demo model, with the stand-in of the job-control module in the
// driver folder.
class JcTest : public settingstest::ContextTest {
protected:
    // The model and the module file are put in place first and the context is opened last, so it
    // finds both.
    void SetUp() override {
        ContextTest::SetUp();
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
        std::error_code ec;
        // The overload with an error code turns a failed copy into a test message in place of an
        // exception.
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/Jarlo64.dll", Host(kModulePath), ec);
        ASSERT_FALSE(ec) << ec.message();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override {
        // The contexts end their sessions with the module still in place.
        ContextTest::TearDown();
        // The table and the feature setting are not tied to a context, so they are reset here or
        // they would carry over into the next test. The recorder pointer goes last, because
        // closing a session above may still call its entries.
        ExtSetModuleTableForTest(nullptr, 0);
        StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, -1);
        g_rec = nullptr;
    }

    // Puts the recording module in the stand-in's place.
    void UseRecorder() {
        plattest::RegisterModule(kModulePath, {{"JCGetInterface", RecGetInterface}, {"JCDisposeInterface", RecDispose}});
        g_rec = &rec_;
    }
    std::vector<std::string> CallNames() const {
        std::vector<std::string> out;
        // The type is appended only when it is not zero: mode (2, x) becomes "mode:2", but mode
        // (0, 2) becomes plain "mode".
        for (auto& c : rec_.calls) out.push_back(c.what + (c.type ? ":" + std::to_string(c.type) : ""));
        return out;
    }

    // Stores values in the stand-in as another program of the user would.
    void Store(DWORD type, const std::u16string& text) {
        // Loads the module itself and releases everything again, so the loaded checks afterwards
        // see only what the bridge holds.
        HMODULE m = LoadLibraryW(kModulePath);
        ASSERT_NE(m, nullptr);
        // The cast goes by way of a plain function pointer type because compilers may warn about a
        // direct cast between unrelated function types.
        auto get = reinterpret_cast<PFN_JCGetInterface>(reinterpret_cast<void (*)()>(GetProcAddress(m, "JCGetInterface")));
        auto dispose =
            reinterpret_cast<PFN_JCDisposeInterface>(reinterpret_cast<void (*)()>(GetProcAddress(m, "JCDisposeInterface")));
        void* t = nullptr;
        ASSERT_EQ(get(JC_VERSION_BASIC, &t, 0), 0u);
        auto* table = static_cast<JcInterface*>(t);
        HANDLE session = nullptr;
        ASSERT_EQ(table->open(u"P1", &session), 0u);
        // The size is in bytes and includes the terminator, so "U1" is sent as 6 bytes.
        EXPECT_EQ(table->set(session, type, JC_KIND_TEXT, text.c_str(), DWORD((text.size() + 1) * 2)), 0u);
        // Session, table, module: the table's functions live in the module, so it has to be freed
        // last.
        table->close(session);
        dispose(t, 0, 0);
        FreeLibrary(m);
    }

    // GetModuleHandleW adds no reference, so asking doesn't keep the module loaded.
    bool ModuleLoaded() const { return GetModuleHandleW(kModulePath) != nullptr; }

    SettingsContext* ctx_ = nullptr;
    // A member of the fixture and not a local of the test, so it still exists when TearDown closes
    // the sessions.
    Recorder rec_;
};

TEST_F(JcTest, WrittenItemsComeBackThroughTheStandIn) {
    // The passwords live only in the module's memory: the test keeps it loaded.
    HMODULE keep = LoadLibraryW(kModulePath);
    ASSERT_NE(keep, nullptr);
    SetItemText(ctx_, 203, u"U1");
    SetItemText(ctx_, 204, u"Owner");
    SetItemText(ctx_, 207, u"secret");
    SetItemText(ctx_, 206, u"Report.doc");
    StgSetItemValue(ctx_, 232, 12);
    // The mask has one bit for each type, with type n at bit n - 1 for these low types: 0x57 has
    // bits 0, 1, 2, 4 and 6, five types for the five items set above.
    ASSERT_EQ(JcSendExtendedCommands(ctx_, 0x0057), 0u);

    // Emptied so that the values found below can only have come back from the module.
    for (WORD id : {203, 204, 207, 206}) SetItemText(ctx_, id, u"");
    StgSetItemValue(ctx_, 232, 0);
    ASSERT_EQ(JcSendJobCommands(ctx_, 0x0057), 0u);
    EXPECT_EQ(ItemText(ctx_, 203), u"U1");
    EXPECT_EQ(ItemText(ctx_, 204), u"Owner");
    EXPECT_EQ(ItemText(ctx_, 207), u"secret");
    EXPECT_EQ(ItemText(ctx_, 206), u"Report.doc");
    EXPECT_EQ(StgGetItemValue(ctx_, 232, nullptr), 12u);

    // The cycle leaves nothing open: the test's reference is the only one left.
    JcLink* link = JcGetLink(ctx_);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->session, nullptr);
    EXPECT_EQ(link->module, nullptr);
    EXPECT_EQ(link->table, nullptr);
    // One reference is the test's own. A higher number would mean the bridge had loaded the module
    // without freeing it.
    EXPECT_EQ(plattest::LoadedModuleReferences(keep), 1);
    FreeLibrary(keep);
}

TEST_F(JcTest, ValuesToldThroughTheOlderInterfaceAreReadThroughTheCurrentOne) {
    Store(1, u"U1");
    // The value is stored as text, yet item 232 is a number: the read has to turn "12" into 12.
    Store(7, u"12");
    BYTE* dm = DmGetContextDevmode(ctx_);
    // Set to 1 beforehand, so the zeros below show that reading the user code resets both bytes.
    dm[kUserCodeOffset1] = dm[kUserCodeOffset2] = 1;
    SetItemText(ctx_, 204, u"kept");

    // 0x0041 selects types 1 and 7. The event opens the session, reads and closes it by itself,
    // which is why the module is gone at the end.
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_JOB_COMMANDS, 0x0041), 0u);
    EXPECT_EQ(ItemText(ctx_, 203), u"U1");
    EXPECT_EQ(StgGetItemValue(ctx_, 232, nullptr), 12u);
    EXPECT_EQ(ItemText(ctx_, 204), u"kept");  // not in the mask
    EXPECT_EQ(dm[kUserCodeOffset1], 0);
    EXPECT_EQ(dm[kUserCodeOffset2], 0);
    EXPECT_FALSE(ModuleLoaded());
}

TEST_F(JcTest, AuthenticationTypesNeedTheUserAuthenticationFeature) {
    Store(9, u"alice");
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    // With the feature off the types are skipped silently: the answer is success and the item
    // stays empty, although the value is stored.
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_JOB_COMMANDS, JC_MASK_AUTHENTICATION), 0u);
    EXPECT_EQ(ItemText(ctx_, 1112), u"");
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_JOB_COMMANDS, JC_MASK_AUTHENTICATION), 0u);
    EXPECT_EQ(ItemText(ctx_, 1112), u"alice");
}

TEST_F(JcTest, SessionEventsWorkOnlyInAnOpenSession) {
    Store(1, u"U1");
    // Without a session the read does nothing and loads nothing.
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_READ, 0x1), 0u);
    EXPECT_EQ(ItemText(ctx_, 203), u"");
    EXPECT_EQ(JcGetLink(ctx_), nullptr);
    EXPECT_FALSE(ModuleLoaded());

    // The link is created here and outlives the session: after the end event the same pointer is
    // still used to see that it is empty.
    ASSERT_EQ(JcDispatchEvent(ctx_, JC_EVENT_BEGIN, 0), 0u);
    JcLink* link = JcGetLink(ctx_);
    ASSERT_NE(link, nullptr);
    EXPECT_NE(link->session, nullptr);
    EXPECT_EQ(link->version, JC_VERSION);
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_READ, 0x1), 0u);
    EXPECT_EQ(ItemText(ctx_, 203), u"U1");
    SetItemText(ctx_, 203, u"U2");
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_WRITE, 0x1), 0u);
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_END, 0), 0u);
    EXPECT_EQ(link->module, nullptr);
    EXPECT_FALSE(ModuleLoaded());

    // Emptied first, so "U2" must come from the module, which has been unloaded since the write
    // and is loaded anew for this event.
    SetItemText(ctx_, 203, u"");
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_JOB_COMMANDS, 0x1), 0u);
    EXPECT_EQ(ItemText(ctx_, 203), u"U2");
}

TEST_F(JcTest, AContextThatGoesEndsItsSession) {
    // Opened without Keep, since the test destroys this context itself.
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(JcDispatchEvent(ctx, JC_EVENT_BEGIN, 0), 0u);
    EXPECT_TRUE(ModuleLoaded());
    // No end event was sent. Destroying the context has to close the session and free the module.
    StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    EXPECT_FALSE(ModuleLoaded());
}

TEST_F(JcTest, ASecondBeginKeepsTheTableItHas) {
    UseRecorder();
    ASSERT_EQ(JcDispatchEvent(ctx_, JC_EVENT_BEGIN, 0), 0u);
    ASSERT_EQ(JcDispatchEvent(ctx_, JC_EVENT_BEGIN, 0), 0u);
    EXPECT_EQ(rec_.tablesGiven, 1);
    // Begins are not counted: a single end closes the session after two of them.
    JcDispatchEvent(ctx_, JC_EVENT_END, 0);
    EXPECT_EQ(rec_.tablesDisposed, 1);
    // The second begin leaves no trace, neither another interface request nor another open.
    // Disposal isn't among the calls, as it has a counter of its own.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"interface:517", "open:P1", "close"}));
}

TEST_F(JcTest, ClearingSendsTheModelDefaultOfTheTelephoneLine) {
    UseRecorder();
    ASSERT_EQ(JcDispatchEvent(ctx_, JC_EVENT_BEGIN, 0), 0u);
    StgSetItemValue(ctx_, 232, 77);
    DWORD def = MdlGetNodeDefault(232, ctx_);
    // If the default happened to be 77, the checks below could not tell a cleared item from an
    // untouched one.
    ASSERT_NE(def, 77u);
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_CLEAR, 0x0040), 0u);
    EXPECT_EQ(StgGetItemValue(ctx_, 232, nullptr), def);
    ASSERT_FALSE(rec_.calls.empty());
    const Call& set = rec_.calls.back();
    EXPECT_EQ(set.what, "set");
    EXPECT_EQ(set.type, 7u);
    EXPECT_EQ(set.kind, DWORD(JC_KIND_TEXT));
    // The number goes out as text in a fixed buffer of 16 characters, 32 bytes, however few digits
    // it has. The comparison below stops at the terminator.
    ASSERT_EQ(set.data.size(), 32u);
    std::string digits = std::to_string(def);
    std::u16string expected(digits.begin(), digits.end());
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(set.data.data())), expected);
}

TEST_F(JcTest, DriverVersionIsOfferedToTheModulesBeforeItIsSent) {
    UseRecorder();
    // The lambda below becomes a plain function pointer and can't capture, so it reaches the local
    // list through this static pointer.
    static std::vector<std::string>* order = nullptr;
    std::vector<std::string> seen;
    order = &seen;
    // Static because the table stays set until TearDown, after this body has returned.
    static FeatureModule table[1] = {};
    table[0].event = [](SettingsContext*, int32_t event, void* param, void*) -> int {
        // Other events leave before the order pointer is used. This matters at teardown, when the
        // table is still set but the pointer is already null.
        if (event != EXT_EVENT_DRIVER_VERSION) return 0;
        auto* offer = static_cast<JcDriverVersionOffer*>(param);
        order->push_back("event57:" + std::to_string(offer->chars) + ":" + testkit::Utf8(offer->text));
        std::u16string mine = u"7.60.1";
        // The module replaces the text in place. Its 6 characters and the terminator fit the 16
        // the offer announces.
        std::memcpy(offer->text, mine.c_str(), (mine.size() + 1) * 2);
        // The number of calls recorded so far shows whether the offer came before the set.
        order->push_back(std::to_string(g_rec->calls.size()));
        return 1;
    };
    ExtSetModuleTableForTest(table, 1);
    // The context was made in SetUp, before this table was set, so its feature modules have to be
    // created again to include it.
    StgDestroyFeatureModules(ctx_);
    StgCreateFeatureModules(ctx_);
    SetItemText(ctx_, 1249, u"7.60");
    ASSERT_EQ(JcDispatchEvent(ctx_, JC_EVENT_BEGIN, 0), 0u);
    size_t before = rec_.calls.size();
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_WRITE, 0x0200), 0u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "event57:16:7.60");
    EXPECT_EQ(seen[1], std::to_string(before));  // the module had not been told yet
    ASSERT_EQ(rec_.calls.size(), before + 1);
    const Call& set = rec_.calls.back();
    EXPECT_EQ(set.type, 257u);
    ASSERT_EQ(set.data.size(), 32u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(set.data.data())), u"7.60.1");
    // The list it points to ends with this test.
    order = nullptr;
}

TEST_F(JcTest, LanguageIsSentAsAWindowsLanguageId) {
    UseRecorder();
    ASSERT_EQ(JcDispatchEvent(ctx_, JC_EVENT_BEGIN, 0), 0u);
    const struct {
        WORD language;
        DWORD langId;
    } cases[] = {{1, 0x09}, {4, 0x07}, {16, (2u << 10) | 0x04}, {17, (1u << 10) | 0x04}};
    for (const auto& c : cases) {
        StgSetValueCode(ctx_, 169, c.language);
        // The higher bits don't follow the type - 1 rule of the low ones: 0x0400 selects type 258,
        // as 0x0200 selects 257.
        EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_WRITE, 0x0400), 0u);
        const Call& set = rec_.calls.back();
        EXPECT_EQ(set.type, 258u);
        EXPECT_EQ(set.kind, DWORD(JC_KIND_NUMBER));
        ASSERT_EQ(set.data.size(), 4u);
        DWORD v;
        std::memcpy(&v, set.data.data(), 4);
        EXPECT_EQ(v, c.langId) << c.language;
    }
}

TEST_F(JcTest, LongAnswersAreCutToTheItemAndAlwaysEnd) {
    UseRecorder();
    ASSERT_EQ(JcDispatchEvent(ctx_, JC_EVENT_BEGIN, 0), 0u);
    DWORD length = ItemLength(ctx_, 203);
    // Makes sure that index length - 2, marked below, is a valid position after the first
    // character.
    ASSERT_GT(length, 2u);

    // A text three times the item: read through a buffer of its own, the item keeps
    // its first length - 1 characters.
    rec_.text = std::u16string(3 * length, u'x');
    // Marks the last character that should survive. A cut one character too early would lose the
    // "y", and one too late would leave an "x" behind it.
    rec_.text[length - 2] = u'y';
    EXPECT_EQ(JcReadItem(ctx_, 1), 0u);
    std::u16string expected(length - 1, u'x');
    expected[length - 2] = u'y';
    EXPECT_EQ(ItemText(ctx_, 203), expected);

    // A module that fills the whole item buffer without a terminator.
    SetItemText(ctx_, 203, u"");
    rec_.fillWhole = true;
    // The announced size is now a small 6 bytes, so the text seems to fit, while the module writes
    // all the room it is given. The last place must still end up as the terminator.
    rec_.text = u"ab";
    EXPECT_EQ(JcReadItem(ctx_, 1), 0u);
    EXPECT_EQ(ItemText(ctx_, 203), std::u16string(length - 1, u'W'));

    // A size beyond any text of job information is refused; the item stays.
    rec_.fillWhole = false;
    // Only the claim is huge. The read must refuse it from the size alone and leave the result of
    // the previous step in the item.
    rec_.neededClaim = 0x7fffffff;
    EXPECT_EQ(JcReadItem(ctx_, 1), DWORD(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(ItemText(ctx_, 203), std::u16string(length - 1, u'W'));
}

TEST_F(JcTest, ReadsThatDoNotGiveAValueLeaveTheItem) {
    UseRecorder();
    ASSERT_EQ(JcDispatchEvent(ctx_, JC_EVENT_BEGIN, 0), 0u);
    SetItemText(ctx_, 203, u"mine");
    rec_.text = u"theirs";
    rec_.flags = 0;  // no value
    // No value is not an error: the read succeeds and changes nothing.
    EXPECT_EQ(JcReadItem(ctx_, 1), 0u);
    rec_.flags = JC_FLAG_HAS_VALUE;
    rec_.secondGetAnswer = 31;
    // The module's own error is passed on unchanged.
    EXPECT_EQ(JcReadItem(ctx_, 1), 31u);
    rec_.secondGetAnswer = 0;
    rec_.text = u"";
    // An empty text counts as no value, so it doesn't wipe what the item holds.
    EXPECT_EQ(JcReadItem(ctx_, 1), 0u);
    EXPECT_EQ(ItemText(ctx_, 203), u"mine");
    // Types only written and unknown types are not read.
    for (DWORD type : {256u, 257u, 258u, 12u}) EXPECT_EQ(JcReadItem(ctx_, type), JC_E_MORE_DATA) << type;
    EXPECT_EQ(JcWriteItem(ctx_, 12, JC_EVENT_WRITE), JC_E_MORE_DATA);
}

TEST_F(JcTest, AModuleThatCannotServeLeavesTheLinkEmpty) {
    // Missing module: the loader's error.
    std::filesystem::remove(Host(kModulePath));
    // The failed load leaves a link behind, and the same link is used for the steps that follow.
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_JOB_COMMANDS, 0x1), DWORD(ERROR_MOD_NOT_FOUND));
    JcLink* link = JcGetLink(ctx_);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->module, nullptr);

    // A module without one of its entries.
    UseRecorder();
    plattest::HideExport(kModulePath, "JCDisposeInterface");
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_BEGIN, 0), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(link->module, nullptr);
    // The library had been loaded before the entry was found missing, so it must be freed on this
    // path too.
    EXPECT_FALSE(ModuleLoaded());
    // Exports are shown again so that the next steps get past the lookup.
    plattest::ShowAllExports();

    // No interface version accepted: its answer, link closed.
    rec_.getInterfaceAnswer = 5;
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_JOB_COMMANDS, 0x1), 5u);
    EXPECT_EQ(link->module, nullptr);
    EXPECT_EQ(link->table, nullptr);
    EXPECT_FALSE(ModuleLoaded());

    // A session the module refuses: its answer, nothing read, everything closed.
    rec_.getInterfaceAnswer = 0;
    rec_.openAnswer = 1801;
    // Drops the calls of the steps above, so the list below shows this attempt alone.
    rec_.calls.clear();
    EXPECT_EQ(JcDispatchEvent(ctx_, JC_EVENT_JOB_COMMANDS, 0x1), 1801u);
    // There is no "close", because no session was opened, and no "flags" or "size", because
    // nothing was read.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"interface:517", "open:P1"}));
    // The table had been handed out before the open was refused, so it still has to be disposed
    // of.
    EXPECT_EQ(rec_.tablesDisposed, rec_.tablesGiven);
    EXPECT_FALSE(ModuleLoaded());
}

TEST_F(JcTest, DeviceWordIsReadBetweenTheModeSwitches) {
    UseRecorder();
    ASSERT_EQ(JcDispatchEvent(ctx_, JC_EVENT_BEGIN, 0), 0u);
    JcLink* link = JcGetLink(ctx_);
    // Removes the calls of the begin event, so that the query's own three calls start at index 0.
    rec_.calls.clear();
    EXPECT_EQ(JcQueryDeviceWord(link->table, link->session), 0x1234u);
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"mode:2", "value:9", "mode"}));
    // The names can't show this argument, since a call with a first number of 0 is listed as plain
    // "mode".
    EXPECT_EQ(rec_.calls[2].kind, 2u);  // set mode (0, 2)
}

// ---- The one-shot query ----

TEST_F(JcTest, OneShotQueryFitsTheTypesBuffer) {
    // Longer than the type's buffer on purpose: 100 characters for 64 and a terminator.
    Store(6, std::u16string(100, u'7'));
    WCHAR dst[70];
    std::fill(std::begin(dst), std::end(dst), u'#');
    EXPECT_TRUE(JcQueryPrinterValue(printer_, 6, JC_KIND_TEXT, dst));
    EXPECT_EQ(std::u16string(dst), std::u16string(64, u'7'));
    // 65 characters of 2 bytes are the 130, so index 65 is the first that must keep its mark.
    EXPECT_EQ(dst[65], u'#');  // 130 bytes and no more
    EXPECT_FALSE(ModuleLoaded());

    Store(1, u"U1");
    // The query is given no size, so the caller must bring a buffer that fits the type.
    WCHAR code[9] = {};
    EXPECT_TRUE(JcQueryPrinterValue(printer_, 1, JC_KIND_TEXT, code));
    EXPECT_EQ(std::u16string(code), u"U1");
}

TEST_F(JcTest, OneShotQueryWithoutAValueReportsNone) {
    WCHAR dst[9] = {u'#', 0};
    EXPECT_FALSE(JcQueryPrinterValue(printer_, 1, JC_KIND_TEXT, dst));
    // When no value is announced the buffer isn't touched, in contrast to the failed read below,
    // which leaves it empty.
    EXPECT_EQ(dst[0], u'#');
    EXPECT_FALSE(ModuleLoaded());

    // A value the module announces but then fails to give is not reported.
    UseRecorder();
    rec_.text = u"U1";
    rec_.secondGetAnswer = 31;
    EXPECT_FALSE(JcQueryPrinterValue(printer_, 1, JC_KIND_TEXT, dst));
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(rec_.tablesDisposed, rec_.tablesGiven);
    EXPECT_FALSE(ModuleLoaded());

    std::filesystem::remove(Host(kModulePath));
    // The recorder is registered under the same path, so removing the file alone would not make
    // the module missing.
    plattest::UnregisterModule(kModulePath);
    EXPECT_FALSE(JcQueryPrinterValue(printer_, 1, JC_KIND_TEXT, dst));
}

}  // namespace
