// Factories of the graphics engine's objects for tests: bitmaps of every format,
// paths cut into chosen batches, clips of each complexity, brushes, colour
// translations, transforms, line attributes, fonts and strings; failure
// injection for the engine's allocations and the engine's call log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/testing.h"
#include "platform/win32_ddi.h"

namespace ddikit {

// ---- Engine bitmaps ----
// An engine bitmap, locked for the test's whole use, deleted with the holder.
class Bitmap {
public:
    Bitmap(ULONG format, LONG width, LONG height, bool topDown = true, FLONG extraFlags = 0);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    SURFOBJ* so() const { return so_; }
    HSURF handle() const { return handle_; }
    explicit operator bool() const { return so_ != nullptr; }
    uint32_t At(LONG x, LONG y) const;
    void Set(LONG x, LONG y, uint32_t value);
    void Fill(uint32_t value);
    // Row y (top row 0) as its pixel values.
    std::vector<uint32_t> RowValues(LONG y) const;

private:
    HSURF handle_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

// ---- Paths ----
// Builds one figure: a start point, then lines or Beziers, in pixels (stored as
// 28.4); Break() starts a new batch at the next point.
class FigureBuilder {
public:
    explicit FigureBuilder(LONG x, LONG y);
    FigureBuilder& Lines(std::initializer_list<POINTL> points);
    FigureBuilder& Beziers(std::initializer_list<POINTL> points);  // three points a curve
    FigureBuilder& Break();
    FigureBuilder& Close();
    plat::eng::Figure Done() const { return figure_; }

private:
    void Add(bool bezier, std::initializer_list<POINTL> points);
    plat::eng::Figure figure_;
    size_t count_ = 1;
};

struct PathDeleter {
    void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
using Path = std::unique_ptr<PATHOBJ, PathDeleter>;
Path MakePath(const std::vector<plat::eng::Figure>& figures, size_t maxBatchPoints = 0);
// Every batch of a path as the module would enumerate it.
std::vector<PATHDATA> Enumerate(PATHOBJ* path);

// ---- Clips ----
struct ClipDeleter {
    void operator()(CLIPOBJ* c) const { plat::eng::DeleteClip(c); }
};
using Clip = std::unique_ptr<CLIPOBJ, ClipDeleter>;
Clip TrivialClip(const RECTL& bounds = RECTL{0, 0, 0, 0});
Clip RectClip(const RECTL& rect, ULONG uniq = 1);
Clip ComplexClip(const std::vector<RECTL>& rects, ULONG uniq = 2, std::vector<plat::eng::Figure> outline = {});

// ---- Colour translations ----
struct XlateDeleter {
    void operator()(XLATEOBJ* x) const { plat::eng::DeleteXlate(x); }
};
using Xlate = std::unique_ptr<XLATEOBJ, XlateDeleter>;
Xlate TableXlate(const std::vector<ULONG>& table, FLONG flags = 0);
// The plain grey ramp of an indexed format of `bits` bits, into PAL_BGR colours.
Xlate GreyRamp(int bits, FLONG flags = 0);
// A translation between two palettes (direct sources).
Xlate PaletteXlate(const plat::eng::PaletteInfo& src, const plat::eng::PaletteInfo& dst, FLONG flags = 0);

// ---- Brushes ----
struct BrushDeleter {
    void operator()(BRUSHOBJ* b) const { plat::eng::DeleteBrush(b); }
};
using Brush = std::unique_ptr<BRUSHOBJ, BrushDeleter>;
Brush SolidBrush(ULONG colour, FLONG colorType = 0);
Brush HatchBrush(ULONG hatch, ULONG foreground, ULONG background, SURFOBJ* target = nullptr,
                 PFN_DrvRealizeBrush realize = nullptr);
Brush PatternBrush(SURFOBJ* pattern, XLATEOBJ* xlate, SURFOBJ* target = nullptr,
                   PFN_DrvRealizeBrush realize = nullptr, FLONG colorType = 0);

// ---- Transforms and lines ----
struct XformDeleter {
    void operator()(XFORMOBJ* x) const { plat::eng::DeleteXform(x); }
};
using Xform = std::unique_ptr<XFORMOBJ, XformDeleter>;
Xform IdentityXform();
Xform ScaleXform(float sx, float sy);
Xform RotationXform(double degrees, float scale = 1);
Xform MirrorXform();
LINEATTRS CosmeticLine(std::vector<FLOAT_LONG>* style = nullptr, FLONG extra = 0);
LINEATTRS GeometricLine(float width, ULONG join = JOIN_MITER, ULONG cap = ENDCAP_BUTT, float miter = 10);

// ---- Fonts and strings ----
struct FontDeleter {
    void operator()(FONTOBJ* f) const { plat::eng::DeleteFont(f); }
};
using Font = std::unique_ptr<FONTOBJ, FontDeleter>;
// A real face through fontconfig, em height in pixels.
Font RealFont(const std::u16string& family, LONG height, LONG escapement = 0, FLONG simulations = 0);
// A synthetic font: every character of `chars` has a glyph of `cell` pixels whose
// top sits `ascent` pixels above the baseline and which advances `cell.cx + 1`;
// its bits are SyntheticBits(character) and its outline is the cell's square.
// Names, embedding flags and metrics can be set.
struct SyntheticFontRequest {
    std::u16string family = u"Test Sans";
    std::u16string face;
    std::u16string chars = u"ABC";
    SIZEL cell{5, 7};
    LONG ascent = 7;
    LONG height = 10;  // em height in pixels
    USHORT fsType = 0;
    FWORD unitsPerEm = 1000;
    ULONG uniq = 0;
    FLONG simulations = 0;
    LONG escapement = 0;
    bool mirrored = false;
};
Font SyntheticFont(const SyntheticFontRequest& req = SyntheticFontRequest());
// The bits of a synthetic glyph: rows of (cx + 7) / 8 bytes, different for every
// character and row, never an empty row.
std::vector<BYTE> SyntheticBits(char16_t ch, SIZEL cell);

struct StringDeleter {
    void operator()(STROBJ* s) const { plat::eng::DeleteString(s); }
};
using String = std::unique_ptr<STROBJ, StringDeleter>;
String MakeString(FONTOBJ* font, const std::u16string& text, POINTL origin, bool withPositions = true,
                  ULONG batch = 0, FLONG accel = 0, ULONG charInc = 0);
// Every glyph of a string as STROBJ_bEnum gives them, batch by batch.
std::vector<std::vector<GLYPHPOS>> EnumerateGlyphs(STROBJ* string);

// ---- Call log and failures ----
// The log entries of one call name, oldest first.
std::vector<plat::eng::Call> CallsNamed(const std::string& name);
// Makes the nth following call of an engine allocation fail (once, or from then on).
void FailEngine(const std::string& name, int nth = 1, bool sticky = false);

}  // namespace ddikit
