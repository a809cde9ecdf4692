// Stand-in for the job-control module "Jarlo64.DLL" of the printer's driver package.
//
// The module keeps the job information that it is told per printer and answers it
// back (see jarlo_api.h for the tables):
//   - user code, owner name, user id, document name, telephone number and line, the
//     authentication user name and the values 256-258 are kept per user and printer in
//     HKCU "Software\QUARN\JobControl\<printer>" (a "\" of the printer name becomes
//     ","), one value per information type named by its number: REG_SZ for texts,
//     REG_DWORD for numbers;
//   - the passwords and the network key (types 3, 8, 10 and 11) are never written
//     anywhere: the module holds them in memory while it stays loaded.
// The device's capability word (get-value code 9) comes from the REG_DWORD named by
// the printer in HKLM "Software\QUARN\JobControl\Devices", as the device's installer
// leaves it.
//
// The secure table's transforms stand in for the device's protection of a password;
// they protect nothing and only make the data flow visible: mode 4 puts the byte 4 in
// front of the input, mode 2 puts the byte 2 in front of the input combined (xor) with
// the UTF-16 bytes of the user name and the network key given, and mode 1 writes the
// input as lowercase hexadecimal text.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "interfaces/jarlo_api.h"
#include "stand_in_guard.h"

#define JARLOAPI extern "C" __attribute__((visibility("default")))

namespace {

constexpr char16_t kUserKey[] = u"Software\\QUARN\\JobControl\\";
constexpr char16_t kDeviceKey[] = u"Software\\QUARN\\JobControl\\Devices";
// The longest text the module keeps, in characters.
constexpr size_t kMaxTextChars = 16384;
// The longest credential text of the secure table, in characters.
constexpr size_t kMaxCredentialChars = 256;

using Bytes = std::vector<BYTE>;

struct Value {
    DWORD kind;
    Bytes bytes;  // a text with its terminator, or 4 bytes of a number
};

struct Session {
    std::u16string printer;  // the registry key's name for the printer
};

struct SecureHandle {
    DWORD mode;
    bool credentialsSet = false;
    Bytes key;
};

// Handles the module gave out and has not taken back; used under g_lock.
template <class T>
struct Handles {
    std::set<T*> live;
    T* Find(HANDLE h) const {
        auto* p = static_cast<T*>(h);
        return live.count(p) ? p : nullptr;
    }
    // Keeps a new object and hands it out through out.
    void Add(std::unique_ptr<T> object, HANDLE* out) {
        live.insert(object.get());
        *out = object.release();
    }
    // Takes a handle back: false when it is not one of the module's.
    bool Remove(HANDLE h) {
        T* p = Find(h);
        if (!p) return false;
        live.erase(p);
        delete p;
        return true;
    }
};

std::mutex g_lock;
std::map<void*, bool> g_tables;  // table -> secure
Handles<Session> g_sessions;
Handles<SecureHandle> g_secure;
// Kept in memory only: printer key (upper case) -> type -> value.
std::map<std::u16string, std::map<DWORD, Value>> g_secrets;

bool KnownType(DWORD type) { return (type >= 1 && type <= 11) || (type >= 256 && type <= 258); }
bool SecretType(DWORD type) { return type == 3 || type == 8 || type == 10 || type == 11; }

std::u16string Upper(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return s;
}

std::u16string TypeName(DWORD type) {
    std::u16string s;
    do {
        s.insert(s.begin(), char16_t(u'0' + type % 10));
        type /= 10;
    } while (type);
    return s;
}

Session* LiveSession(HANDLE h) { return g_sessions.Find(h); }

SecureHandle* LiveSecure(HANDLE h) { return g_secure.Find(h); }

// ---- Values kept in the registry ----

bool ReadStored(const Session& s, DWORD type, Value* out) {
    std::u16string path = kUserKey + s.printer;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    std::u16string name = TypeName(type);
    DWORD regType = 0, size = 0;
    bool ok = RegQueryValueExW(key, name.c_str(), nullptr, &regType, nullptr, &size) == ERROR_SUCCESS;
    Bytes data(size);
    ok = ok && RegQueryValueExW(key, name.c_str(), nullptr, &regType, data.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!ok) return false;
    data.resize(size);
    if (regType == REG_DWORD && size == 4) {
        *out = Value{JC_KIND_NUMBER, data};
        return true;
    }
    if (regType != REG_SZ) return false;
    // A stored text is taken up to its terminator, which the answer always carries.
    size_t chars = std::min<size_t>(size / 2, kMaxTextChars);
    size_t n = 0;
    while (n < chars && (data[2 * n] | data[2 * n + 1])) ++n;
    data.resize(2 * n);
    data.push_back(0);
    data.push_back(0);
    *out = Value{JC_KIND_TEXT, data};
    return true;
}

DWORD WriteStored(const Session& s, DWORD type, const Value* v) {
    std::u16string path = kUserKey + s.printer;
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                 nullptr);
    if (rc != ERROR_SUCCESS) return DWORD(rc);
    std::u16string name = TypeName(type);
    if (v) {
        rc = RegSetValueExW(key, name.c_str(), 0, v->kind == JC_KIND_NUMBER ? REG_DWORD : REG_SZ, v->bytes.data(),
                            DWORD(v->bytes.size()));
    } else {
        rc = RegDeleteValueW(key, name.c_str());
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return DWORD(rc);
}

bool Lookup(const Session& s, DWORD type, Value* out) {
    if (!SecretType(type)) return ReadStored(s, type, out);
    auto printer = g_secrets.find(Upper(s.printer));
    if (printer == g_secrets.end()) return false;
    auto found = printer->second.find(type);
    if (found == printer->second.end()) return false;
    *out = found->second;
    return true;
}

DWORD Keep(const Session& s, DWORD type, const Value* v) {
    if (!SecretType(type)) return WriteStored(s, type, v);
    if (v)
        g_secrets[Upper(s.printer)][type] = *v;
    else if (auto printer = g_secrets.find(Upper(s.printer)); printer != g_secrets.end())
        printer->second.erase(type);
    return ERROR_SUCCESS;
}

// ---- The job-control table ----

// Runs body with the live session of a known information type, under the lock and
// guarded: ERROR_INVALID_HANDLE for a session the module did not give, and
// ERROR_NOT_SUPPORTED for a type it does not know.
template <class Fn>
DWORD WithSession(HANDLE session, DWORD type, Fn body) {
    return Guard([&]() -> DWORD {
        std::lock_guard<std::mutex> lock(g_lock);
        Session* s = LiveSession(session);
        if (!s) return ERROR_INVALID_HANDLE;
        if (!KnownType(type)) return ERROR_NOT_SUPPORTED;
        return body(*s);
    });
}

DWORD WINAPI JcOpen(LPCWSTR printerName, HANDLE* session) {
    if (!session) return ERROR_INVALID_PARAMETER;
    *session = nullptr;
    if (!printerName || !printerName[0]) return ERROR_INVALID_PARAMETER;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return GetLastError();
    ClosePrinter(printer);
    return Guard([&]() -> DWORD {
        auto s = std::make_unique<Session>();
        s->printer = printerName;
        std::replace(s->printer.begin(), s->printer.end(), u'\\', u',');
        std::lock_guard<std::mutex> lock(g_lock);
        g_sessions.Add(std::move(s), session);
        return ERROR_SUCCESS;
    });
}

DWORD WINAPI JcClose(HANDLE session) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_sessions.Remove(session) ? ERROR_SUCCESS : DWORD(ERROR_INVALID_HANDLE);
}

DWORD WINAPI JcGet(HANDLE session, DWORD type, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
    if (!needed || (!buffer && size)) return ERROR_INVALID_PARAMETER;
    *needed = 0;
    return WithSession(session, type, [&](Session& open) -> DWORD {
        Value v;
        if (!Lookup(open, type, &v)) return JC_E_NO_VALUE;
        if (v.kind != kind) return ERROR_INVALID_DATATYPE;
        *needed = DWORD(v.bytes.size());
        if (!buffer || size < v.bytes.size()) return JC_E_MORE_DATA;
        std::memcpy(buffer, v.bytes.data(), v.bytes.size());
        return ERROR_SUCCESS;
    });
}

DWORD WINAPI JcSet(HANDLE session, DWORD type, DWORD kind, const void* data, DWORD size) {
    if (!data) return ERROR_INVALID_PARAMETER;
    return WithSession(session, type, [&](Session& open) -> DWORD {
        Value v{kind, {}};
        const auto* in = static_cast<const BYTE*>(data);
        if (kind == JC_KIND_NUMBER) {
            if (size != 4) return ERROR_INVALID_PARAMETER;
            v.bytes.assign(in, in + 4);
        } else if (kind == JC_KIND_TEXT) {
            // The text runs to its terminator or to the end of the data.
            size_t chars = size / 2, n = 0;
            while (n < chars && (in[2 * n] | in[2 * n + 1])) ++n;
            if (n > kMaxTextChars) return ERROR_INVALID_PARAMETER;
            if (n == 0) return Keep(open, type, nullptr);
            v.bytes.assign(in, in + 2 * n);
            v.bytes.push_back(0);
            v.bytes.push_back(0);
        } else {
            return ERROR_INVALID_DATATYPE;
        }
        return Keep(open, type, &v);
    });
}

DWORD WINAPI JcSendEvent(HANDLE session, DWORD) {
    std::lock_guard<std::mutex> lock(g_lock);
    return LiveSession(session) ? ERROR_SUCCESS : DWORD(ERROR_INVALID_HANDLE);
}

DWORD WINAPI JcSendLanguage(HANDLE session, DWORD what, const JcLanguageRecord* record) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!LiveSession(session)) return ERROR_INVALID_HANDLE;
    if (what != 1 || !record || record->size != sizeof(JcLanguageRecord)) return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

DWORD WINAPI JcSetMode(HANDLE session, DWORD, DWORD) {
    std::lock_guard<std::mutex> lock(g_lock);
    return LiveSession(session) ? ERROR_SUCCESS : DWORD(ERROR_INVALID_HANDLE);
}

DWORD WINAPI JcGetValue(HANDLE session, DWORD code, DWORD, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
    if (!needed || (!buffer && size)) return ERROR_INVALID_PARAMETER;
    *needed = 0;
    std::u16string printer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        Session* s = LiveSession(session);
        if (!s) return ERROR_INVALID_HANDLE;
        printer = s->printer;
    }
    if (code != JC_VALUE_DEVICE_WORD) return ERROR_NOT_SUPPORTED;
    if (kind != JC_KIND_NUMBER) return ERROR_INVALID_DATATYPE;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return JC_E_NO_VALUE;
    DWORD type = 0, word = 0, got = sizeof word;
    LSTATUS rc = RegQueryValueExW(key, printer.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&word), &got);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || got != sizeof word) return JC_E_NO_VALUE;
    *needed = sizeof word;
    if (!buffer || size < sizeof word) return JC_E_MORE_DATA;
    std::memcpy(buffer, &word, sizeof word);
    return ERROR_SUCCESS;
}

DWORD WINAPI JcQueryFlags(HANDLE session, DWORD type, DWORD* flags) {
    if (!flags) return ERROR_INVALID_PARAMETER;
    *flags = 0;
    return WithSession(session, type, [&](Session& open) -> DWORD {
        Value v;
        if (Lookup(open, type, &v)) *flags = JC_FLAG_HAS_VALUE;
        return ERROR_SUCCESS;
    });
}

constexpr JcInterface kTable = {JcOpen,    JcClose,   JcGet,      JcSet,       JcSendEvent,
                                JcSendLanguage, JcSetMode, JcGetValue, JcQueryFlags};

// ---- The secure table ----

DWORD WINAPI SecOpen(DWORD mode, HANDLE* handle) {
    if (!handle) return ERROR_INVALID_PARAMETER;
    *handle = nullptr;
    if (mode != 1 && mode != 2 && mode != 4) return ERROR_INVALID_PARAMETER;
    return Guard([&]() -> DWORD {
        auto h = std::make_unique<SecureHandle>();
        h->mode = mode;
        std::lock_guard<std::mutex> lock(g_lock);
        g_secure.Add(std::move(h), handle);
        return ERROR_SUCCESS;
    });
}

DWORD WINAPI SecClose(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (SecureHandle* h = LiveSecure(handle)) std::fill(h->key.begin(), h->key.end(), 0);
    return g_secure.Remove(handle) ? ERROR_SUCCESS : DWORD(ERROR_INVALID_HANDLE);
}

// The UTF-16 bytes of a credential text, at most kMaxCredentialChars characters.
void AppendText(Bytes* out, LPCWSTR text) {
    if (!text) return;
    for (size_t n = 0; n < kMaxCredentialChars && text[n]; ++n) {
        out->push_back(BYTE(text[n] & 0xff));
        out->push_back(BYTE(text[n] >> 8));
    }
}

DWORD WINAPI SecSetParameter(HANDLE handle, DWORD id, const void* data, DWORD size) {
    if (id != JC_PARAM_CREDENTIALS) return ERROR_NOT_SUPPORTED;
    if (!data || size != 2 * sizeof(LPCWSTR)) return ERROR_INVALID_PARAMETER;
    return Guard([&]() -> DWORD {
        std::lock_guard<std::mutex> lock(g_lock);
        SecureHandle* h = LiveSecure(handle);
        if (!h) return ERROR_INVALID_HANDLE;
        if (h->mode != 2) return ERROR_INVALID_FUNCTION;
        LPCWSTR texts[2];
        std::memcpy(texts, data, sizeof texts);
        h->key.clear();
        AppendText(&h->key, texts[0]);
        AppendText(&h->key, texts[1]);
        h->credentialsSet = true;
        return ERROR_SUCCESS;
    });
}

DWORD WINAPI SecTransform(HANDLE handle, const void* input, DWORD length, void* output, DWORD outputSize,
                          DWORD* outputLength) {
    if (!outputLength || (!input && length) || (!output && outputSize)) return ERROR_INVALID_PARAMETER;
    *outputLength = 0;
    return Guard([&]() -> DWORD {
        std::lock_guard<std::mutex> lock(g_lock);
        SecureHandle* h = LiveSecure(handle);
        if (!h) return ERROR_INVALID_HANDLE;
        const auto* in = static_cast<const BYTE*>(input);
        Bytes out;
        if (h->mode == 1) {
            static const char kHex[] = "0123456789abcdef";
            for (DWORD i = 0; i < length; ++i) {
                out.push_back(BYTE(kHex[in[i] >> 4]));
                out.push_back(BYTE(kHex[in[i] & 15]));
            }
        } else {
            if (h->mode == 2 && !h->credentialsSet) return ERROR_INVALID_FUNCTION;
            out.push_back(BYTE(h->mode));
            for (DWORD i = 0; i < length; ++i)
                out.push_back(h->key.empty() ? in[i] : BYTE(in[i] ^ h->key[i % h->key.size()]));
        }
        *outputLength = DWORD(out.size());
        if (!output) return ERROR_SUCCESS;
        if (outputSize < out.size()) return JC_E_MORE_DATA;
        if (!out.empty()) std::memcpy(output, out.data(), out.size());
        return ERROR_SUCCESS;
    });
}

constexpr JcSecureInterface kSecureTable = {SecOpen, SecClose, SecSetParameter, SecTransform};

}  // namespace

// A copy of the table of a version; ERROR_NOT_SUPPORTED for a version the module does
// not have.
JARLOAPI DWORD WINAPI JCGetInterface(DWORD version, void** table, ULONG_PTR) {
    if (!table) return ERROR_INVALID_PARAMETER;
    *table = nullptr;
    if (version != JC_VERSION_BASIC && version != JC_VERSION && version != JC_VERSION_SECURE)
        return ERROR_NOT_SUPPORTED;
    return Guard([&]() -> DWORD {
        void* copy = version == JC_VERSION_SECURE ? static_cast<void*>(new JcSecureInterface(kSecureTable))
                                                  : static_cast<void*>(new JcInterface(kTable));
        std::lock_guard<std::mutex> lock(g_lock);
        try {
            g_tables.emplace(copy, version == JC_VERSION_SECURE);
        } catch (...) {
            if (version == JC_VERSION_SECURE)
                delete static_cast<JcSecureInterface*>(copy);
            else
                delete static_cast<JcInterface*>(copy);
            throw;
        }
        *table = copy;
        return ERROR_SUCCESS;
    });
}

// Takes back a table that JCGetInterface gave; anything else is ignored.
JARLOAPI void WINAPI JCDisposeInterface(void* table, ULONG_PTR, ULONG_PTR) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto found = g_tables.find(table);
    if (found == g_tables.end()) return;
    bool secure = found->second;
    g_tables.erase(found);
    if (secure)
        delete static_cast<JcSecureInterface*>(table);
    else
        delete static_cast<JcInterface*>(table);
}
