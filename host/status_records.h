// The value records of the driver API's statuses as an outside program reads and
// writes them: for each status the fields of its record that carry its value, where
// they lie and from which record version on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

enum class RecordFieldKind : uint8_t {
    U32,   // a 32-bit number
    I16,   // a signed 16-bit number
    Pair,  // two 32-bit numbers, shown "A x B" (a width and a length)
    Text,  // text of the system code page, ended by a 0 within the field's size
};

// Whether a listing shows a field and whether --set writes it.
enum RecordFieldUse : uint8_t { kFieldShown = 1, kFieldSet = 2, kFieldBoth = 3 };

struct RecordField {
    const char* label;  // "" for the status's value, which leads
    uint16_t offset;
    RecordFieldKind kind;
    uint16_t size;    // of a text field, its terminator included
    uint8_t version;  // the first record version that carries the field
    uint8_t use;      // RecordFieldUse
};

struct StatusRecordLayout {
    long id;
    std::vector<RecordField> fields;  // the value first
    // The record version a set writes: 0 the newest the handle reads; else that one
    // (a newer record carries a field no model describes, which every set refuses).
    DWORD setVersion;
};

// The layout of a status's record; a record with its value at offset 4 for a status
// without a row of its own.
const StatusRecordLayout& StatusLayout(long id);

// How many numbers or texts a field takes on the command line (a pair two).
int FieldValueCount(const RecordField& field);

// A field of a record as text: a number, "A x B" or a quoted text; "" when the record
// is too short for it or older than the field.
std::string FieldText(const RecordField& field, const std::vector<BYTE>& record);

// The first number of a field (the value of a number field), false when the record does
// not carry it.
bool FieldNumber(const RecordField& field, const std::vector<BYTE>& record, long long* value);

// Writes the given texts into the field of a record ("" or the mistake): numbers within
// the field's width, text that fits the field in the system code page.
std::string PutField(const RecordField& field, const std::vector<std::string>& values, std::vector<BYTE>* record);

// A whole decimal number within [low, high]; false for anything else.
bool ParseNumber(const std::string& text, long long low, long long high, long long* out);

// What the driver API's error code of a refused set means, in words.
std::string DriverApiErrorText(LONG code);

}  // namespace host
