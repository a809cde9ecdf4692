// Paper, resolution, duplex and media items: the paper-id predicates, the source and
// output paper items in dots from a paper id or from the DEVMODE's size, the print
// resolution items, and dmDuplex and dmMediaType written back from the items.
// Included by settings.h; not included on its own.
#pragma once

// ---- Paper ids ----
// The ids of the user-size slot map: 384-393, 256 and 448 (never 0).
BOOL CndIsUserSizePaper(DWORD paperId, SettingsContext* ctx);
// The user-size slot of dmPaperSize (item 8) or of qdmOutPaperSize (item 46) when it is
// 384-393, else -1.
int StgGetPaperUserSlot(SettingsContext* ctx);
int StgGetOutPaperUserSlot(SettingsContext* ctx);

// A user size longer or wider than this many 1200-dpi units does not fit the 16-bit
// dmPaperLength and dmPaperWidth; qdmFuncSelectFreeShortOver (85) then says so.
#define DM_FREE_SIZE_DEVMODE_MAX 154771

// Feature-module event 45: the DEVMODE is about to take a user size in 0.1 mm. A
// module that sets handled has written dmPaperLength and dmPaperWidth itself.
struct DmUserSizeEvent {
    void* devmode;
    int32_t handled;
};

// ---- Resolution items ----
// Items 14 (dmPrintQuality), 38 and 39 (horizontal and vertical print resolution).
LONG DmGetPrintQualityItem(SettingsContext* ctx);
LONG DmGetResolutionW(SettingsContext* ctx);
LONG DmGetResolutionH(SettingsContext* ctx);
// Items 14, 17 (dmYResolution), 38 and 39.
void DmPutPrintQuality(LONG value, SettingsContext* ctx);
void DmPutYResolution(LONG value, SettingsContext* ctx);
void DmPutResolutionW(LONG value, SettingsContext* ctx);
void DmPutResolutionH(LONG value, SettingsContext* ctx);
// Items 17, 38 and 39 := item 14. The DEVMODE is not used.
void DmApplyPrintQuality(void* devmode, SettingsContext* ctx);
// Items 39, 14 and 17 := item 38. The DEVMODE is not used.
void DmApplyResolutionItems(void* devmode, SettingsContext* ctx);
// 0 in every build: no fixed resolution.
LONG DmGetFixedResolution(SettingsContext* ctx);

// ---- Source and output paper items ----
// Source items 40-45 (length, width, printable length and width, left and top margin in
// dots at item 14) from the DEVMODE's dmPaperLength and dmPaperWidth.
void DmSetSourcePaperItems(void* devmode, SettingsContext* ctx);
// Source items 40-45 and item 85 from a paper id of the paper item's value map (callers
// pass item 8); the DEVMODE takes the paper's size in 0.1 mm and its dmFields bits.
// 0 when the model rejects the id (nothing written); 1 otherwise, also for a valid id
// without a printable area (items unchanged). The oriented form turns a user size for
// dmOrientation 2; the settings module turns it back before the DEVMODE takes it.
int DmSetSourcePaperFromId(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode);
int DmSetSourcePaperFromIdOriented(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode);
// Output items 47-52 (and 596-597 in millimetres) from an output paper id (callers pass
// item 46); 1024 follows the source paper.
void DmSetOutPaperFromId(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode);
void DmSetOutPaperFromIdOriented(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode);

// ---- dmDuplex, dmMediaType and collation ----
// dmDuplex from qdmFuncSelectDuplex (58), qdmDuplexType (94) and dmOrientation.
void DmSetDuplexFromItems(void* devmode, SettingsContext* ctx);
// dmMediaType := qdmMediaType (54).
void DmSetMediaTypeFromItem(void* devmode, SettingsContext* ctx);
// The model's sort command offers more than "off".
BOOL CndIsCollateSupported(SettingsContext* ctx);
