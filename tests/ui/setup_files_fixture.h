// A context of the interface module with the printer's settings INI and the driver's
// model INI at hand: INI values read and written by name, printer data read back.
#pragma once

#include <string>

#include "tests/ui/ui_fixture.h"

namespace uitest {

class SetupFilesTest : public UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        settingsIni_ = CmnGetSettingsIniPath(ctx_);
        ASSERT_TRUE(CmnIsAbsolutePath(settingsIni_.c_str())) << testkit::Utf8(settingsIni_);
        settingsFolder_ = settingsIni_.substr(0, settingsIni_.rfind(u'\\'));
        MakeDirs(settingsFolder_);
        modelIni_ = DriverFolder() + u"Semvik.ini";
        language_ = CmnGetUiLanguageCode(ctx_);
    }

    // A key of an INI file ("<none>" when missing).
    static std::u16string Ini(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
        WCHAR value[1100];
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", value, 1100, file.c_str());
        return value;
    }
    static void PutIni(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                       const std::u16string& value) {
        ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
    }
    // Several keys of one section.
    static void PutKeys(const std::u16string& file, const std::u16string& section,
                        std::initializer_list<std::pair<std::u16string, std::u16string>> keys) {
        for (const auto& [key, value] : keys) PutIni(file, section, key, value);
    }
    std::u16string Key(WORD item) { return StgGetItemKeyName(ctx_, item); }
    std::u16string FreeSizeSection(int n) { return u"FreeSize" + Number(n) + language_; }
    std::u16string StampSection(int n) { return u"Stamp" + Number(n) + language_; }
    static std::u16string Number(long n) {
        std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    // The bytes of a printer-data value ("" when missing) and its type.
    std::string Data(const std::u16string& name, DWORD* type = nullptr, HANDLE printer = nullptr) {
        std::u16string n = name;
        BYTE bytes[4096];
        DWORD t = 0, needed = 0;
        if (GetPrinterDataW(printer ? printer : printer_, n.data(), &t, bytes, sizeof bytes, &needed) != ERROR_SUCCESS)
            return "";
        if (type) *type = t;
        return std::string(reinterpret_cast<char*>(bytes), needed);
    }

    std::u16string settingsIni_, settingsFolder_, modelIni_, language_;
};

}  // namespace uitest
