// The printer escapes of the rendering module: the standard ones for copies,
// pass-through, technology and device units, and the private ones by which the
// interface module and outside programs hand job strings and localised texts to
// the PDEV's settings, or read a few settings back.
#pragma once

#include "render/gr_pdev.h"

// Escapes the module answers.
enum : ULONG {
    kGrEscQuerySupport = 8,     // QUERYESCSUPPORT
    kGrEscSetCopyCount = 17,    // SETCOPYCOUNT
    kGrEscPassThrough = 19,     // PASSTHROUGH
    kGrEscTechnology = 20,      // GETTECHNOLOGY
    kGrEscDeviceUnits = 42,     // GETDEVICEUNITS
    kGrEscUserCode = 111,
    kGrEscTelLine = 117,
    kGrEscSettingsIniPath = 121,
    kGrEscStringTable = 122,
    kGrEscApiUseFlag = 126,
    kGrEscVersion = 140,
    kGrEscConsumerName = 141,
};

// The text items that private escapes set, with the longest value of each that
// the document-start refresh keeps (0: not kept).
struct GrJobString {
    ULONG escape;
    WORD item;
    WORD keptChars;
};
inline constexpr GrJobString kGrJobStrings[] = {
    {111, 203, 8},    // qdmUserCode
    {112, 204, 16},   // qdmOwnerName
    {113, 207, 8},    // qdmJOBPassword
    {114, 202, 8},    // qdmUserID
    {115, 206, 16},   // qdmDocumentName
    {116, 231, 64},   // qdmTelNo
    {118, 208, 8},    // qdmStoredPassword
    {123, 1112, 0},   // wdmAuthenticationUserName
    {124, 1114, 0},   // wdmAuthenticationNetworkKey
    {125, 1113, 0},   // wdmAuthenticationPassword
};

// The largest copy count, also the answer of QUERYESCSUPPORT for SETCOPYCOUNT.
constexpr ULONG kGrMaxCopies = 999;

// 1 when the escape is answered by this PDEV (19 only in job-binder mode).
[[nodiscard]] ULONG GrQueryEscapeSupport(const Pdev* pdev, ULONG escape);
// Answers an escape of the PDEV's device context. No more than inSize bytes of
// the input are read and no more than outSize bytes of the output written. 0
// for a bad PDEV (with ERROR_INVALID_PARAMETER) and for an unsupported escape.
[[nodiscard]] ULONG APIENTRY DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID input, ULONG outSize,
                                       PVOID output);
