// The GDI object table and the calls common to every kind of GDI object.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/gdi_internal.h"

namespace {

// Keeps the process's GDI objects in one map from handle value to shared object and answers the
// calls that work on more than one kind. Each exported call starts from a lookup and decides by
// the object's type() or stock flag before casting or removing. A lookup hands out shared
// ownership, so an object in use outlives its removal by another thread. The mutex guards the map
// and the next handle value, not the fields of the objects.
std::mutex g_mutex;
// Allocated once and never freed, so the table stays usable while other statics are destroyed at
// exit.
std::map<uintptr_t, std::shared_ptr<plat::gdi::GdiObject>>& Table() {
    static auto* t = new std::map<uintptr_t, std::shared_ptr<plat::gdi::GdiObject>>;
    return *t;
}
// Apart from kernel handles, so that one passed for the other is refused.
uintptr_t g_next = 0x40000000;

}  // namespace

namespace plat::gdi {

HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj) {
    std::lock_guard<std::mutex> lock(g_mutex);
    uintptr_t h = g_next;
    g_next += 4;
    Table()[h] = std::move(obj);
    return reinterpret_cast<HGDIOBJ>(h);
}

std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(reinterpret_cast<uintptr_t>(h));
    return it == Table().end() ? nullptr : it->second;
}

bool RemoveObject(HGDIOBJ h) {
    // Locals are destroyed in reverse order, so this must stay declared before the lock for the
    // object's destructor to run unlocked.
    std::shared_ptr<GdiObject> doomed;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(reinterpret_cast<uintptr_t>(h));
    if (it == Table().end()) return false;
    doomed = std::move(it->second);
    Table().erase(it);
    return true;
}

}  // namespace plat::gdi

// Stock objects and objects a window owns stay; DeleteObject answers TRUE for them.
PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ object) {
    auto obj = plat::gdi::LookupObject(object);
    if (!obj) return FALSE;
    if (obj->stock) return TRUE;
    // When two threads delete the same handle, both may pass the lookup, but only one removal
    // succeeds; the other answers FALSE.
    return plat::gdi::RemoveObject(object) ? TRUE : FALSE;
}

PLATAPI DWORD WINAPI GetObjectType(HGDIOBJ object) {
    auto obj = plat::gdi::LookupObject(object);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return obj->type();
}

PLATAPI int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    auto obj = plat::gdi::LookupObject(object);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (obj->type() == OBJ_FONT) {
        if (!out) return int(sizeof(LOGFONTW));
        // A short buffer gets the leading bytes of the record: size 20 copies 20 bytes and answers
        // 20.
        int n = std::min(size, int(sizeof(LOGFONTW)));
        if (n <= 0) return 0;
        std::memcpy(out, &static_cast<plat::gdi::Font*>(obj.get())->log, size_t(n));
        return n;
    }
    if (obj->type() != OBJ_BITMAP) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto* bm = static_cast<plat::gdi::Bitmap*>(obj.get());
    if (!out) return int(sizeof(BITMAP));
    // The buffer must hold the whole record and be aligned to 4 bytes.
    if (size < int(sizeof(BITMAP)) || (reinterpret_cast<uintptr_t>(out) & 3) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = bm->width;
    info.bmHeight = bm->height;
    // Four bytes per pixel without padding: a width of 10 gives 40.
    info.bmWidthBytes = bm->width * 4;
    info.bmPlanes = 1;
    info.bmBitsPixel = 32;
    info.bmBits = nullptr;
    std::memcpy(out, &info, sizeof info);
    return int(sizeof info);
}

PLATAPI int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out) { return GetObjectW(object, size, out); }

PLATAPI LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
    auto obj = plat::gdi::LookupObject(bitmap);
    if (!obj || obj->type() != OBJ_BITMAP) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto* bm = static_cast<plat::gdi::Bitmap*>(obj.get());
    LONG total = LONG(bm->pixels.size() * 4);
    if (!bits) return total;
    if (size <= 0) return 0;
    // A smaller buffer gets a partial copy: 100 pixels make 400 bytes, and a size of 150 copies
    // 150.
    LONG n = size < total ? size : total;
    std::memcpy(bits, bm->pixels.data(), size_t(n));
    return n;
}
