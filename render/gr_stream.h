// The display-list output of a PDEV: the pool its memory comes from, the chain
// of blocks drawing records are reserved in, the framing on the wire, and the
// writers of the individual records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

struct Pdev;
struct SettingsContext;

// ---- Pool ----
// Blocks of one PDEV: each is one GlobalAlloc with a link word in front; the
// head cell holds the newest block first.
struct GrPoolBlock;
struct GrPool {
    GrPoolBlock* first;
};
[[nodiscard]] GrPool* GrPoolCreate();
[[nodiscard]] void* GrPoolAlloc(GrPool* pool, size_t size);
void GrPoolFree(GrPool* pool, void* address);
void GrPoolDestroy(GrPool* pool);

// ---- Stream ----
// Block types on the wire.
enum : uint8_t {
    kGrBlockPageHeaderEnd = 240,
    kGrBlockPageTrailer = 241,
    kGrBlockJobHeader = 243,
    kGrBlockPageHeader = 244,
    kGrBlockRecords = 245,
};
constexpr uint32_t kGrBlockHeaderSize = 8;
constexpr uint32_t kGrBlockDataSize = 10240;
constexpr uint32_t kGrFlushThreshold = 0x100000;
constexpr uint32_t kGrWritePiece = 4096;

// The consumer's DrvSplWritePrinter.
typedef BOOL (*GrSplWritePrinterFn)(HANDLE spool, LPVOID data, DWORD size, LPDWORD written);

// A block of the chain in memory: three pointers, then its data.
struct DisplayListBlock {
    DisplayListBlock* next;
    uint8_t* write;
    uint8_t* end;
};

struct OutputStream {
    HANDLE printer;
    Pdev* owner;
    DisplayListBlock inlineBlock;
    alignas(8) uint8_t inlineData[kGrBlockDataSize];
    DisplayListBlock* head;
    DisplayListBlock* current;
    uint32_t pending;
    int32_t records;
    HMODULE consumer;
    HANDLE spool;
    GrSplWritePrinterFn write;
    // Incremented by every flush that wrote (or dropped) the chain, so that a
    // writer of a record in pieces knows whether its start is still in memory.
    uint32_t flushes;
};

// A script runner of the job-header interpreter: measures (no buffer) or writes
// at most capacity bytes of the text; answers a negative result on failure and
// the length reached.
typedef int (*GrScriptRunner)(SettingsContext* ctx, int render, char* buffer, DWORD capacity, DWORD* length);

void GrStreamReset(OutputStream* s);
[[nodiscard]] void* GrReserveRecord(OutputStream* s, uint32_t size);
void GrTrimRecord(OutputStream* s, void* end);
[[nodiscard]] int GrFlushStream(OutputStream* s);
[[nodiscard]] int GrWriteToConsumer(OutputStream* s, const void* data, uint32_t length);
// A text block of the runner's script: measured, then rendered into a buffer of
// exactly that length; a failing script, or a render that does not reach exactly
// the measured length, writes nothing and answers 0. Without a runner the block
// is empty.
[[nodiscard]] int GrWriteTextBlock(OutputStream* s, SettingsContext* ctx, uint8_t type, GrScriptRunner runner);
// The job header (243), the page header (244 and the empty 240 block) and the
// page trailer (241) from the model's JobStart, PageStart and PageEnd scripts.
[[nodiscard]] int GrWriteJobHeader(OutputStream* s, SettingsContext* ctx);
[[nodiscard]] int GrWritePageHeader(OutputStream* s, SettingsContext* ctx);
[[nodiscard]] int GrWritePageTrailer(OutputStream* s, SettingsContext* ctx);
// The job-name line as a 243 block: "@PJL SET JOBNAME = " and the name (length
// bytes of the device's text, made safe and cut to kGrJobNameMax bytes) in
// double quotes, then CR LF.
[[nodiscard]] int GrWriteJobNameLine(OutputStream* s, const char* name, DWORD length);
[[nodiscard]] int GrWritePassThrough(OutputStream* s, const void* data, uint32_t length);

// The start of a record just reserved, to take the record back (with all that
// was reserved after it) while no flush has written it out.
struct GrStreamMark {
    DisplayListBlock* block;
    uint8_t* write;
    uint32_t flushes;
};
GrStreamMark GrStreamMarkRecord(const OutputStream* s, void* record);
// Takes back everything from the mark on; 0 when a flush came between.
[[nodiscard]] int GrStreamTakeBack(OutputStream* s, const GrStreamMark& mark);

// ---- Records ----
enum : uint8_t {
    kGrOpRectangle = 0x10,
    kGrOpPathCurves = 0x11,
    kGrOpPathLines = 0x12,
    kGrOpImage = 0x20,
    kGrOpColours = 0x30,
    kGrOpRop = 0x31,
    kGrOpBackground = 0x32,
    kGrOpLineStyle = 0x33,
    kGrOpDashPhase = 0x34,
    kGrOpLineCap = 0x35,
    kGrOpLineJoin = 0x36,
    kGrOpClipReset = 0x37,
    kGrOpBrush = 0x40,
    kGrOpFontSelect = 0x50,
    kGrOpCharCell = 0x51,
    kGrOpTextString = 0x52,
    kGrOpKeptGlyph = 0x53,
    kGrOpGlyphData = 0x54,
    kGrOpGlyphRun = 0x55,
    kGrOpDownloadFont = 0x56,
    kGrOpOneOffGlyph = 0x57,
    kGrOpPageBegin = 0x60,
    kGrOpPageEnd = 0x61,
};

// The brush a drawing call paints with (kind 0 solid, 2 two-colour 1-bit
// pattern, 3 colour pattern of 1 or 24 bits).
struct RealizedBrush {
    uint16_t kind;
    uint16_t originX;
    uint16_t originY;
    uint32_t foreground;
    uint32_t background;
    uint16_t bitsPerPixel;
    uint16_t patternSize;
    uint32_t hostMatched;
    // Pattern rows follow the record: 32 rows of 4 or 96 bytes.
    const uint8_t* bits;
};

// The content of a colour record: colours already swapped to red in the low byte.
struct DrawColourState {
    uint8_t foregroundMix;
    uint8_t backgroundMode;
    uint32_t secondColour;
    uint32_t firstColour;
    uint32_t penColour;
    uint16_t hasPenColour;
    uint16_t drawingKind;
    uint32_t hostMatched;
};

// The content of a font-select or downloaded-font record.
struct FontSelectState {
    uint8_t italicSim;
    uint8_t boldSim;
    uint8_t boldSim2;
    uint8_t kind;
    uint8_t vertical;
    uint8_t charset;
    uint8_t pitchAndFamily;
    uint16_t weight;
    uint16_t escapement;
    uint16_t emHeight;
    uint16_t emWidth;
    uint16_t averageWidth;
    char familyName[260];
    char faceName[260];
    uint16_t defaultChar;
    uint8_t textKind;
    uint32_t fontId;
    uint16_t generation;
};

[[nodiscard]] void* GrRecRectangle(OutputStream* s, const RECTL* rect, const RECTL* second, uint8_t mode);
[[nodiscard]] void* GrRecColours(OutputStream* s, const DrawColourState* state);
[[nodiscard]] void* GrRecRop(OutputStream* s, uint32_t rop3);
[[nodiscard]] void* GrRecBackgroundMode(OutputStream* s, uint8_t mode);
[[nodiscard]] void* GrRecLineStyle(OutputStream* s, uint16_t width, uint32_t dashMask, uint8_t dashUnit);
[[nodiscard]] void* GrRecDashPhase(OutputStream* s, uint8_t phase);
[[nodiscard]] void* GrRecLineCap(OutputStream* s, uint8_t cap);
[[nodiscard]] void* GrRecLineJoin(OutputStream* s, uint8_t join, uint32_t miter256);
[[nodiscard]] void* GrRecClipReset(OutputStream* s);
[[nodiscard]] void* GrRecBrushPattern(OutputStream* s, const RealizedBrush* brush);
[[nodiscard]] int GrRecBrushOrigin(OutputStream* s, const RealizedBrush* brush);
[[nodiscard]] void* GrRecFontSelect(OutputStream* s, const FontSelectState* font);
[[nodiscard]] void* GrRecDownloadFont(OutputStream* s, const FontSelectState* font);
[[nodiscard]] void* GrRecCharCell(OutputStream* s, const RECTL* box, LONG x, LONG y, uint16_t ch);
[[nodiscard]] void* GrRecGlyphOutline(OutputStream* s, const RECTL* box, LONG x, LONG y, uint16_t ch,
                                      const void* outline, uint32_t outlineLength);
[[nodiscard]] void* GrRecTextString(OutputStream* s, const RECTL* rect, LONG x, LONG y, const uint16_t* chars,
                                    const int16_t* advances, uint32_t charCount, uint32_t advanceCount);
[[nodiscard]] void* GrRecGlyph(OutputStream* s, int kept, const RECTL* box, uint8_t flagByte, uint16_t ch,
                               LONG anchorX, LONG anchorY, LONG bitmapX, LONG bitmapY, uint64_t size,
                               const void* bitmap, uint32_t roundedLength, uint32_t byteCount,
                               uint8_t compression);
[[nodiscard]] void* GrRecGlyphData(OutputStream* s, uint8_t flagByte, uint16_t ch, uint32_t width, uint32_t height,
                                   const void* bitmap, uint32_t roundedLength, uint32_t byteCount,
                                   uint8_t compression);
[[nodiscard]] void* GrRecGlyphRun(OutputStream* s, const RECTL* rect, uint8_t flagByte, LONG x, LONG y,
                                  const void* entries, uint32_t count);
[[nodiscard]] void* GrRecPageBegin(OutputStream* s, uint32_t width, uint32_t height, uint16_t dpiX, uint16_t dpiY);
[[nodiscard]] void* GrRecPageEnd(OutputStream* s);
// ROP2 code (low byte) to ROP3; codes above 16 give 0xCC.
uint8_t GrRop2ToRop3(uint32_t rop2);

// Image records: left, top, width, height of the destination, the source
// origin as passed, pixels per row, rows, the 32-bit image flags, the first row
// of bits (rows follow at the row stride), the palette or null, and the row
// direction (bottom-up when the low byte is non-zero).
struct GrImage {
    LONG left, top, width, height;
    LONG srcX, srcY;
    uint32_t pixels, rows;
    uint32_t flags;
    const uint8_t* bits;
    const uint8_t* palette;
    uint32_t bottomUp;
};
[[nodiscard]] void* GrWriteImage(OutputStream* s, const GrImage* image);
// 24-bit pixels (blue, green, red) as 8-bit grey: (306 red + 601 green + 117 blue) / 1024.
void GrGreyRow(const uint8_t* bgr, uint32_t pixels, uint8_t* out);
[[nodiscard]] void* GrWriteImageWhole(OutputStream* s, const GrImage* image);
// Fills one row of rowBytes bytes (row 0 first); 0 stops the record.
typedef int (*GrImageRowFill)(void* context, uint32_t row, uint8_t* out, uint32_t rowBytes);
// The same record with every row reserved on its own, rows from the image's bits
// or, with a fill function, made row by row (not for 1-bit images with a
// palette); nothing stays in the stream when it fails.
[[nodiscard]] void* GrWriteImageRows(OutputStream* s, const GrImage* image, GrImageRowFill fill, void* context);
