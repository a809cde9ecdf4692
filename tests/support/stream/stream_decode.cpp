// Block framing, page sequence and record layouts of a VDLX stream.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "tests/support/stream/vdlx_stream.h"

namespace vdlxstream {
namespace {

// Numbers are put together byte by byte, lowest first, so neither the machine's byte order nor the
// alignment of p matters: 34 12 reads as 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
// Rounds up to a multiple of 4, as 10 to 12; the sum is made in 64 bits so that adding 3 to a
// large 32-bit count does not wrap.
uint32_t Round4(uint64_t v) { return static_cast<uint32_t>((v + 3) & ~3ull); }

Rect RectAt(const uint8_t* p) { return Rect{I32(p), I32(p + 4), I32(p + 8), I32(p + 12)}; }

// Returns false in every case, so that a check can report and leave in one statement. A null error
// drops the message but not the failure.
bool Fail(Error* error, uint64_t offset, const char* fmt, unsigned a = 0, unsigned b = 0) {
    char text[200];
    snprintf(text, sizeof text, fmt, a, b);
    if (error) *error = Error{offset, text};
    return false;
}

// The length a record declares by its opcode, or 0 for an unknown opcode. Reads
// only inside `avail` bytes; `need` is set to the bytes needed to know it.
uint32_t DeclaredLength(const uint8_t* p, size_t avail, size_t* need) {
    *need = 4;
    // An opcode has a fixed length, or keeps it in byte 1, in 16 bits at 14 or in 32 bits at 4;
    // only the brush record 0x40 has to work it out from its data count.
    switch (p[0]) {
    case 0x31: case 0x32: case 0x34: case 0x35: case 0x37: case 0x61: return 4;
    case 0x33: case 0x36: return 8;
    case 0x60: return 16;
    case 0x30: return p[1];
    case 0x40:
        *need = 6;
        // Six bytes of head plus the data, rounded up to 4: 8 data bytes give (8 + 9) & ~3 = 16.
        // The 1 for too few bytes only keeps the result apart from the 0 of an unknown opcode; the
        // caller compares `need` first.
        return avail < 6 ? 1 : (U16(p + 4) + 9u) & ~3u;
    case 0x50: case 0x56:
        *need = 16;
        return avail < 16 ? 1 : U16(p + 14);
    case 0x10: case 0x11: case 0x12: case 0x20: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x57:
        *need = 8;
        return avail < 8 ? 1 : U32(p + 4);
    default: return 0;
    }
}

// The smallest length each opcode can have.
uint32_t MinimumLength(uint8_t op) {
    // DecodeFields reads the fixed fields of a record without checking bounds, so these values
    // must cover the furthest field it reads before its own length check. Raise the value here
    // when a fixed field is added there.
    switch (op) {
    case 0x10: return 24;
    case 0x11: case 0x12: return 28;
    case 0x20: return 56;
    case 0x30: return 8;
    case 0x40: return 8;
    case 0x50: return 28;
    case 0x56: return 36;
    case 0x51: case 0x55: return 36;
    case 0x52: return 40;
    case 0x53: case 0x57: return 64;
    case 0x54: return 28;
    default: return 4;
    }
}

// Reads subpaths from [at, end); false when one runs past the end or a segment
// kind is unknown.
bool ReadSubpaths(const uint8_t* at, const uint8_t* end, std::vector<Subpath>* out, size_t* lines, size_t* curves) {
    // A subpath is 12 bytes (segment count, start x and y) followed by its segments. A line takes
    // 4 + 8 bytes and a curve 4 + 24, so a subpath of one line and one curve is 52 bytes long. An
    // empty range succeeds and adds nothing.
    while (at < end) {
        if (end - at < 12) return false;
        Subpath sp;
        const uint32_t count = U32(at);
        sp.x = I32(at + 4);
        sp.y = I32(at + 8);
        at += 12;
        for (uint32_t i = 0; i < count; ++i) {
            if (end - at < 4) return false;
            Segment seg;
            const uint32_t kind = U32(at);
            // An unknown kind gets 0 points, which the next check turns into a failure before a
            // coordinate is read.
            const int points = kind == 0 ? 2 : kind == 1 ? 6 : 0;
            if (!points || end - at < 4 + 4 * points) return false;
            seg.bezier = kind == 1;
            for (int k = 0; k < points; ++k) seg.pts[k] = I32(at + 4 + 4 * k);
            at += 4 + 4 * points;
            (seg.bezier ? *curves : *lines) += 1;
            sp.segments.push_back(seg);
        }
        // The subpath is added only when its segments are complete; after a failure `out` still
        // holds the ones before it.
        out->push_back(std::move(sp));
    }
    return true;
}

bool ZeroFrom(const Record& r, size_t from) {
    // A start at or past the end counts as zero, so records without padding pass.
    for (size_t i = from; i < r.bytes.size(); ++i) {
        if (r.bytes[i]) return false;
    }
    return true;
}

// The head that every text and glyph record of a string starts with: the bounds of
// the string and its origin.
void ReadTextHead(Record& r) {
    // Reads up to byte 32; the records that come here have a minimum length of 36 or more.
    const uint8_t* p = r.bytes.data();
    r.rect = RectAt(p + 8);
    r.x = I32(p + 24);
    r.y = I32(p + 28);
}

// Fields of one record whose bytes are complete; false with the error.
bool DecodeFields(Record& r, Error* error) {
    // Relies on DecodeRecords having checked the length against MinimumLength and copied that many
    // bytes. Parts of variable size are measured against n in each case before they are read.
    const uint8_t* p = r.bytes.data();
    const uint32_t n = r.length;
    const uint64_t at = r.offset;
    switch (r.op) {
    case 0x10: {
        // Modes 5 and 6 carry one rectangle, 8 + 16 = 24 bytes; the other modes carry a second one
        // and take 40.
        const bool clip = r.b2 == 5 || r.b2 == 6;
        if (n != (clip ? 24u : 40u)) return Fail(error, at, "rectangle of mode %u has length %u", r.b2, n);
        r.rect = RectAt(p + 8);
        if (n == 40) r.rect2 = RectAt(p + 24);
        return true;
    }
    case 0x11: case 0x12: {
        r.rect = RectAt(p + 8);
        r.estimate = U32(p + 24);
        size_t lines = 0, curves = 0;
        if (!ReadSubpaths(p + 28, p + n, &r.subpaths, &lines, &curves))
            return Fail(error, at, "path segments do not fit the length %u", n);
        // Opcode 0x12 may hold lines only, while 0x11 may hold curves and is also accepted without
        // them.
        if (curves && r.op != 0x11) return Fail(error, at, "path with %u curves written as lines only", curves);
        const size_t s = r.subpaths.size();
        // A record of just the 28 byte head passes the minimum length and ReadSubpaths, so the
        // missing outline has to be caught here.
        if (s == 0) return Fail(error, at, "path without subpaths");
        // Counts 3 for a line, 7 for a curve, 3 for each subpath and 1 more when there are
        // several. One subpath of 4 lines gives 12 + 3 = 15; two such subpaths give 24 + 3 + 3 + 1
        // = 31.
        const size_t estimate = 3 * lines + 7 * curves + 3 * (s - 1) + 3 + (s > 1 ? 1 : 0);
        if (r.estimate != estimate) return Fail(error, at, "path word estimate %u, expected %u", r.estimate, estimate);
        if (((r.b2 & 0x10) != 0) != (s > 1)) return Fail(error, at, "subpath flag does not match %u subpaths", s);
        if ((r.b2 & 7) > 5) return Fail(error, at, "path mode %u", r.b2 & 7);
        return true;
    }
    case 0x20: {
        const uint32_t format = r.b2 & 0x0F;
        const bool grey = (r.b2 & 0x10) && format == 2;
        r.bits = format == 0 ? 1 : format == 1 ? 4 : format == 2 ? 8 : 24;
        // No palette follows when flag 0x20 is set, for 24 bit pixels, or for 8 bit pixels with
        // flag 0x10. Otherwise it has three bytes for each of the 2, 16 or 256 pixel values.
        const uint32_t palette = (r.b2 & 0x20) || r.bits == 24 || grey ? 0 : r.bits == 1 ? 6 : r.bits == 4 ? 48 : 768;
        r.pixels = U32(p + 32);
        r.rows = U32(p + 36);
        r.srcX = I32(p + 24);
        r.srcY = I32(p + 28);
        r.rect = RectAt(p + 8);
        r.dest = RectAt(p + 40);
        // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 * 4 = 32
        // bytes.
        r.rowBytes = static_cast<uint32_t>((static_cast<uint64_t>(r.pixels) * r.bits + 31) / 32 * 4);
        // Only the total is rounded. Three rows of 10 one-bit pixels with a palette need 56 + 6 +
        // 12 = 74, so the record is 76 long and its last two bytes must be zero.
        const uint64_t expected = Round4(56 + palette + static_cast<uint64_t>(r.rowBytes) * r.rows);
        if (expected != n) return Fail(error, at, "image length %u, rows and palette need %u", n,
                                       static_cast<unsigned>(expected));
        // The right and bottom of `dest` hold a width and a height, not sides; added to its left
        // and top they must give the sides of `rect`.
        if (r.rect.right != r.dest.left + r.dest.right || r.rect.bottom != r.dest.top + r.dest.bottom)
            return Fail(error, at, "image destination sides disagree with its size");
        r.palette.assign(p + 56, p + 56 + palette);
        const size_t data = 56 + palette;
        r.pixelData.assign(p + data, p + data + static_cast<size_t>(r.rowBytes) * r.rows);
        if (!ZeroFrom(r, data + r.pixelData.size())) return Fail(error, at, "image padding is not zero");
        return true;
    }
    case 0x30: {
        if (!(r.b2 & 0x01)) return Fail(error, at, "colour record without flag 0x01");
        // One colour is required, and flags 0x08 and 0x10 add one each. Two colours take 4 + 6 =
        // 10 bytes, which makes a record of 12.
        const unsigned count = 1 + ((r.b2 & 0x08) ? 1 : 0) + ((r.b2 & 0x10) ? 1 : 0);
        if (n != ((4 + 3 * count + 3) & ~3u)) return Fail(error, at, "colour record of %u colours has length %u", count, n);
        for (unsigned i = 0; i < count; ++i) {
            const uint8_t* c = p + 4 + 3 * i;
            // The first of the three bytes goes to bits 16-23, the last to bits 0-7.
            r.colours.push_back(static_cast<uint32_t>(c[0]) << 16 | c[1] << 8 | c[2]);
        }
        if (!ZeroFrom(r, 4 + 3 * count)) return Fail(error, at, "colour record padding is not zero");
        return true;
    }
    case 0x31: case 0x32: case 0x34: case 0x35: case 0x37: case 0x61:
        // Byte 1 has to be zero only for 0x37 and 0x61; in the other opcodes of this group it may
        // hold a value, which stays in r.b1.
        if (r.b2 || r.b3 || (r.op == 0x37 || r.op == 0x61 ? r.b1 : 0)) return Fail(error, at, "zero bytes of record 0x%02X are set", r.op);
        return true;
    case 0x33:
        // The width lies in bytes 2 and 3, so they are not required to be zero here as they are
        // for 0x36.
        r.lineWidth = U16(p + 2);
        r.value = U32(p + 4);
        return true;
    case 0x36:
        if (r.b2 || r.b3) return Fail(error, at, "zero bytes of record 0x%02X are set", r.op);
        r.value = U32(p + 4);
        return true;
    case 0x40: {
        const uint32_t data = U16(p + 4);
        const uint32_t size = r.b2;
        uint32_t expected = 0;
        // Flag 0x80 announces a pattern and 0x01 selects three bytes a pixel over one bit: size 8
        // needs 192 or 8 bytes. Without 0x80 a brush that gives a size must have no data.
        if (r.b1 & 0x80) expected = (r.b1 & 0x01) ? size * size * 3 : size * size / 8;
        if (size && data != expected) return Fail(error, at, "brush data length %u, expected %u", data, expected);
        if (r.b3 != 1) return Fail(error, at, "brush byte 3 is %u", r.b3);
        r.pattern.assign(p + 6, p + 6 + data);
        if (!ZeroFrom(r, 6 + data)) return Fail(error, at, "brush padding is not zero");
        return true;
    }
    case 0x50: case 0x56: {
        // The head of 0x56 is 8 bytes longer, so its face name starts later. The zero byte checked
        // below differs as well: byte 1 for 0x50, byte 3 for 0x56.
        const size_t name = r.op == 0x50 ? 24 : 32;
        r.style = U16(p + 4);
        r.weight = U16(p + 6);
        r.escapement = U16(p + 8);
        r.emWidth = U16(p + 10);
        r.emHeight = U16(p + 12);
        r.defaultChar = U16(p + 22);
        if (U32(p + 16) || U16(p + 20) || (r.op == 0x50 ? r.b1 : r.b3)) return Fail(error, at, "zero fields of a font record are set");
        size_t end = name;
        while (end < n && p[end]) ++end;
        if (end >= n) return Fail(error, at, "face name is not terminated");
        r.face.assign(reinterpret_cast<const char*>(p + name), end - name);
        // Starts at the name's terminator, so the terminator and the padding after it are checked
        // together.
        if (!ZeroFrom(r, end)) return Fail(error, at, "font record padding is not zero");
        return true;
    }
    case 0x51: {
        ReadTextHead(r);
        r.ch = U16(p + 32);
        if (r.b2 == 0) return n == 36 ? true : Fail(error, at, "character cell of length %u", n);
        // The estimate at byte 36 lies beyond the minimum length of this opcode, so 40 bytes are
        // demanded before it is read.
        if (r.b2 != 1 || n < 40) return Fail(error, at, "glyph outline of kind %u, length %u", r.b2, n);
        r.estimate = U32(p + 36);
        size_t lines = 0, curves = 0;
        if (!ReadSubpaths(p + 40, p + n, &r.subpaths, &lines, &curves))
            return Fail(error, at, "outline segments do not fit the length %u", n);
        return true;
    }
    case 0x52: {
        ReadTextHead(r);
        const uint32_t count = U16(p + 32);
        // With flag 0x80 every character has its own advance, otherwise a single advance stands
        // before the characters. Three characters give 36 + 12 = 48 bytes with the flag and 36 + 8
        // = 44 without.
        const uint32_t advances = (r.b2 & 0x80) ? count : 1;
        if (n != 36 + Round4(2 * advances + 2 * count))
            return Fail(error, at, "text string of %u characters has length %u", count, n);
        for (uint32_t i = 0; i < advances; ++i) r.advances.push_back(static_cast<int16_t>(U16(p + 36 + 2 * i)));
        for (uint32_t i = 0; i < count; ++i) r.chars.push_back(static_cast<char16_t>(U16(p + 36 + 2 * (advances + i))));
        if (!ZeroFrom(r, 36 + 2 * (advances + count))) return Fail(error, at, "text string padding is not zero");
        return true;
    }
    case 0x53: case 0x57: {
        ReadTextHead(r);
        const uint32_t offset = U32(p + 32);
        r.bitmapX = I32(p + 36);
        r.bitmapY = I32(p + 40);
        r.bitmapWidth = U32(p + 44);
        r.bitmapHeight = U32(p + 48);
        r.byteCount = U32(p + 52);
        r.ch = U16(p + 60);
        r.compression = p[62];
        // The bitmap either follows the 64 byte head directly or is absent, which offset 0 says;
        // then the record is the head alone and r.bitmap stays empty.
        if (offset != 64 && offset != 0) return Fail(error, at, "glyph bitmap offset %u", offset);
        if (offset == 0 && n != 64) return Fail(error, at, "glyph without bitmap has length %u", n);
        // A record is exactly as long as the bytes it carries, rounded to 4.
        if (offset == 64 && (r.byteCount == 0 || n != 64 + Round4(r.byteCount)))
            return Fail(error, at, "glyph bitmap of %u bytes in a record of %u", r.byteCount, n);
        if (offset) r.bitmap.assign(p + 64, p + 64 + r.byteCount);
        return true;
    }
    case 0x54: {
        r.byteCount = U32(p + 8);
        r.bitmapWidth = U32(p + 12);
        r.bitmapHeight = U32(p + 16);
        r.ch = U16(p + 24);
        r.compression = p[26];
        // The head is 28 bytes here, so 10 bytes of glyph data make a record of 28 + 12 = 40.
        if (r.byteCount == 0 || n != 28 + Round4(r.byteCount))
            return Fail(error, at, "glyph data of %u bytes in a record of %u", r.byteCount, n);
        r.bitmap.assign(p + 28, p + 28 + r.byteCount);
        return true;
    }
    case 0x55: {
        ReadTextHead(r);
        const uint32_t count = U16(p + 32);
        // An entry takes 6 bytes: three of them are 18, rounded to 20, for a record of 56 with two
        // bytes of padding.
        if (n != 36 + Round4(6 * count)) return Fail(error, at, "glyph run of %u entries has length %u", count, n);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = p + 36 + 6 * i;
            r.run.push_back(RunEntry{static_cast<int16_t>(U16(e)), static_cast<int16_t>(U16(e + 2)), U16(e + 4)});
        }
        if (!ZeroFrom(r, 36 + 6 * count)) return Fail(error, at, "glyph run padding is not zero");
        return true;
    }
    case 0x60:
        r.width = U32(p + 4);
        r.height = U32(p + 8);
        r.dpiX = U16(p + 12);
        r.dpiY = U16(p + 14);
        return true;
    default:
        // DecodeRecords turns unknown opcodes away by their declared length of 0, so this is
        // reached only when an opcode is added to DeclaredLength without a case here.
        return Fail(error, at, "unknown opcode 0x%02X", r.op);
    }
}

uint64_t StreamOffset(const std::vector<Piece>& pieces, size_t at) {
    uint64_t offset = at;
    for (const Piece& piece : pieces) {
        // Pieces are in ascending order, so the last one starting at or before `at` wins, also
        // when an empty block shares its start with the next. With pieces at 0 (stream 100) and 40
        // (stream 148), position 50 is stream offset 158.
        if (piece.start <= at) offset = piece.streamOffset + (at - piece.start);
    }
    return offset;
}

// True when [from, to) runs across the start of another 245 block.
bool CrossesBlock(const std::vector<Piece>& pieces, size_t from, size_t to) {
    for (const Piece& piece : pieces) {
        // Both ends are excluded: with a block starting at 40, a record over [36, 44) crosses,
        // while [32, 40) and [40, 48) do not.
        if (piece.start > from && piece.start < to) return true;
    }
    return false;
}

}  // namespace

// Walks the joined payload of a page's 245 blocks record by record, with `pieces` serving to place
// errors in the stream and to find block borders. Records are appended to `out`, and those before
// a failure stay there.
bool DecodeRecords(const std::vector<uint8_t>& payload, const std::vector<Piece>& pieces, std::vector<Record>* out,
                   Error* error) {
    size_t at = 0;
    while (at < payload.size()) {
        const uint64_t offset = StreamOffset(pieces, at);
        const size_t avail = payload.size() - at;
        // Four bytes are the opcode and the three bytes copied into r.b1 to r.b3; DeclaredLength
        // reads them without asking.
        if (avail < 4) return Fail(error, offset, "%u bytes left, too few for a record", static_cast<unsigned>(avail));
        size_t need = 0;
        const uint32_t length = DeclaredLength(&payload[at], avail, &need);
        // Has to come before the checks of `length`, which is a mere placeholder while fewer than
        // `need` bytes are there.
        if (avail < need) return Fail(error, offset, "record 0x%02X cut off before its length", payload[at]);
        if (length == 0) return Fail(error, offset, "unknown opcode 0x%02X", payload[at]);
        if (length % 4 || length < MinimumLength(payload[at]))
            return Fail(error, offset, "record 0x%02X has length %u", payload[at], length);
        if (length > avail) return Fail(error, offset, "record 0x%02X of length %u runs past the records", payload[at], length);
        // Only an image (0x20) may continue in the next block; its bytes are contiguous here
        // because Decode has joined the payloads.
        if (payload[at] != 0x20 && CrossesBlock(pieces, at, at + length))
            return Fail(error, offset, "record 0x%02X runs into the next block", payload[at]);
        Record r;
        r.op = payload[at];
        r.b1 = payload[at + 1];
        r.b2 = payload[at + 2];
        r.b3 = payload[at + 3];
        r.length = length;
        r.offset = offset;
        r.bytes.assign(payload.begin() + static_cast<ptrdiff_t>(at), payload.begin() + static_cast<ptrdiff_t>(at + length));
        if (!DecodeFields(r, error)) return false;
        out->push_back(std::move(r));
        at += length;
    }
    return true;
}

// Runs through the blocks in order and holds them to a fixed sequence: page header 244, end of
// header 240, drawing blocks 245, trailer 241, with job headers 243 only between pages. Spans in
// `raw` are stepped over as bytes that are not blocks. On failure `out` keeps the blocks and pages
// finished before it.
bool Decode(const std::vector<uint8_t>& data, Stream* out, Error* error, const std::vector<RawSpan>& raw) {
    enum class State { Between, Header, Body } state = State::Between;
    Page page;
    std::vector<uint8_t> records;
    std::vector<Piece> pieces;
    uint64_t pageOffset = 0;
    size_t at = 0;
    while (at < data.size()) {
        bool skipped = false;
        for (const RawSpan& span : raw) {
            // A span counts only where a block would start. An empty one must be passed over,
            // since it would set `skipped` without moving `at` and the loop would never end.
            if (span.offset == at && span.length) {
                if (span.length > data.size() - at) return Fail(error, at, "raw bytes run past the stream");
                at += span.length;
                skipped = true;
            }
        }
        // Goes back to the loop condition because the stream may end with the raw bytes, and
        // another span may start where this one stopped.
        if (skipped) continue;
        if (data.size() - at < 8) return Fail(error, at, "block header cut off");
        Block block;
        block.type = data[at];
        block.offset = at;
        if (data[at + 1] || data[at + 2] || data[at + 3]) return Fail(error, at, "block header bytes 1-3 are not zero");
        const uint32_t length = U32(&data[at + 4]);
        // Compares with what is left instead of adding to `at`, so a huge length cannot wrap; the
        // check for 8 header bytes keeps the subtraction from going below zero.
        if (length > data.size() - at - 8) return Fail(error, at, "block of length %u runs past the stream", length);
        block.payload.assign(data.begin() + static_cast<ptrdiff_t>(at + 8),
                             data.begin() + static_cast<ptrdiff_t>(at + 8 + length));
        const std::string text(block.payload.begin(), block.payload.end());
        switch (block.type) {
        case 243:
            if (state != State::Between) return Fail(error, at, "job header inside a page");
            out->jobText.push_back(text);
            break;
        case 244:
            if (state != State::Between) return Fail(error, at, "page header inside a page");
            page = Page{};
            page.header = text;
            records.clear();
            pieces.clear();
            // Kept for errors that concern the page as a whole, such as a missing trailer found
            // only at the end of the stream.
            pageOffset = at;
            state = State::Header;
            break;
        case 240:
            if (state != State::Header) return Fail(error, at, "end of page header without a page header");
            if (length) return Fail(error, at, "end of page header of length %u", length);
            state = State::Body;
            break;
        case 245:
            if (state != State::Body) return Fail(error, at, "drawing records outside a page");
            // Must be noted before the insertion, while records.size() is still the place where
            // this block's bytes will start. The 8 skips the block header.
            pieces.push_back(Piece{records.size(), at + 8});
            records.insert(records.end(), block.payload.begin(), block.payload.end());
            break;
        case 241:
            if (state != State::Body) return Fail(error, at, "page trailer without a page");
            page.trailer = text;
            // Decoding waits for the trailer because an image can spread over several 245 blocks
            // and is complete only once they are joined.
            if (!DecodeRecords(records, pieces, &page.records, error)) return false;
            if (page.records.empty() || page.records.front().op != 0x60 || page.records.back().op != 0x61)
                return Fail(error, pageOffset, "page does not run from a page begin to a page end");
            out->pages.push_back(std::move(page));
            state = State::Between;
            break;
        default:
            return Fail(error, at, "unknown block type %u", block.type);
        }
        // The payload is moved away here, so the step to the next block uses `length`, not the
        // size of the payload.
        out->blocks.push_back(std::move(block));
        at += 8 + static_cast<size_t>(length);
    }
    if (state != State::Between) return Fail(error, pageOffset, "page without a trailer at the end of the stream");
    return true;
}

// Tokens: a control byte (bit 7 repeat, bits 3-6 zero bytes skipped, bits 0-2
// length code), the skip and length extensions, then the data.
bool UnpackGlyph(const std::vector<uint8_t>& packed, size_t size, std::vector<uint8_t>* out) {
    // The output starts out as zeros, so skipping only has to move `pos`, and bytes after the last
    // token stay zero. Tokens that fill less than `size` are therefore accepted.
    out->assign(size, 0);
    size_t in = 0, pos = 0;
    // Adds bytes up to and including the first that is not 255: a skip of 15 followed by 255 and
    // 10 becomes 280. Fails when the input ends first.
    auto extension = [&](size_t* value) {
        for (;;) {
            if (in >= packed.size()) return false;
            const uint8_t byte = packed[in++];
            *value += byte;
            if (byte != 255) return true;
        }
    };
    while (in < packed.size()) {
        const uint8_t control = packed[in++];
        size_t skip = (control >> 3) & 0x0F;
        size_t code = control & 0x07;
        // The skip's extension stands before the length's in the input, so these two lines must
        // keep their order.
        if (skip == 15 && !extension(&skip)) return false;
        if (code == 7 && !extension(&code)) return false;
        const bool repeat = control & 0x80;
        // A repeat is at least 2 bytes long, a literal at least 1. Control 0x8A skips 1 and writes
        // the next byte 4 times; 0x0A skips 1 and copies 3 bytes.
        const size_t count = repeat ? code + 2 : code + 1;
        pos += skip;
        // `pos` is compared first, as `size - pos` would wrap once the skip has gone past the end.
        if (pos > size || count > size - pos) return false;
        if (repeat) {
            if (in >= packed.size()) return false;
            memset(&(*out)[pos], packed[in++], count);
        } else {
            if (count > packed.size() - in) return false;
            memcpy(&(*out)[pos], &packed[in], count);
            in += count;
        }
        pos += count;
    }
    return true;
}

}  // namespace vdlxstream
