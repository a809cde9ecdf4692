// What the status handlers share among themselves: refusals, item reads and writes, the
// model's value test, the versions of a record, its ANSI text fields, lengths in tenths of a
// millimetre, the value lists of capabilities and the line breaks of preset comments.
#pragma once

#include <cstring>

#include "settingsapi/api.h"

namespace apistatus {

constexpr LONG kRecordSize = 32;
constexpr DWORD kSwitchOffset = 28;

// The call's error code set, and the refusal -1.
inline LONG Refuse(SettingsContext* ctx, DWORD code) {
    ApiSetLastError(ctx, code);
    return -1;
}

inline uint64_t Item(SettingsContext* ctx, WORD item) { return StgGetItemValue(ctx, item, nullptr); }
inline void Put(SettingsContext* ctx, WORD item, uint64_t value) { StgSetItemValue(ctx, item, value); }
// The model's answer 1 for the value of the item; its answers 0, 2 and 3 refuse.
inline bool Allowed(SettingsContext* ctx, WORD item, DWORD value) {
    return DmIsItemValueAllowed(item, LONG(value), ctx) == 1;
}
inline DWORD U32(const void* record, DWORD offset) { return ApiRecordU32(record, offset); }
inline void PutU32(void* record, DWORD offset, DWORD value) { ApiPutRecordU32(record, offset, value); }
// The value a record carries at offset 4.
inline DWORD Value(const void* record) { return U32(record, 4); }
inline bool ZeroOrOne(DWORD value) { return value <= 1; }

// The version a record is handled as: 0 as the first, one above the newest as the
// newest, so that no lookup goes past the id's rows.
inline DWORD RecordVersion(DWORD version, DWORD newest) {
    if (version == 0) return 1;
    return version > newest ? newest : version;
}
// Whether the active level offers a version, from the lowest level of each version.
template <size_t N>
bool LevelOffers(const LONG (&levels)[N], DWORD version) {
    return ApiGetActiveLevel() >= levels[RecordVersion(version, N) - 1];
}

// ANSI text of a record field or of a text item, taken up to its terminator and never
// beyond the bytes it has; always terminated.
class AnsiText {
public:
    AnsiText(const char* at, size_t size) {
        const size_t n = at ? strnlen(at, size < kMax ? size : kMax) : 0;
        if (n) memcpy(text_, at, n);
        text_[n] = 0;
    }
    const char* get() const { return text_; }
    size_t length() const { return strlen(text_); }
    bool empty() const { return text_[0] == 0; }

private:
    static constexpr size_t kMax = 520;
    char text_[kMax + 1];
};

// A text field of size bytes of a caller's record.
inline AnsiText RecordText(const void* record, DWORD offset, DWORD size) {
    return AnsiText(static_cast<const char*>(record) + offset, size);
}
// The text of a text item, up to its length; empty for a missing item.
inline AnsiText ItemText(SettingsContext* ctx, WORD id) {
    const ItemDescriptor* item = StgFindItem(ctx, id);
    const char* at = item ? reinterpret_cast<const char*>(StgItemAddress(ctx, item)) : nullptr;
    return AnsiText(at, item ? STG_TYPE_LENGTH(item->typeWord) : 0);
}

inline void PutText(SettingsContext* ctx, WORD item, const char* text) {
    StgSetItemValue(ctx, item, uint64_t(uintptr_t(text)));
}
// A text into a record's field of size bytes: the field zeroed, then the text cut to
// size - 1 bytes.
inline void PutRecordText(void* record, DWORD offset, DWORD size, const char* text) {
    char* field = static_cast<char*>(record) + offset;
    memset(field, 0, size);
    const size_t n = strnlen(text, size - 1);
    memcpy(field, text, n);
}

// A preset comment's "\n", written as backslash and n, becomes CR LF in place.
inline void ExpandLineBreaks(char* text) {
    for (char* p = text; p[0] && p[1]; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            p[0] = '\r';
            p[1] = '\n';
            ++p;
        }
    }
}

// A 32-byte record's value at offset 4 and, at 8, a second value or, at 28, the switch.
inline LONG PutPair(void* record, uint64_t first, uint64_t second) {
    if (!record) return kRecordSize;
    PutU32(record, 4, DWORD(first));
    PutU32(record, 8, DWORD(second));
    return kRecordSize;
}
inline LONG PutSwitched(void* record, uint64_t value, uint64_t on) {
    if (!record) return kRecordSize;
    PutU32(record, 4, DWORD(value));
    PutU32(record, kSwitchOffset, DWORD(on));
    return kRecordSize;
}

// Tenths of a millimetre to 1200-dpi units (rounded down to an even count) and back
// (rounded up), whatever the display unit.
inline DWORD TenthMmToDots(DWORD value) { return StgUserUnitsToDots(STG_UNIT_TENTH_MM, value, 1200); }
inline DWORD DotsToTenthMm(uint64_t dots) { return StgDotsToUserUnits(STG_UNIT_TENTH_MM, LONG(dots), 1200); }

// A capability answers when it gives neither 0 nor -1.
inline bool CapsAnswers(SettingsContext* ctx, long id) {
    const LONG answer = ApiQueryCapability(ctx, id, nullptr);
    return answer != 0 && answer != -1;
}

// The values a capability lists; failed() when the list could not be held.
class CapsList {
public:
    CapsList(SettingsContext* ctx, long id);
    ~CapsList() { StgFree(values_); }
    CapsList(const CapsList&) = delete;
    CapsList& operator=(const CapsList&) = delete;
    bool failed() const { return failed_; }
    LONG count() const { return count_; }
    bool Holds(LONG value) const;

private:
    LONG* values_ = nullptr;
    LONG count_ = 0;
    bool failed_ = false;
};

// Handlers of a status whose record carries one value of the status's main item at
// offset 4: the set refuses a value the model does not allow for the item; the verify
// compares the item with it; the get reads the item.
LONG SetMainValue(SettingsContext* ctx, DWORD id, void* record, BYTE* changed, DWORD mode);
LONG VerifyMainValue(SettingsContext* ctx, DWORD id, void* record, BYTE* changed, DWORD mode);
LONG GetMainValue(SettingsContext* ctx, DWORD id, void* record, DWORD version);

}  // namespace apistatus
