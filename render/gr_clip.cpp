// The clip of the drawing calls: a clip rectangle, a complex region's outline
// as a clip path, or a clip reset, written only when it differs from the clip
// the device holds.
#include "render/gr_draw.h"
#include "render/gr_pdev.h"

int GrClipCacheCreate(Pdev* pdev) {
    auto* cache = static_cast<ClipCache*>(GrPoolAlloc(pdev->pool, sizeof(ClipCache)));
    if (!cache) return 0;
    *cache = ClipCache{};
    pdev->clipCache = cache;
    return 1;
}

void GrClipCacheFree(Pdev* pdev) {
    if (pdev->clipCache) GrPoolFree(pdev->pool, pdev->clipCache);
    pdev->clipCache = nullptr;
}

void GrClipCacheInvalidate(ClipCache* cache) { cache->valid = 0; }

void* GrClipCacheLookup(const ClipCache* cache, uint32_t kind, const RECTL* rect, ULONG uniq) {
    if (!cache->valid || cache->kind != kind) return nullptr;
    if (kind == kGrClipRect) {
        const RECTL& r = cache->rect;
        if (!rect || r.left != rect->left || r.top != rect->top || r.right != rect->right || r.bottom != rect->bottom)
            return nullptr;
    } else if (cache->uniq != uniq) {
        return nullptr;
    }
    return cache->record;
}

void GrClipCacheStore(ClipCache* cache, uint32_t kind, const RECTL* rect, ULONG uniq, void* record) {
    cache->valid = 1;
    cache->uniq = uniq;
    cache->record = record;
    cache->kind = kind;
    if (kind == kGrClipRect && rect) cache->rect = *rect;
}

namespace {

// The device goes back to the whole page.
intptr_t ResetClip(Pdev* pdev) {
    if (!GrRecClipReset(&pdev->stream)) return kGrClipFailed;
    pdev->clipCache->kind = kGrClipNone;
    return 0;
}

}  // namespace

// A clip that cannot be written fails the call: drawing under whatever clip the
// device holds from an earlier call would put it in the wrong place.
intptr_t GrSetClip(Pdev* pdev, CLIPOBJ* clip) {
    ClipCache* cache = pdev->clipCache;
    if (!cache) return kGrClipFailed;
    const BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
    switch (complexity) {
    case DC_TRIVIAL:
        return cache->kind == kGrClipNone ? 0 : ResetClip(pdev);
    case DC_RECT: {
        if (void* record = GrClipCacheLookup(cache, kGrClipRect, &clip->rclBounds, clip->iUniq))
            return reinterpret_cast<intptr_t>(record);
        void* record = GrRecRectangle(&pdev->stream, &clip->rclBounds, nullptr, kGrPathClip);
        if (!record) return kGrClipFailed;
        GrClipCacheStore(cache, kGrClipRect, &clip->rclBounds, clip->iUniq, record);
        return reinterpret_cast<intptr_t>(record);
    }
    case DC_COMPLEX: {
        // A clip id of 0 names no region the engine keeps: written every time.
        if (clip->iUniq != 0)
            if (void* record = GrClipCacheLookup(cache, kGrClipPath, nullptr, clip->iUniq))
                return reinterpret_cast<intptr_t>(record);
        PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
        if (!outline) return kGrClipFailed;
        void* record = GrWritePath(pdev, outline, kGrPathClip);
        EngDeletePath(outline);
        if (!record) return kGrClipFailed;
        GrClipCacheStore(cache, kGrClipPath, nullptr, clip->iUniq, record);
        return reinterpret_cast<intptr_t>(record);
    }
    default:
        return ResetClip(pdev);
    }
}
