// The faces of the process: fontconfig's matches of families and of characters
// a face lacks, each file opened once with FreeType and kept open.
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "platform/faces/face_table.h"
#include "platform/faces/faces_internal.h"
#include "platform/faces/font_libraries.h"
#include "platform/internal.h"

namespace plat::faces {

namespace {

// Turns a request for a font, or for a character a font lacks, into a small numeric id, and
// answers questions about the face behind it. A request goes through fontconfig to a file and
// index, which Open loads with FreeType; the public queries then read the stored entry. An id is
// the entry's position plus one, so entries are only appended. The public functions take
// FreeTypeMutex themselves, while MatchFile, EntryOf, FallbackFor and the local helpers rely on a
// caller that holds it. The tables are allocated once and not destroyed, so they stay usable while
// the process exits.
std::vector<std::unique_ptr<FaceEntry>>& Table() {
    static auto* t = new std::vector<std::unique_ptr<FaceEntry>>;
    return *t;
}

// The faces opened, by file and index.
std::map<std::pair<std::string, int>, FaceId>& ByFile() {
    // Requests that end at the same file and index share one id here, whatever families led to it.
    static auto* m = new std::map<std::pair<std::string, int>, FaceId>;
    return *m;
}

// Matches made, by what was asked.
using MatchKey = std::tuple<std::u16string, int32_t, bool, std::string>;
// The family is stored in upper case, so requests that differ only in its case share a match.
std::map<MatchKey, FaceId>& Matches() {
    static auto* m = new std::map<MatchKey, FaceId>;
    return *m;
}

// Opens a file's face once; 0 when FreeType cannot read it. Under the lock.
FaceId Open(const std::string& file, int index) {
    auto& byFile = ByFile();
    if (auto it = byFile.find({file, index}); it != byFile.end()) return it->second;
    FaceId id = 0;
    FT_Face face = nullptr;
    if (Library() && FT_New_Face(Library(), file.c_str(), index, &face) == 0) {
        auto e = std::make_unique<FaceEntry>();
        e->face = face;
        // FreeType leaves the family name null when a font carries none.
        e->family = face->family_name ? FromUtf8(face->family_name) : std::u16string();
        e->fixed = FT_IS_FIXED_WIDTH(face);
        // Metrics are kept as fractions of the em so that one entry serves every size: an ascent
        // of 1854 units in an em of 2048 becomes about 0.905. The 2048 keeps the divisions defined
        // for a face that reports no em size.
        const double em = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        e->maxWidth = face->max_advance_width / em;
        // FreeType marks a missing OS/2 table with version 0xFFFF; the face's general metrics are
        // used then.
        if (os2 && os2->version != 0xFFFF) {
            e->ascent = os2->usWinAscent / em;
            e->descent = os2->usWinDescent / em;
            e->averageWidth = os2->xAvgCharWidth / em;
        } else {
            e->ascent = face->ascender / em;
            // FreeType counts the descender as negative below the baseline, so it is negated to
            // match the positive usWinDescent: -420 of 2048 units gives about 0.205.
            e->descent = -face->descender / em;
            e->averageWidth = e->maxWidth / 2;
        }
        Table().push_back(std::move(e));
        id = FaceId(Table().size());
    }
    // A failure is stored as 0 too, so an unreadable file is not tried again.
    byFile.emplace(std::make_pair(file, index), id);
    return id;
}

// The generic family a LOGFONT's pitch and family byte names; null for the
// default pitch of no family, which leaves the choice to the name.
const char* GenericFor(uint8_t pitchAndFamily) {
    // The low two bits hold the pitch and the high four the family. Fixed pitch wins over the
    // family, so 0x11 gives monospace although it also says roman; 0x02, variable pitch of no
    // family, reaches the last line and gives sans-serif.
    if ((pitchAndFamily & 3) == 1 || (pitchAndFamily & 0xF0) == 0x30) return "monospace";  // FIXED_PITCH, FF_MODERN
    if ((pitchAndFamily & 0xF0) == 0x10) return "serif";                                   // FF_ROMAN
    if ((pitchAndFamily & 3) == 0 && (pitchAndFamily & 0xF0) == 0) return nullptr;
    return "sans-serif";
}

// The face of the machine that has a character, preferring faces like `like`;
// 0 when none has it. Under the lock.
FaceId FaceWithCharacter(const FaceEntry& like, char32_t ch) {
    FcPattern* pat = FcPatternCreate();
    FcCharSet* set = FcCharSetCreate();
    FaceId found = 0;
    if (pat && set && FcCharSetAddChar(set, FcChar32(ch))) {
        const std::string family = ToUtf8(like.family);
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddCharSet(pat, FC_CHARSET, set);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        // The list is left untrimmed, so faces whose characters earlier ones already cover stay in
        // it.
        FcFontSet* sorted = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
        for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            // Fontconfig's character set is consulted first, so that faces without the character
            // are not opened and then kept for good.
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
                !FcCharSetHasChar(has, FcChar32(ch)) ||
                FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
            const FaceId id = Open(reinterpret_cast<const char*>(file), index);
            // The face's own character map has the last word, since RenderGlyph looks the glyph up
            // there.
            if (id && FT_Get_Char_Index(Table()[id - 1]->face, FT_ULong(ch)) != 0) found = id;
        }
        if (sorted) FcFontSetDestroy(sorted);
    }
    if (set) FcCharSetDestroy(set);
    if (pat) FcPatternDestroy(pat);
    return found;
}

}  // namespace

// The mutex is not recursive: code that holds it must not call MatchFace or another function that
// locks it.
std::mutex& FreeTypeMutex() {
    static auto* m = new std::mutex;
    return *m;
}

// Started on the first call; a failed start stays null and is not repeated.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

bool MatchFile(const std::u16string& family, long weight, bool italic, const char* generic, std::string* file,
               int* index, std::u16string* found) {
    // Fontconfig keeps what substitution learnt until it is finished with.
    static const bool finishAtExit = [] { return std::atexit([] { FcFini(); }) == 0; }();
    (void)finishAtExit;
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    const std::string name = ToUtf8(family);
    // Order matters: fontconfig favours the family added first, so the generic one only stands in.
    // An empty name is left out.
    if (!name.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    if (generic) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    // Fontconfig has its own weight scale, on which 400 is 80 and 700 is 200. A weight of 0 or
    // less counts as 400.
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? int(weight) : 400));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions must run before the match: the first applies the configured aliases, the
    // second fills in what the pattern leaves open.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return false;
    FcChar8* path = nullptr;
    FcChar8* fam = nullptr;
    int idx = 0;
    const bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (ok) {
        *file = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &idx);
        *index = idx;
        if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch)
            *found = FromUtf8(reinterpret_cast<const char*>(fam));
    }
    // The path and family point into the match, so they are copied out before it is destroyed.
    FcPatternDestroy(match);
    return ok;
}

FaceEntry* EntryOf(FaceId face) {
    auto& t = Table();
    return face >= 1 && face <= t.size() ? t[face - 1].get() : nullptr;
}

FaceId FallbackFor(FaceId face, char32_t ch) {
    FaceEntry* e = EntryOf(face);
    if (!e) return 0;
    // A stored 0 is an answer as well: no face has the character, and the search is not repeated.
    if (auto it = e->fallback.find(ch); it != e->fallback.end()) return it->second;
    // Kept per character: a face misses few, and looking one up costs a sort of every face.
    const FaceId id = FaceWithCharacter(*e, ch);
    if (e->fallback.size() < 4096) e->fallback.emplace(ch, id);
    return id;
}

FaceId MatchFace(std::u16string_view family, int32_t weight, bool italic, uint8_t pitchAndFamily) {
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    const char* generic = GenericFor(pitchAndFamily);
    MatchKey key{UpperCase(family), weight, italic, generic ? generic : ""};
    auto& matches = Matches();
    if (auto it = matches.find(key); it != matches.end()) return it->second;
    std::string file;
    int index = 0;
    std::u16string found;
    const FaceId id = MatchFile(std::u16string(family), weight, italic, generic, &file, &index, &found)
                          ? Open(file, index)
                          : 0;
    matches.emplace(std::move(key), id);
    return id;
}

// The folder of the dialog face's files (Debian's fonts-dejavu-extra).
constexpr char kDialogFaceFolder[] = "/usr/share/fonts/truetype/dejavu";

FaceId DialogFace(int32_t weight, bool italic) {
    const bool bold = weight >= 600;
    {
        // The lock is confined to this block because MatchFace below takes the same mutex.
        std::lock_guard<std::mutex> lock(FreeTypeMutex());
        static const char* const kFiles[2][2] = {
            {"DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Oblique.ttf"},
            {"DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed-BoldOblique.ttf"}};
        // The two flags index the table: weight 700 with a slant picks row 1, column 1, the bold
        // oblique file.
        const std::string file = std::string(kDialogFaceFolder) + "/" + kFiles[bold][italic];
        if (access(file.c_str(), R_OK) == 0)
            if (const FaceId id = Open(file, 0)) return id;
    }
    return MatchFace(u"DejaVu Sans Condensed", bold ? 700 : 400, italic, 0x22);  // VARIABLE_PITCH | FF_SWISS
}

std::u16string FaceFamily(FaceId face) {
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    const FaceEntry* e = EntryOf(face);
    return e ? e->family : std::u16string();
}

bool FaceFixedPitch(FaceId face) {
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    const FaceEntry* e = EntryOf(face);
    return e && e->fixed;
}

Extent FaceExtent(FaceId face, double emHeight) {
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    const FaceEntry* e = EntryOf(face);
    // Entries are in ems, so an ascent of 0.905 at an em height of 20 gives 18.1 pixels; an
    // unknown id gives zeros.
    return e ? Extent{e->ascent * emHeight, e->descent * emHeight, e->averageWidth * emHeight, e->maxWidth * emHeight}
             : Extent{};
}

bool FaceHasCharacter(FaceId face, char32_t ch) {
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    const FaceEntry* e = EntryOf(face);
    return e && FT_Get_Char_Index(e->face, FT_ULong(ch)) != 0;
}

}  // namespace plat::faces
