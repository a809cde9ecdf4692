// Regions: sets of pixels kept as bands of rectangles, the region objects of
// the program (HRGN), and the clipping region of device contexts.
#include <algorithm>

#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {

namespace {

using Intervals = std::vector<std::pair<LONG, LONG>>;

// Decides whether a piece belongs to the result, given whether it lies in the first and in the
// second operand. Only RGN_DIFF and RGN_COPY depend on the order of the operands.
bool Apply(int mode, bool a, bool b) {
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;  // RGN_COPY
    }
}

// The x intervals of a banded rectangle list inside the band [y0, y1).
Intervals BandOf(const std::vector<RECT>& rects, LONG y0, LONG y1) {
    // The band must lie between neighbouring edges, as Combine cuts them. Each rectangle then
    // covers it from top to bottom or misses it, and none covers it in part.
    Intervals out;
    for (const RECT& r : rects)
        if (r.top <= y0 && r.bottom >= y1) out.emplace_back(r.left, r.right);
    std::sort(out.begin(), out.end());
    return out;
}

// Combines two sorted lists of disjoint intervals.
Intervals CombineIntervals(const Intervals& a, const Intervals& b, int mode) {
    // Cuts the axis at every end point of both lists and decides piece by piece. With [0,10) and
    // [5,15) the cuts are 0, 5, 10 and 15; RGN_XOR keeps [0,5) and [10,15), while RGN_AND keeps
    // [5,10).
    std::vector<LONG> xs;
    for (auto& i : a) xs.insert(xs.end(), {i.first, i.second});
    for (auto& i : b) xs.insert(xs.end(), {i.first, i.second});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Intervals out;
    // Both indexes only move forward, which works because the lists are sorted and disjoint: an
    // interval that ends at or before x0 cannot matter to a later piece.
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        const LONG x0 = xs[k], x1 = xs[k + 1];
        while (ia < a.size() && a[ia].second <= x0) ++ia;
        while (ib < b.size() && b[ib].second <= x0) ++ib;
        // No interval starts or ends inside a piece, so testing its left end settles the whole
        // piece.
        const bool inA = ia < a.size() && a[ia].first <= x0;
        const bool inB = ib < b.size() && b[ib].first <= x0;
        if (!Apply(mode, inA, inB)) continue;
        // Pieces that touch are joined, so RGN_OR of [0,10) and [5,15) yields the single interval
        // [0,15). Comparing bands and whole regions relies on this.
        if (!out.empty() && out.back().second == x0)
            out.back().second = x1;
        else
            out.emplace_back(x0, x1);
    }
    return out;
}

}  // namespace

Region::Region(const RECT& r) {
    // A rectangle with no width or height, or with swapped edges, gives an empty region. No empty
    // rectangle enters the list; callers that accept corners in any order use Ordered first.
    if (r.left < r.right && r.top < r.bottom) rects_.push_back(r);
}

RECT Region::Box() const {
    // An empty region has the box 0, 0, 0, 0; the loop below needs a first rectangle to start
    // from.
    if (rects_.empty()) return RECT{};
    RECT box = rects_.front();
    for (const RECT& r : rects_) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

bool Region::Contains(LONG x, LONG y) const {
    // Left and top edges belong to a rectangle, right and bottom edges do not: with x from 0 to
    // 10, 0 is inside and 10 is outside.
    for (const RECT& r : rects_)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

bool Region::Overlaps(const RECT& o) const {
    // The intersection must have some width and height, so rectangles that merely share an edge do
    // not overlap, and an empty rectangle overlaps nothing.
    for (const RECT& r : rects_)
        if (std::max(r.left, o.left) < std::min(r.right, o.right) && std::max(r.top, o.top) < std::min(r.bottom, o.bottom))
            return true;
    return false;
}

void Region::Offset(LONG dx, LONG dy) {
    // Every rectangle moves by the same amount, so the order and the banding stay valid without
    // rebuilding the list.
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

int Region::Complexity() const {
    if (rects_.empty()) return NULLREGION;
    return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::operator==(const Region& o) const {
    if (rects_.size() != o.rects_.size()) return false;
    // Comparing the lists in order is enough because equal pixel sets are stored as equal lists:
    // bands run from top to bottom, intervals from left to right, and whatever can be joined has
    // been joined. Code that fills rects_ must keep to that form.
    for (size_t i = 0; i < rects_.size(); ++i) {
        const RECT &a = rects_[i], &b = o.rects_[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
    }
    return true;
}

Region Region::FromRows(std::vector<RECT> spans) {
    // Each span stands for one row of pixels at its top; its bottom is not read. Sorting by top
    // and then left brings the spans of a row together in the order the joining below needs.
    std::sort(spans.begin(), spans.end(),
              [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    // Each row's spans joined where they touch, then rows joined to the band
    // above when their intervals agree.
    Region out;
    Intervals previous;
    size_t previousFirst = 0;
    LONG previousBottom = 0;
    bool havePrevious = false;
    for (size_t i = 0; i < spans.size();) {
        const LONG y = spans[i].top;
        Intervals row;
        for (; i < spans.size() && spans[i].top == y; ++i) {
            if (spans[i].left >= spans[i].right) continue;
            // The comparison includes equality, so [0,4) and [4,8) become [0,8); overlapping spans
            // are joined as well.
            if (!row.empty() && spans[i].left <= row.back().second)
                row.back().second = std::max(row.back().second, spans[i].right);
            else
                row.emplace_back(spans[i].left, spans[i].right);
        }
        // A row holding only empty spans adds nothing. previousBottom keeps its old value, so the
        // next row no longer meets it and starts a new band.
        if (row.empty()) continue;
        // The row must also follow directly below. Rows 0, 1 and 2 that each hold [2,6) end as one
        // rectangle from top 0 to bottom 3, but the same span in rows 3 and 5 stays two
        // rectangles.
        if (havePrevious && previousBottom == y && row == previous) {
            for (size_t k = previousFirst; k < out.rects_.size(); ++k) out.rects_[k].bottom = y + 1;
        } else {
            // Remembers where the rectangles of this band begin, since a band may hold several and
            // all of them must grow together.
            previousFirst = out.rects_.size();
            for (auto& iv : row) out.rects_.push_back(RECT{iv.first, y, iv.second, y + 1});
            previous = std::move(row);
            havePrevious = true;
        }
        previousBottom = y + 1;
    }
    return out;
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
    // The second operand is not looked at for a copy, so callers may pass an empty region.
    if (mode == RGN_COPY) return a;
    // Cut both into bands at every top and bottom edge, combine the bands' x
    // intervals, and join a band to the one above when their intervals agree.
    std::vector<LONG> ys;
    for (const RECT& r : a.rects_) ys.insert(ys.end(), {r.top, r.bottom});
    for (const RECT& r : b.rects_) ys.insert(ys.end(), {r.top, r.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    Intervals previous;
    size_t previousFirst = 0;
    LONG previousBottom = 0;
    bool havePrevious = false;
    // Takes neighbouring edges in pairs. Cutting (3,3,6,6) out of (0,0,10,10) gives the edges 0,
    // 3, 6 and 10: a full band, a band of [0,3) and [6,10), and another full band, four rectangles
    // in all.
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const LONG y0 = ys[k], y1 = ys[k + 1];
        Intervals band = CombineIntervals(BandOf(a.rects_, y0, y1), BandOf(b.rects_, y0, y1), mode);
        if (band.empty()) {
            // An empty band is a gap, so the next band must start new rectangles even if its
            // intervals match those above the gap.
            havePrevious = false;
            continue;
        }
        if (havePrevious && previousBottom == y0 && band == previous) {
            for (size_t i = previousFirst; i < out.rects_.size(); ++i) out.rects_[i].bottom = y1;
        } else {
            previousFirst = out.rects_.size();
            for (auto& iv : band) out.rects_.push_back(RECT{iv.first, y0, iv.second, y1});
            previous = std::move(band);
            havePrevious = true;
        }
        previousBottom = y1;
    }
    return out;
}

}  // namespace plat::gdi

using plat::gdi::Dc;
using plat::gdi::Region;
using plat::gdi::Rgn;

namespace {

std::shared_ptr<Rgn> RgnOf(HRGN h) {
    // Gives null both for an unknown handle and for an object of another kind, and sets the last
    // error, so callers only return their own failure value.
    auto r = plat::gdi::ObjectAs<Rgn>(h);
    if (!r) SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

RECT Ordered(int left, int top, int right, int bottom) {
    // Lets callers give any two opposite corners: (10, 8, 2, 3) becomes (2, 3, 10, 8).
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// The area a DC may draw, in its logical coordinates; without the clipping
// region it is the DC's whole extent (what a missing clipping region stands for).
Region LogicalArea(const Dc& dc, bool withClip = true) {
    auto target = plat::gdi::TargetOf(dc);
    Region area = plat::gdi::DrawArea(dc, target.get(), withClip);
    // Takes the DC's origin off again to get from device to logical coordinates. With the origin
    // at (100, 50), an area starting at device (100, 50) starts at (0, 0).
    area.Offset(-dc.origin.x, -dc.origin.y);
    return area;
}

Region Extent(const Dc& dc) { return LogicalArea(dc, false); }

// Combines the DC's clipping region with a region and answers the complexity
// of what the DC may then draw.
int ChangeClip(Dc& dc, const Region& with, int mode) {
    // With no clipping region the operation starts from the whole extent, so that excluding a
    // rectangle leaves the rest of the surface and not an empty region.
    Region base = dc.hasClip ? dc.clip : Extent(dc);
    dc.clip = Region::Combine(base, with, mode);
    // Set even when the result is empty: an empty clipping region means that nothing may be drawn,
    // while a missing one means no limit.
    dc.hasClip = true;
    return LogicalArea(dc).Complexity();
}

}  // namespace

PLATAPI HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) try {
    auto r = plat::gdi::Make<Rgn>();
    if (!r) return nullptr;
    // Corners that enclose no area still produce a valid handle, to an empty region.
    r->region = Region(Ordered(left, top, right, bottom));
    return plat::gdi::AddObject(std::move(r));
} PLAT_GUARD(nullptr)

PLATAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) try {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom) try {
    auto r = RgnOf(region);
    if (!r) return FALSE;
    r->region = Region(Ordered(left, top, right, bottom));
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) try {
    auto d = RgnOf(dst), a = RgnOf(src1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // Stays empty for RGN_COPY, so src2 is then not looked up and may be null.
    Region b;
    if (mode != RGN_COPY) {
        auto r2 = RgnOf(src2);
        if (!r2) return ERROR;
        b = r2->region;
    }
    // Combine builds its result apart from its operands, so dst may be the same region as src1 or
    // src2.
    d->region = Region::Combine(a->region, b, mode);
    return d->region.Complexity();
} PLAT_GUARD(0)

PLATAPI int WINAPI GetRgnBox(HRGN region, LPRECT rect) try {
    auto r = RgnOf(region);
    if (!r || !rect) return ERROR;
    *rect = r->region.Box();
    return r->region.Complexity();
} PLAT_GUARD(0)

PLATAPI int WINAPI OffsetRgn(HRGN region, int dx, int dy) try {
    auto r = RgnOf(region);
    if (!r) return ERROR;
    r->region.Offset(dx, dy);
    return r->region.Complexity();
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI PtInRegion(HRGN region, int x, int y) try {
    auto r = RgnOf(region);
    return r && r->region.Contains(x, y) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI RectInRegion(HRGN region, const RECT* rect) try {
    auto r = RgnOf(region);
    if (!r || !rect) return FALSE;
    return r->region.Overlaps(Ordered(rect->left, rect->top, rect->right, rect->bottom)) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI EqualRgn(HRGN a, HRGN b) try {
    auto ra = RgnOf(a), rb = RgnOf(b);
    // ERROR is 0 and so equals FALSE; a bad handle and unequal regions differ only in the last
    // error.
    if (!ra || !rb) return ERROR;
    return ra->region == rb->region ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

// The region is copied (the program keeps and may delete its own); a null
// region with RGN_COPY removes the clipping region.
PLATAPI int WINAPI ExtSelectClipRgn(HDC h, HRGN region, int mode) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return ERROR;
    if (mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    if (!region) {
        if (mode != RGN_COPY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        // Both members are reset together: the flag lifts the limit and the empty region lets go
        // of the old rectangles.
        dc->hasClip = false;
        dc->clip = Region();
        return LogicalArea(*dc).Complexity();
    }
    auto r = RgnOf(region);
    if (!r) return ERROR;
    if (mode == RGN_COPY) {
        // A copy does not depend on the old clipping region, so it is stored directly without
        // working out the DC's extent as ChangeClip would.
        dc->clip = r->region;
        dc->hasClip = true;
        return LogicalArea(*dc).Complexity();
    }
    return ChangeClip(*dc, r->region, mode);
} PLAT_GUARD(0)

PLATAPI int WINAPI SelectClipRgn(HDC dc, HRGN region) try { return ExtSelectClipRgn(dc, region, RGN_COPY); } PLAT_GUARD(0)

PLATAPI int WINAPI GetClipRgn(HDC h, HRGN region) try {
    auto dc = plat::gdi::DcOf(h);
    auto r = dc ? RgnOf(region) : nullptr;
    if (!dc || !r) return -1;
    // Returns 0 without touching the caller's region, 1 after copying into it, and -1 for a bad
    // handle, so the region holds something new only when the answer is 1.
    if (!dc->hasClip) return 0;
    r->region = dc->clip;
    return 1;
} PLAT_GUARD(-1)

PLATAPI int WINAPI GetClipBox(HDC h, LPRECT rect) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || !rect) return ERROR;
    // The box covers what can really be drawn, the clipping region included, not just the clipping
    // region itself.
    Region area = LogicalArea(*dc);
    *rect = area.Box();
    return area.Complexity();
} PLAT_GUARD(0)

PLATAPI int WINAPI IntersectClipRect(HDC h, int left, int top, int right, int bottom) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return ERROR;
    return ChangeClip(*dc, Region(Ordered(left, top, right, bottom)), RGN_AND);
} PLAT_GUARD(0)

PLATAPI int WINAPI ExcludeClipRect(HDC h, int left, int top, int right, int bottom) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return ERROR;
    return ChangeClip(*dc, Region(Ordered(left, top, right, bottom)), RGN_DIFF);
} PLAT_GUARD(0)

PLATAPI int WINAPI OffsetClipRgn(HDC h, int dx, int dy) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return ERROR;
    // Without a clipping region there is nothing to move; the call still succeeds and reports the
    // complexity of the drawable area.
    if (dc->hasClip) dc->clip.Offset(dx, dy);
    return LogicalArea(*dc).Complexity();
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI PtVisible(HDC h, int x, int y) try {
    auto dc = plat::gdi::DcOf(h);
    return dc && LogicalArea(*dc).Contains(x, y) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI RectVisible(HDC h, const RECT* rect) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || !rect) return FALSE;
    return LogicalArea(*dc).Overlaps(Ordered(rect->left, rect->top, rect->right, rect->bottom)) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)
