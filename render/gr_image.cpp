// Image records: the header, the palette and the rows of a bitmap, written in
// pieces of at most 1 MB straight from the engine's bits, with 24-bit colour
// turned grey on the way for monochrome output.
#include <cstring>

#include "render/gr_bytes.h"
#include "render/gr_pdev.h"

namespace {

constexpr uint32_t kPieceLimit = 1048576;

enum class RowForm { Copy, Shifted, Grey };

// What a call's flags and palette make of the record.
struct ImageLayout {
    uint32_t bits = 0;
    uint32_t palette = 0;     // bytes of palette in the record
    uint32_t srcRowBytes = 0;
    uint32_t rowBytes = 0;    // bytes of a row in the record
    uint32_t header = 0;
    uint32_t length = 0;
    RowForm form = RowForm::Copy;
};

uint32_t RowBytesOf(uint64_t pixels, uint32_t bits) { return static_cast<uint32_t>((pixels * bits + 31) / 32 * 4); }

// False when a row has no bytes or the record would not fit its length field.
bool Layout(const GrImage* im, bool grey, ImageLayout* out) {
    static const uint32_t kBits[3] = {1, 4, 8};
    static const uint32_t kPalette[3] = {6, 48, 768};
    const uint32_t format = im->flags & 0x0F;
    out->bits = format < 3 ? kBits[format] : 24;
    out->palette = (format < 3 && im->palette) ? kPalette[format] : 0;
    const uint64_t srcRow = (static_cast<uint64_t>(im->pixels) * out->bits + 31) / 32 * 4;
    if (srcRow == 0 || srcRow > 0xFFFFFFFFu) return false;
    out->srcRowBytes = static_cast<uint32_t>(srcRow);
    out->rowBytes = grey ? RowBytesOf(im->pixels, 8) : out->srcRowBytes;
    out->header = (out->palette + 59) & ~3u;
    const uint64_t length = static_cast<uint64_t>(out->rowBytes) * im->rows + out->header;
    if (length > 0xFFFFFFFCu) return false;
    out->length = static_cast<uint32_t>(length);
    out->form = grey ? RowForm::Grey : (out->bits == 1 && out->palette ? RowForm::Shifted : RowForm::Copy);
    return true;
}

const uint8_t* SourceRow(const GrImage* im, const ImageLayout& l, uint32_t row) {
    const ptrdiff_t step = (im->bottomUp & 0xFF) ? -static_cast<ptrdiff_t>(l.srcRowBytes) : l.srcRowBytes;
    return im->bits + step * static_cast<ptrdiff_t>(row);
}

// The 56-byte header and the palette; byte 2 and the length as the layout says.
void PutHeader(uint8_t* at, const GrImage* im, const ImageLayout& l, const Pdev* pdev, uint32_t length) {
    memset(at, 0, l.header);
    uint8_t form = static_cast<uint8_t>(im->flags);
    if (!l.palette) form |= 0x20;
    if (l.form == RowForm::Grey) form = static_cast<uint8_t>((form & 0xE0) | 0x12);
    uint8_t high = static_cast<uint8_t>(im->flags >> 8);
    if (pdev->banded) high |= 0x04;
    GrPutHead(at, kGrOpImage, static_cast<uint8_t>(im->flags >> 16), form, high);
    GrPut32(at + 4, length);
    GrPut32(at + 8, static_cast<uint32_t>(im->left));
    GrPut32(at + 12, static_cast<uint32_t>(im->top));
    GrPut32(at + 16, static_cast<uint32_t>(im->left + im->width));
    GrPut32(at + 20, static_cast<uint32_t>(im->top + im->height));
    GrPut32(at + 24, static_cast<uint32_t>(im->srcX));
    GrPut32(at + 28, static_cast<uint32_t>(im->srcY));
    GrPut32(at + 32, im->pixels);
    GrPut32(at + 36, im->rows);
    GrPut32(at + 40, static_cast<uint32_t>(im->left));
    GrPut32(at + 44, static_cast<uint32_t>(im->top));
    GrPut32(at + 48, static_cast<uint32_t>(im->width));
    GrPut32(at + 52, static_cast<uint32_t>(im->height));
    if (l.palette) memcpy(at + 56, im->palette, l.palette);
}

// Writes rows [first, first + count) in the record's form.
void PutRows(uint8_t* at, const GrImage* im, const ImageLayout& l, uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, at += l.rowBytes) {
        const uint32_t row = first + i;
        const uint8_t* src = SourceRow(im, l, row);
        switch (l.form) {
        case RowForm::Copy:
            memcpy(at, src, l.rowBytes);
            break;
        case RowForm::Shifted:
            // The pixel stream runs on from the two bytes in the header.
            memcpy(at, src + 2, l.rowBytes - 2);
            if (row + 1 < im->rows) {
                memcpy(at + l.rowBytes - 2, SourceRow(im, l, row + 1), 2);
            } else {
                at[l.rowBytes - 2] = at[l.rowBytes - 1] = 0;
            }
            break;
        case RowForm::Grey:
            GrGreyRow(src, im->pixels, at);
            memset(at + im->pixels, 0, l.rowBytes - im->pixels);
            break;
        }
    }
}

// The three products of the grey formula, one table a colour.
struct GreyTables {
    uint32_t red[256], green[256], blue[256];
    constexpr GreyTables() : red(), green(), blue() {
        for (uint32_t v = 0; v < 256; ++v) {
            red[v] = 306u * v;
            green[v] = 601u * v;
            blue[v] = 117u * v;
        }
    }
};
constexpr GreyTables kGrey;

// Zero bytes up to the length the header promised, in the largest reservations
// that succeed; false when not even a small one does.
bool FinishWithZeros(OutputStream* s, uint64_t remaining, uint32_t piece) {
    while (remaining > 0) {
        uint32_t size = remaining < piece ? static_cast<uint32_t>(remaining) : piece;
        void* at = GrReserveRecord(s, size);
        while (!at && size > 4) {
            size = (size / 2 + 3) & ~3u;
            at = GrReserveRecord(s, size);
        }
        if (!at) return false;
        memset(at, 0, size);
        remaining -= size;
    }
    return true;
}

}  // namespace

void GrGreyRow(const uint8_t* bgr, uint32_t pixels, uint8_t* out) {
    for (uint32_t x = 0; x < pixels; ++x, bgr += 3)
        out[x] = static_cast<uint8_t>((kGrey.red[bgr[2]] + kGrey.green[bgr[1]] + kGrey.blue[bgr[0]]) >> 10);
}

// A record cut short never stays in the stream: when a piece cannot be
// reserved, the rows still owed are written as zeros so that the length holds,
// and the record counts as written (no second record follows for the image).
// Only when not even zeros can be reserved is the record taken back, or, once
// its start has gone out, the stream is marked broken.
void* GrWriteImage(OutputStream* s, const GrImage* im) {
    Pdev* pdev = s->owner;
    if (pdev->printMethod == 5 || pdev->printMethod == 7 || pdev->apiUse) return GrWriteImageWhole(s, im);
    const bool grey = im->flags == 4 && (pdev->colourDevice == 0 || pdev->colourJob == 1);
    ImageLayout l;
    if (!Layout(im, grey, &l) || !im->bits) return nullptr;
    auto* head = static_cast<uint8_t*>(GrReserveRecord(s, l.header));
    if (!head) return nullptr;
    PutHeader(head, im, l, pdev, l.length);
    if (l.form == RowForm::Shifted && im->rows) memcpy(head + 56 + l.palette, im->bits, 2);
    const GrStreamMark mark = GrStreamMarkRecord(s, head);
    const uint32_t perPiece = l.rowBytes > kPieceLimit ? 1 : kPieceLimit / l.rowBytes;
    for (uint32_t row = 0; row < im->rows; row += perPiece) {
        const uint32_t count = im->rows - row < perPiece ? im->rows - row : perPiece;
        auto* at = static_cast<uint8_t*>(GrReserveRecord(s, count * l.rowBytes));
        if (at) {
            PutRows(at, im, l, row, count);
            continue;
        }
        const uint64_t owed = static_cast<uint64_t>(im->rows - row) * l.rowBytes;
        if (FinishWithZeros(s, owed, count * l.rowBytes)) return head;
        if (!GrStreamTakeBack(s, mark)) pdev->flags |= kGrPdevAborted;
        return nullptr;
    }
    return head;
}

// One reservation for header, palette and rows, with no grey conversion.
void* GrWriteImageWhole(OutputStream* s, const GrImage* im) {
    ImageLayout l;
    if (!Layout(im, false, &l) || !im->bits) return nullptr;
    l.form = RowForm::Copy;
    const uint64_t length = (static_cast<uint64_t>(l.palette) + static_cast<uint64_t>(l.rowBytes) * im->rows + 59) & ~3ull;
    if (length > 0xFFFFFFFCu) return nullptr;
    auto* at = static_cast<uint8_t*>(GrReserveRecord(s, static_cast<uint32_t>(length)));
    if (!at) return nullptr;
    PutHeader(at, im, l, s->owner, static_cast<uint32_t>(length));
    uint8_t* rows = at + 56 + l.palette;
    PutRows(rows, im, l, 0, im->rows);
    const size_t used = static_cast<size_t>(rows - at) + static_cast<size_t>(l.rowBytes) * im->rows;
    memset(at + used, 0, length - used);
    return at;
}

// Header and palette in one reservation, then every row in its own: for images
// too large for one piece, for rows made on the way (a fill function), and as the
// second try when the writer above could not reserve its pieces. A record that
// cannot be finished is taken back whole.
void* GrWriteImageRows(OutputStream* s, const GrImage* im, GrImageRowFill fill, void* context) {
    ImageLayout l;
    if (!Layout(im, false, &l) || (!im->bits && !fill) || (fill && l.form != RowForm::Copy)) return nullptr;
    auto* head = static_cast<uint8_t*>(GrReserveRecord(s, l.header));
    if (!head) return nullptr;
    PutHeader(head, im, l, s->owner, l.length);
    if (l.form == RowForm::Shifted && im->rows) memcpy(head + 56 + l.palette, im->bits, 2);
    const GrStreamMark mark = GrStreamMarkRecord(s, head);
    for (uint32_t row = 0; row < im->rows; ++row) {
        auto* at = static_cast<uint8_t*>(GrReserveRecord(s, l.rowBytes));
        if (at && (!fill || fill(context, row, at, l.rowBytes))) {
            if (!fill) PutRows(at, im, l, row, 1);
            continue;
        }
        if (!GrStreamTakeBack(s, mark)) s->owner->flags |= kGrPdevAborted;
        return nullptr;
    }
    return head;
}
