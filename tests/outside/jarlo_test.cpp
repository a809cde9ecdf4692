// The stand-in of the job-control module: its tables by version, the size protocol of
// its answers, where it keeps what it is told, and the secure table's transforms.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/jarlo_api.h"
#include "tests/common/printer_fixture.h"

namespace {

// Loads a copy of the built library from the test's own C: drive and reaches it solely through its
// two exported functions. The fixture looks up both exports before each test, remembers the tables
// handed out and gives them back before the library is unloaded. A test asks for a table by
// version, opens a handle through it and makes its calls on that handle. One test unloads and
// reloads the library halfway, to tell stored values from those held in memory.
constexpr char16_t kModulePath[] = u"C:\\drv\\Jarlo64.DLL";

class JarloTest : public commontest::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        AddPrinter(u"P1");
        AddPrinter(u"P2");
        MakeDirs(u"C:\\drv");
        std::error_code ec;
        // The directory must exist by now, as copy_file creates none. The error code keeps a
        // failed copy from throwing, so the assertion below can report its message.
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/Jarlo64.dll", Host(kModulePath), ec);
        ASSERT_FALSE(ec) << ec.message();
        module_ = LoadLibraryW(kModulePath);
        ASSERT_NE(module_, nullptr);
        // The cast goes by way of void (*)(), the generic function pointer type, because
        // GetProcAddress returns a pointer of another signature.
        get_ = reinterpret_cast<PFN_JCGetInterface>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "JCGetInterface")));
        dispose_ = reinterpret_cast<PFN_JCDisposeInterface>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, "JCDisposeInterface")));
        ASSERT_TRUE(get_ && dispose_);
    }
    void TearDown() override {
        // Tables go back first: dispose_ points into the module and can't be called once
        // FreeLibrary has unloaded it.
        for (void* t : tables_) dispose_(t, 0, 0);
        if (module_) FreeLibrary(module_);
        PrinterTest::TearDown();
    }

    // T has to be the interface that belongs to the version, since the untyped pointer is cast
    // unchecked. The table is noted for TearDown, so callers don't dispose of it.
    template <class T>
    T* Table(DWORD version) {
        void* t = nullptr;
        EXPECT_EQ(get_(version, &t, 0), 0u) << version;
        if (t) tables_.push_back(t);
        return static_cast<T*>(t);
    }
    HANDLE Open(JcInterface* t, const char16_t* printer) {
        HANDLE s = nullptr;
        EXPECT_EQ(t->open(printer, &s), 0u);
        return s;
    }
    // The size is in bytes and counts the terminator: "U1" is passed as (2 + 1) * 2 = 6.
    DWORD SetText(JcInterface* t, HANDLE s, DWORD type, const std::u16string& text) {
        return t->set(s, type, JC_KIND_TEXT, text.c_str(), DWORD((text.size() + 1) * 2));
    }
    // The text of a type, or "<none>".
    std::u16string GetText(JcInterface* t, HANDLE s, DWORD type) {
        DWORD needed = 0;
        DWORD rc = t->get(s, type, JC_KIND_TEXT, nullptr, 0, &needed);
        if (rc != JC_E_MORE_DATA) return u"<none>";
        std::vector<BYTE> buffer(needed);
        rc = t->get(s, type, JC_KIND_TEXT, buffer.data(), needed, &needed);
        if (rc) return u"<failed>";
        return reinterpret_cast<const char16_t*>(buffer.data());
    }
    // Looks in the registry behind the module's back, for P1 alone. The value name is a single
    // character, so this works for types 0 to 9: type 3 gives "3", but 12 would give "<".
    bool Stored(DWORD type) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QUARN\\JobControl\\P1", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        std::u16string name(1, char16_t(u'0' + type));
        bool found = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(key);
        return found;
    }

    HMODULE module_ = nullptr;
    PFN_JCGetInterface get_ = nullptr;
    PFN_JCDisposeInterface dispose_ = nullptr;
    // Tables not yet given back; they are valid only while the module that gave them stays loaded.
    std::vector<void*> tables_;
};

TEST_F(JarloTest, TablesAreGivenByVersion) {
    EXPECT_NE(Table<JcInterface>(JC_VERSION_BASIC), nullptr);
    EXPECT_NE(Table<JcInterface>(JC_VERSION), nullptr);
    EXPECT_NE(Table<JcSecureInterface>(JC_VERSION_SECURE), nullptr);
    for (DWORD version : {0u, 256u, 516u, 518u, 641u}) {
        // Starts as non-null, so the check below proves that a refused version clears the pointer.
        void* t = reinterpret_cast<void*>(1);
        EXPECT_EQ(get_(version, &t, 0), DWORD(ERROR_NOT_SUPPORTED)) << version;
        EXPECT_EQ(t, nullptr);
    }
    EXPECT_EQ(get_(JC_VERSION, nullptr, 0), DWORD(ERROR_INVALID_PARAMETER));
    // A table it did not give is left alone.
    JcInterface other{};
    dispose_(&other, 0, 0);
}

TEST_F(JarloTest, AnswersFollowTheSizeProtocol) {
    auto* t = Table<JcInterface>(JC_VERSION);
    HANDLE s = Open(t, u"P1");
    // A nonzero start shows that the call itself writes the 0; flags below starts at 9 for the
    // same reason.
    DWORD needed = 99;
    EXPECT_EQ(t->get(s, 1, JC_KIND_TEXT, nullptr, 0, &needed), JC_E_NO_VALUE);
    EXPECT_EQ(needed, 0u);
    DWORD flags = 9;
    EXPECT_EQ(t->queryFlags(s, 1, &flags), 0u);
    EXPECT_EQ(flags, 0u);

    ASSERT_EQ(SetText(t, s, 1, u"U1"), 0u);
    EXPECT_EQ(t->queryFlags(s, 1, &flags), 0u);
    EXPECT_EQ(flags, JC_FLAG_HAS_VALUE);
    EXPECT_EQ(t->get(s, 1, JC_KIND_TEXT, nullptr, 0, &needed), JC_E_MORE_DATA);
    EXPECT_EQ(needed, 6u);
    // Four bytes are too few for the six needed, and the marks show that a refused call leaves the
    // start of the buffer untouched.
    WCHAR small[2] = {u'#', u'#'};
    EXPECT_EQ(t->get(s, 1, JC_KIND_TEXT, small, sizeof small, &needed), JC_E_MORE_DATA);
    EXPECT_EQ(small[0], u'#');
    WCHAR text[3];
    EXPECT_EQ(t->get(s, 1, JC_KIND_TEXT, text, sizeof text, &needed), 0u);
    EXPECT_EQ(std::u16string(text), u"U1");
    // The buffer is large enough here, so the refusal comes from asking for a text as a number.
    EXPECT_EQ(t->get(s, 1, JC_KIND_NUMBER, text, sizeof text, &needed), DWORD(ERROR_INVALID_DATATYPE));

    // A text without a terminator runs to the end of its data; an empty text clears.
    EXPECT_EQ(t->set(s, 2, JC_KIND_TEXT, u"Owner", 6), 0u);
    // Six bytes are three UTF-16 units, so the value ends after "Own".
    EXPECT_EQ(GetText(t, s, 2), u"Own");
    EXPECT_EQ(SetText(t, s, 2, u""), 0u);
    EXPECT_EQ(t->get(s, 2, JC_KIND_TEXT, nullptr, 0, &needed), JC_E_NO_VALUE);

    DWORD language = 0x0407;
    EXPECT_EQ(t->set(s, 258, JC_KIND_NUMBER, &language, 4), 0u);
    EXPECT_EQ(t->set(s, 258, JC_KIND_NUMBER, &language, 2), DWORD(ERROR_INVALID_PARAMETER));
    DWORD back = 0;
    // Reading after the refused two-byte set also shows that it left the earlier number in place.
    EXPECT_EQ(t->get(s, 258, JC_KIND_NUMBER, &back, 4, &needed), 0u);
    EXPECT_EQ(back, 0x0407u);

    EXPECT_EQ(t->get(s, 12, JC_KIND_TEXT, nullptr, 0, &needed), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(t->close(s), 0u);
    EXPECT_EQ(t->close(s), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(t->get(s, 1, JC_KIND_TEXT, nullptr, 0, &needed), DWORD(ERROR_INVALID_HANDLE));
    HANDLE none = nullptr;
    EXPECT_EQ(t->open(u"No such printer", &none), DWORD(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(none, nullptr);
}

TEST_F(JarloTest, ValuesAreKeptPerPrinterAndPasswordsOnlyInMemory) {
    auto* t = Table<JcInterface>(JC_VERSION);
    HANDLE p1 = Open(t, u"P1"), p2 = Open(t, u"P2");
    ASSERT_EQ(SetText(t, p1, 1, u"U1"), 0u);
    ASSERT_EQ(SetText(t, p1, 3, u"pw1"), 0u);
    ASSERT_EQ(SetText(t, p2, 1, u"U2"), 0u);
    EXPECT_EQ(GetText(t, p1, 1), u"U1");
    EXPECT_EQ(GetText(t, p2, 1), u"U2");
    EXPECT_EQ(GetText(t, p1, 3), u"pw1");
    EXPECT_TRUE(Stored(1));
    EXPECT_FALSE(Stored(3));
    t->close(p1);
    t->close(p2);

    // Unloaded and loaded again: the user code stays, the password is gone.
    for (void* table : tables_) dispose_(table, 0, 0);
    // Without this, TearDown would hand the old module's tables to the new module's dispose_.
    tables_.clear();
    FreeLibrary(module_);
    // If an assertion below ends the test early, TearDown must not free the module a second time.
    module_ = nullptr;
    // Proves that the module is really gone; were it still loaded, its memory could survive and
    // the password check below would mean nothing.
    ASSERT_EQ(GetModuleHandleW(kModulePath), nullptr);
    module_ = LoadLibraryW(kModulePath);
    // The old function pointers lead into the unloaded module, so both are looked up again.
    get_ = reinterpret_cast<PFN_JCGetInterface>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "JCGetInterface")));
    dispose_ = reinterpret_cast<PFN_JCDisposeInterface>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "JCDisposeInterface")));
    t = Table<JcInterface>(JC_VERSION);
    p1 = Open(t, u"P1");
    EXPECT_EQ(GetText(t, p1, 1), u"U1");
    DWORD needed = 0;
    EXPECT_EQ(t->get(p1, 3, JC_KIND_TEXT, nullptr, 0, &needed), JC_E_NO_VALUE);
    t->close(p1);
}

TEST_F(JarloTest, DeviceWordComesFromTheDevicesKey) {
    auto* t = Table<JcInterface>(JC_VERSION);
    HANDLE s = Open(t, u"P1");
    DWORD word = 0, needed = 0;
    EXPECT_EQ(t->getValue(s, JC_VALUE_DEVICE_WORD, 1, JC_KIND_NUMBER, &word, 4, &needed), JC_E_NO_VALUE);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\JobControl\\Devices", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD value = 0x100;
    RegSetValueExW(key, u"P1", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    // The same handle, opened before the key was written, now finds the word, so it is looked up
    // at the call and not fixed at open.
    EXPECT_EQ(t->getValue(s, JC_VALUE_DEVICE_WORD, 1, JC_KIND_NUMBER, &word, 4, &needed), 0u);
    EXPECT_EQ(word, 0x100u);
    EXPECT_EQ(t->getValue(s, 8, 1, JC_KIND_NUMBER, &word, 4, &needed), DWORD(ERROR_NOT_SUPPORTED));
    t->close(s);
}

// The bytes a secure handle of a mode makes of the input.
std::vector<BYTE> Transform(JcSecureInterface* sec, HANDLE h, const std::string& in, DWORD* rc) {
    // Unlike get, a size query here returns 0 on success. A failure returns at once, with its code
    // in rc.
    DWORD size = 0;
    *rc = sec->transform(h, in.data(), DWORD(in.size()), nullptr, 0, &size);
    if (*rc) return {};
    // The spare byte keeps the buffer non-empty, so data() is not null even for an empty result;
    // resize then trims to what was written.
    std::vector<BYTE> out(size + 1);
    DWORD got = 0;
    *rc = sec->transform(h, in.data(), DWORD(in.size()), out.data(), DWORD(out.size()), &got);
    out.resize(got);
    return out;
}

TEST_F(JarloTest, SecureTransformsShowWhatTheyWereGiven) {
    auto* sec = Table<JcSecureInterface>(JC_VERSION_SECURE);
    DWORD rc = 0;
    HANDLE h4 = nullptr;
    ASSERT_EQ(sec->open(4, &h4), 0u);
    // Mode 4 puts its own number before the unchanged input.
    EXPECT_EQ(Transform(sec, h4, "pw", &rc), (std::vector<BYTE>{4, 'p', 'w'}));
    EXPECT_EQ(rc, 0u);
    const char16_t* creds[2] = {u"A", u"B"};
    EXPECT_EQ(sec->setParameter(h4, JC_PARAM_CREDENTIALS, creds, sizeof creds), DWORD(ERROR_INVALID_FUNCTION));
    sec->close(h4);

    // Mode 2 needs the credentials; they combine with the input byte by byte.
    HANDLE h2 = nullptr;
    ASSERT_EQ(sec->open(2, &h2), 0u);
    Transform(sec, h2, "pw", &rc);
    EXPECT_EQ(rc, DWORD(ERROR_INVALID_FUNCTION));
    ASSERT_EQ(sec->setParameter(h2, JC_PARAM_CREDENTIALS, creds, sizeof creds), 0u);
    // The credentials act as their UTF-16 bytes run together without terminators, 'A' 0 'B' 0. So
    // p meets 'A', w meets 0 and x meets 'B', after a leading mode byte of 2.
    EXPECT_EQ(Transform(sec, h2, "pwx", &rc), (std::vector<BYTE>{2, 'p' ^ 'A', 'w' ^ 0, 'x' ^ 'B'}));
    sec->close(h2);

    HANDLE h1 = nullptr;
    ASSERT_EQ(sec->open(1, &h1), 0u);
    std::vector<BYTE> hex = Transform(sec, h1, std::string("\x04pw", 3), &rc);
    // Mode 1 writes two hex digits for each byte and no mode byte: 4 is "04", p is "70", w is
    // "77".
    EXPECT_EQ(std::string(hex.begin(), hex.end()), "047077");
    BYTE small[3];
    DWORD got = 0;
    // Two input bytes need four digits, one more than fits; got reports the size needed.
    EXPECT_EQ(sec->transform(h1, "pw", 2, small, sizeof small, &got), JC_E_MORE_DATA);
    EXPECT_EQ(got, 4u);
    sec->close(h1);
    EXPECT_EQ(sec->close(h1), DWORD(ERROR_INVALID_HANDLE));
    HANDLE bad = nullptr;
    EXPECT_EQ(sec->open(3, &bad), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
