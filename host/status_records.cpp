// The value records of the driver API's statuses, field by field, as the settings
// module's public interface lays them out (offset 0 of every record is its version).
#include "host/status_records.h"

#include <algorithm>
#include <cstring>

#include "host/host.h"

namespace host {

namespace {

using K = RecordFieldKind;

// The defaults fit the common record, whose 32-bit value follows the four version bytes directly.
// The size stays 0 because FieldBytes reads it for text fields alone.
constexpr RecordField Value(uint16_t offset = 4, K kind = K::U32) { return {"", offset, kind, 0, 1, kFieldBoth}; }
// A field added by a later record version names that version here: "orientation" of status 7 at
// offset 16 asks for version 2, so a version 1 record shows no such field even when its buffer is
// long enough.
constexpr RecordField Number(const char* label, uint16_t offset, uint8_t version = 1, uint8_t use = kFieldBoth) {
    return {label, offset, K::U32, 0, version, use};
}
// Shown but not set unless the row says otherwise: the text, line and image variants of a colour
// keep the default, while green and blue of status 43 pass kFieldBoth.
constexpr RecordField Short(const char* label, uint16_t offset, uint8_t use = kFieldShown) {
    return {label, offset, K::I16, 0, 1, use};
}
// The size counts the terminating 0, so a field of 260 takes at most 259 bytes of text from
// PutField.
constexpr RecordField Text(const char* label, uint16_t offset, uint16_t size, uint8_t version = 1,
                           uint8_t use = kFieldBoth) {
    return {label, offset, K::Text, size, version, use};
}
// The value of a colour setting of all objects (a signed 16-bit number at offset 8),
// shown with the values of its text, line and image variants.
const std::vector<RecordField> kObjectColour = {Value(8, K::I16), Short("text", 10), Short("line", 12),
                                                Short("image", 14)};

// The rows copy kObjectColour while this table is built at start-up, so that list has to stay
// defined above it. The last number of a row is setVersion: 0 everywhere but in status 28, whose
// sets are held to version 1.
const std::vector<StatusRecordLayout> kLayouts = {
    {1, {Text("", 4, 260, 1, kFieldSet)}, 0},
    {7, {Value(), {"", 8, K::Pair, 0, 1, kFieldBoth}, Number("orientation", 16, 2)}, 0},
    {8, {Value(), {"", 8, K::Pair, 0, 2, kFieldBoth}, Number("orientation", 16, 3)}, 0},
    {10, {Value()}, 0},
    {11, {Value(), Number("horizontal", 8), Number("vertical", 12), Number("centering", 16, 2)}, 0},
    {12, {Value(), Number("tray", 8)}, 0},
    {13, {Value(), Number("tray", 8)}, 0},
    {14, {Value(), Number("line", 8, 2)}, 0},
    {15, {Value(), Number("odd pages' margin", 8), Number("even pages' margin", 12)}, 0},
    {16, {Value(), Text("text", 44, 33, 1, kFieldShown), Text("font", 77, 32, 1, kFieldShown)}, 0},
    {18, {Value(), Number("shift X", 8), Number("shift Y", 12)}, 0},
    {19, {Value(), Number("separation sheet", 8, 2), Number("cycle", 12, 2)}, 0},
    {26, {Text("", 12, 9)}, 0},
    // The newer records carry the rotation mode, which no model describes.
    {28, {Value(), Number("mode", 8, 2, kFieldShown), Number("N-up layout", 12, 3, kFieldShown),
          Number("book layout", 16, 3, kFieldShown)},
     1},
    {35, {Number("", 4), Number("magenta", 8), Number("yellow", 12), Number("black", 16)}, 0},
    {39, kObjectColour, 0},
    {40, kObjectColour, 0},
    {41, kObjectColour, 0},
    {42, kObjectColour, 0},
    {43, {Value(8, K::I16), Short("green", 10, kFieldBoth), Short("blue", 12, kFieldBoth)}, 0},
    {46, kObjectColour, 0},
    {47, {Value(), Text("font", 8, 32, 1, kFieldShown), Number("size", 40, 1, kFieldShown)}, 0},
    // A read of preset 0 names the current preset (none: ""); a set selects one by its number.
    {56, {Number("", 816, 2, kFieldSet), Text("preset", 264, 37, 2, kFieldShown)}, 0},
    {58, {Value(), Number("orientation", 8)}, 0},
    {59, {Number("", 4, 1, kFieldShown), Text("user", 8, 257, 1, kFieldSet), Text("password", 265, 259, 1, kFieldSet)},
     0},
    {60, {Value(), Text("network key", 8, 36, 1, kFieldSet)}, 0},
    {63, {Value()}, 0},
    {64, {Value(), Number("tray", 8), Number("outside", 12)}, 0},
    {65, {Value(), Number("tray", 8), Number("outside", 12)}, 0},
    {67, {Value(), Number("chapters", 12, 1, kFieldShown)}, 0},
    {70, {Value(), Number("first page", 8)}, 0},
    {71, {Value(), Number("outside", 8)}, 0},
    {79, {Value(), Number("sub-type", 8), Number("flags", 12)}, 0},
    {262, {Value(), Number("balance macro", 8), Number("user print macro", 12)}, 0},
    {267, kObjectColour, 0},
    {269, kObjectColour, 0},
};

// Its id is 0 and not the status asked for, so a caller must keep its own id and not read it back
// from the layout.
const StatusRecordLayout kSimple = {0, {Value()}, 0};

// Putting the number together byte by byte works at any alignment and on any byte order: 01 02 00
// 00 gives 513. Each byte is widened before its shift so that a top byte of 0x80 or more does not
// overflow a signed int.
uint32_t Le32(const BYTE* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void Put32(BYTE* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = BYTE(v >> (8 * i));
}

// A record too short to hold a version counts as version 0, which is below the first version of
// every field in the table.
uint32_t RecordVersion(const std::vector<BYTE>& record) { return record.size() >= 4 ? Le32(record.data()) : 0; }

size_t FieldBytes(const RecordField& f) {
    switch (f.kind) {
        case K::U32: return 4;
        case K::I16: return 2;
        case K::Pair: return 8;
        case K::Text: return f.size;
    }
    return 4;
}

// Both tests are needed, since a buffer may be longer than its version fills. The pair at offset 8
// of status 7 needs 16 bytes and version 1; the orientation behind it needs 20 bytes and version
// 2.
bool Carries(const RecordField& f, const std::vector<BYTE>& record) {
    return record.size() >= size_t(f.offset) + FieldBytes(f) && RecordVersion(record) >= f.version;
}

}  // namespace

bool ParseNumber(const std::string& text, long long low, long long high, long long* out) {
    // Twelve characters hold a sign and every 32-bit number, and keep std::stoll far from
    // overflow, which it would report by throwing. Leading zeros count towards the limit.
    if (text.empty() || text.size() > 12) return false;
    const size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // A sign alone would pass the digit loop, which would have nothing to check, and then make
    // std::stoll throw.
    if (at == text.size()) return false;
    for (size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    const long long v = std::stoll(text);
    // On a refusal *out keeps what it held before.
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

const StatusRecordLayout& StatusLayout(long id) {
    for (const StatusRecordLayout& layout : kLayouts)
        if (layout.id == id) return layout;
    // Either answer refers to a table that lives as long as the program, so callers may keep the
    // reference.
    return kSimple;
}

int FieldValueCount(const RecordField& field) { return field.kind == K::Pair ? 2 : 1; }

std::string FieldText(const RecordField& f, const std::vector<BYTE>& record) {
    // A field that is not carried gives "", while a carried but empty text gives a pair of quotes,
    // so the two can be told apart.
    if (!Carries(f, record)) return "";
    const BYTE* at = record.data() + f.offset;
    switch (f.kind) {
        // Numbers are shown signed: FF FF FF FF reads as -1, even if it was set as 4294967295.
        case K::U32: return std::to_string(int32_t(Le32(at)));
        case K::I16: return std::to_string(int16_t(uint16_t(at[0] | at[1] << 8)));
        case K::Pair: return std::to_string(int32_t(Le32(at))) + " x " + std::to_string(int32_t(Le32(at + 4)));
        case K::Text: {
            // The search for the 0 stops at the field's size, so a text that fills its field does
            // not run on into the next one.
            const int n = int(strnlen(reinterpret_cast<const char*>(at), f.size));
            std::vector<WCHAR> wide(size_t(n) + 1, 0);
            const char* ansi = reinterpret_cast<const char*>(at);
            // An empty text skips the call, because MultiByteToWideChar treats a length of 0 as an
            // error.
            const int made = n ? MultiByteToWideChar(CP_ACP, 0, ansi, n, wide.data(), n) : 0;
            return "\"" + Utf8(std::u16string_view(wide.data(), size_t(made > 0 ? made : 0))) + "\"";
        }
    }
    return "";
}

// Of a pair this gives the first number alone; FieldText shows both.
bool FieldNumber(const RecordField& f, const std::vector<BYTE>& record, long long* value) {
    if (f.kind == K::Text || !Carries(f, record)) return false;
    const BYTE* at = record.data() + f.offset;
    *value = f.kind == K::I16 ? int16_t(uint16_t(at[0] | at[1] << 8)) : int32_t(Le32(at));
    return true;
}

std::string PutField(const RecordField& f, const std::vector<std::string>& values, std::vector<BYTE>* record) {
    // Only the room is checked here, not the record's version as in Carries.
    if (record->size() < size_t(f.offset) + FieldBytes(f)) return "the record has no room for it";
    BYTE* at = record->data() + f.offset;
    if (f.kind == K::Text) {
        const std::string& text = values.at(0);
        const std::u16string wide = Wide(text);
        const int n = int(wide.size());
        std::vector<char> ansi(size_t(f.size) + 1, 0);
        BOOL lost = FALSE;
        const int made =
            n ? WideCharToMultiByte(CP_ACP, 0, wide.data(), n, ansi.data(), int(f.size), nullptr, &lost) : 0;
        // Lost is set when a character had to be replaced by the code page's default one; such
        // text is refused rather than stored altered. The last test catches text that Wide turned
        // into nothing.
        if ((n && (made <= 0 || lost)) || (!text.empty() && !n))
            return "\"" + text + "\" is not text of the system's code page";
        // The count leaves out a terminator, because the length was passed explicitly. A field of
        // 9 bytes therefore takes 8, and a count of 9 would leave no place for the 0.
        if (made >= int(f.size))
            return "\"" + text + "\" is longer than the " + std::to_string(f.size - 1) + " bytes the record holds";
        // Clearing the whole field first supplies the terminator and removes the tail of a longer
        // old text; an empty text just clears the field.
        std::fill(at, at + f.size, BYTE(0));
        std::copy(ansi.begin(), ansi.begin() + made, at);
        return "";
    }
    // The caller passes as many values as FieldValueCount says, since the room check above covers
    // no more. Numbers are stored as they are read: when the second of a pair is refused, the
    // first is already in the record.
    for (size_t i = 0; i < values.size(); ++i) {
        long long v = 0;
        const bool shortField = f.kind == K::I16;
        // The range joins the signed and the unsigned one, so a 16-bit field takes -32768 to
        // 65535. Both -1 and 65535 store FF FF, which FieldText shows as -1.
        if (!ParseNumber(values[i], shortField ? INT16_MIN : INT32_MIN, shortField ? UINT16_MAX : UINT32_MAX, &v))
            return "\"" + values[i] + "\" is not a " + (shortField ? "16" : "32") + "-bit number";
        if (shortField) {
            at[0] = BYTE(v);
            at[1] = BYTE(uint64_t(v) >> 8);
        } else {
            // The casts wrap a negative number to its two's complement, and the second number of a
            // pair lands four bytes after the first.
            Put32(at + 4 * i, uint32_t(uint64_t(v)));
        }
    }
    return "";
}

std::string DriverApiErrorText(LONG code) {
    switch (code) {
        case 2: return "not supported, switched off, or not allowed at this level or with this model";
        case 5: return "the value record is missing";
        case 6: return "the record's version is newer than the driver's or not available at this level";
        case 7: return "value refused: the setting is greyed or hidden, the printer's rules refuse it, or the value "
                       "was not kept";
        case 8: return "the font named is not installed";
        case 9: return "the stamp settings hold no entry for the stamp";
        case 10: return "bad file name or file";
        case 11: return "characters not allowed";
        case 12:
        case 13: return "the sub-item is refused from level 12 on";
        case 14: return "not allowed for this user or system";
        case 15: return "value outside the allowed range";
        case 100: return "the printer cannot be opened, the status cannot be set, or memory ran out";
        case 1000: return "refused while the printer's user macros are not in the required mode";
        case 1001: return "preset file rejected";
        case 1002: return "refused on a terminal server";
        // Empty text marks a code without words here, so a caller that wants to report it has to
        // show the number itself.
        default: return "";
    }
}

}  // namespace host
