// Glyphs of the faces drawn 1 bit a pixel at a size and angle, kept for the
// next time the same glyph is asked for.
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/faces/face_table.h"
#include "platform/faces/faces_internal.h"
#include "platform/faces/font_libraries.h"

namespace plat::faces {

namespace {

// Larger glyphs are refused: no page or window is that tall.
constexpr double kMostPixels = 8192;
// Kept glyphs; the cache starts again when it is full.
constexpr size_t kMostKept = 8192;
// Glyphs of more bytes are drawn each time.
constexpr size_t kMostKeptBytes = 16384;

using Key = std::tuple<FaceId, char32_t, long, long, long>;
std::map<Key, Glyph>& Kept() {
    static auto* m = new std::map<Key, Glyph>;
    return *m;
}

// Draws glyph `index` of a face. Under the lock.
bool Draw(FT_Face face, FT_UInt index, const GlyphStyle& style, Glyph* out) {
    const double width = style.width > 0 ? style.width : style.height;
    if (FT_Set_Char_Size(face, FT_F26Dot6(std::lround(width * 64)), FT_F26Dot6(std::lround(style.height * 64)), 72,
                         72) != 0)
        return false;
    FT_Matrix turn;
    turn.xx = FT_Fixed(std::lround(std::cos(style.angle) * 65536));
    turn.xy = FT_Fixed(std::lround(-std::sin(style.angle) * 65536));
    turn.yx = -turn.xy;
    turn.yy = turn.xx;
    FT_Set_Transform(face, &turn, nullptr);
    const bool ok = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0 &&
                    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0;
    FT_Set_Transform(face, nullptr, nullptr);
    if (!ok) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    out->left = slot->bitmap_left;
    out->top = -slot->bitmap_top;
    out->width = int32_t(bm.width);
    out->height = int32_t(bm.rows);
    const size_t rowBytes = (size_t(bm.width) + 7) / 8;
    out->bits.assign(rowBytes * bm.rows, 0);
    for (unsigned y = 0; y < bm.rows; ++y) {
        const unsigned char* row = bm.pitch >= 0 ? bm.buffer + size_t(y) * size_t(bm.pitch)
                                                 : bm.buffer + size_t(bm.rows - 1 - y) * size_t(-bm.pitch);
        std::memcpy(out->bits.data() + y * rowBytes, row, rowBytes);
    }
    out->advanceX = slot->advance.x / 64.0;
    out->advanceY = -slot->advance.y / 64.0;
    return true;
}

}  // namespace

bool RenderGlyph(FaceId face, char32_t ch, const GlyphStyle& style, Glyph* out) {
    if (!(style.height >= 1.0 / 64 && style.height <= kMostPixels && style.width >= 0 && style.width <= kMostPixels &&
          std::isfinite(style.angle)))
        return false;
    const Key key{face, ch, std::lround(style.height * 64), std::lround(style.width * 64),
                  std::lround(std::remainder(style.angle, 2 * M_PI) * 1e6)};
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    auto& kept = Kept();
    if (auto it = kept.find(key); it != kept.end()) {
        *out = it->second;
        return true;
    }
    FaceEntry* e = EntryOf(face);
    if (!e) return false;
    FaceId from = face;
    FT_UInt index = FT_Get_Char_Index(e->face, FT_ULong(ch));
    if (index == 0) {
        if (const FaceId other = FallbackFor(face, ch)) {
            from = other;
            e = EntryOf(other);
            index = FT_Get_Char_Index(e->face, FT_ULong(ch));
        }
    }
    Glyph g;
    if (!Draw(e->face, index, style, &g)) return false;
    g.face = from;
    if (g.bits.size() <= kMostKeptBytes) {
        if (kept.size() >= kMostKept) kept.clear();
        kept.emplace(key, g);
    }
    *out = std::move(g);
    return true;
}

}  // namespace plat::faces
