// Paths and clips: PATHOBJ enumeration in batches, bounds, clip rectangles and
// the outline of a clip region.
#include <algorithm>
#include <set>

#include "platform/ddi/ddi_internal.h"

namespace plat::eng {

namespace {

// Collects the batches of one figure.
class BatchCutter {
public:
    // Batches are appended to out, which stays the caller's. A maxPoints of 0 means no limit.
    BatchCutter(std::vector<Batch>* out, size_t maxPoints) : out_(out), max_(maxPoints) {}

    void Figure(const eng::Figure& f) {
        // Positions count from the figure's start point as 0, across all its runs, which is why
        // pos begins at 1 below.
        const std::set<size_t> breaks(f.breaks.begin(), f.breaks.end());
        begin_ = true;
        current_ = Batch{};
        current_.points.push_back(f.start);
        runPoints_ = 0;
        size_t pos = 1;
        for (const auto& run : f.runs) {
            for (size_t i = 0; i < run.points.size(); ++i, ++pos) {
                // A line may begin at any point, a Bezier only at every third, so a batch never
                // ends inside a curve's three points.
                const bool curveStart = !run.bezier || i % 3 == 0;
                // PD_BEZIERS covers a whole batch, so lines and curves cannot share one. The
                // runPoints_ test avoids a batch with no segment in it.
                if (runPoints_ && bezier_ != run.bezier) Flush(false);
                if (curveStart && runPoints_) {
                    const size_t room = run.bezier ? 3 : 1;
                    // With a limit of 7, the start point and two Beziers fill a batch (1 + 3 + 3),
                    // and a third curve would make 10, so it opens the next. A batch takes its
                    // first segment whatever the limit: at 2, the start and one curve still go out
                    // as 4 points.
                    if (breaks.count(pos) || (max_ && current_.points.size() + room > max_)) Flush(false);
                }
                bezier_ = run.bezier;
                current_.points.push_back(run.points[i]);
                ++runPoints_;
            }
        }
        // Runs even for a figure without runs, which becomes one batch holding just the start
        // point.
        Flush(true, f.closed);
    }

private:
    void Flush(bool last, bool closed = false) {
        // bezier_ keeps its value from the previous figure, so runPoints_ must be checked too;
        // otherwise a lone start point after a curved figure would be marked as Beziers.
        current_.flags = (begin_ ? PD_BEGINSUBPATH : 0) | (bezier_ && runPoints_ ? PD_BEZIERS : 0) |
                         (last ? PD_ENDSUBPATH : 0) | (last && closed ? PD_CLOSEFIGURE : 0);
        out_->push_back(std::move(current_));
        current_ = Batch{};
        begin_ = false;
        runPoints_ = 0;
    }

    std::vector<Batch>* out_;
    size_t max_;
    Batch current_;
    bool begin_ = true;
    bool bezier_ = false;
    size_t runPoints_ = 0;  // points of runs in the current batch (the start point not counted)
};

// Pixels become 28.4 fixed point, 16 units each: {1,2,3,4} starts at (16,32) and runs through
// (48,32), (48,64) and (16,64). The closed flag supplies the fourth side.
Figure RectFigure(const RECTL& r) {
    Figure f;
    f.start = POINTFIX{r.left * 16, r.top * 16};
    Figure::Run run;
    run.points = {POINTFIX{r.right * 16, r.top * 16}, POINTFIX{r.right * 16, r.bottom * 16},
                  POINTFIX{r.left * 16, r.bottom * 16}};
    f.runs.push_back(std::move(run));
    f.closed = true;
    return f;
}

}  // namespace

// Narrows r in place, even when the answer is false. Edges that only touch, such as 0..10 and
// 10..20, count as empty.
bool IntersectRect(RECTL* r, const RECTL& o) {
    r->left = std::max(r->left, o.left);
    r->top = std::max(r->top, o.top);
    r->right = std::min(r->right, o.right);
    r->bottom = std::min(r->bottom, o.bottom);
    return r->left < r->right && r->top < r->bottom;
}

void BuildBatches(Path* path, size_t maxBatchPoints) {
    path->batches.clear();
    BatchCutter cut(&path->batches, maxBatchPoints);
    ULONG curves = 0;
    bool beziers = false, integers = true;
    for (const Figure& f : path->figures) {
        cut.Figure(f);
        integers = integers && f.start.x % 16 == 0 && f.start.y % 16 == 0;
        for (const auto& run : f.runs) {
            // Six Bezier points count as 2 curves, six line points as 6. The closing side of a
            // closed figure is not counted.
            curves += ULONG(run.bezier ? run.points.size() / 3 : run.points.size());
            beziers = beziers || run.bezier;
            for (const POINTFIX& p : run.points) integers = integers && p.x % 16 == 0 && p.y % 16 == 0;
        }
    }
    path->pub.cCurves = curves;
    path->pub.fl = (beziers ? PO_BEZIERS : 0) | (integers ? PO_ALL_INTEGERS : 0);
    // An index into the old batches means nothing after a rebuild, so enumeration starts over.
    path->next = 0;
}

// Bezier control points are included, so the box can be larger than the curve drawn. No figures
// give all zeros; a single point (16,32) gives {16,32,17,33}.
RECTFX BoundsOf(const std::vector<Figure>& figures) {
    bool any = false;
    RECTFX b{0, 0, 0, 0};
    auto add = [&](const POINTFIX& p) {
        // The first point sets the box; starting from the zeros would pull the origin into it.
        if (!any) {
            b = RECTFX{p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        b.xLeft = std::min(b.xLeft, p.x);
        b.yTop = std::min(b.yTop, p.y);
        b.xRight = std::max(b.xRight, p.x);
        b.yBottom = std::max(b.yBottom, p.y);
    };
    for (const Figure& f : figures) {
        add(f.start);
        for (const auto& run : f.runs)
            for (const POINTFIX& p : run.points) add(p);
    }
    if (any) {
        ++b.xRight;  // exclusive of the right and bottom edges
        ++b.yBottom;
    }
    return b;
}

PATHOBJ* CreatePath(const std::vector<Figure>& figures, size_t maxBatchPoints) {
    auto p = std::make_unique<Path>();
    p->figures = figures;
    BuildBatches(p.get(), maxBatchPoints);
    // The registry owns the Path and the caller gets its embedded public part, which EngDeletePath
    // takes to remove it.
    return &Paths().Add(std::move(p))->pub;
}

// Points into the live path, so it must not be used after the path is deleted.
const std::vector<Figure>* PathFigures(PATHOBJ* path) {
    Path* p = Paths().Find(path);
    return p ? &p->figures : nullptr;
}

CLIPOBJ* CreateClip(const ClipRequest& req) {
    auto c = std::make_unique<Clip>();
    c->req = req;
    c->pub.iUniq = req.uniq;
    c->pub.rclBounds = req.bounds;
    c->pub.iDComplexity = req.complexity;
    const size_t n = req.complexity == DC_COMPLEX ? req.rects.size() : 1;
    // A complex clip of 3 rectangles gets FC_RECT4, one of 5 FC_COMPLEX; every other complexity
    // counts as one rectangle.
    c->pub.iFComplexity = BYTE(n <= 1 ? FC_RECT : n <= 4 ? FC_RECT4 : FC_COMPLEX);
    c->pub.iMode = TC_RECTANGLES;
    c->order = req.complexity == DC_COMPLEX ? req.rects : std::vector<RECTL>{req.bounds};
    return &Clips().Add(std::move(c))->pub;
}

void DeleteClip(CLIPOBJ* clip) { Clips().Remove(clip); }

std::vector<RECTL> ClipRects(CLIPOBJ* clip, const RECTL& surfaceBounds) {
    std::vector<RECTL> out;
    // No clip, or a trivial one, leaves the whole surface to draw on.
    if (!clip || clip->iDComplexity == DC_TRIVIAL) {
        out.push_back(surfaceBounds);
        return out;
    }
    Clip* c = Clips().Find(clip);
    const std::vector<RECTL> rects =
        c && clip->iDComplexity == DC_COMPLEX ? c->req.rects : std::vector<RECTL>{clip->rclBounds};
    // Takes each rectangle by value because IntersectRect changes it. Those wholly outside the
    // surface are dropped, so the result can be empty.
    for (RECTL r : rects)
        if (IntersectRect(&r, surfaceBounds)) out.push_back(r);
    return out;
}

}  // namespace plat::eng

using namespace plat::eng;
namespace raster = plat::raster;

ENGAPI void WINAPI PATHOBJ_vEnumStart(PATHOBJ* path) try {
    Path* p = Paths().Find(path);
    if (p) p->next = 0;
} PLAT_GUARD()

ENGAPI BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data) try {
    Path* p = Paths().Find(path);
    if (!p || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (p->next >= p->batches.size()) {
        *data = PATHDATA{0, 0, nullptr};
        return FALSE;
    }
    // The return value tells whether more batches follow, not whether this one is valid: with two
    // batches the calls return TRUE, then FALSE, both with data. A further call yields a count of
    // 0.
    Batch& b = p->batches[p->next++];
    data->flags = b.flags;
    data->count = ULONG(b.points.size());
    // Lends the path's own storage, good until the path is deleted or its batches are rebuilt.
    data->pptfx = b.points.data();
    return p->next < p->batches.size() ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

ENGAPI void WINAPI PATHOBJ_vGetBounds(PATHOBJ* path, PRECTFX bounds) try {
    if (!bounds) return;
    Path* p = Paths().Find(path);
    *bounds = p ? BoundsOf(p->figures) : RECTFX{0, 0, 0, 0};
} PLAT_GUARD()

ENGAPI void WINAPI EngDeletePath(PATHOBJ* path) try {
    // Logged before the removal, after which the lookup would call every path unknown.
    if (RecordingCalls()) LogCall("EngDeletePath", Paths().Find(path) ? "" : "unknown");
    Paths().Remove(path);
} PLAT_GUARD()

ENGAPI PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* clip) try {
    LogCall("CLIPOBJ_ppoGetPath", [&] {
        return Args().Add("complexity", clip ? int(clip->iDComplexity) : -1).str();
    });
    if (!clip) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Comes after the null test, so a null clip reports ERROR_INVALID_PARAMETER even when a
    // failure is injected.
    if (ShouldFail("CLIPOBJ_ppoGetPath")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Clip* c = Clips().Find(clip);
    std::vector<Figure> figures;
    // A given outline wins; without one, each rectangle becomes its own closed figure.
    if (c && clip->iDComplexity == DC_COMPLEX && !c->req.outline.empty()) {
        figures = c->req.outline;
    } else if (c && clip->iDComplexity == DC_COMPLEX) {
        for (const RECTL& r : c->req.rects) figures.push_back(RectFigure(r));
    } else {
        figures.push_back(RectFigure(clip->rclBounds));
    }
    // Each call makes a new path, independent of the clip, for the caller to delete.
    return CreatePath(figures);
} PLAT_GUARD(nullptr)

ENGAPI ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction, ULONG limit) try {
    (void)all;
    Clip* c = Clips().Find(clip);
    if (!c || type != CT_RECTANGLES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0xFFFFFFFF;
    }
    // Rebuilt from the source on each start, so an earlier sort leaves no trace and CD_ANY gives
    // the original order.
    c->order = clip->iDComplexity == DC_COMPLEX ? c->req.rects : std::vector<RECTL>{clip->rclBounds};
    const bool down = direction == CD_RIGHTDOWN || direction == CD_LEFTDOWN;
    const bool right = direction == CD_RIGHTDOWN || direction == CD_RIGHTUP;
    if (direction != CD_ANY)
        std::stable_sort(c->order.begin(), c->order.end(), [&](const RECTL& a, const RECTL& b) {
            // Rows come first, then position within the row. For CD_LEFTDOWN, (left 0, top 0), (5,
            // 0), (0, 10) come out as (5, 0), (0, 0), (0, 10).
            if (a.top != b.top) return down ? a.top < b.top : a.top > b.top;
            return right ? a.left < b.left : a.left > b.left;
        });
    c->nextRect = 0;
    // Ten rectangles with a limit of 4 return 0xFFFFFFFF, yet the enumeration is ready all the
    // same. A limit of 0 always gives the true count.
    return c->order.size() <= limit || limit == 0 ? ULONG(c->order.size()) : 0xFFFFFFFF;
} PLAT_GUARD(0xFFFFFFFF)

ENGAPI BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG bytes, ULONG* rects) try {
    Clip* c = Clips().Find(clip);
    if (!c || !rects || bytes < sizeof(ENUMRECTS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller's buffer holds a count and as many rectangles as fit after it.
    BYTE* base = reinterpret_cast<BYTE*>(rects);
    RECTL* out = reinterpret_cast<RECTL*>(base + offsetof(ENUMRECTS, arcl));
    // The count takes 4 bytes and each rectangle 16, so 52 bytes hold 3. Five rectangles then take
    // two calls: 3 with TRUE, 2 with FALSE.
    const size_t room = (bytes - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
    ULONG n = 0;
    while (n < room && c->nextRect < c->order.size()) out[n++] = c->order[c->nextRect++];
    reinterpret_cast<ENUMRECTS*>(base)->c = n;
    return c->nextRect < c->order.size() ? TRUE : FALSE;
} PLAT_GUARD(FALSE)
