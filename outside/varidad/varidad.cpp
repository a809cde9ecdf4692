// Stand-in for the remote-configuration module "VARIDAD.dll" of the system folder.
//
// On a terminal server the module reaches the machine from which a user works and
// answers for the printers that the server shows for it. This stand-in answers from a
// described remote machine: "Varidad.ini" in the system folder.
//   [Machine]           Major, Minor, Build, Platform, ServicePack: the remote OS;
//                       Root: the folder of this machine that holds the remote drives
//                       (the remote "C:\x" is "<Root>\C\x"); SystemRoot: the remote
//                       Windows folder (default "C:\Windows"), whose
//                       "system32\spool\drivers\x64\3" is the remote driver folder.
//   [Printer <name>]    for the local printer <name>: ServerType (0 when the section is
//                       missing), RemotePrinter (the printer's name on the remote
//                       machine), Devmode (remote path of a file with its DEVMODE).
//   [PrinterData <remote printer>]  the values of its "PrinterDriverData": name = hex bytes.
//   [Fail]              <entry> = an error code the entry answers instead of working.
// The remote path variables "%SystemDrive%", "%SystemRoot%" and "%Driver%" are the
// remote machine's; a local path that begins with "%SystemDrive%" means this machine's
// system drive. A remote file that does not exist has the size 0.
//
// Every call is appended to "Varidad.log" in the system folder, one line each: the
// entry's name and its arguments, separated by tabs ("-" for a null pointer); the
// module's load and unload are the lines "Load" and "Unload".
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "interfaces/varidad_api.h"
#include "stand_in_guard.h"

#define VARIDADAPI extern "C" __attribute__((visibility("default")))

namespace {

using Text = std::u16string;
using Bytes = std::vector<BYTE>;

constexpr BYTE kServedKinds[] = {TOL_SERVER_LOCAL, TOL_SERVER_SERVED, TOL_SERVER_CLEAR_ONLY};

struct Connection {
    BYTE serverType;
    Text printer;  // the local printer it was opened for
};

std::mutex g_lock;
std::set<Connection*> g_connections;
Text g_lastPrinter;  // the printer of the last TolGetServerType: the next connection's

Text SystemFile(const char16_t* name) {
    WCHAR dir[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return Text();
    return Text(dir, n) + u"\\" + name;
}

Text Description() { return SystemFile(u"Varidad.ini"); }

Text IniText(const Text& section, const char16_t* key, const char16_t* fallback = u"") {
    std::vector<WCHAR> value(4096);
    GetPrivateProfileStringW(section.c_str(), key, fallback, value.data(), DWORD(value.size()), Description().c_str());
    return Text(value.data());
}

DWORD IniNumber(const Text& section, const char16_t* key, DWORD fallback) {
    Text t = IniText(section, key);
    if (t.empty()) return fallback;
    DWORD n = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9') return fallback;
        n = n * 10 + DWORD(c - u'0');
    }
    return n;
}

Text Widen(LPCSTR s) {
    if (!s) return Text();
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    if (n <= 0) return Text();
    std::vector<WCHAR> out(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
    return Text(out.data());
}

std::string Utf8(const Text& t) {
    std::string out;
    for (char16_t c : t) out += c < 0x80 ? char(c) : '?';
    return out;
}

std::string Arg(LPCSTR s) { return s ? Utf8(Widen(s)) : "-"; }
std::string Arg(LPCWSTR s) { return s ? Utf8(s) : "-"; }
std::string Arg(DWORD n) { return std::to_string(n); }

// One line of the call log.
void Log(const char* entry, std::initializer_list<std::string> args) {
    std::string line = entry;
    for (const std::string& a : args) line += "\t" + a;
    line += "\r\n";
    Text path = SystemFile(u"Varidad.log");
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(file);
}

// The error code the description makes the entry answer; 0 when it works.
DWORD Failure(const char16_t* entry) { return IniNumber(u"Fail", entry, 0); }

Connection* Live(HANDLE h) {
    auto* c = static_cast<Connection*>(h);
    return g_connections.count(c) ? c : nullptr;
}

bool StartsWith(const Text& s, const Text& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = s[i], b = prefix[i];
        if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
        if (a != b) return false;
    }
    return true;
}

// A remote path ("%SystemDrive%\x", "C:\x" ...) as the path of this machine that holds
// the remote file; empty for a path that is not absolute or climbs out with "..".
Text RemoteFile(const Text& remote) {
    Text systemRoot = IniText(u"Machine", u"SystemRoot", u"C:\\Windows");
    Text path = remote;
    struct Variable {
        const char16_t* name;
        Text value;
    } variables[] = {{u"%SystemDrive%", systemRoot.substr(0, 2)},
                     {u"%SystemRoot%", systemRoot},
                     {u"%Driver%", systemRoot + u"\\system32\\spool\\drivers\\x64\\3"}};
    for (const Variable& v : variables)
        if (StartsWith(path, v.name)) path = v.value + path.substr(std::char_traits<char16_t>::length(v.name));
    if (path.size() < 3 || path[1] != u':' || path[2] != u'\\') return Text();
    for (size_t at = 0; (at = path.find(u"..", at)) != Text::npos; at += 2)
        if (path[at - 1] == u'\\' && (at + 2 == path.size() || path[at + 2] == u'\\')) return Text();
    Text root = IniText(u"Machine", u"Root");
    if (root.empty()) return Text();
    return root + u"\\" + path.substr(0, 1) + path.substr(2);
}

// A local path with its "%SystemDrive%" resolved on this machine.
Text LocalFile(const Text& local) {
    if (!StartsWith(local, u"%SystemDrive%")) return local;
    WCHAR windows[MAX_PATH] = {};
    if (GetSystemWindowsDirectoryW(windows, MAX_PATH) < 2) return Text();
    return Text(windows, 2) + local.substr(13);
}

// The bytes of a file of this machine; false when it cannot be read.
bool ReadAll(const Text& path, Bytes* out) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < (1 << 24);
    if (ok) {
        out->assign(size_t(size.QuadPart), 0);
        DWORD got = 0;
        ok = out->empty() || (ReadFile(file, out->data(), DWORD(out->size()), &got, nullptr) && got == out->size());
    }
    CloseHandle(file);
    return ok;
}

// A printer-data value of the description ("0a0B..."): false when missing or not hex.
bool PrinterValue(const Text& printer, const Text& value, Bytes* out) {
    Text hex = IniText(u"PrinterData " + printer, value.c_str(), u"\x1");
    if (hex == u"\x1" || hex.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int b = 0;
        for (char16_t c : hex.substr(i, 2)) {
            int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                                      : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
            if (d < 0) return false;
            b = b * 16 + d;
        }
        out->push_back(BYTE(b));
    }
    return true;
}

// The DEVMODE of the printer of a connection.
bool Devmode(const Connection& c, Bytes* out) {
    Text remote = IniText(u"Printer " + c.printer, u"Devmode");
    Text file = remote.empty() ? Text() : RemoteFile(remote);
    return !file.empty() && ReadAll(file, out);
}

DWORD Connect(BYTE serverType, HANDLE* connection, BYTE* data) {
    if (!connection) return ERROR_INVALID_PARAMETER;
    *connection = nullptr;
    bool served = false;
    for (BYTE kind : kServedKinds) served = served || kind == BYTE(serverType);
    if (!served) return ERROR_NOT_SUPPORTED;
    auto c = std::make_unique<Connection>(Connection{serverType, g_lastPrinter});
    if (data) {
        std::memset(data, 0, TOL_BLOCK_BYTES);
        std::memcpy(data, "VARIDAD-CONNECTION", 18);
    }
    *connection = c.get();
    g_connections.insert(c.release());
    return 0;
}

BOOL WINAPI VaridadMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Log("Load", {});
    if (reason == DLL_PROCESS_DETACH) Log("Unload", {});
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(VaridadMain)

VARIDADAPI DWORD WINAPI TolGetServerType(LPCWSTR printer, DWORD nameBytes, DWORD dataBytes, LPWSTR remoteName,
                                         BYTE* serverData) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolGetServerType", {Arg(printer), Arg(nameBytes), Arg(dataBytes)});
        if (!printer) return 0;
        Text section = u"Printer " + Text(printer);
        DWORD type = IniNumber(section, u"ServerType", 0);
        g_lastPrinter = printer;
        Text remote = IniText(section, u"RemotePrinter");
        if (remoteName && nameBytes >= 2) {
            size_t room = std::min<size_t>(nameBytes, TOL_NAME_BYTES) / 2 - 1;
            size_t n = std::min(room, remote.size());
            std::memcpy(remoteName, remote.data(), n * 2);
            remoteName[n] = 0;
        }
        if (serverData && dataBytes) {
            std::memset(serverData, 0, std::min<DWORD>(dataBytes, TOL_BLOCK_BYTES));
            std::memcpy(serverData, "VARIDAD", std::min<DWORD>(7, dataBytes));
        }
        return type;
    });
}

VARIDADAPI DWORD WINAPI TolSaveInformationClear(LPCWSTR printer, BYTE serverType) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolSaveInformationClear", {Arg(printer), Arg(serverType)});
        return Failure(u"TolSaveInformationClear");
    });
}

VARIDADAPI DWORD WINAPI TolPrintConfigConnectEx(BYTE serverType, HANDLE* connection, BYTE* data,
                                                const BYTE* serverData, DWORD* state) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolPrintConfigConnectEx", {Arg(serverType)});
        if (DWORD failure = Failure(u"TolPrintConfigConnectEx")) return failure;
        if (!serverData || std::memcmp(serverData, "VARIDAD", 7) != 0) return ERROR_INVALID_PARAMETER;
        if (state) *state = 0;
        return Connect(serverType, connection, data);
    });
}

VARIDADAPI DWORD WINAPI TolPrintConfigConnect(BYTE serverType, HANDLE* connection, BYTE* data) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolPrintConfigConnect", {Arg(serverType)});
        if (DWORD failure = Failure(u"TolPrintConfigConnect")) return failure;
        return Connect(serverType, connection, data);
    });
}

VARIDADAPI DWORD WINAPI TolPrintConfigDisConnect(HANDLE connection, BYTE* data, BYTE serverType) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolPrintConfigDisConnect", {Arg(serverType)});
        Connection* c = Live(connection);
        if (!c) return ERROR_INVALID_HANDLE;
        g_connections.erase(c);
        delete c;
        if (data) std::memset(data, 0, TOL_BLOCK_BYTES);
        return Failure(u"TolPrintConfigDisConnect");
    });
}

VARIDADAPI DWORD WINAPI TolClientOSType(HANDLE connection, BYTE serverType, OSVERSIONINFOW* info) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolClientOSType", {Arg(serverType)});
        if (!Live(connection)) return ERROR_INVALID_HANDLE;
        if (!info) return ERROR_INVALID_PARAMETER;
        if (DWORD failure = Failure(u"TolClientOSType")) return failure;
        std::memset(info, 0, sizeof *info);
        info->dwOSVersionInfoSize = sizeof *info;
        info->dwMajorVersion = IniNumber(u"Machine", u"Major", 10);
        info->dwMinorVersion = IniNumber(u"Machine", u"Minor", 0);
        info->dwBuildNumber = IniNumber(u"Machine", u"Build", 19045);
        info->dwPlatformId = IniNumber(u"Machine", u"Platform", 2);
        Text sp = IniText(u"Machine", u"ServicePack").substr(0, 127);
        std::memcpy(info->szCSDVersion, sp.data(), sp.size() * 2);
        return 0;
    });
}

VARIDADAPI DWORD WINAPI TolRegFileGetSize(HANDLE connection, BYTE serverType, LPCSTR remotePath, BYTE one,
                                          LPCSTR remotePrinter, DWORD* size) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolRegFileGetSize", {Arg(serverType), Arg(remotePath), Arg(DWORD(one)), Arg(remotePrinter)});
        if (!Live(connection)) return ERROR_INVALID_HANDLE;
        if (!remotePath || !size) return ERROR_INVALID_PARAMETER;
        if (DWORD failure = Failure(u"TolRegFileGetSize")) return failure;
        Text file = RemoteFile(Widen(remotePath));
        if (file.empty()) return ERROR_BAD_PATHNAME;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // A file the remote machine does not have is reported as empty.
        *size = GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
        return 0;
    });
}

VARIDADAPI DWORD WINAPI TolGetDataFile(HANDLE connection, BYTE serverType, LPCSTR remotePath, LPCSTR localPath,
                                       void*, void*, DWORD size) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolGetDataFile", {Arg(serverType), Arg(remotePath), Arg(localPath), Arg(size)});
        if (!Live(connection)) return ERROR_INVALID_HANDLE;
        if (!remotePath || !localPath) return ERROR_INVALID_PARAMETER;
        if (DWORD failure = Failure(u"TolGetDataFile")) return failure;
        Text from = RemoteFile(Widen(remotePath));
        Text to = LocalFile(Widen(localPath));
        if (from.empty() || to.size() < 3 || to[1] != u':') return ERROR_BAD_PATHNAME;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(from.c_str(), GetFileExInfoStandard, &data)) return ERROR_FILE_NOT_FOUND;
        // The file changed since its size was asked: the caller must ask again.
        if (data.nFileSizeLow != size) return ERROR_INVALID_DATA;
        return CopyFileW(from.c_str(), to.c_str(), FALSE) ? 0 : GetLastError();
    });
}

// The printer-data entries answer a LONG, as the common library's loader calls them.
VARIDADAPI LONG WINAPI TolGetPrinterDataSize(HANDLE connection, BYTE serverType, LPCSTR printer, LPCSTR key,
                                             LPCSTR value, DWORD* size) {
    std::lock_guard<std::mutex> lock(g_lock);
    return LONG(Guard([&]() -> DWORD {
        Log("TolGetPrinterDataSize", {Arg(serverType), Arg(printer), Arg(key), Arg(value)});
        if (!Live(connection)) return ERROR_INVALID_HANDLE;
        if (!printer || !key || !value || !size) return ERROR_INVALID_PARAMETER;
        if (Widen(key) != u"PrinterDriverData") return ERROR_FILE_NOT_FOUND;
        Bytes bytes;
        if (!PrinterValue(Widen(printer), Widen(value), &bytes)) return ERROR_FILE_NOT_FOUND;
        *size = DWORD(bytes.size());
        return 0;
    }));
}

VARIDADAPI LONG WINAPI TolGetPrinterData(HANDLE connection, BYTE serverType, LPCSTR printer, LPCSTR key,
                                         LPCSTR value, DWORD size, BYTE* buffer) {
    std::lock_guard<std::mutex> lock(g_lock);
    return LONG(Guard([&]() -> DWORD {
        Log("TolGetPrinterData", {Arg(serverType), Arg(printer), Arg(key), Arg(value), Arg(size)});
        if (!Live(connection)) return ERROR_INVALID_HANDLE;
        if (!printer || !key || !value || !buffer) return ERROR_INVALID_PARAMETER;
        if (Widen(key) != u"PrinterDriverData") return ERROR_FILE_NOT_FOUND;
        Bytes bytes;
        if (!PrinterValue(Widen(printer), Widen(value), &bytes)) return ERROR_FILE_NOT_FOUND;
        if (size < bytes.size()) return ERROR_MORE_DATA;
        std::memcpy(buffer, bytes.data(), bytes.size());
        return 0;
    }));
}

VARIDADAPI DWORD WINAPI TolDevmodeSize(HANDLE connection, BYTE serverType, LPCSTR printer, DWORD* size) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolDevmodeSize", {Arg(serverType), Arg(printer)});
        Connection* c = Live(connection);
        if (!c) return ERROR_INVALID_HANDLE;
        if (!size) return ERROR_INVALID_PARAMETER;
        Bytes bytes;
        if (!Devmode(*c, &bytes)) return ERROR_FILE_NOT_FOUND;
        *size = DWORD(bytes.size());
        return 0;
    });
}

VARIDADAPI DWORD WINAPI TolDevmode(HANDLE connection, BYTE serverType, LPCSTR printer, DWORD size, BYTE* buffer) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolDevmode", {Arg(serverType), Arg(printer), Arg(size)});
        Connection* c = Live(connection);
        if (!c) return ERROR_INVALID_HANDLE;
        if (!buffer) return ERROR_INVALID_PARAMETER;
        Bytes bytes;
        if (!Devmode(*c, &bytes)) return ERROR_FILE_NOT_FOUND;
        if (size < bytes.size()) return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(buffer, bytes.data(), bytes.size());
        return 0;
    });
}

// The module would hand the remote DEVMODE to the named entry of the driver's interface
// module; the stand-in checks that module and records the call.
VARIDADAPI DWORD WINAPI TolSetDevmode(BYTE serverType, LPCWSTR printer, LPCWSTR module, LPCSTR entry, DWORD a,
                                      DWORD b) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolSetDevmode", {Arg(serverType), Arg(printer), Arg(module), Arg(entry), Arg(a), Arg(b)});
        if (!printer || !module || !entry) return ERROR_INVALID_PARAMETER;
        if (DWORD failure = Failure(u"TolSetDevmode")) return failure;
        return GetFileAttributesW(module) == INVALID_FILE_ATTRIBUTES ? ERROR_MOD_NOT_FOUND : 0;
    });
}

VARIDADAPI DWORD WINAPI TolRegFileGetData(HANDLE connection, BYTE serverType, LPCSTR remotePath, DWORD, BYTE*) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolRegFileGetData", {Arg(serverType), Arg(remotePath)});
        return Live(connection) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE;
    });
}

VARIDADAPI DWORD WINAPI TolSaveDevmodeClear(LPCWSTR printer, BYTE serverType) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Guard([&]() -> DWORD {
        Log("TolSaveDevmodeClear", {Arg(printer), Arg(serverType)});
        return 0;
    });
}
