// The engine's own path drawing on engine bitmaps: a path is flattened, its
// fill or stroke is rasterised into a 1-bit coverage mask sampled at pixel
// centres, and the brush is transferred through the mask.
#include <algorithm>
#include <cmath>

#include "platform/ddi/ddi_internal.h"

namespace plat::eng {

namespace {

// Draws paths on engine bitmaps by way of a coverage mask. Figures are flattened to polylines in
// double pixel coordinates; a fill scan-converts them directly, a cosmetic stroke traces one-pixel
// lines, and a geometric stroke first turns them into wide shapes. The mask spans just the part of
// the bitmap that the shapes can reach, and the brush then goes through it in one transfer per
// clip rectangle. Widening a path uses the same shapes but returns them as a new path instead of
// painting them.
struct Pt {
    double x, y;
};
using Polygon = std::vector<Pt>;

// Path coordinates have four fractional bits, so 24 becomes 1.5 pixels.
Pt P(const POINTFIX& p) { return Pt{p.x / 16.0, p.y / 16.0}; }

// Each figure as a polyline in device pixels; Beziers become short lines.
std::vector<std::pair<Polygon, bool>> Flatten(const std::vector<Figure>& figures) {
    std::vector<std::pair<Polygon, bool>> out;
    for (const Figure& f : figures) {
        Polygon poly{P(f.start)};
        for (const auto& run : f.runs) {
            if (!run.bezier) {
                for (const POINTFIX& p : run.points) poly.push_back(P(p));
                continue;
            }
            // Points come in threes, two controls and an end; the start is the last point already
            // in the polyline. An incomplete group at the end of a run is ignored.
            for (size_t i = 0; i + 2 < run.points.size(); i += 3) {
                // p0 has to be a copy, since the push_back calls below may move the storage it
                // came from.
                const Pt p0 = poly.back(), p1 = P(run.points[i]), p2 = P(run.points[i + 1]), p3 = P(run.points[i + 2]);
                const double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                                   std::hypot(p3.x - p2.x, p3.y - p2.y);
                // About one line per two pixels of control polygon: a length of 30 gives 15 lines.
                // The limits keep a tiny curve at 2 lines and a huge one at 128.
                const int n = std::clamp(int(len / 2), 2, 128);
                // Starts at 1 because the point for t = 0 is already in the polyline; at k = n the
                // formula gives exactly p3.
                for (int k = 1; k <= n; ++k) {
                    const double t = double(k) / n, u = 1 - t;
                    poly.push_back(Pt{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                                      u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
                }
            }
        }
        out.emplace_back(std::move(poly), f.closed);
    }
    return out;
}

// A 1-bit coverage mask over a part of the surface.
class Coverage {
public:
    Coverage(const raster::Rect& area) : area_(area) {
        // Rows are packed to whole bytes without further alignment, so 10 pixels take 2 bytes. An
        // empty or inverted area gives no storage, which empty() reports.
        stride_ = (size_t(std::max(area.right - area.left, 0)) + 7) / 8;
        bits_.assign(stride_ * size_t(std::max(area.bottom - area.top, 0)), 0);
    }
    bool empty() const { return bits_.empty(); }

    void Set(int32_t x, int32_t y) {
        // Clipping here lets Line pass points outside the area without writing beyond bits_.
        if (x < area_.left || x >= area_.right || y < area_.top || y >= area_.bottom) return;
        // The leftmost pixel is the highest bit: offset 10 lands in byte 1 with mask 0x20.
        bits_[size_t(y - area_.top) * stride_ + size_t(x - area_.left) / 8] |= uint8_t(0x80 >> ((x - area_.left) & 7));
    }

    // Sets the pixels whose centres lie inside the polygons (every polygon closed).
    void Fill(const std::vector<Polygon>& polys, bool winding) {
        struct Edge {
            double x0, y0, x1, y1;
            int dir;
        };
        std::vector<Edge> edges;
        for (const Polygon& poly : polys)
            for (size_t i = 0; i < poly.size(); ++i) {
                const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
                // Horizontal edges never cross a scan line through pixel centres and would divide
                // by zero in the crossing formula.
                if (a.y == b.y) continue;
                // Edges are stored top to bottom, with the original direction kept in dir for the
                // winding count.
                edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
            }
        std::vector<std::pair<double, int>> cross;
        for (int32_t y = area_.top; y < area_.bottom; ++y) {
            const double yc = y + 0.5;
            cross.clear();
            for (const Edge& e : edges)
                if (e.y0 <= yc && yc < e.y1) cross.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
            std::sort(cross.begin(), cross.end());
            int count = 0;
            for (size_t i = 0; i + 1 < cross.size(); ++i) {
                // Winding adds the edge directions and fills while the sum is not zero; the
                // alternate rule counts crossings and fills after an odd number. Two nested
                // squares of equal direction therefore fill solid under winding and leave a hole
                // under the alternate rule.
                count += winding ? cross[i].second : 1;
                const bool inside = winding ? count != 0 : (count & 1);
                if (!inside) continue;
                // A centre on the left crossing is in and one on the right crossing is out:
                // crossings at 2.5 and 5.5 set pixels 2, 3 and 4. Shapes that share an edge thus
                // neither overlap nor leave a gap.
                const int32_t x0 = int32_t(std::ceil(cross[i].first - 0.5));
                const int32_t x1 = int32_t(std::ceil(cross[i + 1].first - 0.5));
                for (int32_t x = std::max(x0, area_.left); x < std::min(x1, area_.right); ++x) Set(x, y);
            }
        }
    }

    // A one-pixel line between two points, through the pixels it crosses.
    void Line(Pt a, Pt b) {
        // Integer error stepping from one pixel to the other, with both ends set. From (0,0) to
        // (2,1) it sets (0,0), (1,1) and (2,1).
        int32_t x0 = int32_t(std::floor(a.x)), y0 = int32_t(std::floor(a.y));
        const int32_t x1 = int32_t(std::floor(b.x)), y1 = int32_t(std::floor(b.y));
        const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int32_t err = dx + dy;
        for (;;) {
            Set(x0, y0);
            if (x0 == x1 && y0 == y1) break;
            // Both tests use the error from before this step, so one pass can move in x and y
            // together for a diagonal step.
            const int32_t e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }

    // The view points into bits_, so it must not outlive this object.
    raster::Pixels Pixels() {
        return raster::Pixels{bits_.data(), ptrdiff_t(stride_), area_.right - area_.left, area_.bottom - area_.top,
                              raster::kBpp1};
    }
    const raster::Rect& area() const { return area_; }

private:
    raster::Rect area_;
    size_t stride_ = 0;
    std::vector<uint8_t> bits_;
};

Polygon Circle(Pt c, double r) {
    Polygon p;
    // The number of sides follows the radius: 10 gives 20 sides, with 8 as the least and 64 as the
    // most.
    const int n = std::clamp(int(r * 2), 8, 64);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        p.push_back(Pt{c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return p;
}

// The shapes a wide line covers: a quadrilateral per segment, its joins and caps.
std::vector<Polygon> WideLine(const Polygon& line, bool closed, double w, const LINEATTRS& la) {
    std::vector<Polygon> out;
    const double h = w / 2;
    const size_t n = line.size();
    const size_t segments = closed ? n : n - 1;
    // The segment's direction turned by a right angle and scaled to half the width, so adding and
    // subtracting it gives the two long sides.
    auto normal = [&](Pt a, Pt b) {
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        return len > 0 ? Pt{-(b.y - a.y) / len * h, (b.x - a.x) / len * h} : Pt{0, 0};
    };
    for (size_t i = 0; i < segments; ++i) {
        Pt a = line[i], b = line[(i + 1) % n];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len == 0) continue;
        // A square cap lengthens the first and last segments by half the width; closed figures
        // have no ends to cap.
        if (!closed && la.iEndCap == ENDCAP_SQUARE) {
            const Pt d{(b.x - a.x) / len * h, (b.y - a.y) / len * h};
            if (i == 0) a = Pt{a.x - d.x, a.y - d.y};
            if (i + 1 == segments) b = Pt{b.x + d.x, b.y + d.y};
        }
        const Pt nv = normal(a, b);
        out.push_back({Pt{a.x + nv.x, a.y + nv.y}, Pt{b.x + nv.x, b.y + nv.y}, Pt{b.x - nv.x, b.y - nv.y},
                       Pt{a.x - nv.x, a.y - nv.y}});
    }
    // Joins at inner vertices (every vertex of a closed figure).
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const Pt prev = line[(i + n - 1) % n], v = line[i], next = line[(i + 1) % n];
        if (la.iJoin == JOIN_ROUND) {
            out.push_back(Circle(v, h));
            continue;
        }
        const Pt n1 = normal(prev, v), n2 = normal(v, next);
        // The sign tells which way the line turns. Going right and then down the screen gives a
        // positive value, and side = -1 moves the join to the upper right, where the two
        // quadrilaterals leave a wedge open.
        const double cross = (v.x - prev.x) * (next.y - v.y) - (v.y - prev.y) * (next.x - v.x);
        const double side = cross > 0 ? -1 : 1;  // the outer side of the turn
        const Pt a{v.x + side * n1.x, v.y + side * n1.y}, b{v.x + side * n2.x, v.y + side * n2.y};
        Polygon join{v, a, b};
        if (la.iJoin == JOIN_MITER) {
            const Pt mid{(n1.x + n2.x) / 2, (n1.y + n2.y) / 2};
            // mid, the average of the two normals, points along the mitre and gets shorter as the
            // turn gets sharper. h * h / m2 is the squared ratio of mitre length to line width,
            // compared with the squared limit to avoid a root. An exact reversal has m2 = 0 and
            // keeps the bevel.
            const double m2 = mid.x * mid.x + mid.y * mid.y;
            const double limit = std::max<double>(la.eMiterLimit, 1.0);
            if (m2 > 0 && h * h / m2 <= limit * limit) {
                // Scaling mid by k reaches the tip. For a right angle with h = 1, mid is (-0.5,
                // 0.5), m2 is 0.5 and k is 2, so the tip lies one unit out on both axes.
                const double k = h * h / m2;
                join = {v, a, Pt{v.x + side * mid.x * k, v.y + side * mid.y * k}, b};
            }
        }
        out.push_back(join);
    }
    if (!closed && la.iEndCap == ENDCAP_ROUND) {
        out.push_back(Circle(line.front(), h));
        out.push_back(Circle(line.back(), h));
    }
    return out;
}

raster::Rect Bounds(const std::vector<Polygon>& polys, double grow) {
    double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
    for (const Polygon& p : polys)
        for (const Pt& q : p) l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
    // Without any point the limits keep their start values, and the result is an empty rectangle.
    if (l > r) return raster::Rect{};
    // Clamped before the cast, since converting a double outside the int32_t range is undefined.
    auto clampInt = [](double v) { return int32_t(std::clamp(v, -1e9, 1e9)); };
    return raster::Rect{clampInt(std::floor(l - grow)), clampInt(std::floor(t - grow)),
                        clampInt(std::ceil(r + grow)) + 1, clampInt(std::ceil(b + grow)) + 1};
}

// Transfers the brush through the coverage mask onto the surface.
bool Paint(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix, Coverage& cov) {
    // Nothing to cover counts as success, even before the brush is looked at.
    if (cov.empty()) return true;
    raster::Brush b;
    std::vector<uint8_t> store;
    raster::Pixels pat;
    if (!brush || !BrushPixels(brush, so, &b, &store, &pat)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (brushOrigin) b.originX = brushOrigin->x, b.originY = brushOrigin->y;
    const raster::Pixels dst = PixelsOf(so);
    raster::Pixels mask = cov.Pixels();
    raster::Blt op;
    op.dst = cov.area();
    op.mask = &mask;
    op.brush = &b;
    // The low byte applies where the mask is 1 and takes the foreground mix. The high byte, 0xAA,
    // is the operation that keeps the destination, so pixels outside the shape stay as they were.
    op.rop4 = Rop3OfRop2(mix & 0xFF) | (0xAA << 8);
    for (const raster::Rect& r : RasterClip(clip, so)) raster::BitBlt(dst, op, r);
    return true;
}

// The area of a surface a drawing can touch: its bitmap, limited by the shapes.
raster::Rect Limit(const SURFOBJ* so, raster::Rect r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, so->sizlBitmap.cx);
    r.bottom = std::min(r.bottom, so->sizlBitmap.cy);
    // Shapes entirely off the bitmap give an empty rectangle, hence an empty mask and no drawing.
    if (r.left >= r.right || r.top >= r.bottom) return raster::Rect{};
    return r;
}

bool FillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* origin, MIX mix, FLONG options) {
    const std::vector<Figure>* figures = PathFigures(path);
    if (!figures || !PixelsOf(so).scan0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::vector<Polygon> polys;
    // The closed flag is dropped because a fill joins the last point to the first in any case.
    for (auto& [poly, closed] : Flatten(*figures)) polys.push_back(std::move(poly));
    Coverage cov(Limit(so, Bounds(polys, 0)));
    cov.Fill(polys, (options & FP_WINDINGMODE) != 0);
    return Paint(so, clip, brush, origin, mix, cov);
}

// The shapes of a geometric line along every figure of a path.
std::vector<Polygon> WideShapes(const std::vector<Figure>& figures, const LINEATTRS& la, XFORMOBJ* xform) {
    // A geometric width is in world units: the transform scales it.
    double w = la.elWidth.e;
    XFORML m{1, 0, 0, 1, 0, 0};
    // The root of the determinant is the mean scale: factors of 2 and 8 multiply the width by 4.
    // An unknown transform leaves the width unscaled.
    if (xform && XFORMOBJ_iGetXform(xform, &m) != DDI_ERROR) w *= std::sqrt(std::fabs(m.eM11 * m.eM22 - m.eM12 * m.eM21));
    // Written as a negation so that a NaN width also falls back to one pixel.
    if (!(w > 0) || w > 1e6) w = 1;
    std::vector<Polygon> shapes;
    for (auto& [poly, closed] : Flatten(figures)) {
        if (poly.size() < 2) {
            // A lone point has no direction to widen, so it shows only as a dot under round caps.
            if (la.iEndCap == ENDCAP_ROUND && !poly.empty()) shapes.push_back(Circle(poly[0], w / 2));
            continue;
        }
        auto more = WideLine(poly, closed, w, la);
        shapes.insert(shapes.end(), more.begin(), more.end());
    }
    return shapes;
}

bool StrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* origin,
                LINEATTRS* la, MIX mix) {
    const std::vector<Figure>* figures = PathFigures(path);
    if (!figures || !la || !PixelsOf(so).scan0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const auto lines = Flatten(*figures);
    if (!(la->fl & LA_GEOMETRIC)) {
        std::vector<Polygon> all;
        for (auto& l : lines) all.push_back(l.first);
        // One pixel of margin, because Line sets whole pixels rather than sampling centres.
        Coverage cov(Limit(so, Bounds(all, 1)));
        for (auto& [poly, closed] : lines) {
            for (size_t i = 0; i + 1 < poly.size(); ++i) cov.Line(poly[i], poly[i + 1]);
            if (closed && poly.size() > 2) cov.Line(poly.back(), poly.front());
        }
        return Paint(so, clip, brush, origin, mix, cov);
    }
    const std::vector<Polygon> shapes = WideShapes(*figures, *la, xform);
    Coverage cov(Limit(so, Bounds(shapes, 0)));
    // Shapes are filled one by one into the same mask, so overlapping shapes of opposite direction
    // cannot cancel. As the brush is applied afterwards through the finished mask, an XOR mix
    // touches an overlap once.
    for (const Polygon& p : shapes) cov.Fill({p}, true);
    return Paint(so, clip, brush, origin, mix, cov);
}

}  // namespace

PATHOBJ* WidenPath(PATHOBJ* path, const LINEATTRS* attrs, XFORMOBJ* xform) {
    const std::vector<Figure>* figures = PathFigures(path);
    if (!figures || !attrs) return nullptr;
    std::vector<Figure> outline;
    for (const Polygon& shape : WideShapes(*figures, *attrs, xform)) {
        if (shape.size() < 3) continue;
        // Back to four fractional bits, rounded to the nearest: 1.5 becomes 24.
        auto fix = [](const Pt& p) { return POINTFIX{FIX(std::lround(p.x * 16)), FIX(std::lround(p.y * 16))}; };
        Figure f;
        f.start = fix(shape[0]);
        f.runs.push_back(Figure::Run{false, {}});
        for (size_t i = 1; i < shape.size(); ++i) f.runs[0].points.push_back(fix(shape[i]));
        f.closed = true;
        outline.push_back(std::move(f));
    }
    return CreatePath(outline);
}

uint8_t Rop3OfRop2(ULONG rop2) {
    // Codes outside 1 to 16, zero included, are treated as a plain copy of the pen.
    if (rop2 < 1 || rop2 > 16) rop2 = R2_COPYPEN;
    uint8_t rop3 = 0;
    for (int i = 0; i < 8; ++i) {
        const int p = (i >> 2) & 1, d = i & 1;
        // rop2 - 1 is a four-entry truth table indexed by pen and destination, spread here over
        // the eight entries of a ternary operation with the source bit ignored. R2_COPYPEN (13)
        // gives 0xF0 and R2_XORPEN (7) gives 0x5A.
        if (((rop2 - 1) >> (p * 2 + d)) & 1) rop3 |= uint8_t(1 << i);
    }
    return rop3;
}

}  // namespace plat::eng

using namespace plat::eng;
namespace raster = plat::raster;

ENGAPI BOOL WINAPI EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                                 POINTL* brushOrigin, LINEATTRS* attrs, MIX mix) try {
    LogCall("EngStrokePath", [&] {
        return Args().Hex("mix", mix).Add("geometric", attrs && (attrs->fl & LA_GEOMETRIC) ? 1 : 0).str();
    });
    return StrokePath(surface, path, clip, xform, brush, brushOrigin, attrs, mix) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

ENGAPI BOOL WINAPI EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                               MIX mix, FLONG options) try {
    LogCall("EngFillPath", [&] { return Args().Hex("mix", mix).Add("options", options).str(); });
    return FillPath(surface, path, clip, brush, brushOrigin, mix, options) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

ENGAPI BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                        BRUSHOBJ* pen, LINEATTRS* attrs, BRUSHOBJ* fill, POINTL* brushOrigin,
                                        MIX fillMix, FLONG options) try {
    LogCall("EngStrokeAndFillPath", [&] { return Args().Hex("mix", fillMix).Add("options", options).str(); });
    // The fill goes first so that the stroke lies over its edge. If it fails, the stroke is not
    // attempted; if the stroke fails, the fill stays on the surface.
    return FillPath(surface, path, clip, fill, brushOrigin, fillMix, options) &&
                   StrokePath(surface, path, clip, xform, pen, brushOrigin, attrs, fillMix)
               ? TRUE
               : FALSE;
} PLAT_GUARD(FALSE)
