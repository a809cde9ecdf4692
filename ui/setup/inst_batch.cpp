// The batch-install markers and the test whether an INI section holds batch-install
// keys, on the system "VDLX.ini" and on the model INI of the driver folder.
#include "ui/setup/inst_services.h"

#include <cstdio>
#include <string_view>

#include "ui/engine/ui_build.h"

namespace {

constexpr DWORD kPathChars = 260;
constexpr DWORD kSectionChars = 261;
constexpr DWORD kValueChars = 261;
constexpr LPCWSTR kMissing = u"*";

// The key is read with the default "*": missing when that comes back.
bool KeyMissing(LPCWSTR iniPath, LPCWSTR section, LPCWSTR key) {
    WCHAR value[kValueChars];
    CmnIniGetString(section, key, kMissing, value, kValueChars, iniPath);
    return std::u16string_view(value) == kMissing;
}

bool KeyMissingOrEmpty(LPCWSTR iniPath, LPCWSTR section, LPCWSTR key) {
    WCHAR value[kValueChars];
    CmnIniGetString(section, key, kMissing, value, kValueChars, iniPath);
    std::u16string_view text = value;
    return text == kMissing || text.empty();
}

// A section holds batch keys unless every key that the batch install would apply is
// missing (or empty where an empty value applies nothing). "SpoolDirectory" does not
// count.
bool LacksBatchKeys(LPCWSTR iniPath, LPCWSTR section) {
    if (!KeyMissingOrEmpty(iniPath, section, u"DefaultQst")) return false;
    if (!KeyMissing(iniPath, section, u"SetUserCode")) return false;
    if (!KeyMissingOrEmpty(iniPath, section, u"SetUserID")) return false;
    if (!KeyMissingOrEmpty(iniPath, section, u"SetOwnerID")) return false;
    if (StgIsFeatureOn(nullptr, 0, 0)) {
        for (LPCWSTR key : {u"SetAuthenticationMode", u"SetAuthenticationSecureMode", u"SetAuthenticationNetworkKey",
                            u"SetAuthenticationUserName"})
            if (!KeyMissing(iniPath, section, key)) return false;
    }
    return KeyMissing(iniPath, section, u"VDLXDirectory") && KeyMissing(iniPath, section, u"VDLXDirectoryClient");
}

bool SystemIniPath(WCHAR (&path)[kPathChars]) {
    path[0] = 0;
    CmnBuildSystemPath(path, kPathChars, u"VDLX.ini");
    return path[0] && CmnFileExists(path);
}

}  // namespace

int InstSetBatchInstallDone(LPCWSTR iniPath, LPCWSTR section, DWORD value) {
    char number[16];
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(value));
    WCHAR text[16] = {};
    for (size_t i = 0; number[i]; ++i) text[i] = WCHAR(number[i]);
    return CmnIniWriteString(section, u"BatchInstallDone", text, iniPath) ? 1 : 0;
}

int InstIsBatchInstallDone(HANDLE printer) {
    DWORD value = 0;
    return CmnGetPrinterData(printer, &value, sizeof value, u"BatchInstallDone") && value != 0 ? 1 : 0;
}

int InstSystemIniHasSection(LPCWSTR section) {
    WCHAR path[kPathChars];
    return section && SystemIniPath(path) && !LacksBatchKeys(path, section) ? 1 : 0;
}

int InstDriverIniHasSection(LPCWSTR section, HANDLE printer) {
    WCHAR path[kPathChars] = {};
    UiGetModelIniPath(printer, path, kPathChars);
    return section && path[0] && CmnFileExists(path) && !LacksBatchKeys(path, section) ? 1 : 0;
}

int InstSystemIniHasPrinterSection(HANDLE printer) {
    WCHAR path[kPathChars];
    if (!SystemIniPath(path)) return 0;
    WCHAR name[kSectionChars] = {};
    UiQueryPrinterName(printer, name, kSectionChars);
    if (!name[0]) return 0;
    // The section is read under the name that the INI helpers write it under.
    CmnCleanSectionName(name);
    WCHAR head[16];
    if (GetPrivateProfileSectionW(name, head, 16, path) == 0) return 0;
    return LacksBatchKeys(path, name) ? 0 : 1;
}
