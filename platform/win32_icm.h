// Image colour management: colour profiles and colour transforms.
#pragma once

#include "platform/win32_types.h"

typedef HANDLE HPROFILE;
typedef HANDLE HTRANSFORM;
typedef LONG FXPT2DOT30;

typedef struct tagCIEXYZ {
    FXPT2DOT30 ciexyzX;
    FXPT2DOT30 ciexyzY;
    FXPT2DOT30 ciexyzZ;
} CIEXYZ;

typedef struct tagCIEXYZTRIPLE {
    CIEXYZ ciexyzRed;
    CIEXYZ ciexyzGreen;
    CIEXYZ ciexyzBlue;
} CIEXYZTRIPLE;

typedef struct tagLOGCOLORSPACEW {
    DWORD lcsSignature;
    DWORD lcsVersion;
    DWORD lcsSize;
    LONG lcsCSType;
    LONG lcsIntent;
    CIEXYZTRIPLE lcsEndpoints;
    DWORD lcsGammaRed;
    DWORD lcsGammaGreen;
    DWORD lcsGammaBlue;
    WCHAR lcsFilename[MAX_PATH];
} LOGCOLORSPACEW, *LPLOGCOLORSPACEW;
static_assert(sizeof(LOGCOLORSPACEW) == 588);

#define LCS_SIGNATURE 0x50534F43  // "PSOC"
#define LCS_sRGB 0x73524742       // "sRGB"
#define LCS_CALIBRATED_RGB 0
#define LCS_GM_BUSINESS 1
#define LCS_GM_GRAPHICS 2
#define LCS_GM_IMAGES 4
#define LCS_GM_ABS_COLORIMETRIC 8

// Where a profile is: a file name or bytes in memory.
typedef struct tagPROFILE {
    DWORD dwType;
    PVOID pProfileData;
    DWORD cbDataSize;
} PROFILE, *PPROFILE;
static_assert(sizeof(PROFILE) == 24);

#define PROFILE_FILENAME 1
#define PROFILE_MEMBUFFER 2
#define PROFILE_READ 1
#define PROFILE_READWRITE 2

#define PROOF_MODE 0x00000001
#define NORMAL_MODE 0x00000002
#define BEST_MODE 0x00000003

#define ERROR_INVALID_PROFILE 2011L
#define ERROR_INVALID_COLORSPACE 2307L
#define ERROR_INVALID_TRANSFORM 2020L

// A memory profile is read as an ICC profile: at least its 128-byte header, a size
// field that the bytes hold, and the signature "acsp" at offset 36.
PLATAPI HPROFILE WINAPI OpenColorProfileW(PPROFILE profile, DWORD access, DWORD shareMode, DWORD creation);
PLATAPI BOOL WINAPI CloseColorProfile(HPROFILE profile);
PLATAPI HTRANSFORM WINAPI CreateColorTransformW(LPLOGCOLORSPACEW colourSpace, HPROFILE destination,
                                                HPROFILE target, DWORD flags);
PLATAPI BOOL WINAPI DeleteColorTransform(HTRANSFORM transform);
