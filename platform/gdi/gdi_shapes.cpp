// Shapes on device contexts: pixels, lines with the pen, rectangles, polygons
// and ellipses filled with the brush, the focus rectangle, and paths that keep
// lines and shapes as figures to stroke or fill later.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {

void AddPathFigure(Dc& dc, std::vector<POINT> devicePoints, bool closed) {
    if (devicePoints.empty()) return;
    dc.figures.push_back(Figure{std::move(devicePoints), closed});
}

}  // namespace plat::gdi

using plat::gdi::Dc;
using plat::gdi::Figure;
using plat::gdi::Region;

namespace {

struct PenInfo {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

PenInfo PenOf(const Dc& dc) {
    PenInfo p;
    if (auto pen = plat::gdi::ObjectAs<plat::gdi::Pen>(dc.pen)) {
        p.style = pen->style;
        p.width = std::max(1, pen->width);
        p.color = pen->color;
    }
    return p;
}

// The brush's colour; false for a null brush.
bool BrushColour(const Dc& dc, COLORREF* out) {
    auto b = plat::gdi::ObjectAs<plat::gdi::Brush>(dc.brush);
    if (!b || b->style == BS_NULL) return false;
    *out = b->color;
    return true;
}

POINT Device(const Dc& dc, LONG x, LONG y) { return POINT{x + dc.origin.x, y + dc.origin.y}; }

// The pixels of a line from a to b, the last one left out as GDI draws lines.
void LinePixels(POINT a, POINT b, std::vector<POINT>* out) {
    LONG x0 = a.x, y0 = a.y;
    const LONG dx = std::abs(b.x - x0), dy = -std::abs(b.y - y0), sx = x0 < b.x ? 1 : -1, sy = y0 < b.y ? 1 : -1;
    LONG err = dx + dy;
    while (x0 != b.x || y0 != b.y) {
        out->push_back(POINT{x0, y0});
        const LONG e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Lengths of the on and off runs of the dashed pen styles, in pixels.
std::vector<int> DashesOf(int style) {
    switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

// Draws pixels along a path of lines with the pen: dashes of dashed styles
// (their gaps in the background colour when the background is opaque), wide
// pens as squares of their width around each pixel.
void DrawWithPen(Dc& dc, const std::vector<POINT>& pixels) {
    const PenInfo pen = PenOf(dc);
    if (pen.style == PS_NULL || pixels.empty()) return;
    std::vector<POINT> on, off;
    const std::vector<int> dashes = pen.width == 1 ? DashesOf(pen.style) : std::vector<int>{};
    size_t run = 0;
    int left = dashes.empty() ? 0 : dashes[0];
    for (const POINT& p : pixels) {
        if (dashes.empty() || run % 2 == 0)
            on.push_back(p);
        else
            off.push_back(p);
        if (!dashes.empty() && --left == 0) {
            run = (run + 1) % dashes.size();
            left = dashes[run];
        }
    }
    if (pen.width > 1) {
        std::vector<POINT> wide;
        const LONG lo = -(pen.width - 1) / 2, hi = pen.width / 2;
        for (const POINT& p : on)
            for (LONG y = lo; y <= hi; ++y)
                for (LONG x = lo; x <= hi; ++x) wide.push_back(POINT{p.x + x, p.y + y});
        std::sort(wide.begin(), wide.end(), [](POINT a, POINT b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        wide.erase(std::unique(wide.begin(), wide.end(), [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; }),
                   wide.end());
        on = std::move(wide);
    }
    plat::gdi::PlotPixels(dc, on, pen.color, dc.rop2);
    if (!off.empty() && dc.bkMode == OPAQUE) plat::gdi::PlotPixels(dc, off, dc.bkColor, R2_COPYPEN);
}

// The outline of a figure: every edge, a closed figure back to its start.
std::vector<POINT> OutlinePixels(const std::vector<POINT>& pts, bool closed) {
    std::vector<POINT> pixels;
    for (size_t i = 0; i + 1 < pts.size(); ++i) LinePixels(pts[i], pts[i + 1], &pixels);
    if (closed && pts.size() > 1)
        LinePixels(pts.back(), pts.front(), &pixels);
    else if (!pts.empty() && closed)
        pixels.push_back(pts.front());
    return pixels;
}

// The pixels inside polygons (device coordinates), by the fill mode. Points
// name pixels as lines do, so that a pen's outline meets the fill: a row's span
// runs from its left crossing up to, not including, its right one, and the
// bottom row of the figure is left out.
Region PolygonArea(const std::vector<std::vector<POINT>>& polys, int mode) {
    LONG top = INT32_MAX, bottom = INT32_MIN;
    for (auto& poly : polys)
        for (const POINT& p : poly) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    if (top > bottom) return Region();
    std::vector<RECT> spans;
    for (LONG y = top; y < bottom; ++y) {
        const double cy = y;
        std::vector<std::pair<double, int>> cuts;  // x and direction
        for (auto& poly : polys)
            for (size_t i = 0; i < poly.size(); ++i) {
                const POINT a = poly[i], b = poly[(i + 1) % poly.size()];
                if (a.y == b.y) continue;
                const bool down = a.y < b.y;
                const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
                if (cy < y0 || cy >= y1) continue;
                const double x = a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y);
                cuts.emplace_back(x, down ? 1 : -1);
            }
        std::sort(cuts.begin(), cuts.end());
        int winding = 0;
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            winding += cuts[i].second;
            const bool inside = mode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside) continue;
            const LONG x0 = LONG(std::ceil(cuts[i].first)), x1 = LONG(std::ceil(cuts[i + 1].first));
            if (x0 < x1) spans.push_back(RECT{x0, y, x1, y + 1});
        }
    }
    return Region::FromRows(std::move(spans));
}

// The pixels of an ellipse inside a bounding box (device coordinates, right and
// bottom excluded): the rows of its area and its outline.
void EllipsePixels(RECT box, Region* area, std::vector<POINT>* outline) {
    const LONG w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0) return;
    const double a = w / 2.0, b = h / 2.0, cx = box.left + a, cy = box.top + b;
    std::vector<std::pair<LONG, LONG>> rows(size_t(h), {0, 0});
    std::vector<RECT> spans;
    for (LONG j = 0; j < h; ++j) {
        const double dy = (box.top + j + 0.5 - cy) / b;
        const double half = dy * dy >= 1 ? 0 : a * std::sqrt(1 - dy * dy);
        LONG x0 = LONG(std::lround(cx - half)), x1 = LONG(std::lround(cx + half));
        if (x1 <= x0) {
            x0 = LONG(std::floor(cx - 0.5));
            x1 = x0 + 1;
        }
        rows[size_t(j)] = {x0, x1};
        spans.push_back(RECT{x0, box.top + j, x1, box.top + j + 1});
    }
    if (area) *area = Region::FromRows(std::move(spans));
    if (!outline) return;
    // A pixel is on the outline when a neighbour above, below or beside it is outside.
    auto inside = [&](LONG x, LONG j) {
        return j >= 0 && j < h && x >= rows[size_t(j)].first && x < rows[size_t(j)].second;
    };
    for (LONG j = 0; j < h; ++j)
        for (LONG x = rows[size_t(j)].first; x < rows[size_t(j)].second; ++x)
            if (!inside(x - 1, j) || !inside(x + 1, j) || !inside(x, j - 1) || !inside(x, j + 1))
                outline->push_back(POINT{x, box.top + j});
}

RECT OrderedBox(const Dc& dc, int left, int top, int right, int bottom) {
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    OffsetRect(&r, dc.origin.x, dc.origin.y);
    return r;
}

std::vector<POINT> DevicePoints(const Dc& dc, const POINT* pts, int count) {
    std::vector<POINT> out;
    for (int i = 0; i < count; ++i) out.push_back(Device(dc, pts[i].x, pts[i].y));
    return out;
}

// Fills and outlines a closed figure (device points) as Polygon does.
void FillAndFrame(Dc& dc, const std::vector<std::vector<POINT>>& polys) {
    COLORREF fill;
    if (BrushColour(dc, &fill)) plat::gdi::FillRegion(dc, PolygonArea(polys, dc.polyFillMode), fill);
    for (auto& poly : polys) DrawWithPen(dc, OutlinePixels(poly, true));
}

bool PathReady(const Dc& dc) {
    if (dc.pathOpen || !dc.pathDone) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return false;
    }
    return true;
}

}  // namespace

// A brush handle of 1 to 31 is a system colour index plus one.
PLATAPI int WINAPI FillRect(HDC h, const RECT* rect, HBRUSH brush) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || !rect) return 0;
    const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    COLORREF color;
    if (v > 0 && v <= 31) {
        color = GetSysColor(int(v - 1));
    } else {
        auto b = plat::gdi::ObjectAs<plat::gdi::Brush>(brush);
        if (!b) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        if (b->style == BS_NULL) return 1;
        color = b->color;
    }
    RECT r = *rect;
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    plat::gdi::FillDevice(*dc, r, color);
    return 1;
} PLAT_GUARD(0)

PLATAPI COLORREF WINAPI GetPixel(HDC h, int x, int y) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return CLR_INVALID;
    auto bm = plat::gdi::TargetOf(*dc);
    const POINT p = Device(*dc, x, y);
    if (!bm || !plat::gdi::DrawArea(*dc, bm.get()).Contains(p.x, p.y)) return CLR_INVALID;
    const uint32_t v = plat::raster::GetPixel(bm->View(), p.x, p.y);
    return plat::gdi::FromRaster(plat::raster::DecodeColour(bm->Format(), bm->Model(), v));
} PLAT_GUARD(CLR_INVALID)

// Answers the colour actually set (the nearest the bitmap holds), or -1 when the
// pixel lies outside what the DC may draw.
PLATAPI COLORREF WINAPI SetPixel(HDC h, int x, int y, COLORREF color) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return CLR_INVALID;
    auto bm = plat::gdi::TargetOf(*dc);
    const POINT p = Device(*dc, x, y);
    if (!bm || !plat::gdi::DrawArea(*dc, bm.get()).Contains(p.x, p.y)) return CLR_INVALID;
    plat::gdi::PlotPixels(*dc, {p}, color, R2_COPYPEN);
    return GetPixel(h, x, y);
} PLAT_GUARD(CLR_INVALID)

PLATAPI BOOL WINAPI MoveToEx(HDC h, int x, int y, LPPOINT old) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return FALSE;
    if (old) *old = dc->pos;
    dc->pos = POINT{x, y};
    if (dc->pathOpen) plat::gdi::AddPathFigure(*dc, {Device(*dc, x, y)}, false);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI LineTo(HDC h, int x, int y) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return FALSE;
    const POINT from = Device(*dc, dc->pos.x, dc->pos.y), to = Device(*dc, x, y);
    dc->pos = POINT{x, y};
    if (dc->pathOpen) {
        if (dc->figures.empty() || dc->figures.back().closed) plat::gdi::AddPathFigure(*dc, {from}, false);
        dc->figures.back().points.push_back(to);
        return TRUE;
    }
    std::vector<POINT> pixels;
    LinePixels(from, to, &pixels);
    DrawWithPen(*dc, pixels);
    return TRUE;
} PLAT_GUARD(FALSE)

namespace {

// Polyline and Polygon: an open figure drawn with the pen, or a closed one
// filled and outlined.
BOOL DrawFigure(HDC h, const POINT* points, int count, bool closed) {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || !points || count < 2) {
        if (dc) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<POINT> pts = DevicePoints(*dc, points, count);
    if (dc->pathOpen)
        plat::gdi::AddPathFigure(*dc, std::move(pts), closed);
    else if (closed)
        FillAndFrame(*dc, {pts});
    else
        DrawWithPen(*dc, OutlinePixels(pts, false));
    return TRUE;
}

}  // namespace

PLATAPI BOOL WINAPI Polyline(HDC h, const POINT* points, int count) try { return DrawFigure(h, points, count, false); } PLAT_GUARD(FALSE)
PLATAPI BOOL WINAPI Polygon(HDC h, const POINT* points, int count) try { return DrawFigure(h, points, count, true); } PLAT_GUARD(FALSE)

// The rectangle covers left to right - 1 and top to bottom - 1; without a pen
// the filled area is one pixel smaller each way.
PLATAPI BOOL WINAPI Rectangle(HDC h, int left, int top, int right, int bottom) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return FALSE;
    const RECT r = OrderedBox(*dc, left, top, right, bottom);
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return TRUE;
    const std::vector<POINT> corners{{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                                     {r.left, r.bottom - 1}};
    if (dc->pathOpen) {
        plat::gdi::AddPathFigure(*dc, corners, true);
        return TRUE;
    }
    COLORREF fill;
    const bool framed = PenOf(*dc).style != PS_NULL;
    if (BrushColour(*dc, &fill))
        plat::gdi::FillDevice(*dc, framed ? RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}
                                          : RECT{r.left, r.top, r.right - 1, r.bottom - 1},
                              fill);
    if (framed) DrawWithPen(*dc, OutlinePixels(corners, true));
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI Ellipse(HDC h, int left, int top, int right, int bottom) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return FALSE;
    const RECT box = OrderedBox(*dc, left, top, right, bottom);
    Region area;
    std::vector<POINT> outline;
    EllipsePixels(box, &area, &outline);
    if (dc->pathOpen) {
        plat::gdi::AddPathFigure(*dc, outline, false);
        return TRUE;
    }
    COLORREF fill;
    if (BrushColour(*dc, &fill)) plat::gdi::FillRegion(*dc, area, fill);
    DrawWithPen(*dc, outline);
    return TRUE;
} PLAT_GUARD(FALSE)

// The part of the ellipse's outline counter-clockwise from the ray through the
// start point to the ray through the end point; equal points draw it whole.
PLATAPI BOOL WINAPI Arc(HDC h, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return FALSE;
    const RECT box = OrderedBox(*dc, left, top, right, bottom);
    std::vector<POINT> outline;
    EllipsePixels(box, nullptr, &outline);
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    // Angles grow counter-clockwise on the screen (y grows downwards).
    auto angle = [&](double x, double y) {
        double a = std::atan2(-(y - cy), x - cx);
        return a < 0 ? a + 2 * M_PI : a;
    };
    const POINT s = Device(*dc, xStart, yStart), e = Device(*dc, xEnd, yEnd);
    const double a0 = angle(s.x, s.y), a1 = angle(e.x, e.y);
    std::vector<std::pair<double, POINT>> kept;
    for (const POINT& p : outline) {
        const double a = angle(p.x + 0.5, p.y + 0.5);
        const double from = std::fmod(a - a0 + 4 * M_PI, 2 * M_PI), span = std::fmod(a1 - a0 + 4 * M_PI, 2 * M_PI);
        if (span == 0 || from <= span) kept.emplace_back(from, p);
    }
    std::sort(kept.begin(), kept.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<POINT> pixels;
    for (auto& k : kept) pixels.push_back(k.second);
    if (dc->pathOpen) {
        plat::gdi::AddPathFigure(*dc, pixels, false);
        return TRUE;
    }
    DrawWithPen(*dc, pixels);
    return TRUE;
} PLAT_GUARD(FALSE)

// A dotted frame drawn by inverting every other pixel, so that drawing it twice
// removes it.
PLATAPI BOOL WINAPI DrawFocusRect(HDC h, const RECT* rect) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || !rect) return FALSE;
    RECT r = *rect;
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;
    std::vector<POINT> dots;
    auto dot = [&](LONG x, LONG y) {
        if (((x + y) & 1) == 0) dots.push_back(POINT{x, y});
    };
    for (LONG x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
    plat::gdi::PlotPixels(*dc, dots, 0, R2_NOT);
    return TRUE;
} PLAT_GUARD(FALSE)

// ---- Paths ----

PLATAPI BOOL WINAPI BeginPath(HDC h) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return FALSE;
    dc->figures.clear();
    dc->pathOpen = true;
    dc->pathDone = false;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI EndPath(HDC h) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return FALSE;
    if (!dc->pathOpen) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    dc->pathOpen = false;
    dc->pathDone = true;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI AbortPath(HDC h) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return FALSE;
    dc->figures.clear();
    dc->pathOpen = dc->pathDone = false;
    return TRUE;
} PLAT_GUARD(FALSE)

namespace {

// Draws the closed path: its figures filled with the brush, then outlined with
// the pen; the path is gone afterwards.
BOOL FinishPath(HDC h, bool fill, bool stroke) {
    auto dc = plat::gdi::DcOf(h);
    if (!dc || !PathReady(*dc)) return FALSE;
    std::vector<Figure> figures = std::move(dc->figures);
    dc->figures.clear();
    dc->pathDone = false;
    if (fill) {
        std::vector<std::vector<POINT>> polys;
        for (auto& f : figures) polys.push_back(f.points);
        COLORREF colour;
        if (BrushColour(*dc, &colour)) plat::gdi::FillRegion(*dc, PolygonArea(polys, dc->polyFillMode), colour);
    }
    if (stroke)
        for (auto& f : figures) DrawWithPen(*dc, OutlinePixels(f.points, f.closed));
    return TRUE;
}

}  // namespace

PLATAPI BOOL WINAPI StrokePath(HDC h) try { return FinishPath(h, false, true); } PLAT_GUARD(FALSE)
PLATAPI BOOL WINAPI FillPath(HDC h) try { return FinishPath(h, true, false); } PLAT_GUARD(FALSE)
PLATAPI BOOL WINAPI StrokeAndFillPath(HDC h) try { return FinishPath(h, true, true); } PLAT_GUARD(FALSE)
