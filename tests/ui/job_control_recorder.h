// A job-control module that records what it is sent: the events in order, the values
// set (their information type and text) and the sessions opened. Tests register it as
// the printer's "Jarlo64.DLL".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "interfaces/jarlo_api.h"
#include "platform/testing.h"

namespace uitest {

struct JobControlRecord {
    std::vector<DWORD> events;
    std::vector<std::pair<DWORD, std::string>> values;
    int sessions = 0;

    static JobControlRecord& Get() {
        static JobControlRecord record;
        return record;
    }
    void Clear() { *this = JobControlRecord{}; }
    bool Sent(DWORD type, const std::string& text) const {
        for (const auto& value : values)
            if (value.first == type && value.second == text) return true;
        return false;
    }

    static DWORD WINAPI Open(LPCWSTR, HANDLE* session) {
        ++Get().sessions;
        *session = reinterpret_cast<HANDLE>(0x5E55);
        return 0;
    }
    static DWORD WINAPI Close(HANDLE) { return 0; }
    static DWORD WINAPI GetItem(HANDLE, DWORD, DWORD, void*, DWORD, DWORD* needed) {
        if (needed) *needed = 0;
        return JC_E_NO_VALUE;
    }
    // Texts arrive as UTF-16; the record keeps their ASCII.
    static DWORD WINAPI SetItem(HANDLE, DWORD type, DWORD, const void* data, DWORD size) {
        std::string text;
        for (DWORD i = 0; data && i + 1 < size; i += 2) {
            char16_t c = static_cast<const char16_t*>(data)[i / 2];
            if (!c) break;
            text += char(c);
        }
        Get().values.emplace_back(type, text);
        return 0;
    }
    static DWORD WINAPI SendEvent(HANDLE, DWORD event) {
        Get().events.push_back(event);
        return 0;
    }
    static DWORD WINAPI Language(HANDLE, DWORD, const JcLanguageRecord*) { return 0; }
    static DWORD WINAPI SetMode(HANDLE, DWORD, DWORD) { return 0; }
    static DWORD WINAPI GetValue(HANDLE, DWORD, DWORD, DWORD, void*, DWORD, DWORD* needed) {
        if (needed) *needed = 0;
        return ERROR_NOT_SUPPORTED;
    }
    static DWORD WINAPI Flags(HANDLE, DWORD, DWORD* flags) {
        if (flags) *flags = 0;
        return 0;
    }
    static DWORD WINAPI GetInterface(DWORD version, void** table, ULONG_PTR) {
        static JcInterface interface = {Open, Close, GetItem, SetItem, SendEvent, Language, SetMode, GetValue, Flags};
        if (version != JC_VERSION && version != JC_VERSION_BASIC) return ERROR_NOT_SUPPORTED;
        *table = &interface;
        return 0;
    }
    static void WINAPI Dispose(void*, ULONG_PTR, ULONG_PTR) {}

    // The recorder as the module of that path, emptied.
    static void Register(const std::u16string& path) {
        Get().Clear();
        plattest::RegisterModule(path, {{"JCGetInterface", reinterpret_cast<void*>(&GetInterface)},
                                        {"JCDisposeInterface", reinterpret_cast<void*>(&Dispose)}});
    }
};

}  // namespace uitest
