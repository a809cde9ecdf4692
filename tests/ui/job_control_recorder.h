// A job-control module that records what it is sent: the events in order, the values
// set (their information type and text), the sessions opened and, in calls, every call
// of its table in order. Its answers to open and to the device word are the test's.
// Tests register it as the printer's "Jarlo64.DLL".
#pragma once

#include <cstring>
#include <initializer_list>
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
    std::vector<std::string> calls;
    DWORD openAnswer = 0;
    bool hasDeviceWord = false;  // without it the get-value slot answers ERROR_NOT_SUPPORTED
    DWORD deviceWord = 0;
    // The values the module holds (information type, text) and answers when asked.
    std::vector<std::pair<DWORD, std::string>> held;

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

    static std::string Args(std::initializer_list<DWORD> args) {
        std::string out;
        for (DWORD a : args) out += (out.empty() ? "" : ",") + std::to_string(a);
        return out;
    }
    static void Call(const std::string& name, std::initializer_list<DWORD> args = {}) {
        Get().calls.push_back(name + "(" + Args(args) + ")");
    }

    static DWORD WINAPI Open(LPCWSTR, HANDLE* session) {
        Call("open");
        if (Get().openAnswer) return Get().openAnswer;
        ++Get().sessions;
        *session = reinterpret_cast<HANDLE>(0x5E55);
        return 0;
    }
    static DWORD WINAPI Close(HANDLE) {
        Call("close");
        return 0;
    }
    static const std::string* Held(DWORD type) {
        for (const auto& value : Get().held)
            if (value.first == type) return &value.second;
        return nullptr;
    }
    // The query slot: a null buffer shows as 0 in the record. A held text is answered
    // as UTF-16 with its terminator.
    static DWORD WINAPI GetItem(HANDLE, DWORD type, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
        Call("query", {type, kind, buffer ? 1u : 0u, size});
        if (needed) *needed = 0;
        const std::string* text = Held(type);
        if (!text) return JC_E_NO_VALUE;
        const DWORD bytes = DWORD(text->size() + 1) * 2;
        if (needed) *needed = bytes;
        if (!buffer || size < bytes) return JC_E_MORE_DATA;
        auto* out = static_cast<char16_t*>(buffer);
        for (size_t i = 0; i < text->size(); ++i) out[i] = char16_t((*text)[i]);
        out[text->size()] = 0;
        return 0;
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
        Call("event", {event});
        Get().events.push_back(event);
        return 0;
    }
    static DWORD WINAPI Language(HANDLE, DWORD what, const JcLanguageRecord* record) {
        if (record)
            Call("language", {what, record->size, record->primary, record->sublanguage});
        else
            Call("language", {what});
        return 0;
    }
    static DWORD WINAPI SetMode(HANDLE, DWORD a, DWORD b) {
        Call("set mode", {a, b});
        return 0;
    }
    static DWORD WINAPI GetValue(HANDLE, DWORD code, DWORD, DWORD, void* buffer, DWORD size, DWORD* needed) {
        Call("get value", {code});
        if (needed) *needed = 0;
        if (!Get().hasDeviceWord) return ERROR_NOT_SUPPORTED;
        if (needed) *needed = 4;
        if (!buffer || size < 4) return JC_E_MORE_DATA;
        std::memcpy(buffer, &Get().deviceWord, 4);
        return 0;
    }
    static DWORD WINAPI Flags(HANDLE, DWORD type, DWORD* flags) {
        if (flags) *flags = Held(type) ? JC_FLAG_HAS_VALUE : 0;
        return 0;
    }
    static DWORD WINAPI GetInterface(DWORD version, void** table, ULONG_PTR) {
        static JcInterface interface = {Open, Close, GetItem, SetItem, SendEvent, Language, SetMode, GetValue, Flags};
        Call("interface", {version});
        if (version != JC_VERSION && version != JC_VERSION_BASIC) return ERROR_NOT_SUPPORTED;
        *table = &interface;
        return 0;
    }
    static void WINAPI Dispose(void*, ULONG_PTR, ULONG_PTR) { Call("dispose"); }

    // The recorder as the module of that path, emptied.
    static void Register(const std::u16string& path) {
        Get().Clear();
        plattest::RegisterModule(path, {{"JCGetInterface", reinterpret_cast<void*>(&GetInterface)},
                                        {"JCDisposeInterface", reinterpret_cast<void*>(&Dispose)}});
    }
};

}  // namespace uitest
