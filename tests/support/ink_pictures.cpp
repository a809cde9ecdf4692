/*
 * Pixels of a device context or bits of a glyph become rows of '#' and '.', which one shared step
 * cuts to their ink, so pictures from both sources can be compared as plain strings.
 */
#include "tests/support/ink_pictures.h"

#include <algorithm>
#include <vector>

namespace testkit {

namespace {

// Rows cut to the box around their '#'s (empty without any).
std::string Trimmed(const std::vector<std::string>& rows) {
    // Without a '#', top stays at or above bottom, so the copying loop never runs and left is
    // never used as npos.
    size_t top = rows.size(), bottom = 0, left = std::string::npos, right = 0;
    for (size_t y = 0; y < rows.size(); ++y) {
        const size_t first = rows[y].find('#');
        if (first == std::string::npos) continue;
        top = std::min(top, y);
        bottom = y + 1;
        left = std::min(left, first);
        right = std::max(right, rows[y].rfind('#') + 1);
    }
    std::string out;
    for (size_t y = top; y < bottom; ++y) out += rows[y].substr(left, right - left) + "\n";
    return out;
}

}  // namespace

std::string InkPicture(HDC dc, RECT r, COLORREF colour) {
    std::vector<std::string> rows;
    for (LONG y = r.top; y < r.bottom; ++y) {
        rows.emplace_back();
        for (LONG x = r.left; x < r.right; ++x) rows.back() += GetPixel(dc, x, y) == colour ? '#' : '.';
    }
    return Trimmed(rows);
}

std::string GlyphPicture(const plat::faces::Glyph& glyph) {
    std::vector<std::string> rows;
    // Glyph rows fill whole bytes, leftmost pixel in the highest bit: a width of 9 takes 2 bytes a
    // row.
    const size_t stride = (size_t(glyph.width) + 7) / 8;
    for (int32_t y = 0; y < glyph.height; ++y) {
        rows.emplace_back();
        for (int32_t x = 0; x < glyph.width; ++x)
            rows.back() += (glyph.bits[size_t(y) * stride + size_t(x) / 8] & (0x80 >> (x % 8))) ? '#' : '.';
    }
    return Trimmed(rows);
}

}  // namespace testkit
