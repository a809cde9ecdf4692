// Helpers shared by the printer-data files of common/persist only.
#pragma once

#include "common/persist/persist.h"

namespace prs {

// Stored values are little-endian whatever the machine.
inline uint32_t Get16(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t Get32(const BYTE* p) { return Get16(p) | Get16(p + 2) << 16; }
inline void Put16(BYTE* p, uint32_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
inline void Put32(BYTE* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// A descriptor keyed with a group name and typed as the group's value type (its
// length and block kept) for a scope; put back on every path.
class GroupKeyed {
public:
    GroupKeyed(ItemDescriptor* item, LPCWSTR name, DWORD valueType)
        : item_(item), key_(item->iniKey), typeWord_(item->typeWord) {
        item->iniKey = name;
        item->typeWord = (typeWord_ & ~(uint64_t(0x3f) << 24)) | (uint64_t(valueType & 0x3f) << 24);
    }
    ~GroupKeyed() {
        item_->iniKey = key_;
        item_->typeWord = typeWord_;
    }
    GroupKeyed(const GroupKeyed&) = delete;
    GroupKeyed& operator=(const GroupKeyed&) = delete;

private:
    ItemDescriptor* item_;
    LPCWSTR key_;
    uint64_t typeWord_;
};

// The key names of the printer's section of one settings INI, read once for a walk
// over many items, so that an item whose key is not there reads as missing without
// a profile read of its own. Names match loosely (ASCII letters without regard to
// case, any other name as a possible match), so an item whose key may be there is
// always read. Forget() drops the names after anything that may have written the file.
// Without a drive path every item is read as it stands. The usual list fits the
// walk's own buffer; only a longer one takes heap blocks.
class IniKeys {
public:
    IniKeys(SettingsContext* ctx, LPCWSTR path) : ctx_(ctx), path_(path) {}
    ~IniKeys() { Forget(); }
    IniKeys(const IniKeys&) = delete;
    IniKeys& operator=(const IniKeys&) = delete;
    // Whether PrsReadIniItem may find a value for item in the file.
    bool MayHold(const ItemDescriptor* item);
    void Forget();

    static constexpr DWORD kFirstNamesCch = 4096;

private:
    SettingsContext* ctx_;
    LPCWSTR path_;
    LPWSTR names_ = nullptr;  // double-terminated list, in first_ or a heap block
    bool read_ = false;
    bool whole_ = false;  // the names were read in full
    WCHAR first_[kFirstNamesCch];  // left unset: only a list read in full is looked at
};

// A change of keys of an INI file made from what was read from it, such as an entry
// added to one of the user's lists and the list's count. The global mutex is held
// from the edit's start to its end, so that no other process changes the file
// between the reads and the write, and every key set is written in one rewrite of
// the file: readers see all of the change or none of it.
class IniEdit {
public:
    IniEdit(SettingsContext* ctx, LPCWSTR path) : hold_(ctx), ctx_(ctx), path_(path) {}
    ~IniEdit();
    IniEdit(const IniEdit&) = delete;
    IniEdit& operator=(const IniEdit&) = delete;

    // The key's new value, in the (cleaned) section; false when it cannot be held.
    bool Set(LPCWSTR section, LPCWSTR key, LPCWSTR value);
    bool SetNumber(LPCWSTR section, LPCWSTR key, int32_t value);
    // Writes every key set; true when nothing was set. Nothing is written after a Set
    // that failed.
    BOOL Commit();

private:
    struct Section {
        WCHAR name[STG_PRINTER_NAME_CCH];
        CmnIniText text;
        DWORD position;
    };
    static constexpr int kSections = CMN_INI_MERGE_LIMIT;

    CmnGlobalMutexHold hold_;
    SettingsContext* ctx_;
    LPCWSTR path_;
    Section* sections_[kSections] = {};
    int count_ = 0;
    bool failed_ = false;
};

// The path of "Orbek.ini" in the settings folder into a buffer of CMN_PATH_CCH
// characters; false when it cannot be formed.
bool OrbekPath(SettingsContext* ctx, LPWSTR path);

}  // namespace prs
