// The machine's own faces, found through fontconfig and drawn by FreeType: what
// GDI draws text with and what the stream reader draws a printer's device fonts
// with. A character a face lacks is drawn from the first face of the machine
// that has it. Nothing here knows device contexts or engine objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Exported (a visibility pragma rather than a namespace attribute, which clang
// does not carry over to the definitions in the sources).
#pragma GCC visibility push(default)
namespace plat {
namespace faces {

// A face of the machine; 0 is none. Faces stay open while the process lives.
using FaceId = uint32_t;

// The face fontconfig matches best to a family name, a weight (100-900) and a
// slant. A LOGFONT's pitch and family byte names the generic family that stands
// in for a name the machine does not know (fixed pitch or FF_MODERN:
// monospace, FF_ROMAN: serif, any other: sans-serif; the default pitch of no
// family leaves it to the name). 0 when the machine has no face.
FaceId MatchFace(std::u16string_view family, int32_t weight, bool italic, uint8_t pitchAndFamily);

// The face dialogs are drawn with, as Windows draws them with its shell dialog
// font: DejaVu Sans Condensed (Debian's fonts-dejavu-extra), read from its file
// in /usr/share/fonts/truetype/dejavu so that a dialog measures and looks the
// same on every machine; a weight from 600 takes the bold file, a slant the
// oblique one. When the file is missing, the face fontconfig matches to that
// family (else to sans-serif) stands in; 0 when the machine has no face.
FaceId DialogFace(int32_t weight, bool italic);

// What is known of a face.
std::u16string FaceFamily(FaceId face);
bool FaceFixedPitch(FaceId face);
// Ascent, descent, average and widest character width in pixels at an em
// height, from the face's Windows metrics.
struct Extent {
    double ascent = 0, descent = 0;
    double averageWidth = 0, maxWidth = 0;
};
Extent FaceExtent(FaceId face, double emHeight);

// How a glyph is drawn: its em height and width in pixels (width 0: as high as
// it is wide, the face's own proportions) and the baseline's angle,
// counter-clockwise in radians.
struct GlyphStyle {
    double height = 0;
    double width = 0;
    double angle = 0;
};

// A glyph drawn 1 bit a pixel: its bits' top-left pixel relative to the pen on
// the baseline (y down), rows of (width + 7) / 8 bytes, leftmost pixel in the
// high bit, and the pen's movement in pixels (y down).
struct Glyph {
    int32_t left = 0, top = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bits;
    double advanceX = 0, advanceY = 0;
    FaceId face = 0;  // the face it came from: a fallback face when the one asked lacks the character
};

// Draws a character: from the face's character map, else from the first face
// of the machine that has it, else the face's default glyph. False when no
// glyph can be made (no face, a size out of range).
bool RenderGlyph(FaceId face, char32_t ch, const GlyphStyle& style, Glyph* out);

// Whether the face's own character map has the character.
bool FaceHasCharacter(FaceId face, char32_t ch);

}  // namespace faces
}  // namespace plat
#pragma GCC visibility pop
