// The path records: the engine's path points copied unchanged (28.4) from its
// batches into one record, or one record per subpath; the same encoder writes
// glyph outlines into a buffer.
#include <cstring>

#include "render/gr_bytes.h"
#include "render/gr_draw.h"
#include "render/gr_pdev.h"

namespace {

constexpr uint32_t kHeaderSize = 28;
constexpr uint32_t kSubpathHead = 12;  // segment count, start x, start y
constexpr uint32_t kLineSize = 12;
constexpr uint32_t kBezierSize = 28;

// Walks the batches of a path and tells the visitor of every subpath and
// segment. A batch without points, or a Bezier batch whose points (less a start
// point) are not whole curves, makes the walk fail before the visitor hears of
// that batch. A batch that arrives with no subpath open starts one.
template <class Visitor>
bool Walk(PATHOBJ* path, Visitor& v) {
    PATHOBJ_vEnumStart(path);
    bool open = false;
    bool more = true;
    while (more) {
        PATHDATA pd{};
        more = PATHOBJ_bEnum(path, &pd) != FALSE;
        if (pd.count == 0 || !pd.pptfx) return false;
        const bool begin = (pd.flags & PD_BEGINSUBPATH) || !open;
        const POINTFIX* p = pd.pptfx;
        ULONG count = pd.count;
        if (begin) {
            ++p;
            --count;
        }
        const bool beziers = (pd.flags & PD_BEZIERS) != 0;
        if (beziers && count % 3 != 0) return false;
        if (begin) {
            if (open) v.End();
            v.Begin(pd.pptfx[0]);
            open = true;
        }
        if (beziers) {
            for (ULONG i = 0; i < count; i += 3) v.Bezier(p + i);
        } else {
            for (ULONG i = 0; i < count; ++i) v.Line(p[i]);
        }
        if (pd.flags & PD_CLOSEFIGURE) v.Close();
        if (pd.flags & PD_ENDSUBPATH) {
            v.End();
            open = false;
        }
    }
    if (open) v.End();
    return true;
}

// What a measuring walk finds.
struct Shape {
    uint64_t subpaths = 0, lines = 0, curves = 0;
    uint64_t bytes = 0;  // subpath data, all subpaths
    bool closed = false;

    void Begin(const POINTFIX&) {
        ++subpaths;
        bytes += kSubpathHead;
    }
    void Line(const POINTFIX&) {
        ++lines;
        bytes += kLineSize;
    }
    void Bezier(const POINTFIX*) {
        ++curves;
        bytes += kBezierSize;
    }
    void Close() { closed = true; }
    void End() {}

    uint32_t Estimate() const {
        return static_cast<uint32_t>(3 * lines + 7 * curves + 3 * (subpaths - 1) + 3 + (subpaths > 1 ? 1 : 0));
    }
};

// Writes subpaths into memory measured beforehand: a segment count, the start
// point and the segments of each, every point moved by the offsets.
class SubpathWriter {
public:
    SubpathWriter(uint8_t* at, LONG dx, LONG dy) : at_(at), dx_(static_cast<uint32_t>(dx)), dy_(static_cast<uint32_t>(dy)) {}

    void Begin(const POINTFIX& start) {
        countAt_ = at_;
        segments_ = 0;
        GrPut32(at_, 0);
        at_ += 4;
        Point(start);
    }
    void Line(const POINTFIX& p) {
        GrPut32(at_, 0);
        at_ += 4;
        Point(p);
        ++segments_;
    }
    void Bezier(const POINTFIX* p) {
        GrPut32(at_, 1);
        at_ += 4;
        for (int i = 0; i < 3; ++i) Point(p[i]);
        ++segments_;
    }
    void Close() {}
    void End() { GrPut32(countAt_, segments_); }
    uint8_t* at() const { return at_; }

private:
    void Point(const POINTFIX& p) {
        GrPut32(at_, static_cast<uint32_t>(p.x) + dx_);
        GrPut32(at_ + 4, static_cast<uint32_t>(p.y) + dy_);
        at_ += 8;
    }

    uint8_t* at_;
    uint32_t dx_, dy_;
    uint8_t* countAt_ = nullptr;
    uint32_t segments_ = 0;
};

// The bounds of the path in pixels.
RECTL PixelBounds(PATHOBJ* path) {
    RECTFX fx{};
    PATHOBJ_vGetBounds(path, &fx);
    return RECTL{fx.xLeft >> 4, fx.yTop >> 4, fx.xRight >> 4, fx.yBottom >> 4};
}

void PutHeader(uint8_t* at, bool curves, uint8_t flags, uint32_t length, const RECTL& bounds, uint32_t estimate) {
    GrPutHead(at, curves ? kGrOpPathCurves : kGrOpPathLines, 0, flags, 0);
    GrPut32(at + 4, length);
    GrPut32(at + 8, static_cast<uint32_t>(bounds.left));
    GrPut32(at + 12, static_cast<uint32_t>(bounds.top));
    GrPut32(at + 16, static_cast<uint32_t>(bounds.right));
    GrPut32(at + 20, static_cast<uint32_t>(bounds.bottom));
    GrPut32(at + 24, estimate);
}

// One record per subpath, back to back: each carries the bounds of the whole
// path, its own closed flag and estimate; the curve opcode holds from the first
// subpath with a curve on.
class PerSubpathWriter {
public:
    PerSubpathWriter(uint8_t* at, uint8_t mode, const RECTL& bounds) : at_(at), mode_(mode), bounds_(bounds) {}

    void Begin(const POINTFIX& start) {
        record_ = at_;
        body_ = SubpathWriter(at_ + kHeaderSize, 0, 0);
        body_.Begin(start);
        lines_ = curves_ = 0;
        closed_ = false;
    }
    void Line(const POINTFIX& p) {
        body_.Line(p);
        ++lines_;
    }
    void Bezier(const POINTFIX* p) {
        body_.Bezier(p);
        ++curves_;
        anyCurve_ = true;
    }
    void Close() { closed_ = true; }
    void End() {
        body_.End();
        at_ = body_.at();
        const auto length = static_cast<uint32_t>(at_ - record_);
        PutHeader(record_, anyCurve_, static_cast<uint8_t>(mode_ | (closed_ ? 0x08 : 0)), length, bounds_,
                  static_cast<uint32_t>(3 * lines_ + 7 * curves_ + 3));
    }

private:
    uint8_t* at_;
    uint8_t mode_;
    RECTL bounds_;
    uint8_t* record_ = nullptr;
    SubpathWriter body_{nullptr, 0, 0};
    uint64_t lines_ = 0, curves_ = 0;
    bool closed_ = false, anyCurve_ = false;
};

// Reserves `size` bytes of record space, zeroed; null when it cannot.
uint8_t* Reserve(Pdev* pdev, uint64_t size) {
    if (size > 0xFFFFFFF0u) return nullptr;
    auto* at = static_cast<uint8_t*>(GrReserveRecord(&pdev->stream, static_cast<uint32_t>(size)));
    if (at) memset(at, 0, static_cast<size_t>(size));
    return at;
}

// Every record this writer makes is measured first, so a malformed path is
// refused before anything is reserved and a reservation always fits.
bool Measure(PATHOBJ* path, Shape* shape) { return path && Walk(path, *shape) && shape->subpaths > 0; }

void* WritePerSubpath(Pdev* pdev, PATHOBJ* path, uint8_t mode, const Shape& shape) {
    // All the records in one reservation: the path goes in whole or not at all.
    uint8_t* at = Reserve(pdev, kHeaderSize * shape.subpaths + shape.bytes);
    if (!at) return nullptr;
    PerSubpathWriter writer(at, mode, PixelBounds(path));
    Walk(path, writer);
    return at;
}

}  // namespace

void* GrWritePath(Pdev* pdev, PATHOBJ* path, uint8_t mode) {
    Shape shape;
    if (!Measure(path, &shape)) return nullptr;
    if (mode == kGrPathStroke && shape.subpaths > 1 && shape.closed) return WritePerSubpath(pdev, path, mode, shape);

    const uint64_t length = kHeaderSize + shape.bytes;
    uint8_t* at = Reserve(pdev, length);
    if (!at) return nullptr;
    uint8_t flags = mode;
    if (shape.subpaths > 1) flags |= 0x10;
    if (shape.closed) flags |= 0x08;
    PutHeader(at, shape.curves > 0, flags, static_cast<uint32_t>(length), PixelBounds(path), shape.Estimate());
    SubpathWriter writer(at + kHeaderSize, 0, 0);
    Walk(path, writer);
    return at;
}

void* GrWritePathPerSubpath(Pdev* pdev, PATHOBJ* path, uint8_t mode) {
    Shape shape;
    if (!Measure(path, &shape)) return nullptr;
    return WritePerSubpath(pdev, path, mode, shape);
}

uint32_t GrWriteOutlinePoints(Pdev*, PATHOBJ* path, int* closed, void* buffer, uint32_t capacity, LONG dx, LONG dy) {
    Shape shape;
    if (!buffer || !Measure(path, &shape)) return 0;
    const uint64_t length = 4 + shape.bytes;
    if (length > capacity) return 0;
    auto* at = static_cast<uint8_t*>(buffer);
    GrPut32(at, shape.Estimate());
    SubpathWriter writer(at + 4, dx, dy);
    Walk(path, writer);
    if (closed) *closed = shape.closed ? 1 : 0;
    return GrRound4(static_cast<uint32_t>(length));
}

void* GrAllocOutlineBuffer(Pdev* pdev, PATHOBJ* path, uint32_t* capacity) {
    uint64_t size = 0;
    if (!path || __builtin_mul_overflow(uint64_t{path->cCurves}, uint64_t{40}, &size) || size > 0xFFFFFF00u)
        return nullptr;
    size += 16;
    void* buffer = GrPoolAlloc(pdev->pool, static_cast<size_t>(size));
    if (buffer && capacity) *capacity = static_cast<uint32_t>(size);
    return buffer;
}
