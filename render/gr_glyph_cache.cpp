// The glyph cache of a page: which glyphs of which font the device was sent.
// The generation is part of the key, so a flush in the middle of a page makes
// every glyph sent before it unknown again.
#include "render/gr_glyphs.h"

#include "render/gr_pdev.h"

uint32_t GrGlyphBucket(const Pdev*, uint32_t fontId, uint16_t generation, uint16_t character) {
    return (fontId + generation + character) & (kGrGlyphBuckets - 1);
}

GlyphCacheEntry* GrGlyphCacheAdd(Pdev* pdev, uint32_t bucket, uint32_t fontId, uint16_t generation,
                                 uint16_t character, uint8_t textKind) {
    if (bucket >= kGrGlyphBuckets) return nullptr;
    auto* entry = static_cast<GlyphCacheEntry*>(GrPoolAlloc(pdev->pool, sizeof(GlyphCacheEntry)));
    if (!entry) return nullptr;
    *entry = GlyphCacheEntry{fontId, generation, character, nullptr, pdev->glyphCache.newest, textKind};
    GlyphCacheEntry** link = &pdev->glyphCache.buckets[bucket];
    while (*link) link = &(*link)->next;
    *link = entry;
    pdev->glyphCache.newest = entry;
    return entry;
}

int GrGlyphCacheFind(const Pdev* pdev, uint32_t bucket, uint32_t fontId, uint16_t generation, uint16_t character,
                     uint8_t textKind) {
    if (bucket >= kGrGlyphBuckets) return 0;
    for (const GlyphCacheEntry* e = pdev->glyphCache.buckets[bucket]; e; e = e->next) {
        if (e->fontId == fontId && e->generation == generation && e->character == character &&
            e->textKind == textKind)
            return 1;
    }
    return 0;
}

void GrGlyphCacheFlush(Pdev* pdev) {
    GrGlyphCache& cache = pdev->glyphCache;
    for (GlyphCacheEntry* e = cache.newest; e;) {
        GlyphCacheEntry* older = e->older;
        GrPoolFree(pdev->pool, e);
        e = older;
    }
    cache = GrGlyphCache{};
    ++pdev->glyphGeneration;
}
