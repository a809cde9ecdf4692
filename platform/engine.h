// The graphics engine's side that the host's drawing front end and the test kit
// use: devices, the engine objects handed to a graphics module (paths, clips,
// brushes, translations, transforms, fonts, strings) and the call log. Driver
// modules never include this header; they see only the engine services of
// platform/win32_ddi.h.
#pragma once

#include <array>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/raster.h"
#include "platform/win32_ddi.h"

// Exported (a visibility pragma rather than a namespace attribute, which clang
// does not carry over to the definitions in the sources).
#pragma GCC visibility push(default)
namespace plat {
namespace eng {

// ---- Call log ----
// While recording is on, every engine service records its call: the name and its
// arguments as "key=value" words. The host's front end records the module
// entries it calls in the same log, so that a test sees both sides in order.
// Windows keeps no such log: recording is off until a test switches it on, and
// then keeps only the most recent `limit` calls, so a long job cannot grow it
// without bound.
struct Call {
    std::string name;
    std::string args;
};
// The bound the tests record under: far above any one test's calls.
inline constexpr size_t kCallLogLimit = size_t(1) << 20;
// Keeps the most recent `limit` calls from now on (0, the default: records
// nothing); the calls kept so far beyond it go.
void RecordCalls(size_t limit);
// Whether calls are recorded; callers skip making their words when not.
bool RecordingCalls() noexcept;
std::vector<Call> Calls();
void ClearCalls();
void LogCall(const std::string& name, const std::string& args) noexcept;
// The same, with the words made by makeArgs only while calls are recorded.
template <class MakeArgs>
    requires std::is_invocable_r_v<std::string, MakeArgs&>
void LogCall(const char* name, MakeArgs&& makeArgs) {
    if (RecordingCalls()) LogCall(name, makeArgs());
}

// "key=value" words for the call log.
class Args {
public:
    template <class T>
    Args& Add(const char* key, const T& value) {
        if (!text_.empty()) text_ += ' ';
        std::ostringstream s;
        s << key << '=' << value;
        text_ += s.str();
        return *this;
    }
    Args& Hex(const char* key, uint64_t value);
    Args& Rect(const char* key, const RECTL* r);
    Args& Point(const char* key, const POINTL* p);
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// Cuts r down to its common part with other; false when nothing is left.
bool IntersectRect(RECTL* r, const RECTL& other);

// ---- Devices ----
// What the engine keeps of a device (a PDEV of a graphics module): its handle
// for surfaces, the module's brush realisation, the default palette and the
// halftone pattern size of its GDIINFO (an HT_PATSIZE_ value), by which the
// engine dithers what it reduces to one bit a pixel.
struct Device {
    DHPDEV dhpdev = nullptr;
    PFN_DrvRealizeBrush realizeBrush = nullptr;
    HPALETTE palette = nullptr;
    ULONG htPatternSize = HT_PATSIZE_8x8_M;
};
HDEV CreateDevice();
bool SetDevice(HDEV hdev, const Device& device);
bool DeleteDevice(HDEV hdev);

// What the engine knows of a surface: the hooks and device given by
// EngAssociateSurface and the banding mark. False for an unknown handle.
struct SurfaceState {
    HDEV hdev = nullptr;
    FLONG hooks = 0;
    bool banding = false;
    SURFOBJ* so = nullptr;  // the surface's object (valid while the surface lives)
};
bool SurfaceInfo(HSURF surface, SurfaceState* out);
// The pixels of an engine bitmap, for reading back (null scan0 for a device surface).
raster::Pixels SurfacePixels(const SURFOBJ* so);

// ---- Printer device contexts ----
// A printer device context of the host's drawing front end: a GDI handle whose
// escapes (ExtEscape) reach `escape` with `context`. The front end removes it
// when the context goes.
using EscapeSink = int (*)(void* context, int escape, int inputSize, const char* input, int outputSize,
                           char* output);
HDC AddPrinterDc(EscapeSink escape, void* context);
bool RemovePrinterDc(HDC dc);

// ---- Bitmaps of the engine's own ----
// An engine bitmap for the engine's and the host's own use (an application's
// picture, a temporary copy): zero-filled, not logged, never failed by tests.
// With bits, the bitmap is the caller's rows in place (each padded to 4 bytes),
// which the caller keeps while the bitmap lives.
SURFOBJ* CreateBitmap(SIZEL size, ULONG format, bool topDown, void* bits = nullptr);
void DeleteBitmap(SURFOBJ* so);

// ---- Palettes ----
// The colours of a palette as 0x00RRGGBB (blue low) for indexed palettes, or its
// mode and bit fields. False for an unknown handle.
struct PaletteInfo {
    ULONG mode = 0;
    std::vector<uint32_t> colours;
    FLONG red = 0, green = 0, blue = 0;
};
bool GetPalette(HPALETTE palette, PaletteInfo* out);
// The colour model of a palette (pointing into it).
raster::ColourModel ModelOf(const PaletteInfo& palette);
// The palette of a surface: its device's default palette; false when it has none.
bool SurfacePalette(const SURFOBJ* so, PaletteInfo* out);

// ---- Paths ----
// A figure: a start point, then runs of lines (one point each) or Beziers (three
// points each). `breaks` lists the positions in the figure's points (the start
// point is 0) where a new PATHDATA batch begins; a batch never mixes lines and
// Beziers and holds at most `maxBatchPoints` points (0: no limit; Bezier batches
// hold whole curves).
struct Figure {
    struct Run {
        bool bezier = false;
        std::vector<POINTFIX> points;
    };
    POINTFIX start{};
    std::vector<Run> runs;
    bool closed = false;
    std::vector<size_t> breaks;
};
PATHOBJ* CreatePath(const std::vector<Figure>& figures, size_t maxBatchPoints = 0);
// The figures of a path (deleted with EngDeletePath).
const std::vector<Figure>* PathFigures(PATHOBJ* path);

// The outline of a wide line along a path (LA_GEOMETRIC), as closed figures to
// be filled in winding mode; null when the path or the attributes are unknown.
PATHOBJ* WidenPath(PATHOBJ* path, const LINEATTRS* attrs, XFORMOBJ* xform);

// ---- Clips ----
// A clip region as rectangles that do not overlap. The complexity the driver sees
// is given; a complex clip may carry its own outline (else each rectangle is one
// figure of the outline that CLIPOBJ_ppoGetPath gives).
struct ClipRequest {
    BYTE complexity = DC_TRIVIAL;
    ULONG uniq = 0;
    RECTL bounds{};
    std::vector<RECTL> rects;
    std::vector<Figure> outline;
};
CLIPOBJ* CreateClip(const ClipRequest& req);
void DeleteClip(CLIPOBJ* clip);
// The rectangles a clip limits drawing to (one rectangle "everything" for a
// trivial or missing clip), in the surface's coordinates.
std::vector<RECTL> ClipRects(CLIPOBJ* clip, const RECTL& surfaceBounds);

// ---- Colour translation ----
// A translation from source to destination pixel values: a table for indexed
// sources and the two palettes for direct ones (and for XLATEOBJ_cGetPalette).
struct XlateRequest {
    FLONG flags = 0;
    USHORT srcType = 0, dstType = 0;
    std::vector<ULONG> table;
    PaletteInfo src, dst;
};
XLATEOBJ* CreateXlate(const XlateRequest& req);
void DeleteXlate(XLATEOBJ* xlate);

// ---- Brushes ----
// A solid brush (iSolidColor in the device's palette) or a pattern brush: a hatch
// style (0-5) drawn in `foreground` on `background`, or a pattern surface read
// through its translation. `target` is the surface the brush is realised for;
// its device's DrvRealizeBrush realises the brush when the module asks.
struct BrushRequest {
    ULONG solid = 0;
    bool pattern = false;
    ULONG hatch = 0xFFFFFFFF;  // a hatch style, or none
    ULONG foreground = 0, background = 0xFFFFFF;  // hatch colours, device values
    SURFOBJ* patternSurface = nullptr;
    XLATEOBJ* xlate = nullptr;
    FLONG colorType = 0;
    SURFOBJ* target = nullptr;
    PFN_DrvRealizeBrush realize = nullptr;  // overrides the device's
};
BRUSHOBJ* CreateBrush(const BrushRequest& req);
void DeleteBrush(BRUSHOBJ* brush);
// Number of DrvRealizeBrush calls made for a brush.
int RealizeCount(BRUSHOBJ* brush);

// ---- Transforms ----
XFORMOBJ* CreateXform(const XFORML& xform);
void DeleteXform(XFORMOBJ* xform);

// ---- Fonts ----
// A synthetic glyph: its bitmap (rows of (cx + 7) / 8 bytes, top row first, most
// significant bit leftmost), the bitmap's origin relative to the glyph position,
// its advance in pixels and its outline in 28.4 relative to the glyph position.
struct SyntheticGlyph {
    POINTL origin{};
    SIZEL size{};
    std::vector<BYTE> bits;
    LONG advance = 0;
    std::vector<Figure> outline;
};
// A font: a real face found through fontconfig by family name, or a synthetic one
// with the metrics and names given. `height` is the em height in device pixels;
// `escapement` turns the baseline counter-clockwise in tenths of a degree.
struct FontRequest {
    std::u16string family;
    LONG height = 0;
    LONG weight = FW_NORMAL;
    bool italic = false;
    LONG escapement = 0;
    FLONG simulations = 0;  // FO_SIM_BOLD, FO_SIM_ITALIC
    ULONG uniq = 0;         // 0: a new one
    bool mirrored = false;  // the transform mirrors x
    // Synthetic fonts only:
    bool synthetic = false;
    std::u16string face;
    IFIMETRICS metrics{};  // names and sizes are set by the engine
    std::vector<std::pair<char16_t, SyntheticGlyph>> glyphs;  // glyph handle = index + 1
};
FONTOBJ* CreateFont(const FontRequest& req);
void DeleteFont(FONTOBJ* font);
// The glyph handle of a character (0 when the font lacks it: its default glyph).
HGLYPH GlyphOf(FONTOBJ* font, char16_t ch);
// A glyph's advance in device pixels along the baseline, 28.4 fixed point.
POINTFIX GlyphAdvance(FONTOBJ* font, HGLYPH glyph);
// Ascent and descent in device pixels (whole pixels, rounded up).
void FontExtent(FONTOBJ* font, LONG* ascent, LONG* descent);
// The family and the file that a real font came from.
std::u16string FontFamily(FONTOBJ* font);
std::string FontFile(FONTOBJ* font);

// ---- Strings ----
// A run of glyphs of one font. Without `positions` the engine places the glyphs
// from the origin by their advances; `withPositions` decides whether STROBJ.pgp
// is filled (else the module enumerates with STROBJ_bEnum in batches of
// `batch` glyphs, 0 meaning all at once).
struct StringRequest {
    FONTOBJ* font = nullptr;
    std::u16string text;       // the characters (or glyph indices with SO_GLYPHINDEX_TEXTOUT)
    POINTL origin{};           // baseline start of the first glyph
    std::vector<POINTL> positions;
    bool withPositions = true;
    ULONG batch = 0;
    FLONG accel = 0;           // flAccel; SO_HORIZONTAL is added for level text
    ULONG charInc = 0;
    RECTL background{};        // 0,0,0,0: computed from the glyphs
};
STROBJ* CreateString(const StringRequest& req);
void DeleteString(STROBJ* string);

}  // namespace eng
}  // namespace plat
#pragma GCC visibility pop
