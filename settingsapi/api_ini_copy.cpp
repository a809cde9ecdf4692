// The copy of the printer's settings INI that a status set keeps until it stands. Handlers
// and the set's own steps write keys of that file at once (the print method, preview
// printing, the action word, the work items); a refused set gives every key back:
// keys it added go, keys it changed or removed get their old text. Keys other processes
// changed meanwhile and the set did not touch stay as they are.
#include <cstring>

#include "settingsapi/api.h"

namespace {

constexpr DWORD kFirstCch = 4096;
constexpr DWORD kMostCch = DWORD(1) << 24;

// One section as the copy keeps it: its name and its "key=value" entries.
struct SectionCopy {
    LPWSTR name;
    LPWSTR entries;
};

// A double-zero-terminated list as the profile call gives it, whole, or null without
// memory. The call answers its capacity less 2 when it had to cut the list.
template <class Read>
LPWSTR ReadList(Read read) {
    for (DWORD cch = kFirstCch; cch <= kMostCch; cch *= 2) {
        auto* text = static_cast<LPWSTR>(StgAllocZero(cch * sizeof(WCHAR)));
        if (!text) return nullptr;
        if (read(text, cch) < cch - 2) return text;
        StgFree(text);
    }
    return nullptr;
}

LPWSTR ReadSectionNames(LPCWSTR path) {
    return ReadList([&](LPWSTR text, DWORD cch) { return GetPrivateProfileSectionNamesW(text, cch, path); });
}

LPWSTR ReadSection(LPCWSTR section, LPCWSTR path) {
    return ReadList([&](LPWSTR text, DWORD cch) { return GetPrivateProfileSectionW(section, text, cch, path); });
}

// The next string of a double-zero-terminated list, or null at its end.
LPCWSTR Next(LPCWSTR at) { return at[lstrlenW(at) + 1] ? at + lstrlenW(at) + 1 : nullptr; }
LPCWSTR First(LPCWSTR list) { return list && list[0] ? list : nullptr; }

// The length of an entry's key (up to its '='), or -1 for an entry without one.
int KeyLength(LPCWSTR entry) {
    for (int i = 0; entry[i]; ++i)
        if (entry[i] == u'=') return i;
    return -1;
}

WCHAR Folded(WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - u'a' + u'A') : c; }

// The entry of the list whose key is the entry's key (ASCII letters of either case), or
// null.
LPCWSTR FindKey(LPCWSTR list, LPCWSTR entry, int length) {
    for (LPCWSTR e = First(list); e; e = Next(e)) {
        if (KeyLength(e) != length) continue;
        int i = 0;
        while (i < length && Folded(e[i]) == Folded(entry[i])) ++i;
        if (i == length) return e;
    }
    return nullptr;
}

bool HasName(LPCWSTR names, LPCWSTR name) {
    for (LPCWSTR s = First(names); s; s = Next(s))
        if (lstrcmpiW(s, name) == 0) return true;
    return false;
}

// Writes one entry's key with the value the entry gives, or removes the key.
void PutKey(LPCWSTR section, LPCWSTR entry, int length, LPCWSTR value, LPCWSTR path) {
    WCHAR key[CMN_PATH_CCH];
    if (length >= int(CMN_PATH_CCH)) return;
    memcpy(key, entry, size_t(length) * sizeof(WCHAR));
    key[length] = 0;
    WritePrivateProfileStringW(section, key, value, path);
}

// The section's keys as the copy holds them: added keys removed, the others given
// their old text.
void RestoreSection(LPCWSTR section, LPCWSTR old, LPCWSTR path) {
    LPWSTR now = ReadSection(section, path);
    if (!now) return;
    for (LPCWSTR e = First(now); e; e = Next(e)) {
        const int length = KeyLength(e);
        if (length > 0 && !FindKey(old, e, length)) PutKey(section, e, length, nullptr, path);
    }
    for (LPCWSTR e = First(old); e; e = Next(e)) {
        const int length = KeyLength(e);
        if (length <= 0) continue;
        LPCWSTR current = FindKey(now, e, length);
        if (!current || lstrcmpW(current + length + 1, e + length + 1) != 0)
            PutKey(section, e, length, e + length + 1, path);
    }
    StgFree(now);
}

}  // namespace

struct ApiIniCopy {
    WCHAR path[CMN_PATH_CCH];
    LPWSTR names;
    SectionCopy* sections;
    int count;
    BYTE* bytes;  // the file as it was; null when there was none
    DWORD size;
};

namespace {

// The file's bytes, or null when it cannot be read (or is larger than a settings file
// can be).
BYTE* ReadBytes(LPCWSTR path, DWORD* size) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD high = 0;
    const DWORD length = GetFileSize(file, &high);
    BYTE* bytes = high == 0 && length < kMostCch ? static_cast<BYTE*>(StgAllocZero(length + 1)) : nullptr;
    if (bytes && CmnReadFileBytes(file, bytes, length) != int(length)) {
        StgFree(bytes);
        bytes = nullptr;
    }
    CloseHandle(file);
    *size = length;
    return bytes;
}

void FreeCopy(ApiIniCopy* copy) {
    if (!copy) return;
    StgFree(copy->bytes);
    for (int i = 0; i < copy->count; ++i) StgFree(copy->sections[i].entries);
    StgFree(copy->sections);
    StgFree(copy->names);
    StgFree(copy);
}

const SectionCopy* FindSection(const ApiIniCopy* copy, LPCWSTR name) {
    for (int i = 0; i < copy->count; ++i)
        if (lstrcmpiW(copy->sections[i].name, name) == 0) return &copy->sections[i];
    return nullptr;
}

}  // namespace

ApiIniCopy* ApiSaveIniCopy(SettingsContext* ctx) {
    auto* copy = static_cast<ApiIniCopy*>(StgAllocZero(sizeof(ApiIniCopy)));
    if (!copy) return nullptr;
    LPCWSTR path = ctx ? CmnGetSettingsIniPath(ctx) : nullptr;
    if (!path || !path[0] || lstrlenW(path) >= int(CMN_PATH_CCH)) return copy;
    lstrcpyW(copy->path, path);
    CmnGlobalMutexHold hold(ctx);
    copy->bytes = ReadBytes(copy->path, &copy->size);
    copy->names = ReadSectionNames(copy->path);
    int count = 0;
    for (LPCWSTR s = copy->names ? First(copy->names) : nullptr; s; s = Next(s)) ++count;
    copy->sections = static_cast<SectionCopy*>(StgAllocZero(sizeof(SectionCopy) * size_t(count + 1)));
    if (!copy->names || !copy->sections) {
        FreeCopy(copy);
        return nullptr;
    }
    for (LPCWSTR s = First(copy->names); s; s = Next(s)) {
        SectionCopy& section = copy->sections[copy->count];
        section.name = const_cast<LPWSTR>(s);
        section.entries = ReadSection(s, copy->path);
        if (!section.entries) {
            FreeCopy(copy);
            return nullptr;
        }
        ++copy->count;
    }
    return copy;
}

void ApiRestoreIniCopy(SettingsContext* ctx, ApiIniCopy* copy, BOOL restore) {
    CmnFolderHold folder;
    if (copy && restore && copy->path[0] && CmnHoldFolderOf(copy->path, &folder)) {
        CmnGlobalMutexHold hold(ctx);
        // Sections the set made go whole; the others get their keys back.
        LPWSTR now = ReadSectionNames(copy->path);
        if (now) {
            for (LPCWSTR s = First(now); s; s = Next(s)) {
                if (const SectionCopy* old = FindSection(copy, s))
                    RestoreSection(s, old->entries, copy->path);
                else
                    WritePrivateProfileStringW(s, nullptr, nullptr, copy->path);
            }
            // Sections the set removed come back whole.
            for (int i = 0; i < copy->count; ++i) {
                const SectionCopy& old = copy->sections[i];
                if (!HasName(now, old.name)) WritePrivateProfileSectionW(old.name, old.entries, copy->path);
            }
            StgFree(now);
        }
        // The keys are now as they were; a save that wrote a section anew may still have
        // moved it. The file as it was holds the same keys in their old places.
        DWORD size = 0;
        BYTE* bytes = copy->bytes ? ReadBytes(copy->path, &size) : nullptr;
        if (bytes && (size != copy->size || memcmp(bytes, copy->bytes, size) != 0)) {
            const CmnByteRun run{copy->bytes, copy->size};
            CmnWriteWholeFile(copy->path, &run, 1);
        }
        StgFree(bytes);
    }
    FreeCopy(copy);
}
