// Lines, paths, rectangles and pattern fills: each becomes a path or a transfer
// for the module when its surface hooks the call, for the engine otherwise.
#include <algorithm>

#include "host/print/dc_internal.h"

namespace host::print {

namespace {

using plat::eng::Figure;

// Converts whole pixels to the 28.4 fixed point of driver paths, with 16 units to a pixel: x = 3
// becomes 48.
POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

// Works on a copy because a banded page draws the same command once per band, each time with
// another offset from the stored page coordinates. A band starting at row 100 passes dy = -100,
// which adds -1600 to each y.
std::vector<Figure> Moved(const std::vector<Figure>& figures, LONG dx, LONG dy) {
    std::vector<Figure> out = figures;
    auto move = [&](POINTFIX& p) { p.x += dx * 16, p.y += dy * 16; };
    for (Figure& f : out) {
        move(f.start);
        for (auto& run : f.runs)
            for (POINTFIX& p : run.points) move(p);
    }
    return out;
}

LINEATTRS LineOf(const Pen& pen) {
    LINEATTRS la{};
    la.eMiterLimit = 10;
    // The width field is a union: a cosmetic line stores an integer in it, a geometric one a
    // float, and LA_GEOMETRIC tells the reader which member holds.
    if (pen.width <= 0) {
        la.elWidth.l = 1;  // cosmetic: one pixel
        return la;
    }
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = FLOATL(pen.width);
    // The pen style packs the end cap and the join into separate bit fields; values not matched
    // below fall back to round.
    const DWORD cap = pen.style & 0xF00, join = pen.style & 0xF000;
    la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
    la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    return la;
}

// The objects of one drawing call, given back when it is done.
struct CallObjects {
    PATHOBJ* path = nullptr;
    CLIPOBJ* clip = nullptr;
    ~CallObjects() {
        if (path) EngDeletePath(path);
        if (clip) plat::eng::DeleteClip(clip);
    }
};

// A stroke, a fill or both, with everything needed to draw it later. The shared pointers keep the
// pen and brush alive until a banded page is replayed, even if the context has selected others by
// then.
struct PathCommand : Command {
    std::vector<Figure> figures;
    bool stroke = false, fill = false;
    std::shared_ptr<BrushObject> pen, brush;
    Pen penDesc;
    MIX mix = 0x0D0D;
    FLONG fillMode = FP_ALTERNATEMODE;

    bool Fill(Dc& dc, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* bo, POINTL* origin, FLONG mode) {
        if (dc.Hooked(HOOK_FILLPATH)) {
            LogDrv("DrvFillPath", [&] { return plat::eng::Args().Hex("mix", mix).Add("mode", mode).str(); });
            // Only TRUE counts as drawn: a driver can also return DDI_ERROR, which is nonzero and
            // would pass a plain truth test.
            return dc.Fn<PFN_DrvFillPath>(INDEX_DrvFillPath)(dc.pso, path, clip, bo, origin, mix, mode) == TRUE;
        }
        // The engine can draw only into a bitmap surface, so an unhooked call on a device surface
        // fails here.
        return dc.pso->iType == STYPE_BITMAP && EngFillPath(dc.pso, path, clip, bo, origin, mix, mode);
    }

    bool Stroke(Dc& dc, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* bo, POINTL* origin, LINEATTRS* la) {
        if (dc.Hooked(HOOK_STROKEPATH)) {
            LogDrv("DrvStrokePath", [&] {
                return plat::eng::Args().Hex("mix", mix).Add("geometric", la->fl & LA_GEOMETRIC).str();
            });
            // Three outcomes matter: TRUE is done, FALSE on a geometric line goes on to the
            // outline fill, and anything else, including FALSE on a cosmetic line, fails.
            const BOOL r = dc.Fn<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(dc.pso, path, clip, xform, bo, origin, la, mix);
            if (r == TRUE) return true;
            // A wide line the module leaves to the engine is filled as its outline.
            if (r != FALSE || !(la->fl & LA_GEOMETRIC)) return false;
            // Holds only the widened path; the clip still belongs to the caller's CallObjects and
            // must not be stored here, or it would be deleted twice.
            CallObjects wide;
            wide.path = plat::eng::WidenPath(path, la, xform);
            // The outline of a wide line can overlap itself, and alternate mode would leave holes
            // where it does.
            return wide.path && Fill(dc, wide.path, clip, bo, origin, FP_WINDINGMODE);
        }
        return dc.pso->iType == STYPE_BITMAP && EngStrokePath(dc.pso, path, clip, xform, bo, origin, la, mix);
    }

    bool Draw(Dc& dc, LONG dx, LONG dy) override {
        CallObjects obj;
        obj.path = plat::eng::CreatePath(dx || dy ? Moved(figures, dx, dy) : figures);
        RECTFX fx;
        PATHOBJ_vGetBounds(obj.path, &fx);
        // Half the pen width plus one pixel of margin; the extra 1 on the right and bottom is
        // there because those edges are exclusive. With width 10, grow is 6, so fixed x from 48 to
        // 320 gives pixels -3 to 27.
        const LONG grow = std::max<LONG>(penDesc.width, 1) / 2 + 1;
        const RECTL bounds{(fx.xLeft >> 4) - grow, (fx.yTop >> 4) - grow, (fx.xRight >> 4) + grow + 1,
                           (fx.yBottom >> 4) + grow + 1};
        bool visible = false;
        obj.clip = dc.MakeClip(*this, bounds, dx, dy, &visible);
        // Nothing to draw in this band or clip is a success; a failure here would fail the whole
        // drawing call.
        if (!visible) return true;
        if (!dc.identity) dc.identity = plat::eng::CreateXform(XFORML{1, 0, 0, 1, 0, 0});
        LINEATTRS la = LineOf(penDesc);
        POINTL origin{dx, dy};  // patterns stay fixed to the page
        BRUSHOBJ* penBo = stroke && pen ? BrushOf(dc, *pen) : nullptr;
        BRUSHOBJ* fillBo = fill && brush ? BrushOf(dc, *brush) : nullptr;
        // The combined entry is used only when both brushes exist, and its result is final: there
        // is no retry with separate calls.
        if (penBo && fillBo && dc.Hooked(HOOK_STROKEANDFILLPATH)) {
            LogDrv("DrvStrokeAndFillPath", [&] {
                return plat::eng::Args().Hex("mix", mix).Add("mode", fillMode).str();
            });
            return dc.Fn<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)(
                       dc.pso, obj.path, obj.clip, dc.identity, penBo, &la, fillBo, &origin, mix, fillMode) == TRUE;
        }
        bool ok = true;
        // The fill goes first so that the outline lies on top of it. Each call stands left of "&&
        // ok", so the stroke is still tried after a failed fill.
        if (fillBo) ok = Fill(dc, obj.path, obj.clip, fillBo, &origin, fillMode) && ok;
        if (penBo) ok = Stroke(dc, obj.path, obj.clip, dc.identity, penBo, &origin, &la) && ok;
        return ok;
    }
};

struct FillCommand : Command {
    RECTL rect{};
    std::shared_ptr<BrushObject> brush;
    ROP4 rop4 = 0xF0F0;

    bool Draw(Dc& dc, LONG dx, LONG dy) override {
        RECTL r{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
        CallObjects obj;
        bool visible = false;
        obj.clip = dc.MakeClip(*this, r, dx, dy, &visible);
        if (!visible) return true;
        POINTL origin{dx, dy};
        // The brush may be null here: PatBlt lets that through only for raster operations that use
        // no pattern.
        BRUSHOBJ* bo = brush ? BrushOf(dc, *brush) : nullptr;
        if (dc.Hooked(HOOK_BITBLT)) {
            LogDrv("DrvBitBlt", [&] { return plat::eng::Args().Hex("rop4", rop4).Rect("rect", &r).str(); });
            // Source, mask and color translation are null because PatBlt refuses raster operations
            // that read a source.
            return dc.Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(dc.pso, nullptr, nullptr, obj.clip, nullptr, &r, nullptr, nullptr,
                                                         bo, &origin, rop4) == TRUE;
        }
        return dc.pso->iType == STYPE_BITMAP &&
               EngBitBlt(dc.pso, nullptr, nullptr, obj.clip, nullptr, &r, nullptr, nullptr, bo, &origin, rop4);
    }
};

// The figure being drawn, started at the current position when there is none.
Figure& OpenFigure(Dc& dc) {
    // After CloseFigure the last figure takes no more points, so the next segment opens a new one
    // at the current position.
    if (dc.path.empty() || dc.path.back().closed) {
        Figure f;
        f.start = dc.current;
        dc.path.push_back(f);
    }
    // The reference points into the vector and is good only until another figure is added.
    return dc.path.back();
}

void AddPoints(Figure& f, bool bezier, const POINTFIX* points, size_t count) {
    // Neighbouring segments of one kind share a run: two lines and then a curve make a run of 2
    // points and a run of 3.
    if (f.runs.empty() || f.runs.back().bezier != bezier) f.runs.push_back(Figure::Run{bezier, {}});
    f.runs.back().points.insert(f.runs.back().points.end(), points, points + count);
}

// Draws the figures of the context's path, or of a single call outside a path.
BOOL DrawPath(Dc& dc, std::vector<Figure> figures, bool stroke, bool fill) {
    auto cmd = std::make_unique<PathCommand>();
    // This precedes the stroke as well, so StrokeAndFillPath also outlines the closing edge, while
    // StrokePath leaves open figures open.
    if (fill)
        for (Figure& f : figures) f.closed = true;  // a fill closes every figure
    cmd->figures = std::move(figures);
    // The drawing state is captured now, since on a banded page the command is drawn only at
    // EndPage.
    cmd->stroke = stroke && dc.pen;
    cmd->fill = fill && dc.brush;
    cmd->pen = dc.pen;
    cmd->brush = dc.brush;
    cmd->penDesc = dc.penDesc;
    cmd->mix = dc.Mix();
    cmd->fillMode = dc.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    if (!cmd->stroke && !cmd->fill) return TRUE;  // a null pen and brush draw nothing
    return dc.Submit(std::move(cmd)) ? TRUE : FALSE;
}

// Lines and curves: into the path under construction, or drawn at once.
BOOL Segment(HDC handle, bool bezier, const POINTFIX* points, size_t count) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    if (count == 0) return TRUE;
    if (dc->inPath) {
        AddPoints(OpenFigure(*dc), bezier, points, count);
        dc->current = points[count - 1];
        return TRUE;
    }
    // Outside a path each call is a figure of its own, stroked but not filled. The current
    // position advances even if the drawing then fails.
    std::vector<Figure> figures(1);
    figures[0].start = dc->current;
    AddPoints(figures[0], bezier, points, count);
    dc->current = points[count - 1];
    return DrawPath(*dc, std::move(figures), true, false);
}

}  // namespace

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    if (previous) *previous = POINT{dc->current.x >> 4, dc->current.y >> 4};
    dc->current = Fix(x, y);
    if (dc->inPath) {
        Figure f;
        f.start = dc->current;
        // Only a figure that is still open and has no segments is replaced, so two moves and a
        // line give one figure starting at the second move.
        if (!dc->path.empty() && dc->path.back().runs.empty() && !dc->path.back().closed)
            dc->path.back() = f;  // a move after a move replaces the lone start
        else
            dc->path.push_back(f);
    }
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
    const POINTFIX to = Fix(x, y);
    return Segment(handle, false, &to, 1);
}

BOOL PolyBezierTo(HDC handle, const POINT* points, DWORD count) {
    // Each curve takes two control points and an end point, so 4 points are refused. A count of 0
    // with a valid pointer succeeds and draws nothing.
    if (!points || count % 3) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<POINTFIX> pts;
    for (DWORD i = 0; i < count; ++i) pts.push_back(Fix(points[i].x, points[i].y));
    return Segment(handle, true, pts.data(), pts.size());
}

BOOL BeginPath(HDC handle) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    // Starting again discards a path still under construction as well as a finished one not yet
    // drawn.
    dc->inPath = true;
    dc->pathReady = false;
    dc->path.clear();
    return TRUE;
}

BOOL CloseFigure(HDC handle) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    if (!dc->inPath || dc->path.empty() || dc->path.back().closed) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    dc->path.back().closed = true;
    // Drawing goes on from the start of the closed figure, which is where OpenFigure begins the
    // next one.
    dc->current = dc->path.back().start;
    return TRUE;
}

BOOL EndPath(HDC handle) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    if (!dc->inPath) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    dc->inPath = false;
    dc->pathReady = true;
    return TRUE;
}

namespace {
BOOL DrawDefinedPath(HDC handle, bool stroke, bool fill) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    // Set by EndPath and cleared by BeginPath or by drawing, so a path can be drawn once only; a
    // second StrokePath fails.
    if (!dc->pathReady) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    std::vector<Figure> figures = std::move(dc->path);
    // A moved-from vector has no specified content, so it is emptied explicitly. The path is used
    // up even if the drawing fails.
    dc->path.clear();
    dc->pathReady = false;
    return DrawPath(*dc, std::move(figures), stroke, fill);
}
}  // namespace

BOOL StrokePath(HDC handle) { return DrawDefinedPath(handle, true, false); }
BOOL FillPath(HDC handle) { return DrawDefinedPath(handle, false, true); }
BOOL StrokeAndFillPath(HDC handle) { return DrawDefinedPath(handle, true, true); }

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    const LONG l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom),
               b = std::max(top, bottom);
    Figure f;
    f.start = Fix(l, t);
    // Three lines suffice, as closing the figure supplies the fourth side.
    f.runs.push_back(Figure::Run{false, {Fix(r, t), Fix(r, b), Fix(l, b)}});
    f.closed = true;
    return DrawPath(*dc, {f}, true, true);
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    // The third byte of the code is the ternary raster operation: PATCOPY, 0x00F00021, gives 0xF0.
    const uint8_t rop3 = uint8_t(rop >> 16);
    if (plat::raster::RopUsesSource(rop3)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto cmd = std::make_unique<FillCommand>();
    // A negative width or height extends to the left or upwards: x = 50 with width -20 covers 30
    // to 50.
    cmd->rect = RECTL{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width),
                      std::max(y, y + height)};
    cmd->brush = dc->brush;
    // The same operation serves as foreground and background, so no mask is needed: 0xF0 becomes
    // 0xF0F0.
    cmd->rop4 = ROP4(rop3) | (ROP4(rop3) << 8);
    if (plat::raster::RopUsesPattern(rop3) && !dc->brush) return TRUE;  // a null brush paints nothing
    return dc->Submit(std::move(cmd)) ? TRUE : FALSE;
}

}  // namespace host::print
