// The checked reader of resource templates (dialogs and menus): every field is
// read against the template's size.
#pragma once

#include <cstring>
#include <string>

#include "platform/internal.h"

namespace plat::user {

// Reads a template from memory; every field is checked against the size when
// one is known (a resource), else read as the caller laid it out.
class TemplateReader {
public:
    TemplateReader(const BYTE* base, size_t size) : base_(base), size_(size) {}
    bool ok() const { return ok_; }
    WORD Word() {
        WORD v = 0;
        Read(&v, 2);
        return v;
    }
    DWORD Dword() {
        DWORD v = 0;
        Read(&v, 4);
        return v;
    }
    BYTE Byte() {
        BYTE v = 0;
        Read(&v, 1);
        return v;
    }
    std::u16string Text() {
        std::u16string s;
        for (;;) {
            WORD c = Word();
            if (!ok_ || c == 0) break;
            s += char16_t(c);
            if (s.size() > 0x10000) {
                ok_ = false;
                break;
            }
        }
        return s;
    }
    // A name field: none, an ordinal, or a text.
    void NameOrOrdinal(std::u16string* text, WORD* ordinal, bool* isOrdinal) {
        WORD first = Word();
        *isOrdinal = false;
        if (first == 0) return;
        if (first == 0xFFFF) {
            *ordinal = Word();
            *isOrdinal = true;
            return;
        }
        pos_ -= 2;
        *text = Text();
    }
    void AlignDword() { pos_ = (pos_ + 3) & ~size_t(3); }
    const BYTE* Here() const { return base_ + pos_; }
    void Skip(size_t n) {
        if (pos_ + n > size_) ok_ = false;
        pos_ += n;
    }

private:
    void Read(void* out, size_t n) {
        if (!ok_ || pos_ + n > size_) {
            ok_ = false;
            return;
        }
        std::memcpy(out, base_ + pos_, n);
        pos_ += n;
    }
    const BYTE* base_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace plat::user
