// Downloaded glyphs: the per-page cache of glyphs the device already holds and
// the run-length packing of glyph bitmaps.
#pragma once

#include <cstdint>

#include "platform/win32.h"

struct Pdev;

// One glyph the device received on this page, from the PDEV's pool.
struct GlyphCacheEntry {
    uint32_t fontId;       // the font's iUniq
    uint16_t generation;   // the cache generation when the glyph was sent
    uint16_t character;    // a Unicode character, or a glyph index
    GlyphCacheEntry* next;   // the next entry of the same bucket
    GlyphCacheEntry* older;  // the entry added before this one, in any bucket
    uint8_t textKind;      // 2 characters, 3 glyph indices
};

constexpr uint32_t kGrGlyphBuckets = 1024;

// The cache a PDEV keeps: every bucket's chain, and every entry newest first so
// that a flush gives them back to the pool in the order they were taken.
struct GrGlyphCache {
    GlyphCacheEntry* buckets[kGrGlyphBuckets];
    GlyphCacheEntry* newest;
};

[[nodiscard]] uint32_t GrGlyphBucket(const Pdev* pdev, uint32_t fontId, uint16_t generation, uint16_t character);
// Appends an entry to the bucket's chain; null for a bucket number of 1024 or
// more, or when the pool is exhausted.
GlyphCacheEntry* GrGlyphCacheAdd(Pdev* pdev, uint32_t bucket, uint32_t fontId, uint16_t generation,
                                 uint16_t character, uint8_t textKind);
// 1 when the bucket holds an entry equal in all four keys; 0 otherwise and for
// a bucket number above 1023.
[[nodiscard]] int GrGlyphCacheFind(const Pdev* pdev, uint32_t bucket, uint32_t fontId, uint16_t generation,
                                   uint16_t character, uint8_t textKind);
// Gives every entry back to the pool, empties the buckets and moves the
// generation on, so that glyphs sent before are sent again on their next use.
void GrGlyphCacheFlush(Pdev* pdev);

// The largest packed glyph a record carries.
constexpr uint32_t kGrMaxPackedGlyph = 0xFFFF;

// Packs rows x rowBytes bitmap bytes into the output; the packed length, or 0
// when the packed form does not fit the output or kGrMaxPackedGlyph, or the
// bitmap has no set pixel: the caller then sends the bitmap raw.
[[nodiscard]] uint32_t GrPackGlyph(const Pdev* pdev, const uint8_t* bitmap, uint8_t* output, uint32_t outputSize,
                                   uint32_t rows, uint32_t rowBytes);
