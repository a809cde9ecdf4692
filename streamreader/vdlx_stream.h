// A reader of VDLX streams, independent of the driver's writer: splits the bytes
// into framed blocks, cuts the drawing blocks of each page into records, decodes
// every record's fields, checks lengths and framing (every error with the byte
// offset it was found at) and draws a page's records into a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vdlxstream {

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

struct Block {
    uint8_t type = 0;
    uint64_t offset = 0;  // of the block header in the stream
    std::vector<uint8_t> payload;
};

// A subpath of a path record or outline: start point and segments, 28.4.
struct Segment {
    bool bezier = false;
    int32_t pts[6] = {};  // x, y of the end point (lines) or the three points
};
struct Subpath {
    int32_t x = 0, y = 0;
    std::vector<Segment> segments;
};

struct RunEntry {
    int16_t dx = 0, dy = 0;
    uint16_t ch = 0;
};

// One record with the fields its opcode carries (the others stay zero).
struct Record {
    uint8_t op = 0;
    uint8_t b1 = 0, b2 = 0, b3 = 0;  // bytes 1-3 as written
    uint32_t length = 0;
    uint64_t offset = 0;  // stream offset of the record's first byte
    std::vector<uint8_t> bytes;

    Rect rect, rect2;               // 0x10; background rectangle (0x52, 0x55); box (0x51, 0x53, 0x57)
    int32_t x = 0, y = 0;           // origin, anchor or start point
    std::vector<uint32_t> colours;  // 0x30: 0x00RRGGBB, in record order
    // Paths and outlines.
    uint32_t estimate = 0;
    std::vector<Subpath> subpaths;
    // Images.
    uint32_t pixels = 0, rows = 0, bits = 0;
    int32_t srcX = 0, srcY = 0;
    Rect dest;  // left, top, width, height as in bytes 40-55 (right = width, bottom = height)
    std::vector<uint8_t> palette;
    std::vector<uint8_t> pixelData;  // rows back to back, each rowBytes
    uint32_t rowBytes = 0;
    // Line, ROP and the other small state records keep their values in b1-b3 and:
    uint16_t lineWidth = 0;
    uint32_t value = 0;  // dash mask (0x33), miter x 256 (0x36)
    // Brushes.
    std::vector<uint8_t> pattern;
    // Fonts.
    uint16_t style = 0, weight = 0, escapement = 0, emWidth = 0, emHeight = 0, defaultChar = 0;
    std::string face;
    // Text and glyphs.
    uint16_t ch = 0;
    std::vector<int16_t> advances;
    std::u16string chars;
    int32_t bitmapX = 0, bitmapY = 0;
    uint32_t bitmapWidth = 0, bitmapHeight = 0, byteCount = 0;
    uint8_t compression = 0;
    std::vector<uint8_t> bitmap;  // as carried (possibly packed)
    std::vector<RunEntry> run;
    // Page begin.
    uint32_t width = 0, height = 0;
    uint16_t dpiX = 0, dpiY = 0;
};

struct Page {
    std::string header;   // 244 text
    std::string trailer;  // 241 text
    std::vector<Record> records;
};

struct Stream {
    std::vector<Block> blocks;
    std::vector<std::string> jobText;  // every 243 payload in order
    std::vector<Page> pages;
};

struct Error {
    uint64_t offset = 0;
    std::string message;
};

// A stretch of raw bytes written without a block header (the pass-through escape).
struct RawSpan {
    uint64_t offset = 0, length = 0;
};

// Decodes a whole stream; false with the first error found.
bool Decode(const std::vector<uint8_t>& data, Stream* out, Error* error, const std::vector<RawSpan>& raw = {});
// Where one 245 block's payload starts in a page's concatenated records and in
// the stream.
struct Piece {
    size_t start = 0;
    uint64_t streamOffset = 0;
};
// Decodes the records of a page's concatenated 245 payloads (only image records
// may run from one block into the next); without pieces, offsets are those of
// the payload.
bool DecodeRecords(const std::vector<uint8_t>& payload, const std::vector<Piece>& pieces, std::vector<Record>* out,
                   Error* error);
// Unpacks a packed glyph bitmap (compression 2) to rows x rowBytes bytes; false
// when the tokens run past the data or the bitmap.
bool UnpackGlyph(const std::vector<uint8_t>& packed, size_t size, std::vector<uint8_t>* out);

// A page drawn at the page-begin record's size (printable width x height),
// 0x00RRGGBB pixels top-down, white paper.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
bool Draw(const Page& page, Picture* out, Error* error);

}  // namespace vdlxstream
