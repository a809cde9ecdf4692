// Pictures of ink for tests that compare drawn text with the glyphs of its
// characters: rows of '#' (ink) and '.', cut to the box around the ink, so
// that two pictures agree wherever in their rectangles the ink stands.
#pragma once

#include <string>

#include "platform/faces.h"
#include "platform/win32.h"

namespace testkit {

// The pixels of one colour inside a rectangle of a device context.
std::string InkPicture(HDC dc, RECT r, COLORREF colour);
// The set pixels of a glyph.
std::string GlyphPicture(const plat::faces::Glyph& glyph);

}  // namespace testkit
