// The FreeType and Fontconfig entries the platform calls, each answered by
// font_libraries.cpp, which opens the library when the first of them is called.
// Included after the libraries' own headers, it names every such call after its
// late entry, so that no process links the libraries when it starts.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <freetype/freetype.h>
#include <freetype/ftoutln.h>
#include <freetype/ftsynth.h>
#include <freetype/tttables.h>

// Redirects the FreeType and Fontconfig calls of any source that includes it to functions of the
// same signature whose names begin with Late. The declarations copy their types from the
// libraries' own headers, so a definition that does not fit is caught by the compiler. The macros
// that follow then rename each later use, and calling code keeps the libraries' usual names.
decltype(::FT_Init_FreeType) LateFT_Init_FreeType;
decltype(::FT_New_Face) LateFT_New_Face;
decltype(::FT_Done_Face) LateFT_Done_Face;
decltype(::FT_Get_Char_Index) LateFT_Get_Char_Index;
decltype(::FT_Get_Sfnt_Table) LateFT_Get_Sfnt_Table;
decltype(::FT_GlyphSlot_Embolden) LateFT_GlyphSlot_Embolden;
decltype(::FT_GlyphSlot_Oblique) LateFT_GlyphSlot_Oblique;
decltype(::FT_Load_Glyph) LateFT_Load_Glyph;
decltype(::FT_Render_Glyph) LateFT_Render_Glyph;
decltype(::FT_Outline_Decompose) LateFT_Outline_Decompose;
decltype(::FT_Set_Char_Size) LateFT_Set_Char_Size;
decltype(::FT_Set_Pixel_Sizes) LateFT_Set_Pixel_Sizes;
decltype(::FT_Set_Transform) LateFT_Set_Transform;
// Another library function needs three additions: a declaration here, a macro below and a
// VDLX_LATE_ENTRY in font_libraries.cpp. Without the macro, a call would refer to the library
// directly and need it at link time.
decltype(::FcPatternCreate) LateFcPatternCreate;
decltype(::FcPatternDestroy) LateFcPatternDestroy;
decltype(::FcPatternAddString) LateFcPatternAddString;
decltype(::FcPatternAddInteger) LateFcPatternAddInteger;
decltype(::FcPatternAddBool) LateFcPatternAddBool;
decltype(::FcPatternAddCharSet) LateFcPatternAddCharSet;
decltype(::FcPatternGetString) LateFcPatternGetString;
decltype(::FcPatternGetInteger) LateFcPatternGetInteger;
decltype(::FcPatternGetCharSet) LateFcPatternGetCharSet;
decltype(::FcCharSetCreate) LateFcCharSetCreate;
decltype(::FcCharSetDestroy) LateFcCharSetDestroy;
decltype(::FcCharSetAddChar) LateFcCharSetAddChar;
decltype(::FcCharSetHasChar) LateFcCharSetHasChar;
decltype(::FcConfigSubstitute) LateFcConfigSubstitute;
decltype(::FcDefaultSubstitute) LateFcDefaultSubstitute;
decltype(::FcFontMatch) LateFcFontMatch;
decltype(::FcFontSort) LateFcFontSort;
decltype(::FcFontSetDestroy) LateFcFontSetDestroy;
decltype(::FcWeightFromOpenType) LateFcWeightFromOpenType;
decltype(::FcFini) LateFcFini;

// The macros must follow the declarations, whose decltype has to see the real names. They take no
// parameters, so a function's address is redirected as well as a call. VDLX_LATE_ENTRY still gets
// the plain name, because an argument used with # or ## is not expanded: dlsym is asked for
// FT_Init_FreeType, not for the Late name.
#define FT_Init_FreeType LateFT_Init_FreeType
#define FT_New_Face LateFT_New_Face
#define FT_Done_Face LateFT_Done_Face
#define FT_Get_Char_Index LateFT_Get_Char_Index
#define FT_Get_Sfnt_Table LateFT_Get_Sfnt_Table
#define FT_GlyphSlot_Embolden LateFT_GlyphSlot_Embolden
#define FT_GlyphSlot_Oblique LateFT_GlyphSlot_Oblique
#define FT_Load_Glyph LateFT_Load_Glyph
#define FT_Render_Glyph LateFT_Render_Glyph
#define FT_Outline_Decompose LateFT_Outline_Decompose
#define FT_Set_Char_Size LateFT_Set_Char_Size
#define FT_Set_Pixel_Sizes LateFT_Set_Pixel_Sizes
#define FT_Set_Transform LateFT_Set_Transform
#define FcPatternCreate LateFcPatternCreate
#define FcPatternDestroy LateFcPatternDestroy
#define FcPatternAddString LateFcPatternAddString
#define FcPatternAddInteger LateFcPatternAddInteger
#define FcPatternAddBool LateFcPatternAddBool
#define FcPatternAddCharSet LateFcPatternAddCharSet
#define FcPatternGetString LateFcPatternGetString
#define FcPatternGetInteger LateFcPatternGetInteger
#define FcPatternGetCharSet LateFcPatternGetCharSet
#define FcCharSetCreate LateFcCharSetCreate
#define FcCharSetDestroy LateFcCharSetDestroy
#define FcCharSetAddChar LateFcCharSetAddChar
#define FcCharSetHasChar LateFcCharSetHasChar
#define FcConfigSubstitute LateFcConfigSubstitute
#define FcDefaultSubstitute LateFcDefaultSubstitute
#define FcFontMatch LateFcFontMatch
#define FcFontSort LateFcFontSort
#define FcFontSetDestroy LateFcFontSetDestroy
#define FcWeightFromOpenType LateFcWeightFromOpenType
#define FcFini LateFcFini
