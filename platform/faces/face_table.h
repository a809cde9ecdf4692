// The table of open faces, shared by the faces' own sources.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/faces.h"

typedef struct FT_FaceRec_* FT_Face;

namespace plat::faces {

struct FaceEntry {
    FT_Face face = nullptr;
    std::u16string family;
    bool fixed = false;
    double ascent = 0, descent = 0;  // in ems
    double averageWidth = 0, maxWidth = 0;  // in ems
    std::unordered_map<char32_t, FaceId> fallback;  // characters the face lacks: the face that has each (0: none)
};

// Under the lock: the entry of a face (null for an unknown id), and the face
// that draws a character the face lacks (0 when no face has it).
FaceEntry* EntryOf(FaceId face);
FaceId FallbackFor(FaceId face, char32_t ch);

}  // namespace plat::faces
