// The drawing state of a vector page and the path calls: the state records
// written only on change, the engine's line attributes in the device's form,
// the path and clip records and the clip cache.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "platform/win32_ddi.h"
#include "render/gr_stream.h"

struct Pdev;

// ---- Drawing state ----

// The line a stroke draws with, in the device's terms.
struct LineState {
    uint16_t dashUnit;   // device pixels one bit of the mask stands for; 0 without a dash
    uint16_t join;       // 0 round, 1 bevel, 2 miter
    uint16_t cap;        // 0 round, 1 flat, 2 square
    uint16_t width;      // device pixels, at least 1
    uint16_t dashPhase;  // start offset into the 32 units (low byte written)
    int32_t miterLimit;  // 1/256
    uint32_t dashMask;   // bit 31 the first unit; 1 drawn, 0 gap
    uint32_t colour;     // engine colour of the pen
};

// What was last written on the page, one valid flag per group.
struct GrDrawCache {
    uint16_t ropValid;
    uint8_t rop;
    uint16_t backgroundValid;
    uint8_t background;
    uint16_t brushValid;
    uint16_t brushKind;
    uint16_t brushOriginX, brushOriginY;
    uint16_t coloursValid;
    uint16_t colourBackground;
    uint16_t colourHasPen;
    uint32_t secondColour, firstColour, penColour;
    uint16_t drawingKind;
    uint32_t hostMatched;
    uint16_t lineValid;
    uint16_t lineWidth;
    uint32_t dashMask;
    uint8_t cap, join, dashPhase;
    int32_t miterLimit;
    uint32_t dashUnit;
};

// Drawing kinds of the colour record.
enum : uint16_t {
    kGrDrawFill = 0,
    kGrDrawStroke = 1,
    kGrDrawText = 2,
    kGrDrawStrokeAndFill = 3,
    kGrDrawRaster = 4,
};

// Background modes.
enum : uint8_t { kGrTransparent = 1, kGrOpaque = 2 };

// The state setters write their record only when the value differs from the
// one last written on the page; each answers 1, or 0 when a record cannot be
// written (the cache then keeps the old value, so the next call tries again).
[[nodiscard]] int GrSetRop(Pdev* pdev, uint32_t rop3);
[[nodiscard]] int GrSetBackgroundMode(Pdev* pdev, uint8_t mode);
// A pattern brush is written every time; a solid brush only after a pattern
// (or first on the page). A changed origin alone writes nothing.
[[nodiscard]] int GrSetBrushPattern(Pdev* pdev, const RealizedBrush* brush);
[[nodiscard]] int GrSetDrawColours(Pdev* pdev, const DrawColourState* state);
[[nodiscard]] int GrEmitLineAttributes(Pdev* pdev, const LineState* line);

// The engine's line attributes as the device's line: 1 done, 0 refused (only
// geometric lines are refused: the engine then draws them). *geometric (may be
// null) tells a geometric line.
[[nodiscard]] int GrConvertLineAttributes(Pdev* pdev, const LINEATTRS* attrs, uint32_t penColour, XFORMOBJ* xform,
                                          LineState* out, uint16_t* geometric);

// The brush a call paints with: the engine's realised brush for a pattern (with
// the origin's low bytes), the PDEV's scratch brush for a solid colour; null
// for no brush or a pattern the engine cannot realise.
RealizedBrush* GrResolveBrush(Pdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush, const POINTL* origin);

// Foreground mix and background mode of an engine MIX; always 1.
int GrSplitMix(Pdev* pdev, MIX mix, DrawColourState* out, int hasPenColour);
// ROP2 code to the ROP3 the device receives; codes above 16 give 0xCC.
uint8_t GrMixToRop3(uint32_t rop2);
// A ROP4 of pattern-only codes as a MIX (low byte from the low ROP3, second byte
// from the high one); 0 for a code that is not one of the sixteen.
MIX GrRop3ToMix(ROP4 rop4);
// Mean scale of the transform's two axes in 1/256; -1 for the identity.
int32_t GrXformScale(XFORMOBJ* xform);
// Engine colour (blue low) to record colour (red low); the top byte cleared.
uint32_t GrSwapRedBlue(uint32_t colour);
// Swaps first and second colours, and the pen colour when it is not 0.
void GrSwapStateColours(DrawColourState* state);

// Clears every valid flag of the drawing-state cache and of the clip cache, so
// that the first drawing call of a page writes its whole state. Run at every
// page start.
void GrResetDrawingCaches(Pdev* pdev);

// ---- Paths ----

// Path modes (low bits of a path record's flags).
enum : uint8_t {
    kGrPathStroke = 0,
    kGrPathFillAlternate = 1,
    kGrPathFillWinding = 2,
    kGrPathStrokeFillAlternate = 3,
    kGrPathStrokeFillWinding = 4,
    kGrPathClip = 5,
};

// Writes the path as one path record, or one record per subpath for a stroke of
// several subpaths with a closed figure. Answers the first record, or null when
// the path is malformed (an empty batch, a Bezier batch whose points are not
// whole curves) or cannot be written; nothing of it is then left in the stream.
[[nodiscard]] void* GrWritePath(Pdev* pdev, PATHOBJ* path, uint8_t mode);
// One record per subpath, each with the bounds of the whole path.
[[nodiscard]] void* GrWritePathPerSubpath(Pdev* pdev, PATHOBJ* path, uint8_t mode);
// The word estimate and the subpaths of an outline into a buffer of `capacity`
// bytes, every point moved by the offsets (28.4). Answers the bytes written
// (a multiple of 4), or 0 for a malformed path or one that does not fit.
[[nodiscard]] uint32_t GrWriteOutlinePoints(Pdev* pdev, PATHOBJ* path, int* closed, void* buffer, uint32_t capacity,
                                            LONG dx, LONG dy);
// A pool buffer for GrWriteOutlinePoints: 40 bytes a curve and 16; null on
// shortage. *capacity receives its size.
[[nodiscard]] void* GrAllocOutlineBuffer(Pdev* pdev, PATHOBJ* path, uint32_t* capacity);

// ---- Clip ----

enum : uint32_t { kGrClipNone = 0, kGrClipRect = 1, kGrClipPath = 3 };

// The clip last written on the page. Its kind outlives a page start, so that a
// page after a clipped one still resets the clip once.
struct ClipCache {
    uint32_t valid;
    ULONG uniq;
    void* record;
    uint32_t kind;
    RECTL rect;
};

// Created with the PDEV from its pool (0 on shortage), freed with it.
[[nodiscard]] int GrClipCacheCreate(Pdev* pdev);
void GrClipCacheFree(Pdev* pdev);
void GrClipCacheInvalidate(ClipCache* cache);
// The record of the cached clip when it is the same clip, else null.
void* GrClipCacheLookup(const ClipCache* cache, uint32_t kind, const RECTL* rect, ULONG uniq);
void GrClipCacheStore(ClipCache* cache, uint32_t kind, const RECTL* rect, ULONG uniq, void* record);

// Puts the call's clip in force: -1 when it cannot be written (the call then
// fails rather than draw under another clip), otherwise 0 or the clip record.
constexpr intptr_t kGrClipFailed = -1;
[[nodiscard]] intptr_t GrSetClip(Pdev* pdev, CLIPOBJ* clip);

// ---- Path calls ----
// The DDI's path entries.
BOOL APIENTRY DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen,
                            POINTL* origin, LINEATTRS* attrs, MIX mix);
BOOL APIENTRY DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* origin, MIX mix,
                          FLONG options);
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen,
                                   LINEATTRS* attrs, BRUSHOBJ* fill, POINTL* origin, MIX fillMix, FLONG options);
