// The graphics engine's driver interface: the records and objects the engine
// passes to a printer graphics module, the DRVFN entries it calls, and the
// engine services (Eng*, *OBJ_*) the module calls back. Layouts are those of
// 64-bit Windows, checked below.
#pragma once

#include "platform/win32_gdi.h"
#include "platform/win32_icm.h"
#include "platform/win32_spool.h"
#include "platform/win32_types.h"

#define ENGAPI PLATAPI

typedef ULONG FLONG;
typedef USHORT* PUSHORT;
typedef LONG FIX;
typedef float FLOATL;
typedef short FWORD;
typedef int64_t PTRDIFF;
typedef ULONG HGLYPH;
// Holds two raster operations: the low byte for the foreground and the next byte for the
// background, such as the gaps of a styled line.
typedef ULONG MIX;
// The low byte is the operation where the mask bit is 1, the next byte the one where it is 0.
// 0xCCCC copies the source everywhere; 0xAACC copies it where the mask is set and leaves the
// target elsewhere.
typedef ULONG ROP4;
typedef LONG LDECI4;
// The four handle types from here to HDEV are the same void* to the compiler, so swapping them in
// a call is not diagnosed. The two with a leading D hold values the driver made; HSURF and HDEV
// come from the engine.
typedef void* HSURF;
typedef void* DHSURF;
typedef void* DHPDEV;
typedef void* HDEV;
// A placeholder type for the table. Before a call the pointer must be cast back to the PFN_Drv*
// type that belongs to its iFunc; calling it as declared would pass no arguments.
typedef LONG_PTR (*PFN)();

#define HGLYPH_INVALID ((HGLYPH)-1)
// The 32-bit pattern of -1. A function that answers LONG, such as DrvQueryFontData, still compares
// equal to it because the signed -1 converts to the same unsigned value.
#define DDI_ERROR 0xFFFFFFFFu
#define FD_ERROR 0xFFFFFFFFu

typedef union _FLOAT_LONG {
    FLOATL e;
    LONG l;
} FLOAT_LONG, *PFLOAT_LONG;

// Points and rectangles in 28.4 fixed point (1/16 pixel).
typedef struct _POINTFIX {
    FIX x;
    FIX y;
} POINTFIX, *PPOINTFIX;

typedef struct _RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
} RECTFX, *PRECTFX;

typedef struct _POINTQF {
    LARGE_INTEGER x;
    LARGE_INTEGER y;
} POINTQF, *PPOINTQF;

// ---- Driver entry ----
typedef struct _DRVFN {
    ULONG iFunc;
    PFN pfn;
} DRVFN, *PDRVFN;
static_assert(sizeof(DRVFN) == 16);

// Filled by DrvEnableDriver, with c entries at pdrvfn. Entries are found by their iFunc and not by
// their position. The engine reads the table after that call has returned, so it cannot be a local
// array of the function.
typedef struct tagDRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;
static_assert(sizeof(DRVENABLEDATA) == 16);

#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_SP3 0x00020003
#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DDI_DRIVER_VERSION_NT5_01 0x00030100
#define DDI_DRIVER_VERSION_NT5_01_SP1 0x00030101

#define DRVQUERY_USERMODE 1

// DRVFN indices.
#define INDEX_DrvEnablePDEV 0
// The numbers are fixed by the interface and have gaps, such as 4 followed by 7. An array indexed
// by them must start out cleared so that a function the driver left out reads as null.
#define INDEX_DrvCompletePDEV 1
#define INDEX_DrvDisablePDEV 2
#define INDEX_DrvEnableSurface 3
#define INDEX_DrvDisableSurface 4
#define INDEX_DrvResetPDEV 7
#define INDEX_DrvRealizeBrush 12
#define INDEX_DrvDitherColor 13
#define INDEX_DrvStrokePath 14
#define INDEX_DrvFillPath 15
#define INDEX_DrvStrokeAndFillPath 16
#define INDEX_DrvBitBlt 18
#define INDEX_DrvCopyBits 19
#define INDEX_DrvStretchBlt 20
#define INDEX_DrvTextOut 23
#define INDEX_DrvEscape 24
#define INDEX_DrvQueryFont 26
#define INDEX_DrvQueryFontTree 27
#define INDEX_DrvQueryFontData 28
#define INDEX_DrvSendPage 32
#define INDEX_DrvStartPage 33
#define INDEX_DrvEndDoc 34
#define INDEX_DrvStartDoc 35
#define INDEX_DrvGetGlyphMode 37
#define INDEX_DrvQueryAdvanceWidths 53
#define INDEX_DrvStartBanding 57
#define INDEX_DrvNextBand 58
#define INDEX_DrvIcmCreateColorTransform 64
#define INDEX_DrvIcmDeleteColorTransform 65
#define INDEX_DrvStretchBltROP 69
#define INDEX_LAST 89

// ---- Device description: GDIINFO and DEVINFO ----
typedef struct _CIECHROMA {
    // Decimal fixed point with four places: 3127 stands for 0.3127. The gamma members of COLORINFO
    // use the same scale, so 10000 is 1.0.
    LDECI4 x;
    LDECI4 y;
    LDECI4 Y;
} CIECHROMA;

typedef struct _COLORINFO {
    CIECHROMA Red;
    CIECHROMA Green;
    CIECHROMA Blue;
    CIECHROMA Cyan;
    CIECHROMA Magenta;
    CIECHROMA Yellow;
    CIECHROMA AlignmentWhite;
    LDECI4 RedGamma;
    LDECI4 GreenGamma;
    LDECI4 BlueGamma;
    LDECI4 MagentaInCyanDye;
    LDECI4 YellowInCyanDye;
    LDECI4 CyanInMagentaDye;
    LDECI4 YellowInMagentaDye;
    LDECI4 CyanInYellowDye;
    LDECI4 MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;
static_assert(sizeof(COLORINFO) == 120);

typedef struct _GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;
    ULONG ulVertSize;
    // The printable width in device pixels, while ulHorzSize is in millimetres; the two and
    // ulLogPixelsX have to agree. 4800 pixels at 600 per inch are 8 inches, about 203 mm.
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    // The distance from the paper's corner to the printable area, in device pixels; szlPhysSize is
    // the whole sheet. A sheet 5100 wide with 150 unprintable on both sides has x = 150 and
    // ulHorzRes = 5100 - 300 = 4800.
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;
// The members up to ulPhysicalPixelGamma end at 316; the pointers inside give the structure 8-byte
// alignment, which pads it to 320.
static_assert(sizeof(GDIINFO) == 320);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88);
static_assert(offsetof(GDIINFO, ulNumPalReg) == 104);
static_assert(offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228);
static_assert(offsetof(GDIINFO, flHTFlags) == 244);
static_assert(offsetof(GDIINFO, pHTPatA) == 280);
static_assert(offsetof(GDIINFO, ulPhysicalPixelGamma) == 312);

typedef struct tagDEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    // The number of device fonts. The driver is then asked for them by face numbers that start at
    // 1, through DrvQueryFont.
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    // Made by the driver with EngCreatePalette while it enables the device. The driver keeps
    // ownership and frees it with EngDeletePalette when the device is disabled.
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;
// A LOGFONTW takes 92 bytes, so three of them after the 4-byte flags end at 280. The two USHORTs
// end at 292 and hpalDefault is aligned to 296.
static_assert(offsetof(DEVINFO, lfAnsiVarFont) == 96);
static_assert(offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, cxDither) == 288);
static_assert(offsetof(DEVINFO, hpalDefault) == 296);
static_assert(sizeof(DEVINFO) == 312);

#define DT_RASPRINTER 2

// GDIINFO.flTextCaps
#define TC_OP_CHARACTER 0x00000001
#define TC_OP_STROKE 0x00000002
#define TC_CP_STROKE 0x00000004
#define TC_CR_90 0x00000008
#define TC_CR_ANY 0x00000010
#define TC_SF_X_YINDEP 0x00000020
#define TC_SA_DOUBLE 0x00000040
#define TC_SA_INTEGER 0x00000080
#define TC_SA_CONTIN 0x00000100
#define TC_EA_DOUBLE 0x00000200
#define TC_IA_ABLE 0x00000400
#define TC_UA_ABLE 0x00000800
#define TC_SO_ABLE 0x00001000
#define TC_RA_ABLE 0x00002000
#define TC_VA_ABLE 0x00004000

// Halftoning of GDIINFO.
#define PRIMARY_ORDER_ABC 0
#define PRIMARY_ORDER_CBA 4
#define HT_FLAG_HAS_BLACK_DYE 0x00000002
#define HT_FORMAT_1BPP 0
// A numbering of its own, not that of iBitmapFormat: 8 bits per pixel is 4 here but BMF_8BPP is 3,
// and 24 bits is 6 here but BMF_24BPP is 5. Convert between them by name.
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_4BPP_IRGB 3
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_16BPP 5
#define HT_FORMAT_24BPP 6
#define HT_FORMAT_32BPP 7
#define HT_PATSIZE_2x2 0
// An n x n pattern has the value n - 2 and its _M variant the next odd number: 8x8 is 6 and 8x8_M
// is 7.
#define HT_PATSIZE_2x2_M 1
#define HT_PATSIZE_4x4 2
#define HT_PATSIZE_4x4_M 3
#define HT_PATSIZE_6x6 4
#define HT_PATSIZE_6x6_M 5
#define HT_PATSIZE_8x8 6
#define HT_PATSIZE_8x8_M 7
#define HT_PATSIZE_10x10 8
#define HT_PATSIZE_10x10_M 9
#define HT_PATSIZE_12x12 10
#define HT_PATSIZE_12x12_M 11
#define HT_PATSIZE_14x14 12
#define HT_PATSIZE_14x14_M 13
#define HT_PATSIZE_16x16 14
#define HT_PATSIZE_16x16_M 15

// DEVINFO.flGraphicsCaps
#define GCAPS_BEZIERS 0x00000001
// A driver sets a capability for what its path functions can take directly. What is not claimed
// the engine simplifies first, as it turns curves into lines when GCAPS_BEZIERS is missing.
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_DONTJOURNAL 0x00002000
#define GCAPS_ARBRUSHOPAQUE 0x00008000
#define GCAPS_HIGHRESTEXT 0x00040000
#define GCAPS_PALMANAGED 0x00080000
#define GCAPS_FORCEDITHER 0x00800000
#define GCAPS_GRAY16 0x01000000
#define GCAPS_ICM 0x02000000
#define GCAPS_CMYKCOLOR 0x04000000

// ---- Surfaces ----
typedef struct _SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    PVOID pvScan0;
    // The signed byte step from one scan line to the next, so row y starts at pvScan0 + y *
    // lDelta. In a bottom-up bitmap it is negative and pvScan0 is the last row in memory: 101
    // pixels of 24 bits need 303 bytes, rounded up to 304, and with 10 rows pvScan0 is pvBits +
    // 2736 and lDelta is -304.
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
} SURFOBJ;
static_assert(sizeof(SURFOBJ) == 80);
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32);
static_assert(offsetof(SURFOBJ, pvScan0) == 56);
static_assert(offsetof(SURFOBJ, iType) == 76);

// SURFOBJ.iBitmapFormat
#define BMF_1BPP 1
// Codes, not bit depths: BMF_24BPP is 5. For the RLE, JPEG and PNG formats there are no rows of
// equal length, so the data is measured by cjBits and cannot be walked with lDelta.
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6
#define BMF_4RLE 7
#define BMF_8RLE 8
#define BMF_JPEG 9
#define BMF_PNG 10

// SURFOBJ.fjBitmap and the flags of EngCreateBitmap
#define BMF_TOPDOWN 0x0001
// Without this bit new bitmap memory is cleared; with it the contents are undefined until the
// caller has written the pixels.
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008
#define BMF_KMSECTION 0x0010
#define BMF_NOTSYSMEM 0x0020

// SURFOBJ.iType
#define STYPE_BITMAP 0
// A device surface has no pixels the engine can reach, so pvBits and pvScan0 must not be used.
// Check iType before touching memory through a SURFOBJ.
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

// Hooks of EngAssociateSurface
#define HOOK_BITBLT 0x00000001
// Set a bit only when the DRVFN table has the matching function, because the engine will send that
// drawing call to the driver. These bits are unrelated to the INDEX_* numbers.
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_MOVEPANNING 0x00000800
#define HOOK_SYNCHRONIZE 0x00001000
#define HOOK_STRETCHBLTROP 0x00002000
#define HOOK_SYNCHRONIZEACCESS 0x00004000
#define HOOK_TRANSPARENTBLT 0x00008000
#define HOOK_ALPHABLEND 0x00010000
#define HOOK_GRADIENTFILL 0x00020000
// The union of the hooks above except HOOK_MOVEPANNING (0x0800) and HOOK_SYNCHRONIZEACCESS
// (0x4000); masking with it drops those two.
#define HOOK_FLAGS 0x0003B5FF

// ---- Palettes and colour translation ----
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008
#define PAL_CMYK 0x00000010

typedef struct _XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    // Can be indexed directly when flXlate has XO_TABLE, for indices below cEntries. Without that
    // flag each colour goes through XLATEOBJ_iXlate; with XO_TRIVIAL, or no XLATEOBJ at all,
    // colours pass unchanged.
    ULONG* pulXlate;
} XLATEOBJ;
static_assert(sizeof(XLATEOBJ) == 24);
static_assert(offsetof(XLATEOBJ, pulXlate) == 16);

#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
#define XO_FROM_CMYK 0x00000008
#define XO_DEVICE_ICM 0x00000010
#define XO_HOST_ICM 0x00000020

// These are the values for the which argument of XLATEOBJ_cGetPalette. The palette ones fetch
// colour entries; the two BITFIELDS ones fetch the three channel masks.
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3
#define XO_SRCBITFIELDS 4
#define XO_DESTBITFIELDS 5

// ---- Clipping ----
typedef struct _CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
} CLIPOBJ;
static_assert(sizeof(CLIPOBJ) == 24);

#define DC_TRIVIAL 0
// iDComplexity tells how much clipping is left to do: DC_TRIVIAL needs none, DC_RECT is settled by
// rclBounds alone, and DC_COMPLEX means the region has to be enumerated. A null CLIPOBJ counts as
// DC_TRIVIAL.
#define DC_RECT 1
#define DC_COMPLEX 3
#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3
// A value of CLIPOBJ.iMode. It shares its prefix with the text capability bits of GDIINFO but has
// nothing to do with them.
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
#define OC_BANK_CLIP 1

#define CT_RECTANGLES 0
#define CD_RIGHTDOWN 0
#define CD_LEFTDOWN 1
#define CD_RIGHTUP 2
#define CD_LEFTUP 3
#define CD_ANY 4

typedef struct _ENUMRECTS {
    ULONG c;
    // The first of c rectangles; the caller supplies a larger buffer. Room for 20 takes 4 + 20 *
    // 16 = 324 bytes, and that byte count is what CLIPOBJ_bEnum is given.
    RECTL arcl[1];
} ENUMRECTS;

// ---- Brushes ----
typedef struct _BRUSHOBJ {
    // The device colour of a solid brush. 0xFFFFFFFF means that the brush is a pattern, and its
    // realization has to be fetched with BRUSHOBJ_pvGetRbrush.
    ULONG iSolidColor;
    PVOID pvRbrush;
    FLONG flColorType;
} BRUSHOBJ;
static_assert(sizeof(BRUSHOBJ) == 24);
static_assert(offsetof(BRUSHOBJ, flColorType) == 16);

#define BR_DEVICE_ICM 0x01
#define BR_HOST_ICM 0x02
#define BR_CMYKCOLOR 0x04
#define BR_ORIGCOLOR 0x08
// The last argument of DrvRealizeBrush is a standard hatch when it is below this, 0 to 5; from 6
// on the brush is described by its pattern surface.
#define HS_DDI_MAX 6

#define DCR_SOLID 0
#define DCR_DRIVER 1
#define DCR_HALFTONE 2

// ---- Transforms ----
typedef struct _XFORML {
    // A point maps as x' = eM11 * x + eM21 * y + eDx and y' = eM12 * x + eM22 * y + eDy. With eM11
    // = 2, eM21 = 0 and eDx = 10, x = 5 goes to 20.
    FLOATL eM11;
    FLOATL eM12;
    FLOATL eM21;
    FLOATL eM22;
    FLOATL eDx;
    FLOATL eDy;
} XFORML, *PXFORML;
static_assert(sizeof(XFORML) == 24);

typedef struct _XFORMOBJ {
    ULONG ulReserved;
} XFORMOBJ;

#define GX_IDENTITY 0
// Answers of XFORMOBJ_iGetXform that let a driver take a shorter path: up to GX_SCALE the cross
// terms eM12 and eM21 are zero, so axis-parallel rectangles stay so. DDI_ERROR signals failure.
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3

// ---- Paths and lines ----
typedef struct _PATHOBJ {
    FLONG fl;
    ULONG cCurves;
} PATHOBJ;

#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002
#define PO_ALL_INTEGERS 0x00000004
#define PO_ENUM_AS_INTEGERS 0x00000008

typedef struct _PATHDATA {
    FLONG flags;
    ULONG count;
    // Points into memory of the engine that the next enumeration call may reuse; copy the points
    // if they are needed longer.
    POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;
static_assert(sizeof(PATHDATA) == 16);

// The flags describe one batch, not a whole subpath. A long subpath can be split, with the begin
// flag on its first batch and the end flag on its last, so the current point has to be kept
// between batches.
#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
// The points come in threes, two controls and an end, starting from the current point. With
// PD_BEGINSUBPATH the first point is the start itself: 7 points are then one start and two curves.
#define PD_BEZIERS 0x00000010
#define PD_ALL 0x0000001F

// Two nested squares drawn in the same direction show the difference: the alternate rule leaves
// the inner one empty, the winding rule fills it.
#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2

typedef struct _LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    // LA_GEOMETRIC in fl picks the member: set, e is a width in world units; clear, l is a
    // cosmetic width in pixels. The dash lengths at pstyle and elStyleState follow the same
    // choice.
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;
    // An array of cstyle dash and gap lengths in turn, beginning with a dash unless LA_STARTGAP is
    // set. Null with a count of zero for a solid line.
    PFLOAT_LONG pstyle;
    FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;
static_assert(sizeof(LINEATTRS) == 40);
static_assert(offsetof(LINEATTRS, pstyle) == 24);

#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008

#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

// ---- Fonts and text ----
typedef struct _PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
} PANOSE;

typedef struct _IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    // The dp members are byte distances from the start of this structure and not pointers: the
    // name is at (BYTE*)metrics + dpwszFamilyName. The strings therefore have to lie in the same
    // block, which must be copied as a whole.
    PTRDIFF dpwszFamilyName;
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    PTRDIFF dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    // The design units of one em, the scale of the fwd members below. At 100 pixels per em and
    // 2048 units, a value of 1024 is 1024 * 100 / 2048 = 50 pixels.
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox;
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
    PVOID Align;
} IFIMETRICS, *PIFIMETRICS;
static_assert(offsetof(IFIMETRICS, dpwszFamilyName) == 8);
static_assert(offsetof(IFIMETRICS, dpwszFaceName) == 24);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 72);
static_assert(offsetof(IFIMETRICS, fsType) == 82);
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 84);
static_assert(offsetof(IFIMETRICS, fwdAveCharWidth) == 104);
static_assert(offsetof(IFIMETRICS, wcDefaultChar) == 144);
static_assert(offsetof(IFIMETRICS, panose) == 200);
// panose ends at 210, so the pointer after it lands at 216 and the size becomes 224.
static_assert(sizeof(IFIMETRICS) == 224);

// IFIMETRICS.flInfo
#define FM_INFO_TECH_TRUETYPE 0x00000001
#define FM_INFO_TECH_BITMAP 0x00000002
#define FM_INFO_TECH_STROKE 0x00000004
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_1BPP 0x00000020
#define FM_INFO_RETURNS_OUTLINES 0x00000800
#define FM_INFO_RETURNS_BITMAPS 0x00001000
#define FM_INFO_RIGHT_HANDED 0x00004000
#define FM_INFO_CONSTANT_WIDTH 0x00200000

// IFIMETRICS.fsSelection
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

typedef struct _GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    // The first byte of the image. Glyph rows are padded to whole bytes, unlike the 4-byte rows of
    // a bitmap surface: a 10 x 3 glyph at 1 bit per pixel has 2 bytes a row and takes 16 + 6 = 22
    // bytes with its header.
    BYTE aj[1];
} GLYPHBITS;
static_assert(offsetof(GLYPHBITS, aj) == 16);

// Carries no mark of which member is valid. That follows from the glyph mode in use: pgb for
// FO_GLYPHBITS, ppo for FO_PATHOBJ.
typedef union _GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
} GLYPHDEF;

typedef struct _GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;
static_assert(sizeof(GLYPHPOS) == 24);

typedef struct _GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    // The advance; fxA is the space before the ink and fxAB the distance to its end, in 1/16
    // pixel. With fxA 16, fxAB 144 and fxD 160 the ink is 8 pixels wide, with 1 pixel free on
    // either side.
    FIX fxD;
    FIX fxA;
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
} GLYPHDATA;
static_assert(offsetof(GLYPHDATA, rclInk) == 32);
static_assert(sizeof(GLYPHDATA) == 64);

typedef struct _FONTOBJ {
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;
    // Left to the driver that draws with the font, for data it attaches to this font; pvProducer
    // belongs to the driver that supplies the font. Neither may write the other's member.
    PVOID pvConsumer;
    PVOID pvProducer;
} FONTOBJ;
static_assert(sizeof(FONTOBJ) == 64);
static_assert(offsetof(FONTOBJ, sizLogResPpi) == 32);

// FONTOBJ.flFontType
#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_TYPE_OPENTYPE 0x00000008
// The simulation bits mean the style is not in the font file. A driver that sends the font's own
// outlines to the printer has to embolden or slant them itself.
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
#define FO_GRAY16 0x00010000
#define FO_NOGRAY16 0x00020000
#define FO_NOHINTS 0x00040000
#define FO_NO_CHOICE 0x00080000

// Modes of FONTOBJ_cGetGlyphs and answers of DrvGetGlyphMode.
#define FO_HGLYPHS 0
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2

typedef struct _STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    // When not zero, the advance common to the glyphs, and positions after the first are to be
    // computed from it: starting at x = 100 with 12, the third glyph of a horizontal run is at
    // 124. Zero means each GLYPHPOS has its own position.
    ULONG ulCharInc;
    RECTL rclBkGround;
    // Null when the glyphs are not all at hand; they are then fetched in batches with
    // STROBJ_bEnum, after STROBJ_vEnumStart.
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
} STROBJ;
static_assert(sizeof(STROBJ) == 48);
static_assert(offsetof(STROBJ, pgp) == 32);

// STROBJ.flAccel
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define SO_ESC_NOT_ORIENT 0x00000200
#define SO_DXDY 0x00000400
#define SO_CHARACTER_EXTRA 0x00000800
#define SO_BREAK_EXTRA 0x00001000

// Font queries.
#define QFT_LIGATURES 1
#define QFT_KERNPAIRS 2
typedef struct _FD_KERNINGPAIR {
    WCHAR wcFirst;
    WCHAR wcSecond;
    // In the design units of fwdUnitsPerEm, negative to move the pair closer. A list of pairs ends
    // with an entry whose members are zero.
    FWORD fwdKern;
} FD_KERNINGPAIR;
#define QFT_GLYPHSET 3
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1

// DrvEndDoc flags.
#define ED_ABORTDOC 0x00000001

// The local time of EngQueryLocalTime.
typedef struct _ENG_TIME_FIELDS {
    USHORT usYear;
    USHORT usMonth;
    USHORT usDay;
    USHORT usHour;
    USHORT usMinute;
    USHORT usSecond;
    USHORT usMilliseconds;
    USHORT usWeekday;
} ENG_TIME_FIELDS, *PENG_TIME_FIELDS;
static_assert(sizeof(ENG_TIME_FIELDS) == 16);

// ---- Entry points of a printer graphics module ----
typedef BOOL (*PFN_DrvEnableDriver)(ULONG, ULONG, DRVENABLEDATA*);
typedef BOOL (*PFN_DrvQueryDriverInfo)(DWORD, PVOID, DWORD, PDWORD);
typedef void (*PFN_DrvDisableDriver)(void);
// The returned DHPDEV comes back as the first argument of later device calls. The ULONG before
// GDIINFO* and the one before DEVINFO* are buffer sizes, and the driver must not write beyond
// them. The engine's lasting HDEV arrives afterwards through DrvCompletePDEV.
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*, HDEV, LPWSTR,
                                    HANDLE);
typedef void (*PFN_DrvCompletePDEV)(DHPDEV, HDEV);
// The old device comes first, the new one second. It lets the driver carry document state over
// when settings change between pages; the old device is disabled afterwards.
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV, DHPDEV);
typedef void (*PFN_DrvDisablePDEV)(DHPDEV);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV);
typedef void (*PFN_DrvDisableSurface)(DHPDEV);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ*, LPWSTR, DWORD);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ*, FLONG);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ*);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ*);
typedef BOOL (*PFN_DrvStartBanding)(SURFOBJ*, POINTL*);
// Sends the finished band and stores the origin of the next one. Both coordinates set to -1 mean
// that the page is complete; DrvStartBanding gives the origin of the first band.
typedef BOOL (*PFN_DrvNextBand)(SURFOBJ*, POINTL*);
typedef ULONG (*PFN_DrvEscape)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                         POINTL*, MIX, FLONG);
typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                              POINTL*, ROP4);
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                  RECTL*, POINTL*, ULONG);
typedef BOOL (*PFN_DrvStretchBltROP)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                     RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD);
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
typedef ULONG (*PFN_DrvDitherColor)(DHPDEV, ULONG, ULONG, ULONG*);
typedef BOOL (*PFN_DrvTextOut)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                               MIX);
typedef ULONG (*PFN_DrvGetGlyphMode)(DHPDEV, FONTOBJ*);
typedef PIFIMETRICS (*PFN_DrvQueryFont)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
typedef PVOID (*PFN_DrvQueryFontTree)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
typedef LONG (*PFN_DrvQueryFontData)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);
typedef BOOL (*PFN_DrvQueryAdvanceWidths)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG);
typedef HANDLE (*PFN_DrvIcmCreateColorTransform)(DHPDEV, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD);
typedef BOOL (*PFN_DrvIcmDeleteColorTransform)(DHPDEV, HANDLE);

// ---- Engine services ----
ENGAPI HBITMAP WINAPI EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits);
ENGAPI HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG formatCompat);
// Must come after the surface is created and before it is handed to the engine from
// DrvEnableSurface, since it ties the surface to the device and sets which calls are hooked.
ENGAPI BOOL WINAPI EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks);
ENGAPI BOOL WINAPI EngMarkBandingSurface(HSURF surface);
ENGAPI BOOL WINAPI EngDeleteSurface(HSURF surface);
// Each successful lock needs one EngUnlockSurface, and the SURFOBJ is not to be used after it.
// Unlock before EngDeleteSurface.
ENGAPI SURFOBJ* WINAPI EngLockSurface(HSURF surface);
ENGAPI void WINAPI EngUnlockSurface(SURFOBJ* surface);
ENGAPI BOOL WINAPI EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG colour);
// count and colours serve PAL_INDEXED; with PAL_BITFIELDS the three masks do, for example 0xF800,
// 0x07E0 and 0x001F for 16 bits split 5-6-5.
ENGAPI HPALETTE WINAPI EngCreatePalette(ULONG mode, ULONG count, ULONG* colours, FLONG red, FLONG green, FLONG blue);
ENGAPI BOOL WINAPI EngDeletePalette(HPALETTE palette);

// Takes its arguments in the order of PFN_DrvBitBlt, so a hooked function can pass them on for
// cases it does not draw itself. The surfaces given must have pixels the engine can reach.
ENGAPI BOOL WINAPI EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                             RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                             POINTL* brushOrigin, ROP4 rop4);
ENGAPI BOOL WINAPI EngCopyBits(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destRect,
                               POINTL* sourcePoint);
ENGAPI BOOL WINAPI EngStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* destRect, RECTL* sourceRect,
                                 POINTL* maskPoint, ULONG mode);
ENGAPI BOOL WINAPI EngStretchBltROP(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                    COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* destRect, RECTL* sourceRect,
                                    POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, DWORD rop4);
ENGAPI BOOL WINAPI EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                              RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix);
ENGAPI BOOL WINAPI EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                                 POINTL* brushOrigin, LINEATTRS* attrs, MIX mix);
ENGAPI BOOL WINAPI EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                               MIX mix, FLONG options);
ENGAPI BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                        BRUSHOBJ* pen, LINEATTRS* attrs, BRUSHOBJ* fill, POINTL* brushOrigin,
                                        MIX fillMix, FLONG options);
ENGAPI void WINAPI EngDeletePath(PATHOBJ* path);

ENGAPI void WINAPI EngGetCurrentCodePage(PUSHORT oemCodePage, PUSHORT ansiCodePage);
// Lengths on both sides are bytes: 10 UTF-16 units are a unicodeBytes of 20. No terminating zero
// is added, so the caller ends the text with the count from bytesInMultiByte.
ENGAPI void WINAPI EngUnicodeToMultiByteN(LPSTR multiByte, ULONG maxBytes, PULONG bytesInMultiByte, PWSTR unicode,
                                          ULONG unicodeBytes);
ENGAPI void WINAPI EngMultiByteToUnicodeN(PWSTR unicode, ULONG maxBytes, PULONG bytesInUnicode, LPSTR multiByte,
                                          ULONG multiByteBytes);
ENGAPI void WINAPI EngQueryLocalTime(PENG_TIME_FIELDS time);

ENGAPI void WINAPI PATHOBJ_vEnumStart(PATHOBJ* path);
// FALSE means that no batch follows, not that this one is empty: use data first, then test the
// answer. PATHOBJ_vEnumStart rewinds the path before another pass.
ENGAPI BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
ENGAPI void WINAPI PATHOBJ_vGetBounds(PATHOBJ* path, PRECTFX bounds);
// The path is made for the caller, who frees it with EngDeletePath.
ENGAPI PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* clip);
ENGAPI ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction, ULONG limit);
// Works like PATHOBJ_bEnum: the last batch comes with FALSE and still has to be drawn. rects is
// really an ENUMRECTS buffer of the given number of bytes, and CLIPOBJ_cEnumStart must have been
// called before.
ENGAPI BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG bytes, ULONG* rects);
ENGAPI void WINAPI STROBJ_vEnumStart(STROBJ* string);
ENGAPI BOOL WINAPI STROBJ_bEnum(STROBJ* string, ULONG* count, PGLYPHPOS* positions);
ENGAPI IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* font);
ENGAPI XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* font);
ENGAPI ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs, PVOID* data);
ENGAPI ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* out);
// When the brush has no realization yet, this calls the driver's DrvRealizeBrush, which obtains
// its memory from BRUSHOBJ_pvAllocRbrush. Null means that the realization failed. The engine owns
// the memory, so the driver does not free it.
ENGAPI PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);
ENGAPI PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size);
ENGAPI ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG index);
ENGAPI ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* xlate, ULONG which, ULONG count, ULONG* palette);
