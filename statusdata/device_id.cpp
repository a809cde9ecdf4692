// The IEEE 1284 device-ID string: key:value; fields that fill the identity texts
// and the engine statuses of the record. The text comes from the device, so every
// read stays inside [text, end).
#include <climits>
#include <cstddef>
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

// Writes the engine statuses of an STS field over the record's list: its nodes are
// overwritten in order and only the shortfall is allocated, so that a text of many
// STS fields keeps one list instead of freeing and allocating it per field. Nodes
// a caller allocated smaller than a status node are replaced, never written past.
class StatusListWriter {
public:
    explicit StatusListWriter(PrnInfoEx* record) : record_(record), link_(&record->pEngineStatus) {}
    StatusListWriter(const StatusListWriter&) = delete;
    StatusListWriter& operator=(const StatusListWriter&) = delete;
    // Frees the nodes behind the last status written and sets the count.
    ~StatusListWriter() {
        FreeFrom(link_);
        record_->engineStatusCount = count_;
    }

    // False when the status cannot be stored.
    bool Add(DWORD code) {
        InfoNode* node = *link_;
        if (node && !Reusable(node)) {
            FreeFrom(link_);
            node = nullptr;
        }
        if (node) {
            std::memset(reinterpret_cast<BYTE*>(node) + offsetof(InfoNode, id), 0,
                        kEngineStatusNodeSize - offsetof(InfoNode, id));
        } else {
            node = NewNode(kEngineStatusNodeSize);
            if (!node) return false;
            *link_ = node;
        }
        auto* status = reinterpret_cast<EngineStatusNode*>(node);
        status->id = WORD(code);
        status->code = code;
        link_ = &node->next;
        ++count_;
        return true;
    }

private:
    static bool Reusable(const InfoNode* node) {
        return node->size == kEngineStatusNodeSize && GlobalSize(const_cast<InfoNode*>(node)) >= kEngineStatusNodeSize;
    }
    static void FreeFrom(InfoNode** link) {
        for (InfoNode* node = *link; node;) {
            InfoNode* next = node->next;
            GlobalFree(node);
            node = next;
        }
        *link = nullptr;
    }

    PrnInfoEx* record_;
    InfoNode** link_;
    DWORD count_ = 0;
};

// The STS field: its codes replace the engine statuses, then the device state. 8 in
// *error when a status cannot be stored (the statuses stored so far stay).
const char* ApplyStatus(const char* p, const char* end, PrnInfoEx* record, DWORD* error) {
    char codes[256];
    p = CutField(p, end, codes, sizeof codes, ",");
    const char* c = codes;
    const char* codesEnd = codes + std::strlen(codes);
    bool significant = false;
    {
        StatusListWriter statuses(record);
        while (c < codesEnd) {
            char token[30];
            c = CutField(c, codesEnd, token, sizeof token, "/");
            long code = 0;
            if (!token[0]) continue;
            // A token without digits ("STS:;" swallows the ";") or an overflowing one
            // names no status.
            if (!std::strpbrk(token, "0123456789") || !ParseDecimal(token, &code)) continue;
            if (!statuses.Add(DWORD(code))) {
                *error = ERROR_NOT_ENOUGH_MEMORY;
                return p;
            }
            if (!significant) significant = IsSignificant(DWORD(code));
        }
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
            p = ApplyStatus(p, end, record, &result);
            continue;
        }
        p = CutField(p, end, value, sizeof value, ";");
        if (std::strcmp(key, "MFG") == 0) {
            result = SetText(record, Text::MakerName, value) ? 0 : ERROR_NOT_ENOUGH_MEMORY;
        } else if (std::strcmp(key, "MDL") == 0) {
            bool stored = SetText(record, Text::ModelName, value);
            record->modelIndex = stored ? BYTE(LookUpName(record->pModelName, kModelNames)) : 255;
            if (!stored) result = ERROR_NOT_ENOUGH_MEMORY;
        } else if (std::strcmp(key, "DES") == 0) {
            result = SetText(record, Text::Description, value) ? 0 : ERROR_NOT_ENOUGH_MEMORY;
        }
        // CMD and unknown keys are passed over.
    }
    return result;
}

}  // namespace nol
