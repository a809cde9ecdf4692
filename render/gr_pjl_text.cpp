// Text of the PJL job header as it is assembled: appends at a running position,
// bounded by the buffer of the render pass, and the one place where text from
// outside the model is made safe to stand in a PJL line.
#include <cstring>

#include "render/gr_script.h"

void GrSinkAppend(GrTextSink* sink, const char* bytes, size_t count) {
    if (count == 0 || sink->overflow) return;
    if (sink->buffer) {
        if (sink->position > sink->capacity || count > sink->capacity - sink->position) {
            sink->overflow = true;
            return;
        }
        memcpy(sink->buffer + sink->position, bytes, count);
    } else if (count > UINT32_MAX - sink->position) {
        // A text block's length is a 32-bit field.
        sink->overflow = true;
        return;
    }
    sink->position += count;
}

void GrSinkAppendText(GrTextSink* sink, const char* text) {
    if (text) GrSinkAppend(sink, text, strlen(text));
}

size_t GrWholeCharBytes(const char* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n]) {
        if (IsDBCSLeadByte(static_cast<BYTE>(text[n]))) {
            // A lead byte without its trail byte inside the limit is left out.
            if (n + 1 >= limit || !text[n + 1]) break;
            n += 2;
        } else {
            n += 1;
        }
    }
    return n;
}

// Bytes below 0x20, 0x22 and 0x7F are never the trail byte of a double-byte
// character in any of the system's code pages, so they are replaced one by one.
void GrSinkAppendOutside(GrTextSink* sink, const char* text, size_t limit) {
    if (!text) return;
    const size_t count = GrWholeCharBytes(text, limit);
    char piece[64];
    for (size_t done = 0; done < count;) {
        size_t n = count - done < sizeof piece ? count - done : sizeof piece;
        // Keep a double-byte character in one piece.
        if (n < count - done) n = GrWholeCharBytes(text + done, n);
        if (n == 0) n = 1;
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(text[done + i]);
            piece[i] = c == '"' ? '\'' : (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
        }
        GrSinkAppend(sink, piece, n);
        done += n;
    }
}
