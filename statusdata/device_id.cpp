// The IEEE 1284 device-ID string: key:value; fields that fill the identity texts
// and the engine statuses of the record. The text comes from the device, so every
// read stays inside [text, end).
#include <climits>
#include <cstring>

#include "statusdata/reply_internal.h"

namespace nol {

const char* CutField(const char* p, const char* end, char* buffer, size_t size, const char* delimiters) {
    size_t n = 0;
    while (p < end && *p && !std::strchr(delimiters, *p)) {
        if (size == 0 || n + 1 >= size) {
            // Full buffer: drop the rest of the field so the next field starts
            // where it should.
            while (p < end && *p && !std::strchr(delimiters, *p)) ++p;
            break;
        }
        buffer[n++] = *p++;
    }
    if (size) buffer[n] = '\0';
    if (p < end && *p) ++p;  // past the delimiter
    return p;
}

bool ParseDecimal(const char* text, long* value) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > (long long)INT_MAX + 1) return false;  // refused, never wrapped
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    *value = long(v);
    return true;
}

namespace {

bool IsSignificant(DWORD code) {
    return code == 10002 || (code >= 40001 && code <= 49999 && code != 40440 && code != 40342);
}

const char* ApplyStatus(const char* p, const char* end, PrnInfoEx* record) {
    ClearList(record, List::EngineStatus);
    char codes[256];
    p = CutField(p, end, codes, sizeof codes, ",");
    const char* c = codes;
    const char* codesEnd = codes + std::strlen(codes);
    bool significant = false;
    while (c < codesEnd) {
        char token[30];
        c = CutField(c, codesEnd, token, sizeof token, "/");
        long code = 0;
        if (!token[0]) continue;
        // A token without digits ("STS:;" swallows the ";") or an overflowing one
        // names no status.
        if (!std::strpbrk(token, "0123456789") || !ParseDecimal(token, &code)) continue;
        AddEngineStatus(record, DWORD(code));
        if (!significant) significant = IsSignificant(DWORD(code));
    }
    char state[30];
    p = CutField(p, end, state, sizeof state, ";");
    long value = 0;
    if (!ParseDecimal(state, &value)) value = 0;
    record->deviceState = BYTE(value);
    record->notReady = record->deviceState != 1;
    record->error = significant;
    return p;
}

}  // namespace

DWORD ApplyDeviceId(const char* text, size_t length, PrnInfoEx* record) {
    const char* end = static_cast<const char*>(std::memchr(text, 0, length));
    if (!end) end = text + length;
    const char* p = text;
    DWORD result = 0;
    char key[256];
    char value[256];
    while (p < end && result == 0) {
        p = CutField(p, end, key, sizeof key, ":");
        if (std::strcmp(key, "STS") == 0) {
            p = ApplyStatus(p, end, record);
            continue;
        }
        p = CutField(p, end, value, sizeof value, ";");
        if (std::strcmp(key, "MFG") == 0) {
            result = SetText(record, Text::MakerName, value) ? 0 : ERROR_NOT_ENOUGH_MEMORY;
        } else if (std::strcmp(key, "MDL") == 0) {
            record->modelIndex = SetText(record, Text::ModelName, value)
                                     ? BYTE(LookUpName(record->pModelName, kModelNames))
                                     : 255;
        } else if (std::strcmp(key, "DES") == 0) {
            result = SetText(record, Text::Description, value) ? 0 : ERROR_NOT_ENOUGH_MEMORY;
        }
        // CMD and unknown keys are passed over.
    }
    return result;
}

}  // namespace nol
