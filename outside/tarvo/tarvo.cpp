// Stand-in for the background-pattern plug-in "TarvoUI64.dll" (see tarvo_api.h for the
// table it hands out), registered for the kind "TarvoUI" as every plug-in of the
// driver is.
//
// The plug-in adds one page, dialog 100 of its own resources, to the device sheet.
// The INI file beside the module with the module's name and the extension ".ini"
// plays its installer's and its faults' part, in section [TarvoUI]:
//   "GetInterface": the answer of TBUIGetInterface (default 0, success);
//   "CreateInstance": 0 when no instance can be made (default 1);
//   "CreatePage": the answer of the page slot (default 0, success).
// Every call is appended as one line to the file with the extension ".log" beside the
// module, so that a test sees what the driver asked and in which order; the page
// request is written whole.
#include <cstdio>
#include <new>
#include <string>

#include "interfaces/tarvo_api.h"

#define TARVOAPI extern "C" __attribute__((visibility("default")))

namespace {

constexpr WORD kPageTemplate = 100;

HMODULE Self() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Self), &self);
    return self;
}

// This module's path with the extension given in place of its own; empty when unknown.
std::u16string Beside(const char16_t* extension) {
    HMODULE self = Self();
    WCHAR path[520] = {};
    DWORD n = self ? GetModuleFileNameW(self, path, 520) : 0;
    if (n == 0 || n >= 520) return {};
    std::u16string file(path, n);
    size_t dot = file.rfind(u'.');
    if (dot == std::u16string::npos || file.find(u'\\', dot) != std::u16string::npos) dot = file.size();
    return file.substr(0, dot) + extension;
}

int Setting(const char16_t* key, int defaultValue) {
    std::u16string ini = Beside(u".ini");
    return ini.empty() ? defaultValue : int(GetPrivateProfileIntW(u"TarvoUI", key, defaultValue, ini.c_str()));
}

// Appends one line to the call log.
void Log(const std::string& line) {
    std::u16string path = Beside(u".log");
    if (path.empty()) return;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string Narrow(LPCWSTR text) {
    std::string out;
    for (; text && *text; ++text) out.push_back(*text < 0x80 ? char(*text) : '?');
    return out;
}

struct Instance {
    int pages = 0;
};

INT_PTR WINAPI PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

LONG WINAPI CreateInstance(HANDLE* instance) {
    if (!instance) return ERROR_INVALID_PARAMETER;
    *instance = nullptr;
    if (!Setting(u"CreateInstance", 1)) {
        Log("CreateInstance refused");
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *instance = new (std::nothrow) Instance;
    Log(*instance ? "CreateInstance" : "CreateInstance no memory");
    return *instance ? 0 : ERROR_NOT_ENOUGH_MEMORY;
}

void WINAPI DestroyInstance(HANDLE instance) {
    Log("DestroyInstance");
    delete static_cast<Instance*>(instance);
}

LONG WINAPI CreatePage(const PluginPageRequest* request, HPROPSHEETPAGE* page, HANDLE instance) {
    if (!request || !page || !instance) return ERROR_INVALID_PARAMETER;
    *page = nullptr;
    char line[256];
    snprintf(line, sizeof line,
             "CreatePage size=%u printer=%s defaults=%u colour=%u authentication=%u models=%u,%u,%u kind=%u "
             "version=%u",
             request->size, Narrow(request->printerName).c_str(), request->defaults, request->colour,
             request->authenticationMode, request->modelCodes[0], request->modelCodes[1], request->modelCodes[2],
             request->kind, request->version);
    Log(line);
    if (request->size != sizeof(PluginPageRequest)) return ERROR_INVALID_PARAMETER;
    LONG answer = Setting(u"CreatePage", 0);
    if (answer != 0) return answer;
    PROPSHEETPAGEW sheetPage{};
    sheetPage.dwSize = sizeof sheetPage;
    sheetPage.hInstance = Self();
    sheetPage.pszTemplate = MAKEINTRESOURCEW(kPageTemplate);
    sheetPage.pfnDlgProc = PageProc;
    *page = CreatePropertySheetPageW(&sheetPage);
    if (!*page) return LONG(GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY);
    ++static_cast<Instance*>(instance)->pages;
    return 0;
}

TbuiInterface g_table = {nullptr, CreateInstance, DestroyInstance, CreatePage};

BOOL Entry(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) Log("Unload");
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(Entry)

TARVOAPI LONG WINAPI TBUIGetInterface(DWORD version, TbuiInterface** table) {
    char line[64];
    snprintf(line, sizeof line, "GetInterface %u", version);
    Log(line);
    if (!table) return ERROR_INVALID_PARAMETER;
    *table = nullptr;
    if (version != TBUI_VERSION) return ERROR_INVALID_PARAMETER;
    LONG answer = Setting(u"GetInterface", 0);
    if (answer != 0) return answer;
    *table = &g_table;
    return 0;
}

TARVOAPI void WINAPI TBUIDisposeInterface(TbuiInterface*) { Log("DisposeInterface"); }
