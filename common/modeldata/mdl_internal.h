// Helpers shared by the model description compiler's files; nothing outside
// common/modeldata includes this.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/modeldata/model_compile.h"
#include "common/modeldata/modeldata.h"

// ---- Bytes of a class ----
// The first byte in [q, e) outside the class (MDL_CC_KEYWORD or MDL_CC_OPTION), e
// when none: looked at 16 bytes at a time, the last few one by one.
const BYTE* MdlEndOfRun(const BYTE* q, const BYTE* e, BYTE cls);

// ---- Names ----
// A name of the description: its text (length bytes, often inside a longer value
// with no zero after them) and the hash of those bytes, worked out once and
// handed to every table asked for it.
struct MdlName {
    const char* text;
    DWORD length;
    DWORD hash;
};
// The hash of the name tables; it lives only in memory, never in an image.
DWORD MdlHashName(const char* text, size_t length);
inline MdlName MdlNameOf(const char* text, size_t length) {
    return MdlName{text, DWORD(length), MdlHashName(text, length)};
}
inline MdlName MdlNameOf(const char* text) { return MdlNameOf(text, std::strlen(text)); }
// Whether n bytes at a and b are equal, compared eight or four at a time (the
// last word overlapping the one before) without reading beyond either.
inline bool MdlSameBytes(const char* a, const char* b, size_t n) {
    auto word = [](const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    auto half = [](const char* p) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (word(a + i) != word(b + i)) return false;
        return word(a + n - 8) == word(b + n - 8);
    }
    if (n >= 4) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}
inline bool MdlSameName(const MdlName& a, const char* text, DWORD length, DWORD hash) {
    return a.hash == hash && a.length == length && MdlSameBytes(a.text, text, length);
}

// ---- Names of the symbol tables ----
struct MdlSettingSymbol {
    WORD itemId;
    WORD key;
};
BOOL MdlFindSetting(const MdlName& name, MdlSettingSymbol* out);
BOOL MdlFindOptionCode(const MdlName& name, WORD* code);
BOOL MdlFindDialogId(const MdlName& name, WORD* id);
// A control symbol's window control id, within the dialog when one is given.
BOOL MdlFindControlId(const MdlName& name, WORD dialogId, WORD* id);
BOOL MdlFindMessageKey(const MdlName& name, WORD* key);
BOOL MdlFindMessageKey(const char* name, WORD* key);
// The same by a zero-ended text; a null name is not found.
BOOL MdlFindSetting(const char* name, MdlSettingSymbol* out);
BOOL MdlFindOptionCode(const char* name, WORD* code);
BOOL MdlFindDialogId(const char* name, WORD* id);
BOOL MdlFindControlId(const char* name, WORD dialogId, WORD* id);

// ---- Memory of one compilation: zeroed records that live as long as the unit ----
void* MdlAlloc(ModelCompileUnit* unit, size_t bytes);
template <class T>
T* MdlNew(ModelCompileUnit* unit) {
    return static_cast<T*>(MdlAlloc(unit, sizeof(T)));
}
// A growable list held in global memory while a statement is read or an image
// written; the writer uses it as a stack (Truncate drops what was pushed last).
template <class T>
class MdlTempList {
public:
    MdlTempList() = default;
    MdlTempList(const MdlTempList&) = delete;
    MdlTempList& operator=(const MdlTempList&) = delete;
    ~MdlTempList() {
        if (items_) GlobalFree(items_);
    }
    bool Push(const T& item) {
        if (count_ == cap_) {
            DWORD cap = cap_ ? cap_ * 2 : 16;
            auto* grown = static_cast<T*>(GlobalAlloc(GPTR, SIZE_T(cap) * sizeof(T)));
            if (!grown) return false;
            if (items_) {
                std::memcpy(static_cast<void*>(grown), items_, SIZE_T(count_) * sizeof(T));
                GlobalFree(items_);
            }
            items_ = grown;
            cap_ = cap;
        }
        items_[count_++] = item;
        return true;
    }
    DWORD count() const { return count_; }
    void Truncate(DWORD count) {
        if (count < count_) count_ = count;
    }
    const T& operator[](DWORD i) const { return items_[i]; }
    T& operator[](DWORD i) { return items_[i]; }
    // A copy owned by the unit (null for an empty list or no memory).
    T* CopyTo(ModelCompileUnit* unit) const {
        if (!count_) return nullptr;
        auto* copy = static_cast<T*>(MdlAlloc(unit, SIZE_T(count_) * sizeof(T)));
        if (copy) std::memcpy(static_cast<void*>(copy), items_, SIZE_T(count_) * sizeof(T));
        return copy;
    }

private:
    T* items_ = nullptr;
    DWORD count_ = 0;
    DWORD cap_ = 0;
};

// Copy of length bytes with a terminator; null when memory is short.
char* MdlCopyText(ModelCompileUnit* unit, const char* text, size_t length);
// Next quoted text of the value, unquoted, as a copy owned by the unit; null when
// there is none, it is empty, or memory is short (position unchanged then).
char* MdlTakeQuotedText(ModelCompileUnit* unit, TokenBuffer* value, char* next, DWORD* length);
// Skips blanks and line ends; the byte at the position (0 at the end), not consumed.
char MdlPeekByte(TokenBuffer* value);
// Skips blanks only; the byte at the position (0 at the end), not consumed.
char MdlPeekInLine(TokenBuffer* value);

// ---- Object names of one compilation ----
enum MdlObjectKind {
    MDL_OBJ_JUDGE = 0,
    MDL_OBJ_ITEM,
    MDL_OBJ_ACTION,
    MDL_OBJ_TRANSACT,
    MDL_OBJ_ALERT_ACTION,
    MDL_OBJ_ALERT,
    MDL_OBJ_KINDS,
};
// The first declared name wins; 0 on a memory failure.
BOOL MdlAddObjectName(ModelCompileUnit* unit, const MdlName& name, LONG number, MdlObjectKind kind);
// Number of the first object of the kind with that name, 0 when none.
LONG MdlLookupObjectName(ModelCompileUnit* unit, const MdlName& name, MdlObjectKind kind);
// A reference slot of one kind: its own prefix keeps the whole value, another
// prefix or NULL give 0, a name is looked up in the kind's list.
DWORD MdlResolveRef(ModelCompileUnit* unit, const MdlName& text, MdlObjectKind kind);
// The first compiled Judge with that number, null when none.
JudgeEntry* MdlFindJudge(ModelCompileUnit* unit, LONG number);
// The first node with the item id (slot first), null when none.
ModelNode* MdlFindNodeByItem(ModelCompileUnit* unit, WORD itemId);

// ---- Rule statement handlers: 1 stored, 0 failed ----
int MdlHandleJudge(ModelCompileUnit* unit, ModelStatement* st);
int MdlHandleItem(ModelCompileUnit* unit, ModelStatement* st);
int MdlHandleAction(ModelCompileUnit* unit, ModelStatement* st);
int MdlHandleTransact(ModelCompileUnit* unit, ModelStatement* st);
int MdlHandleAlertAction(ModelCompileUnit* unit, ModelStatement* st);
int MdlHandleAlert(ModelCompileUnit* unit, ModelStatement* st);
int MdlHandleExclusive(ModelCompileUnit* unit, ModelStatement* st);
