// FreeType and Fontconfig are loaded when the platform first looks for a face, not
// when a process starts: most processes draw no text, and the two libraries with
// theirs (expat, brotli) are five of the libraries a process would load and bind
// before its first line ran. Each entry the platform calls (font_libraries.h names
// them) calls the library's own, found once. Without the library an entry answers as
// the library does when it fails (no library, no pattern, no match, no glyph); the
// platform then has no faces, as it has when FreeType cannot start.
#include <dlfcn.h>

#include "platform/faces/font_libraries.h"

namespace {

void* FreeTypeLibrary() {
    static void* const lib = dlopen(VDLX_FREETYPE_SONAME, RTLD_NOW | RTLD_LOCAL);
    return lib;
}

void* FontconfigLibrary() {
    static void* const lib = dlopen(VDLX_FONTCONFIG_SONAME, RTLD_NOW | RTLD_LOCAL);
    return lib;
}

template <class F>
F Entry(void* lib, const char* name) {
    return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
}

constexpr FT_Error kNoFreeType = FT_Err_Cannot_Open_Resource;

}  // namespace

// The late entry of a library's call: the library's own found on first use, else
// the answer of a failure.
#define VDLX_LATE_ENTRY(library, failed, result, name, params, args)         \
    result Late##name params {                                             \
        static const auto own = Entry<decltype(&Late##name)>(library(), #name); \
        if (!own) return failed;                                           \
        return own args;                                                   \
    }

VDLX_LATE_ENTRY(FreeTypeLibrary, kNoFreeType, FT_Error, FT_Init_FreeType, (FT_Library * library), (library))
VDLX_LATE_ENTRY(FreeTypeLibrary, kNoFreeType, FT_Error, FT_New_Face,
                (FT_Library library, const char* path, FT_Long index, FT_Face* face), (library, path, index, face))
VDLX_LATE_ENTRY(FreeTypeLibrary, kNoFreeType, FT_Error, FT_Done_Face, (FT_Face face), (face))
VDLX_LATE_ENTRY(FreeTypeLibrary, 0, FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong code), (face, code))
VDLX_LATE_ENTRY(FreeTypeLibrary, nullptr, void*, FT_Get_Sfnt_Table, (FT_Face face, FT_Sfnt_Tag tag), (face, tag))
VDLX_LATE_ENTRY(FreeTypeLibrary, , void, FT_GlyphSlot_Embolden, (FT_GlyphSlot slot), (slot))
VDLX_LATE_ENTRY(FreeTypeLibrary, , void, FT_GlyphSlot_Oblique, (FT_GlyphSlot slot), (slot))
VDLX_LATE_ENTRY(FreeTypeLibrary, kNoFreeType, FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt glyph, FT_Int32 flags),
                (face, glyph, flags))
VDLX_LATE_ENTRY(FreeTypeLibrary, kNoFreeType, FT_Error, FT_Render_Glyph, (FT_GlyphSlot slot, FT_Render_Mode mode),
                (slot, mode))
VDLX_LATE_ENTRY(FreeTypeLibrary, kNoFreeType, FT_Error, FT_Outline_Decompose,
                (FT_Outline * outline, const FT_Outline_Funcs* calls, void* user), (outline, calls, user))
VDLX_LATE_ENTRY(FreeTypeLibrary, kNoFreeType, FT_Error, FT_Set_Char_Size,
                (FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height, FT_UInt xdpi, FT_UInt ydpi),
                (face, width, height, xdpi, ydpi))
VDLX_LATE_ENTRY(FreeTypeLibrary, kNoFreeType, FT_Error, FT_Set_Pixel_Sizes,
                (FT_Face face, FT_UInt width, FT_UInt height), (face, width, height))
VDLX_LATE_ENTRY(FreeTypeLibrary, , void, FT_Set_Transform, (FT_Face face, FT_Matrix* matrix, FT_Vector* delta),
                (face, matrix, delta))

VDLX_LATE_ENTRY(FontconfigLibrary, nullptr, FcPattern*, FcPatternCreate, (void), ())
VDLX_LATE_ENTRY(FontconfigLibrary, , void, FcPatternDestroy, (FcPattern * p), (p))
VDLX_LATE_ENTRY(FontconfigLibrary, FcFalse, FcBool, FcPatternAddString,
                (FcPattern * p, const char* object, const FcChar8* s), (p, object, s))
VDLX_LATE_ENTRY(FontconfigLibrary, FcFalse, FcBool, FcPatternAddInteger, (FcPattern * p, const char* object, int i),
                (p, object, i))
VDLX_LATE_ENTRY(FontconfigLibrary, FcFalse, FcBool, FcPatternAddBool, (FcPattern * p, const char* object, FcBool b),
                (p, object, b))
VDLX_LATE_ENTRY(FontconfigLibrary, FcFalse, FcBool, FcPatternAddCharSet,
                (FcPattern * p, const char* object, const FcCharSet* c), (p, object, c))
VDLX_LATE_ENTRY(FontconfigLibrary, FcResultNoMatch, FcResult, FcPatternGetString,
                (const FcPattern* p, const char* object, int n, FcChar8** s), (p, object, n, s))
VDLX_LATE_ENTRY(FontconfigLibrary, FcResultNoMatch, FcResult, FcPatternGetInteger,
                (const FcPattern* p, const char* object, int n, int* i), (p, object, n, i))
VDLX_LATE_ENTRY(FontconfigLibrary, FcResultNoMatch, FcResult, FcPatternGetCharSet,
                (const FcPattern* p, const char* object, int n, FcCharSet** c), (p, object, n, c))
VDLX_LATE_ENTRY(FontconfigLibrary, nullptr, FcCharSet*, FcCharSetCreate, (void), ())
VDLX_LATE_ENTRY(FontconfigLibrary, , void, FcCharSetDestroy, (FcCharSet * c), (c))
VDLX_LATE_ENTRY(FontconfigLibrary, FcFalse, FcBool, FcCharSetAddChar, (FcCharSet * c, FcChar32 ch), (c, ch))
VDLX_LATE_ENTRY(FontconfigLibrary, FcFalse, FcBool, FcCharSetHasChar, (const FcCharSet* c, FcChar32 ch), (c, ch))
VDLX_LATE_ENTRY(FontconfigLibrary, FcFalse, FcBool, FcConfigSubstitute,
                (FcConfig * config, FcPattern* p, FcMatchKind kind), (config, p, kind))
VDLX_LATE_ENTRY(FontconfigLibrary, , void, FcDefaultSubstitute, (FcPattern * p), (p))
VDLX_LATE_ENTRY(FontconfigLibrary, nullptr, FcPattern*, FcFontMatch,
                (FcConfig * config, FcPattern* p, FcResult* result), (config, p, result))
VDLX_LATE_ENTRY(FontconfigLibrary, nullptr, FcFontSet*, FcFontSort,
                (FcConfig * config, FcPattern* p, FcBool trim, FcCharSet** csp, FcResult* result),
                (config, p, trim, csp, result))
VDLX_LATE_ENTRY(FontconfigLibrary, , void, FcFontSetDestroy, (FcFontSet * s), (s))
VDLX_LATE_ENTRY(FontconfigLibrary, FC_WEIGHT_REGULAR, int, FcWeightFromOpenType, (int weight), (weight))
VDLX_LATE_ENTRY(FontconfigLibrary, , void, FcFini, (void), ())
