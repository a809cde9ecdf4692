// Settings packages: the package folder of a saved settings file, its files and its
// serial.
#include "ui/setup/inst_services.h"

namespace {

constexpr int kSerialChars = 6;

}  // namespace

int InstCreatePackageFolder(LPCWSTR, LPWSTR, SettingsContext*) { return 0; }

int InstExportSettingsPackage(LPCWSTR, LPCWSTR, SettingsContext*) { return 0; }

int InstDeleteFolder(LPCWSTR) { return 0; }

int InstDeletePackage(LPCWSTR) { return 1; }

void InstNextPackageSerial(LPWSTR serial) {
    if (!serial) return;
    for (int i = kSerialChars - 1; i >= 0; --i) {
        WCHAR& c = serial[i];
        if ((c >= u'0' && c <= u'8') || (c >= u'A' && c <= u'Y')) {
            ++c;
            return;
        }
        if (c == u'9') {
            c = u'A';
            return;
        }
        if (c != u'Z') return;
        c = u'0';
    }
}
