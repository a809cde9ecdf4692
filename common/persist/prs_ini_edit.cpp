// Changes of several keys of an INI file, read and written under the global mutex and
// written in one rewrite of the file (prs_internal.h).
#include "common/persist/prs_internal.h"

namespace prs {

IniEdit::~IniEdit() {
    for (int i = 0; i < count_; ++i) {
        CmnIniTextFree(&sections_[i]->text);
        StgFree(sections_[i]);
    }
}

bool IniEdit::Set(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    if (failed_) return false;
    failed_ = true;
    if (!section || !key || !key[0] || lstrlenW(section) >= STG_PRINTER_NAME_CCH) return false;
    WCHAR name[STG_PRINTER_NAME_CCH];
    lstrcpynW(name, section, STG_PRINTER_NAME_CCH);
    CmnCleanSectionName(name);
    Section* at = nullptr;
    for (int i = 0; i < count_ && !at; ++i) {
        if (lstrcmpiW(sections_[i]->name, name) == 0) at = sections_[i];
    }
    if (!at) {
        if (count_ == kSections) return false;
        at = static_cast<Section*>(StgAllocZero(sizeof(Section)));
        if (!at) return false;
        if (!CmnIniTextInit(&at->text)) {
            StgFree(at);
            return false;
        }
        lstrcpynW(at->name, name, STG_PRINTER_NAME_CCH);
        sections_[count_++] = at;
    }
    if (!CmnIniImageAddKey(&at->position, key, value ? value : u"", &at->text)) return false;
    failed_ = false;
    return true;
}

bool IniEdit::SetNumber(LPCWSTR section, LPCWSTR key, int32_t value) {
    WCHAR digits[16];
    wsprintfW(digits, u"%d", value);
    return Set(section, key, digits);
}

BOOL IniEdit::Commit() {
    if (failed_ || !path_ || !path_[0]) return FALSE;
    if (count_ == 0) return TRUE;
    CmnIniSectionKeys keys[kSections];
    for (int i = 0; i < count_; ++i) keys[i] = {sections_[i]->name, sections_[i]->text.bytes, sections_[i]->position};
    // Writes of the profile functions still cached must reach the file first.
    CmnIniFlush(path_);
    return CmnIniFileMergeSections(ctx_, path_, keys, count_);
}

}  // namespace prs
