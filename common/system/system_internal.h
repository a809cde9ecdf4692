// Helpers of the common library's system utilities that its other folders share as
// well: text views and lengths, paths in fixed storage and the writer that builds
// them, the Windows, system and driver folders, and a module's export by its type.
#pragma once

#include <string_view>

#include "common/system/system.h"

// True the first time this process asks about an entry of that identity (volume, file
// index, creation time), whichever of the driver's modules asks: the holds report each
// link or unusable file once per process. The last error is kept.
bool CmnIsFirstReportOf(const BY_HANDLE_FILE_INFORMATION& entry);

// The driver's settings folders (cmn_driver_folders.cpp): each folder the library
// works out as one (the common settings folder, a served printer's, the user's own,
// the settings INI's) is noted, and a path at or below a noted folder, however spelled,
// is a file of the driver's folders, which is read only judged (CmnJudgeRead). Should
// more folders come than the library keeps, every path counts as one. The last error
// is kept.
void CmnNoteDriverFolder(std::u16string_view folder);
bool CmnIsDriverFolderFile(LPCWSTR path);

namespace cmn {

inline int Len(LPCWSTR s) {
    int n = 0;
    if (s) {
        while (s[n]) ++n;
    }
    return n;
}

inline std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// Copies text with its terminator when it fits the capacity; otherwise empties the
// destination (when it has room for that) and answers false. Paths are never cut.
inline bool CopyFits(LPWSTR dst, DWORD capacity, std::u16string_view text) {
    if (!dst || capacity == 0) return false;
    if (text.size() >= capacity) {
        dst[0] = 0;
        return false;
    }
    text.copy(dst, text.size());
    dst[text.size()] = 0;
    return true;
}

inline void Clear(LPWSTR dst, DWORD capacity) {
    if (dst && capacity) dst[0] = 0;
}

// A folder or path of fewer than CMN_PATH_CCH characters in fixed storage, so that
// working with paths never allocates. Empty when unknown.
struct Path {
    WCHAR text[CMN_PATH_CCH] = {};
    DWORD length = 0;
    bool tooLong = false;  // empty because the text did not fit

    bool Empty() const { return length == 0; }
    std::u16string_view View() const { return {text, length}; }
    // Takes the text when it is shorter than CMN_PATH_CCH; otherwise stays empty.
    bool Assign(std::u16string_view s) {
        length = 0;
        text[0] = 0;
        tooLong = s.size() >= CMN_PATH_CCH;
        if (tooLong) return false;
        s.copy(text, s.size());
        length = DWORD(s.size());
        text[length] = 0;
        return true;
    }
};

// Writes a text piece by piece into a caller's buffer of `capacity` characters from
// position `start` on. A text that does not fit is never cut: Finish then empties
// the buffer (when it has room for that). No piece may lie in the buffer at or
// behind the position written.
class PathWriter {
public:
    PathWriter(LPWSTR dst, DWORD capacity, DWORD start = 0)
        : dst_(dst), capacity_(capacity), size_(start), fits_(dst && start < capacity) {}

    PathWriter& Add(std::u16string_view piece) {
        if (fits_ && piece.size() < size_t(capacity_ - size_)) {
            piece.copy(dst_ + size_, piece.size());
            size_ += DWORD(piece.size());
        } else {
            fits_ = false;
        }
        return *this;
    }
    PathWriter& Add(char16_t c) { return Add(std::u16string_view(&c, 1)); }
    // folder, "\", name.
    PathWriter& Join(std::u16string_view folder, std::u16string_view name) { return Add(folder).Add(u'\\').Add(name); }

    // Terminates the text; false (the buffer emptied) when it did not fit.
    bool Finish() {
        if (!fits_) {
            Clear(dst_, capacity_);
            return false;
        }
        dst_[size_] = 0;
        return true;
    }

private:
    LPWSTR dst_;
    DWORD capacity_;
    DWORD size_;
    bool fits_;
};

// Case-insensitive (ASCII) test of a prefix.
inline bool StartsWithNoCase(LPCWSTR s, std::u16string_view prefix) {
    if (!s) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = s[i], b = prefix[i];
        if (!a) return false;
        if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
        if (a != b) return false;
    }
    return true;
}

// An export of a module as the function type the caller knows it by.
template <class F>
F ProcAs(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The Windows and system folders (empty when they cannot be read or do not fit).
Path WindowsDir();
Path SystemDir();
// The folder of the printer's driver file ending in "\" (empty when unknown).
Path DriverFolderOf(HANDLE printer);
// The printer handle a context was opened for (null without a context).
HANDLE PrinterOf(SettingsContext* ctx);

// The process locks and the global mutex, made at a module's attach and released at
// its detach (cmn_locks.cpp): creates both locks where missing and answers the
// result for lock 2; deletes them and closes the mutex.
BOOL CreateProcessLocks();
void DeleteProcessLocks();

}  // namespace cmn
