// The engine's font objects, shared by the font and text services.
#pragma once

#include <array>
#include <unordered_map>

#include "platform/ddi/ddi_internal.h"

typedef struct FT_FaceRec_* FT_Face;

namespace plat::eng {

// What the engine made of one glyph: its bits, its outline and its advance.
struct GlyphEntry {
    GLYPHDATA bits{};  // gdf.pgb points into bitsStore
    GLYPHDATA path{};  // gdf.ppo is a path of the engine's
    std::vector<uint64_t> bitsStore;
    std::vector<Figure> outline;
    POINTFIX advance{};  // along the baseline, device space, 28.4
    bool haveBits = false;
};

struct Font {
    FONTOBJ pub{};
    FontRequest req;
    std::vector<uint64_t> ifi;  // IFIMETRICS and its names
    XFORMOBJ* xform = nullptr;
    FT_Face face = nullptr;     // null for a synthetic font
    std::string file;
    std::u16string family;
    std::unordered_map<HGLYPH, GlyphEntry> glyphs;  // entries stay where they are while the font lives
    std::unordered_map<char16_t, HGLYPH> indices;   // of the characters looked up
    // The entries of the first glyphs and the glyphs of the first characters (their
    // glyph + 1), found without hashing; 0 where not looked up yet.
    std::array<GlyphEntry*, 512> firstGlyphs{};
    std::array<HGLYPH, 256> firstIndices{};
    ~Font();
};

Registry<Font>& Fonts();
Font* FontOf(FONTOBJ* font);
// A glyph with its bits (FO_GLYPHBITS) or its outline (FO_PATHOBJ); null when the
// font cannot give it.
GlyphEntry* GlyphOfFont(Font* f, HGLYPH hg, ULONG mode);
// The glyph of a character (0 when the font has none).
HGLYPH GlyphIndex(Font* f, char16_t ch);

}  // namespace plat::eng
