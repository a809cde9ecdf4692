// Writers of the drawing records: each reserves exactly its record and fills
// every byte of it.
#include <cstring>

#include "render/gr_bytes.h"
#include "render/gr_stream.h"

namespace {

uint8_t* Reserve(OutputStream* s, uint32_t size) {
    auto* at = static_cast<uint8_t*>(GrReserveRecord(s, size));
    if (at) memset(at, 0, size);
    return at;
}

void PutRect(uint8_t* at, const RECTL* r) {
    GrPut32(at, static_cast<uint32_t>(r->left));
    GrPut32(at + 4, static_cast<uint32_t>(r->top));
    GrPut32(at + 8, static_cast<uint32_t>(r->right));
    GrPut32(at + 12, static_cast<uint32_t>(r->bottom));
}

// A rectangle at 8 and a point at 24, as the text and glyph records carry them.
void PutRectAndPoint(uint8_t* record, const RECTL* r, LONG x, LONG y) {
    PutRect(record + 8, r);
    GrPut32(record + 24, static_cast<uint32_t>(x));
    GrPut32(record + 28, static_cast<uint32_t>(y));
}

// Three bytes red, green, blue of a colour already swapped to red in the low byte.
uint8_t* PutColour(uint8_t* at, uint32_t colour) {
    at[0] = static_cast<uint8_t>(colour);
    at[1] = static_cast<uint8_t>(colour >> 8);
    at[2] = static_cast<uint8_t>(colour >> 16);
    return at + 3;
}

void* FourByte(OutputStream* s, uint8_t op, uint8_t b1) {
    uint8_t* at = Reserve(s, 4);
    if (at) GrPutHead(at, op, b1, 0, 0);
    return at;
}

// Style flags of a font-select or downloaded-font record.
uint16_t StyleFlags(const FontSelectState* f) {
    uint16_t flags = 0;
    if (f->italicSim) flags |= 0x0001;
    if (f->boldSim) flags |= 0x0002;
    if (f->boldSim2) flags |= 0x0020;
    if (f->kind == 2) flags |= 0x0008;
    if (f->kind == 4) flags |= 0x0200;
    if (f->kind != 2) flags |= 0x2000;
    if (f->textKind == 3) flags |= 0x0010;
    if (f->vertical) flags |= 0x0080;
    return flags;
}

// 0x50 and 0x56 share everything but the first four bytes and where the face
// name goes. The name is copied in whole 16-bit units up to the first zero
// unit, then one zero byte.
void* FontRecord(OutputStream* s, const FontSelectState* f, bool download) {
    const uint32_t nameAt = download ? 32 : 24;
    uint32_t copied = 0;
    while (copied + 2 <= sizeof f->faceName && (f->faceName[copied] || f->faceName[copied + 1])) copied += 2;
    const uint32_t length = (nameAt + copied + 4) & ~3u;
    uint8_t* at = Reserve(s, length);
    if (!at) return nullptr;
    if (download) {
        GrPutHead(at, kGrOpDownloadFont, f->charset, f->pitchAndFamily, 0);
    } else {
        GrPutHead(at, kGrOpFontSelect, 0, f->charset, f->pitchAndFamily);
    }
    GrPut16(at + 4, StyleFlags(f));
    GrPut16(at + 6, f->weight);
    GrPut16(at + 8, f->escapement);
    GrPut16(at + 10, f->emWidth);
    GrPut16(at + 12, f->emHeight);
    GrPut16(at + 14, length);
    GrPut16(at + 22, f->defaultChar);
    memcpy(at + nameAt, f->faceName, copied);
    return at;
}

}  // namespace

// Clip rectangles (modes 5 and 6) take the short form; the long form carries a
// second rectangle, the first one again when none is given.
void* GrRecRectangle(OutputStream* s, const RECTL* rect, const RECTL* second, uint8_t mode) {
    const uint32_t length = (mode == 5 || mode == 6) ? 24 : 40;
    uint8_t* at = Reserve(s, length);
    if (!at) return nullptr;
    GrPutHead(at, kGrOpRectangle, 0, mode, 0);
    GrPut32(at + 4, length);
    PutRect(at + 8, rect);
    if (length == 40) PutRect(at + 24, second ? second : rect);
    return at;
}

void* GrRecColours(OutputStream* s, const DrawColourState* c) {
    uint8_t flags = 0x01;
    uint32_t colours = 1;
    if (c->backgroundMode == 2) flags |= 0x08, colours += 1;
    if (c->hasPenColour) flags |= 0x10, colours += 1;
    if (c->drawingKind == 2) flags |= 0x40;
    if (c->hostMatched) flags |= 0x80;
    const uint32_t length = (4 + 3 * colours + 3) & ~3u;
    uint8_t* at = Reserve(s, length);
    if (!at) return nullptr;
    GrPutHead(at, kGrOpColours, static_cast<uint8_t>(length), flags, 0);
    uint8_t* next = PutColour(at + 4, c->firstColour);
    if (flags & 0x08) next = PutColour(next, c->secondColour);
    if (flags & 0x10) PutColour(next, c->penColour);
    return at;
}

// Pattern copy travels as source copy.
void* GrRecRop(OutputStream* s, uint32_t rop3) {
    const auto code = static_cast<uint8_t>(rop3);
    return FourByte(s, kGrOpRop, code == 0xF0 ? 0xCC : code);
}

void* GrRecBackgroundMode(OutputStream* s, uint8_t mode) { return FourByte(s, kGrOpBackground, mode); }

void* GrRecLineStyle(OutputStream* s, uint16_t width, uint32_t dashMask, uint8_t dashUnit) {
    uint8_t* at = Reserve(s, 8);
    if (!at) return nullptr;
    GrPutHead(at, kGrOpLineStyle, dashUnit, 0, 0);
    GrPut16(at + 2, width);
    GrPut32(at + 4, dashMask);
    return at;
}

void* GrRecDashPhase(OutputStream* s, uint8_t phase) { return FourByte(s, kGrOpDashPhase, phase); }
void* GrRecLineCap(OutputStream* s, uint8_t cap) { return FourByte(s, kGrOpLineCap, cap); }

void* GrRecLineJoin(OutputStream* s, uint8_t join, uint32_t miter256) {
    uint8_t* at = Reserve(s, 8);
    if (!at) return nullptr;
    GrPutHead(at, kGrOpLineJoin, join, 0, 0);
    GrPut32(at + 4, miter256);
    return at;
}

void* GrRecClipReset(OutputStream* s) { return FourByte(s, kGrOpClipReset, 0); }
void* GrRecPageEnd(OutputStream* s) { return FourByte(s, kGrOpPageEnd, 0); }

// Solid brushes carry no data; patterns of 1 bit (two-colour or colour) or 24
// bits carry size x size pixels. Any other brush writes nothing (null).
void* GrRecBrushPattern(OutputStream* s, const RealizedBrush* b) {
    const uint32_t size = b->patternSize;
    uint32_t data = 0;
    uint8_t flags = 0;
    if (b->kind == 2 || (b->kind == 3 && b->bitsPerPixel == 1)) {
        data = size * size / 8;
        flags = 0x80;
    } else if (b->kind == 3 && b->bitsPerPixel == 24) {
        data = size * size * 3;
        flags = 0x81;
    } else if (b->kind != 0) {
        return nullptr;
    }
    if (data > 0xFFFF || (data && !b->bits)) return nullptr;
    if (b->hostMatched) flags |= 0x40;
    const uint8_t sizeByte = (size == 16 || size == 32 || size == 64) ? static_cast<uint8_t>(size) : 0;
    uint8_t* at = Reserve(s, (data + 9) & ~3u);
    if (!at) return nullptr;
    GrPutHead(at, kGrOpBrush, flags, sizeByte, 1);
    GrPut16(at + 4, data);
    if (data) memcpy(at + 6, b->bits, data);
    return at;
}

// The device has no brush-origin record.
int GrRecBrushOrigin(OutputStream*, const RealizedBrush*) { return 1; }

void* GrRecFontSelect(OutputStream* s, const FontSelectState* font) { return FontRecord(s, font, false); }
void* GrRecDownloadFont(OutputStream* s, const FontSelectState* font) { return FontRecord(s, font, true); }

namespace {

uint8_t* CellRecord(OutputStream* s, uint32_t length, uint8_t kind, const RECTL* box, LONG x, LONG y, uint16_t ch) {
    uint8_t* at = Reserve(s, length);
    if (!at) return nullptr;
    GrPutHead(at, kGrOpCharCell, 0, kind, 0);
    GrPut32(at + 4, length);
    PutRectAndPoint(at, box, x, y);
    GrPut16(at + 32, ch);
    return at;
}

}  // namespace

void* GrRecCharCell(OutputStream* s, const RECTL* box, LONG x, LONG y, uint16_t ch) {
    return CellRecord(s, 36, 0, box, x, y, ch);
}

void* GrRecGlyphOutline(OutputStream* s, const RECTL* box, LONG x, LONG y, uint16_t ch, const void* outline,
                        uint32_t outlineLength) {
    if (outlineLength > 0xFFFF0000u || (outlineLength && !outline)) return nullptr;
    uint8_t* at = CellRecord(s, (36 + outlineLength + 3) & ~3u, 1, box, x, y, ch);
    if (at && outlineLength) memcpy(at + 36, outline, outlineLength);
    return at;
}

// One shared advance (flag 0) or one advance per character (flag 0x80).
void* GrRecTextString(OutputStream* s, const RECTL* rect, LONG x, LONG y, const uint16_t* chars,
                      const int16_t* advances, uint32_t charCount, uint32_t advanceCount) {
    if (charCount > 0xFFFF || (advanceCount != 1 && advanceCount != charCount) || !advances ||
        (charCount && !chars)) {
        return nullptr;
    }
    const uint32_t length = 36 + GrRound4(2 * advanceCount + 2 * charCount);
    uint8_t* at = Reserve(s, length);
    if (!at) return nullptr;
    GrPutHead(at, kGrOpTextString, 0, advanceCount > 1 ? 0x80 : 0, 0);
    GrPut32(at + 4, length);
    PutRectAndPoint(at, rect, x, y);
    GrPut16(at + 32, charCount);
    uint8_t* next = at + 36;
    for (uint32_t i = 0; i < advanceCount; ++i, next += 2) GrPut16(next, static_cast<uint16_t>(advances[i]));
    for (uint32_t i = 0; i < charCount; ++i, next += 2) GrPut16(next, chars[i]);
    return at;
}

// Kept (0x53) or one-off (0x57) glyph; without bitmap bytes the record refers
// to a glyph the device already keeps.
void* GrRecGlyph(OutputStream* s, int kept, const RECTL* box, uint8_t flagByte, uint16_t ch, LONG anchorX,
                 LONG anchorY, LONG bitmapX, LONG bitmapY, uint64_t size, const void* bitmap, uint32_t roundedLength,
                 uint32_t byteCount, uint8_t compression) {
    // The bytes sent, not the buffer they were prepared in: a packed glyph
    // travels in its packed length.
    const uint32_t data = bitmap ? (byteCount < roundedLength ? byteCount : roundedLength) : 0;
    if (data > 0xFFFF0000u) return nullptr;
    const uint32_t length = 64 + GrRound4(data);
    uint8_t* at = Reserve(s, length);
    if (!at) return nullptr;
    GrPutHead(at, kept ? kGrOpKeptGlyph : kGrOpOneOffGlyph, 0, flagByte, 0);
    GrPut32(at + 4, length);
    PutRectAndPoint(at, box, anchorX, anchorY);
    GrPut32(at + 32, data ? 64 : 0);
    GrPut32(at + 36, static_cast<uint32_t>(bitmapX));
    GrPut32(at + 40, static_cast<uint32_t>(bitmapY));
    GrPut32(at + 44, static_cast<uint32_t>(size));
    GrPut32(at + 48, static_cast<uint32_t>(size >> 32));
    GrPut32(at + 52, byteCount);
    GrPut16(at + 60, ch);
    at[62] = compression;
    if (data) memcpy(at + 64, bitmap, data);
    return at;
}

// Never written without bitmap bytes; carries the bytes sent, not the buffer.
void* GrRecGlyphData(OutputStream* s, uint8_t flagByte, uint16_t ch, uint32_t width, uint32_t height,
                     const void* bitmap, uint32_t roundedLength, uint32_t byteCount, uint8_t compression) {
    if (!bitmap || !roundedLength || !byteCount || roundedLength > 0xFFFF0000u) return nullptr;
    const uint32_t data = byteCount < roundedLength ? byteCount : roundedLength;
    const uint32_t length = 28 + GrRound4(data);
    uint8_t* at = Reserve(s, length);
    if (!at) return nullptr;
    GrPutHead(at, kGrOpGlyphData, 0, flagByte, 0);
    GrPut32(at + 4, length);
    GrPut32(at + 8, byteCount);
    GrPut32(at + 12, width);
    GrPut32(at + 16, height);
    GrPut16(at + 24, ch);
    at[26] = compression;
    memcpy(at + 28, bitmap, data);
    return at;
}

void* GrRecGlyphRun(OutputStream* s, const RECTL* rect, uint8_t flagByte, LONG x, LONG y, const void* entries,
                    uint32_t count) {
    if (count > 0xFFFF || (count && !entries)) return nullptr;
    const uint32_t length = 36 + GrRound4(6 * count);
    uint8_t* at = Reserve(s, length);
    if (!at) return nullptr;
    GrPutHead(at, kGrOpGlyphRun, 0, flagByte, 0);
    GrPut32(at + 4, length);
    PutRectAndPoint(at, rect, x, y);
    GrPut16(at + 32, count);
    if (count) memcpy(at + 36, entries, 6 * count);
    return at;
}

void* GrRecPageBegin(OutputStream* s, uint32_t width, uint32_t height, uint16_t dpiX, uint16_t dpiY) {
    uint8_t* at = Reserve(s, 16);
    if (!at) return nullptr;
    GrPutHead(at, kGrOpPageBegin, 0, 0, 0);
    GrPut32(at + 4, width);
    GrPut32(at + 8, height);
    GrPut16(at + 12, dpiX);
    GrPut16(at + 14, dpiY);
    return at;
}

// R2_BLACK travels as 0xFF and R2_WHITE as 0x00; the others in the
// source-based form (code - 1) x 0x11.
uint8_t GrRop2ToRop3(uint32_t rop2) {
    static const uint8_t kTable[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                       0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
    const uint32_t code = rop2 & 0xFF;
    return code <= 16 ? kTable[code] : 0xCC;
}
