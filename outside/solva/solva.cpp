// Stand-in for the bidirectional-communication provider "Solva64.dll" of the printer's
// driver package (see solva_api.h for the table it fills).
//
// The provider plays a device from a device description file: the REG_SZ value named
// by the printer in HKLM "SOFTWARE\QUARN\BidiDevices" holds the file's Windows path
// (a printer without one has no device: open fails with ERROR_FILE_NOT_FOUND). The
// file is an INI file:
//   [Device]   "Model": the model name the device reports;
//              "Opened": 0 when open answers TRUE without a session (default 1);
//              "FailOpen", "FailModel", "FailBegin", "FailRetarget": the call fails
//              with that last error (102: it fails but does its work all the same);
//              "FailProbe": the kind-15 size probes fail with that last error, still
//              giving the size.
//   [Answers]  one key per answer code; [Values] one key per kind-15 value code. A
//              value is 32-bit numbers separated by blanks or commas (decimal, or hex
//              with 0x); "text:" and ANSI texts separated by "|" (each given with its
//              zero); or "error" (the device answers with an error).
// An answer by code reports the 32-bit entries written, a text counting as the
// entries its bytes fill; the number of custom media (code 80) is the entry count
// of its answer.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "interfaces/solva_api.h"

#define SOLVAAPI extern "C" __attribute__((visibility("default")))

namespace {

constexpr char16_t kDeviceKey[] = u"SOFTWARE\\QUARN\\BidiDevices";
constexpr DWORD kMaxValueChars = 65536;

struct DeviceSession {
    std::u16string file;  // the device description
};

// One answer of the file: its bytes, or the device's error.
struct Reply {
    bool present = false;
    bool error = false;
    std::string bytes;
};

std::u16string Wide(const char* text) {
    std::u16string out;
    for (; *text; ++text) out.push_back(char16_t(static_cast<unsigned char>(*text)));
    return out;
}

std::u16string ReadProfile(const std::u16string& file, const char16_t* section, const std::u16string& key) {
    std::vector<WCHAR> value(kMaxValueChars);
    DWORD n = GetPrivateProfileStringW(section, key.c_str(), u"", value.data(), kMaxValueChars, file.c_str());
    return std::u16string(value.data(), n);
}

int ReadInt(const std::u16string& file, const char* key, int defaultValue) {
    return int(GetPrivateProfileIntW(u"Device", Wide(key).c_str(), defaultValue, file.c_str()));
}

std::string Ansi(const std::u16string& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

Reply Parse(const std::u16string& value) {
    Reply reply;
    std::string text = Ansi(value);
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return reply;
    reply.present = true;
    if (text.compare(i, std::string::npos, "error") == 0) {
        reply.error = true;
        return reply;
    }
    if (text.compare(i, 5, "text:") == 0) {
        for (i += 5;;) {
            size_t end = text.find('|', i);
            reply.bytes.append(text, i, end == std::string::npos ? std::string::npos : end - i);
            reply.bytes.push_back('\0');
            if (end == std::string::npos) return reply;
            i = end + 1;
        }
    }
    while ((i = text.find_first_not_of(" \t,", i)) != std::string::npos) {
        char* stop = nullptr;
        unsigned long long v = strtoull(text.c_str() + i, &stop, 0);
        if (stop == text.c_str() + i) {
            reply.error = true;
            reply.bytes.clear();
            return reply;
        }
        auto u = uint32_t(v);
        for (int b = 0; b < 4; ++b) reply.bytes.push_back(char((u >> (8 * b)) & 0xff));
        i = size_t(stop - text.c_str());
    }
    return reply;
}

Reply Lookup(HANDLE handle, const char16_t* section, DWORD code) {
    auto* session = static_cast<DeviceSession*>(handle);
    if (!session) return {};
    return Parse(ReadProfile(session->file, section, Wide(std::to_string(code).c_str())));
}

// A failure the description asks for: true with the last error set.
bool Fails(HANDLE handle, const char* key) {
    auto* session = static_cast<DeviceSession*>(handle);
    int error = session ? ReadInt(session->file, key, 0) : 0;
    if (!error) return false;
    SetLastError(DWORD(error));
    return true;
}

bool DeviceFile(LPCWSTR printer, std::u16string* file) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    std::vector<BYTE> data(1040);
    DWORD type = 0, size = DWORD(data.size() - 2);
    LSTATUS status = RegQueryValueExW(key, printer, nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return false;
    file->assign(reinterpret_cast<const char16_t*>(data.data()), size / 2);
    while (!file->empty() && file->back() == 0) file->pop_back();
    return !file->empty();
}

BOOL WINAPI Open(LPCWSTR printerName, HANDLE* session, DWORD* opened) {
    if (!printerName || !session || !opened) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *session = nullptr;
    *opened = 0;
    std::u16string file;
    if (!DeviceFile(printerName, &file)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    int error = ReadInt(file, "FailOpen", 0);
    if (error) {
        SetLastError(DWORD(error));
        return FALSE;
    }
    if (!ReadInt(file, "Opened", 1)) return TRUE;
    auto* s = new (std::nothrow) DeviceSession{file};
    if (!s) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *session = s;
    *opened = 1;
    return TRUE;
}

BOOL WINAPI Close(HANDLE session) {
    delete static_cast<DeviceSession*>(session);
    return TRUE;
}

BOOL WINAPI BeginQuery(HANDLE session, HANDLE* query, DWORD, uint64_t* reserved) {
    if (!session || !query) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (reserved) *reserved = 0;
    *query = session;
    return Fails(session, "FailBegin") ? FALSE : TRUE;
}

BOOL WINAPI RetargetQuery(HANDLE session, HANDLE* query, WORD kind, DWORD) {
    if (!session || !query || kind != BIDI_VALUE_KIND) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *query = session;
    return Fails(session, "FailRetarget") ? FALSE : TRUE;
}

BOOL WINAPI ModelName(HANDLE session, DWORD, LPWSTR buffer, DWORD chars) {
    if (!session || !buffer || chars == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Fails(session, "FailModel")) return FALSE;
    std::u16string model = ReadProfile(static_cast<DeviceSession*>(session)->file, u"Device", u"Model");
    size_t n = model.size() < chars - 1 ? model.size() : chars - 1;
    std::memcpy(buffer, model.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return TRUE;
}

LONG WINAPI AnswerByCode(HANDLE query, DWORD code, void* buffer, DWORD size, DWORD* needed) {
    Reply reply = Lookup(query, u"Answers", code);
    if (needed) *needed = DWORD(reply.bytes.size());
    if (!buffer) return LONG(reply.bytes.size());
    if (reply.error) return -1;
    size_t n = reply.bytes.size() < size ? reply.bytes.size() : size;
    std::memcpy(buffer, reply.bytes.data(), n);
    return LONG((n + 3) / 4);
}

BOOL WINAPI Value(HANDLE query, WORD kind, DWORD code, void* buffer, DWORD size, DWORD* needed) {
    if (!query || kind != BIDI_VALUE_KIND || !needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Reply reply = Lookup(query, u"Values", code);
    *needed = DWORD(reply.bytes.size());
    if (!reply.present || reply.error) {
        *needed = 0;
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!buffer) return Fails(query, "FailProbe") ? FALSE : TRUE;
    if (size < reply.bytes.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, reply.bytes.data(), reply.bytes.size());
    return TRUE;
}

}  // namespace

// Fills the caller's table; the first field stays the caller's.
SOLVAAPI BOOL WINAPI QuarnInitializeBidiApiV2W(BidiApiTable* table) {
    if (!table) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    table->open = Open;
    table->close = Close;
    table->beginQuery = BeginQuery;
    table->retargetQuery = RetargetQuery;
    table->modelName = ModelName;
    table->unused = nullptr;
    table->answerByCode = AnswerByCode;
    table->value = Value;
    return TRUE;
}
