// Colour transforms towards the device profile for the engine's image colour
// management. Every transform keeps the profile it was made towards, so that
// deleting one transform closes exactly its own profile.
#include "render/gr_raster.h"

// The returned handle is also the key by which DrvIcmDeleteColorTransform finds the list entry
// that holds the profile.
HANDLE APIENTRY DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW colourSpace, PVOID, ULONG,
                                           PVOID destination, ULONG destinationSize, PVOID, ULONG, DWORD) {
    Pdev* pdev = GrPdevOf(dhpdev);
    if (!GrCheckPdev(pdev)) return GrFail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    PROFILE description{};
    description.dwType = PROFILE_MEMBUFFER;
    description.pProfileData = destination;
    description.cbDataSize = destinationSize;
    HPROFILE profile = OpenColorProfileW(&description, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!profile) return nullptr;
    // The list entry is allocated before the transform is made, so nothing can fail once the
    // transform exists.
    auto* kept = static_cast<GrColourTransform*>(GrPoolAlloc(pdev->pool, sizeof(GrColourTransform)));
    HTRANSFORM transform = kept ? CreateColorTransformW(colourSpace, profile, nullptr, BEST_MODE) : nullptr;
    if (!transform) {
        // The error is saved first, because the clean-up calls may change it.
        const DWORD error = kept ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
        if (kept) GrPoolFree(pdev->pool, kept);
        CloseColorProfile(profile);
        SetLastError(error);
        return nullptr;
    }
    kept->transform = transform;
    kept->profile = profile;
    kept->next = pdev->colourTransforms;
    pdev->colourTransforms = kept;
    return transform;
}

BOOL APIENTRY DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE transform) {
    Pdev* pdev = GrPdevOf(dhpdev);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    // Walks the links rather than the entries, so the head is unlinked like any other entry.
    for (GrColourTransform** at = &pdev->colourTransforms; *at; at = &(*at)->next) {
        GrColourTransform* t = *at;
        if (t->transform != transform) continue;
        *at = t->next;
        // The transform goes before the profile it was made towards.
        DeleteColorTransform(t->transform);
        CloseColorProfile(t->profile);
        GrPoolFree(pdev->pool, t);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// Each deletion removes the head, so the list shrinks until empty. The break prevents an endless
// loop when the PDEV fails its check.
void GrIcmDeleteAll(Pdev* pdev) {
    while (pdev->colourTransforms) {
        if (!DrvIcmDeleteColorTransform(pdev, pdev->colourTransforms->transform)) break;
    }
}

// Hands over the open handles without making them anew; only the list entries are reallocated,
// since each belongs to its PDEV's pool. Moved entries keep their order and come first: A, B moved
// to a list holding C gives A, B, C.
BOOL GrIcmMoveAll(Pdev* from, Pdev* to) {
    // Copies in the new pool first, so that a shortage leaves both PDEVs as they were.
    GrColourTransform* moved = nullptr;
    GrColourTransform** tail = &moved;
    for (const GrColourTransform* t = from->colourTransforms; t; t = t->next) {
        auto* copy = static_cast<GrColourTransform*>(GrPoolAlloc(to->pool, sizeof(GrColourTransform)));
        if (!copy) {
            // Frees only the copies; the handles in them still belong to the source PDEV.
            while (moved) {
                GrColourTransform* next = moved->next;
                GrPoolFree(to->pool, moved);
                moved = next;
            }
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        *copy = *t;
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    *tail = to->colourTransforms;
    to->colourTransforms = moved;
    // Only entries are freed here. DrvIcmDeleteColorTransform would close handles that the target
    // now owns.
    while (from->colourTransforms) {
        GrColourTransform* next = from->colourTransforms->next;
        GrPoolFree(from->pool, from->colourTransforms);
        from->colourTransforms = next;
    }
    return TRUE;
}
