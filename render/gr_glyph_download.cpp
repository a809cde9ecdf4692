// Text in fonts the device does not have, sent as glyph bitmaps: the font
// header, each glyph's bitmap once per page (packed when that is shorter),
// and runs that refer to the glyphs by character code.
#include <cstring>

#include "render/gr_bytes.h"
#include "render/gr_glyphs.h"
#include "render/gr_pdev.h"
#include "render/gr_text.h"

namespace {

// The device's own faces, in Shift-JIS: such text is sent by name.
constexpr const char* kDeviceFaces[] = {
    "\x96\xBE\x92\xA9",
    "\xBA\xDE\xBC\xAF\xB8",
    "\x40\x96\xBE\x92\xA9",
    "\x40\xBA\xDE\xBC\xAF\xB8",
};

// Only a match of the whole byte string counts, so a name that merely starts with one of these
// faces is still downloaded.
bool IsDeviceFace(const char* name) {
    for (const char* face : kDeviceFaces)
        if (std::strcmp(name, face) == 0) return true;
    return false;
}

// Only text kind 3, glyph indices, gets 4; every other kind gets 8.
uint8_t FirstFlagByte(const FontSelectState* state) { return state->textKind == 3 ? 4 : 8; }

// Null stands for a glyph with nothing to draw, such as a space, as well as for a failed query.
// The callers skip such a glyph and carry on; they don't fail the string. The sizes of a returned
// bitmap are above zero, which the unsigned arithmetic in PrepareGlyph and SizeOf relies on.
const GLYPHBITS* BitsOf(FONTOBJ* font, HGLYPH hg) {
    GLYPHDATA* data = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<void**>(&data)) != 1 || !data) return nullptr;
    const GLYPHBITS* bits = data->gdf.pgb;
    if (!bits || bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) return nullptr;
    return bits;
}

// A glyph's bitmap as it goes on the wire: packed when that fits the raw
// size rounded up to 4, the raw rows otherwise. The buffer is the pool's.
struct GlyphBytes {
    uint8_t* buffer = nullptr;
    uint32_t rounded = 0;  // the buffer's size
    uint32_t length = 0;   // the bytes sent
    uint8_t compression = 0;
};

// On true the caller owns the buffer and has to give it back to the pool; on false there is
// nothing to free. With retryAfterFlush set, the call may flush the glyph cache, so a generation
// or bucket the caller worked out before it can be stale afterwards.
bool PrepareGlyph(Pdev* pdev, const GLYPHBITS* bits, bool retryAfterFlush, GlyphBytes* out) {
    // Rows are padded to whole bytes: 13 x 13 pixels make 2 bytes a row, 26 raw bytes and a buffer
    // of 28.
    const uint64_t rowBytes = (uint64_t(bits->sizlBitmap.cx) + 7) / 8;
    const uint64_t raw = rowBytes * uint64_t(bits->sizlBitmap.cy);
    const uint64_t rounded = (raw + 3) & ~uint64_t(3);
    // Checked in 64 bits, before the size is narrowed to 32 bits for the buffer and the record.
    if (rounded > 0xFFFF0000u) return false;
    out->buffer = static_cast<uint8_t*>(GrPoolAlloc(pdev->pool, size_t(rounded)));
    if (!out->buffer && retryAfterFlush) {
        // The flush returns every cache entry to the same pool, which may leave room for the
        // second attempt.
        GrGlyphCacheFlush(pdev);
        out->buffer = static_cast<uint8_t*>(GrPoolAlloc(pdev->pool, size_t(rounded)));
    }
    if (!out->buffer) return false;
    std::memset(out->buffer, 0, size_t(rounded));
    out->rounded = uint32_t(rounded);
    const uint32_t packed = GrPackGlyph(pdev, bits->aj, out->buffer, out->rounded, uint32_t(bits->sizlBitmap.cy),
                                        uint32_t(rowBytes));
    if (packed) {
        out->length = packed;
        out->compression = 2;
    } else {
        // A packing that gave up may have left tokens in the buffer. Clearing it again keeps the
        // padding behind the raw rows zero.
        std::memset(out->buffer, 0, size_t(rounded));
        std::memcpy(out->buffer, bits->aj, size_t(raw));
        out->length = uint32_t(raw);
        out->compression = 0;
    }
    return true;
}

// Width in the low half, height in the high half: 13 x 20 gives 0x000000140000000D.
uint64_t SizeOf(const GLYPHBITS* bits) {
    return uint64_t(uint32_t(bits->sizlBitmap.cx)) | uint64_t(uint32_t(bits->sizlBitmap.cy)) << 32;
}

}  // namespace

// Returns 1 when the font is selected, whether by a new record or an earlier one, and 0 when the
// record could not be written. The state is filled in both cases, because the glyph functions take
// the font id, text kind and names from it.
int GrSelectDownloadFont(Pdev* pdev, STROBJ* string, FONTOBJ* font, const IFIMETRICS* ifi, const GrTextMetrics& m,
                         FontSelectState* state) {
    GrFillFontState(string, font, ifi, m, state);
    state->fontId = font->iUniq;
    state->generation = pdev->glyphGeneration;
    state->kind = 5;
    if (IsDeviceFace(state->familyName) || IsDeviceFace(state->faceName)) state->kind = 2;
    if (GrFontAlreadySelected(pdev, state->fontId, state->textKind)) return 1;
    void* record = state->kind == 2 ? GrRecFontSelect(&pdev->stream, state) : GrRecDownloadFont(&pdev->stream, state);
    if (!record) return 0;
    // Remembered only once the record exists, so a failed selection is tried again with the next
    // string.
    GrRememberFont(pdev, state->fontId, state->textKind);
    return 1;
}

// Expects a state filled by GrSelectDownloadFont. A run names its glyphs by character code alone,
// so text that must stay out of the cache has to be placed glyph by glyph. Turned and vertical
// text is placed too, but may still use the cache. The cache key has no field for mirroring, so a
// mirrored bitmap would be mistaken for the plain one.
BOOL GrDownloadText(Pdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextMetrics& m, FontSelectState* state) {
    const bool cacheable = !GrIsEudcName(state->familyName) && !GrIsEudcName(state->faceName) && !m.mirrored;
    if (!cacheable || state->escapement != 0 || (string->flAccel & SO_VERTICAL))
        return GrDownloadGlyphsPlaced(pdev, font, string, m.ascent, cacheable, state);
    return GrDownloadGlyphRun(pdev, font, string, m.ascent, state);
}

// Writes one record a glyph, each with its own box and anchor. Without cacheable the cache is
// neither searched nor added to, and every glyph carries its bitmap.
BOOL GrDownloadGlyphsPlaced(Pdev* pdev, FONTOBJ* font, STROBJ* string, int32_t ascent, bool cacheable,
                            const FontSelectState* state) {
    uint8_t flag = FirstFlagByte(state);
    const int32_t sin = GrSin16384(state->escapement), cos = GrCos16384(state->escapement);
    return GrForEachGlyph(string, [&](const GLYPHPOS& g, uint32_t index, uint32_t, const GLYPHPOS&) {
        const GLYPHBITS* bits = BitsOf(font, g.hg);
        if (!bits) return true;
        const uint16_t ch = GrCharacterOf(string, index, uint16_t(g.hg));
        RECTL box;
        // The origin leads from the glyph position to the bitmap's top left corner; right and
        // bottom are exclusive. Position (200, 300), origin (1, -20) and 13 x 20 pixels give the
        // box 201, 280, 214, 300.
        box.left = g.ptl.x + bits->ptlOrigin.x;
        box.top = g.ptl.y + bits->ptlOrigin.y;
        box.right = box.left + bits->sizlBitmap.cx;
        box.bottom = box.top + bits->sizlBitmap.cy;
        // The anchor lies one ascent away from the glyph position, turned with the text. Sine and
        // cosine are scaled by 16384, hence the shift by 14, and the product needs 64 bits. For an
        // ascent of 100, sine 0 and cosine 16384 move the anchor up by 100; sine 16384 and cosine
        // 0 move it left by 100.
        const LONG anchorX = g.ptl.x - LONG((int64_t(ascent) * sin) >> 14);
        const LONG anchorY = g.ptl.y - LONG((int64_t(ascent) * cos) >> 14);
        // The PDEV's generation is read afresh for each glyph instead of the state's, since a
        // flush earlier in this string may have moved it on.
        const uint32_t bucket = GrGlyphBucket(pdev, state->fontId, pdev->glyphGeneration, ch);
        if (cacheable && GrGlyphCacheFind(pdev, bucket, state->fontId, pdev->glyphGeneration, ch, state->textKind)) {
            flag |= 0x40;
            return GrRecGlyph(&pdev->stream, 1, &box, flag, ch, anchorX, anchorY, box.left, box.top, SizeOf(bits),
                              nullptr, 0, 0, 0) != nullptr;
        }
        GlyphBytes bytes;
        if (!PrepareGlyph(pdev, bits, true, &bytes)) return false;
        void* record = GrRecGlyph(&pdev->stream, cacheable ? 1 : 0, &box, flag, ch, anchorX, anchorY, box.left,
                                  box.top, SizeOf(bits), bytes.buffer, bytes.rounded, bytes.length, bytes.compression);
        // Given back before the result is looked at, so that a failed record doesn't leak the
        // buffer.
        GrPoolFree(pdev->pool, bytes.buffer);
        // A glyph the device never received is never taken as held.
        if (!record) return false;
        if (cacheable) {
            // The generation may have moved with a flush for the buffer.
            const uint16_t generation = pdev->glyphGeneration;
            // The bucket depends on the generation, so the one computed before PrepareGlyph can't
            // be reused here.
            const uint32_t now = GrGlyphBucket(pdev, state->fontId, generation, ch);
            // A failed add is no error, as the glyph has already gone out. The flush frees pool
            // memory, and the glyph is simply sent again on its next use.
            if (!GrGlyphCacheAdd(pdev, now, state->fontId, generation, ch, state->textKind)) GrGlyphCacheFlush(pdev);
        }
        return true;
    }) ? TRUE : FALSE;
}

// The first pass of a run: sends the bitmaps not yet held, without positions. Each is added to the
// cache at once, so a character repeated in the string goes out once.
BOOL GrDownloadMissingGlyphs(Pdev* pdev, FONTOBJ* font, STROBJ* string, const FontSelectState* state) {
    const uint8_t flag = FirstFlagByte(state);
    return GrForEachGlyph(string, [&](const GLYPHPOS& g, uint32_t index, uint32_t, const GLYPHPOS&) {
        const GLYPHBITS* bits = BitsOf(font, g.hg);
        if (!bits) return true;
        const uint16_t ch = GrCharacterOf(string, index, uint16_t(g.hg));
        const uint16_t generation = pdev->glyphGeneration;
        const uint32_t bucket = GrGlyphBucket(pdev, state->fontId, generation, ch);
        if (GrGlyphCacheFind(pdev, bucket, state->fontId, generation, ch, state->textKind)) return true;
        GlyphBytes bytes;
        // No flush is allowed here: it would forget glyphs sent earlier in this pass that the run
        // is about to name.
        if (!PrepareGlyph(pdev, bits, false, &bytes)) return false;
        void* record = GrRecGlyphData(&pdev->stream, flag, ch, uint32_t(bits->sizlBitmap.cx),
                                      uint32_t(bits->sizlBitmap.cy), bytes.buffer, bytes.rounded, bytes.length,
                                      bytes.compression);
        GrPoolFree(pdev->pool, bytes.buffer);
        if (!record) return false;
        // Unlike in the placed form, a failed add fails the pass, and GrDownloadGlyphRun then
        // falls back to placing.
        return GrGlyphCacheAdd(pdev, bucket, state->fontId, generation, ch, state->textKind) != nullptr;
    }) ? TRUE : FALSE;
}

// Works in two passes: the missing bitmaps first, then a single record with a 6-byte entry for
// each glyph.
BOOL GrDownloadGlyphRun(Pdev* pdev, FONTOBJ* font, STROBJ* string, int32_t ascent, const FontSelectState* state) {
    if (!GrDownloadMissingGlyphs(pdev, font, string, state)) {
        // The flush frees memory for the fallback, which sends every glyph with its own bitmap and
        // so doesn't depend on what the failed pass delivered.
        GrGlyphCacheFlush(pdev);
        return GrDownloadGlyphsPlaced(pdev, font, string, ascent, false, state);
    }
    const uint32_t count = string->cGlyphs;
    // The extra byte keeps the request above zero for a string without glyphs.
    auto* entries = static_cast<uint8_t*>(GrPoolAlloc(pdev->pool, size_t(count) * 6 + 1));
    if (!entries) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    LONG startX = 0, startY = 0;
    int16_t previousX = 0, previousY = 0;
    uint32_t written = 0;
    const bool walked = GrForEachGlyph(string, [&](const GLYPHPOS& g, uint32_t index, uint32_t inBatch,
                                                 const GLYPHPOS& first) {
        // The buffer holds cGlyphs entries; a walk that goes further is stopped before it writes
        // past the end.
        if (index >= count) return false;
        uint8_t* entry = entries + 6 * size_t(index);
        const uint16_t ch = GrCharacterOf(string, index, uint16_t(g.hg));
        int16_t dx = 0, dy = 0;
        const GLYPHBITS* bits = BitsOf(font, g.hg);
        if (bits) {
            const POINTL at = GrGlyphPosition(string, g, inBatch, first);
            // Steps are measured between bitmap corners, not glyph positions. Positions 100, 112
            // and 125 with origins 1, 0 and 2 give corners 101, 112 and 127: the start is 101 and
            // the steps are 0, 11 and 15.
            const int16_t x = int16_t(at.x + bits->ptlOrigin.x), y = int16_t(at.y + bits->ptlOrigin.y);
            if (index == 0) {
                startX = x;
                startY = y;
            } else {
                dx = int16_t(x - previousX);
                dy = int16_t(y - previousY);
            }
            previousX = x;
            previousY = y;
        } else if (index == 0) {
            // A first glyph without a bitmap starts the run at the background's corner, so the
            // next one has something to step from. A later one keeps a step of zero and leaves the
            // previous corner alone, so the following step spans it.
            startX = string->rclBkGround.left;
            startY = string->rclBkGround.top;
            previousX = int16_t(startX);
            previousY = int16_t(startY);
        }
        GrPut16(entry, uint16_t(dx));
        GrPut16(entry + 2, uint16_t(dy));
        GrPut16(entry + 4, ch);
        written = index + 1;
        return true;
    });
    void* record = walked ? GrRecGlyphRun(&pdev->stream, &string->rclBkGround, FirstFlagByte(state), startX, startY,
                                          entries, written)
                          : nullptr;
    GrPoolFree(pdev->pool, entries);
    return record ? TRUE : FALSE;
}
