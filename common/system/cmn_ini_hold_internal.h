// A file held in memory for a run of section rewrites (the common library's own).
#pragma once

#include "common/system/system.h"

// A file read once and held in memory while this thread rewrites sections of it:
// CmnIniFileReplaceSection, CmnIniFileMergeSection(s) and CmnLoadIniImage work on the
// bytes held when given the path as it was held, and the file is written once, when
// Commit is called or the hold ends, and only when the bytes changed: rewrites that
// leave the bytes as they were read (a section put first as it stood, with a key
// added back that the rewrite had left out) write nothing. A large file that
// several steps rewrite in turn (the preset copy that holds a section for every
// printer) is so read and written once. The profile functions still see the file on
// disk: commit before a profile call on it. A file that cannot be read (but for a
// missing one, held as empty) is not held; holds do not nest.
class CmnIniFileHold {
public:
    // sections (count of them, up to CMN_INI_SECTION_NAMES) are looked for in the
    // bytes as they are read (see SectionsPresent).
    CmnIniFileHold(SettingsContext* ctx, LPCWSTR path, const LPCWSTR* sections = nullptr, int count = 0);
    ~CmnIniFileHold() { Commit(); }
    CmnIniFileHold(const CmnIniFileHold&) = delete;
    CmnIniFileHold& operator=(const CmnIniFileHold&) = delete;
    // Reads the file again (nothing changed may be held).
    void Reload();
    // Writes the bytes held when they changed, and ends the hold. False when the write
    // failed (the system error code is the last error and the context's last status).
    BOOL Commit();
    // The bytes held (null when nothing is), ending in a zero byte behind size.
    LPCSTR bytes() const { return active_ ? bytes_ : nullptr; }
    DWORD size() const { return size_; }
    // CmnIniBytesMayHaveSections of the bytes as read for the sections given at the
    // hold, looked at while they were read.
    DWORD SectionsPresent() const { return present_; }
    // CmnIniBytesAreCanonical of the bytes held: from the look made while they were
    // read where the bytes held are new bytes in front of a tail of them.
    BOOL BytesAreCanonical() const;

private:
    friend struct CmnIniHeldAccess;
    SettingsContext* ctx_;
    WCHAR path_[CMN_PATH_CCH] = {};
    const LPCWSTR* sections_ = nullptr;
    int sectionCount_ = 0;
    DWORD present_ = 0;
    bool canonicalRead_ = false;  // the bytes as read are canonical
    LPSTR block_ = nullptr;  // the block the bytes are in, with room in front of them
    LPSTR bytes_ = nullptr;
    DWORD size_ = 0;
    bool active_ = false;
    bool changed_ = false;
    // While the bytes held are new bytes in front of the file's own from tailAt_ on,
    // still where they were read (every rewrite put a section first), head_ holds
    // the file's bytes in front of tailAt_ as read: the bytes are the file's again
    // when that many new bytes in front are those.
    bool traced_ = false;
    LPSTR read_ = nullptr;  // where the file's bytes were read, in block_
    DWORD readSize_ = 0;
    DWORD tailAt_ = 0;
    LPSTR head_ = nullptr;
};
