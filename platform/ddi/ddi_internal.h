// Engine objects behind the structures a graphics module sees, and the helpers
// the engine services share. Only platform/ddi includes this.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/internal.h"

namespace plat::eng {

// ---- Objects ----
// Each engine object starts with the structure the module sees (`pub`); the
// registries find the object again from that structure's address, so that a
// pointer the engine did not give out is refused instead of followed.

struct Palette {
    PaletteInfo info;
};

struct Surface {
    SURFOBJ pub{};
    uint8_t* storage = nullptr;  // owned pixel memory (null for caller bits and device surfaces)
    HDEV hdev = nullptr;
    FLONG hooks = 0;
    bool banding = false;
    ~Surface();
};

struct Batch {
    FLONG flags = 0;
    std::vector<POINTFIX> points;
};

struct Path {
    PATHOBJ pub{};
    std::vector<Figure> figures;
    std::vector<Batch> batches;  // the enumeration, built once
    size_t next = 0;
};

struct Clip {
    CLIPOBJ pub{};
    ClipRequest req;
    size_t nextRect = 0;
    std::vector<RECTL> order;  // rectangles in the enumeration order asked for
};

struct Xlate {
    XLATEOBJ pub{};
    XlateRequest req;
};

struct Brush {
    BRUSHOBJ pub{};
    BrushRequest req;
    void* realized = nullptr;  // BRUSHOBJ_pvAllocRbrush memory (owned)
    int realizeCount = 0;
    SURFOBJ* hatchSurface = nullptr;  // the hatch as a 1-bit pattern, made for realisation
    XLATEOBJ* hatchXlate = nullptr;   // background, foreground
    ~Brush();
};

struct Xform {
    XFORMOBJ pub{};
    XFORML m{};
};

struct Font;    // eng_font.cpp
struct String;  // eng_text.cpp

template <class T>
class Registry {
public:
    T* Add(std::unique_ptr<T> obj) {
        std::lock_guard<std::mutex> lock(mutex_);
        T* raw = obj.get();
        map_[&raw->pub] = std::move(obj);
        return raw;
    }
    T* Find(const void* pub) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(pub);
        return it == map_.end() ? nullptr : it->second.get();
    }
    bool Remove(const void* pub) {
        std::unique_ptr<T> doomed;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(pub);
        if (it == map_.end()) return false;
        doomed = std::move(it->second);
        map_.erase(it);
        return true;
    }

private:
    std::mutex mutex_;
    std::unordered_map<const void*, std::unique_ptr<T>> map_;
};

Registry<Surface>& Surfaces();
Registry<Path>& Paths();
Registry<Clip>& Clips();
Registry<Xlate>& Xlates();
Registry<Brush>& Brushes();
Registry<Xform>& Xforms();

// Surfaces and palettes by handle.
HSURF AddSurfaceHandle(SURFOBJ* so);
SURFOBJ* RemoveSurfaceHandle(HSURF h);
HPALETTE AddPalette(PaletteInfo info);
bool RemovePalette(HPALETTE h);
Surface* SurfaceOf(HSURF h);
Surface* SurfaceOf(const SURFOBJ* so);
bool PaletteOf(HPALETTE h, PaletteInfo* out);
// The device a surface was associated with.
bool DeviceOf(HDEV hdev, Device* out);

// Builds the enumeration of a path from its figures.
void BuildBatches(Path* path, size_t maxBatchPoints);
// Bounds of points in 28.4, exclusive of the right and bottom edges (all zero when empty).
RECTFX BoundsOf(const std::vector<Figure>& figures);

// ---- Raster views ----
// The pixels of an engine bitmap (scan0 null for a device surface).
raster::Pixels PixelsOf(const SURFOBJ* so);
// How source pixels become destination pixels through a translation: the table
// for indexed sources, the palettes for direct ones; without a translation,
// values carry over when both formats agree and colours go through the
// surfaces' palettes otherwise. The palettes stay in the object for the map.
// With a halftone origin, colours of a deeper source that reach a 1-bit
// destination are dithered by the destination device's halftone pattern laid
// from that origin, as the engine halftones; never cut at a threshold.
struct Translation {
    PaletteInfo src, dst;
    raster::PixelMap map;
    Translation() = default;
    Translation(const Translation&) = delete;
};
void MapOf(const SURFOBJ* src, const SURFOBJ* dst, XLATEOBJ* xlate, Translation* out,
           const POINTL* halftoneOrigin = nullptr);
// The brush's pixels in a destination format: a solid value, or a pattern built
// from the brush's hatch or pattern surface. `storage` keeps the pattern bits.
bool BrushPixels(BRUSHOBJ* brush, const SURFOBJ* dst, raster::Brush* out, std::vector<uint8_t>* storage,
                 raster::Pixels* pattern);
// The clip rectangles of a call as raster rectangles inside the surface.
std::vector<raster::Rect> RasterClip(CLIPOBJ* clip, const SURFOBJ* dst);

// The ROP3 that applies a two-operand mix code (R2_*) to the brush and the page.
uint8_t Rop3OfRop2(ULONG rop2);

// ---- Failure injection and the log ----
// True when a test made the named engine allocation fail now.
bool ShouldFail(const char* name);


}  // namespace plat::eng
