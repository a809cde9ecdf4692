// The device-status data library NOLWAd64 as an outside status monitor sees it:
// its records, codes and thirteen exports (with their ordinals).
#pragma once

#include "platform/win32.h"

#define NOLAPI extern "C" __attribute__((visibility("default")))

// Interface tags (only the low byte is compared).
#define NOL_TAG_QUERY 2   // NolCreateQueryInfo, NolCreateEmulUniqQueryInfo, NolSetCentroDataTo
#define NOL_TAG_STATUS 3  // NolGetStatusString, NolCreateBitmapInfo

// Error codes of the library besides 0, 8, 87 and 122.
#define NOL_ERROR_LANGUAGE 0x20000001u
#define NOL_ERROR_REPLY 0x20000002u
#define NOL_ERROR_NOT_FOUND 0x2000FFFFu

// Function types (the low 16 bits select the function; bit 31 asks for details).
#define NOL_FUNC_PRINTER 0x1u
#define NOL_FUNC_SCANNER 0x2u
#define NOL_FUNC_FAX 0x4u
#define NOL_FUNC_COPIER 0x8u
#define NOL_FUNC_DEVICE 0x8000u
#define NOL_FUNC_DETAIL 0x80000000u

// Blocks of printer information (query flags and conversion block flags).
#define NOL_BLOCK_STATE 0x2u
#define NOL_BLOCK_SYSTEM 0x4u
#define NOL_BLOCK_TRAYS 0x8u
#define NOL_BLOCK_OUTBINS 0x10u
#define NOL_BLOCK_EMULATIONS 0x100u
#define NOL_BLOCK_FONTS 0x200u
#define NOL_BLOCK_IDENTITY 0x400u
#define NOL_BLOCK_OPTIONS 0x20000u
#define NOL_BLOCK_ENGINE 0x80000u

// The lowest record version the library works on.
#define NOL_PRNINFOEX_VERSION 404u

// One node of a packet tree: a query, a reply or a status tree. The data follows
// the 48-byte header in the same global-heap block.
struct InfoPacket {
    DWORD kind;
    DWORD reserved1;
    InfoPacket* parent;
    InfoPacket* firstChild;
    InfoPacket* nextSibling;
    InfoPacket* lastChild;
    DWORD length;  // bytes of data
    DWORD reserved2;
};
static_assert(sizeof(InfoPacket) == 48);
static_assert(offsetof(InfoPacket, parent) == 8);
static_assert(offsetof(InfoPacket, lastChild) == 32);
static_assert(offsetof(InfoPacket, length) == 40);
typedef InfoPacket QueryInfo;

// Packet kinds.
#define NOL_PACKET_GROUP 1        // root of a query; the query group inside a reply tree
#define NOL_PACKET_REPLY 2        // root of a reply tree
#define NOL_PACKET_EMUL_REPLY 3   // root of the reply to an emulation-unique query
#define NOL_PACKET_STATUS 10      // root of a status tree
#define NOL_PACKET_PJL 1000       // PJL query or reply text, zero included
#define NOL_PACKET_DEVICE_ID 1002 // device-ID request (no data) or reply text

// Header of every list node of a PrnInfoEx; nodes are zero-filled global-heap
// blocks, their fields start at offset 14.
struct InfoNode {
    InfoNode* next;
    DWORD size;
    WORD id;
};
static_assert(offsetof(InfoNode, size) == 8);
static_assert(offsetof(InfoNode, id) == 12);

struct EngineStatusNode {
    InfoNode* next;
    DWORD size;
    WORD id;  // low 16 bits of the code
    DWORD code;
    char text[260];
};
static_assert(sizeof(EngineStatusNode) == 280 && offsetof(EngineStatusNode, code) == 16 &&
              offsetof(EngineStatusNode, text) == 20);

struct LoadedEmulNode {
    InfoNode* next;
    DWORD size;
    WORD id;  // emulation id
    char version[16];
};
static_assert(sizeof(LoadedEmulNode) == 32 && offsetof(LoadedEmulNode, version) == 14);

struct LoadedFontNode {
    InfoNode* next;
    DWORD size;
    WORD id;  // font id
};
static_assert(sizeof(LoadedFontNode) == 16);

struct TrayNode {
    InfoNode* next;
    DWORD size;
    WORD id;  // tray id
    WORD paperSize;
    WORD paperLevel;
    WORD media;
    DWORD flags;
};
static_assert(sizeof(TrayNode) == 24 && offsetof(TrayNode, paperSize) == 14 && offsetof(TrayNode, media) == 18 &&
              offsetof(TrayNode, flags) == 20);

struct OutBinNode {
    InfoNode* next;
    DWORD size;
    WORD id;  // bin id
    WORD state;
};
static_assert(sizeof(OutBinNode) == 16 && offsetof(OutBinNode, state) == 14);

struct DeviceInfoNode {
    InfoNode* next;
    DWORD size;
    WORD id;  // device-info code
    WORD zero;
};
static_assert(sizeof(DeviceInfoNode) == 16);

struct EmulUniqNode {
    InfoNode* next;
    DWORD size;
    WORD id;  // emulation id
    DWORD memoryUsage;
    char text[33];
    DWORD imageRotation;
};
static_assert(sizeof(EmulUniqNode) == 64 && offsetof(EmulUniqNode, memoryUsage) == 16 &&
              offsetof(EmulUniqNode, text) == 20 && offsetof(EmulUniqNode, imageRotation) == 56);

// The extended printer-information record: owned by the caller, its lists and
// texts filled by the library with global-heap blocks that the caller frees.
struct PrnInfoEx {
    DWORD version;  // 404 or more
    DWORD reserved0;
    DWORD engineStatusCount;
    DWORD reserved1;
    InfoNode* pEngineStatus;
    char* pModelName;
    char* pMakerName;
    char* pDescription;
    char* pSYSVersion;
    char* pMainProgVersion;
    char* pKPSVersion;
    DWORD memorySize;  // reported value >> 10
    BYTE deviceState;
    BYTE modelIndex;
    BYTE notReady;
    BYTE error;
    BYTE busy;
    BYTE noResponse;
    BYTE reserved2[2];
    DWORD emulationWord;
    DWORD loadedEmulCount;
    DWORD reserved3;
    InfoNode* pLoadedEmul;
    DWORD loadedFontCount;
    DWORD reserved4;
    InfoNode* pLoadedFont;
    DWORD trayWord;
    DWORD trayCount;
    InfoNode* pTrayInfo;
    DWORD outBinWord;
    DWORD outBinCount;
    InfoNode* pOutBinInfo;
    DWORD deviceInfoCount;
    DWORD reserved5;
    InfoNode* pDeviceInfo;
    DWORD emulUniqCount;
    DWORD reserved6;
    InfoNode* pEmulUniqInfo;
    BYTE callerArea[96];  // copied with the record, never read
};
static_assert(sizeof(PrnInfoEx) == 280);
static_assert(offsetof(PrnInfoEx, engineStatusCount) == 8 && offsetof(PrnInfoEx, pEngineStatus) == 16);
static_assert(offsetof(PrnInfoEx, pModelName) == 24 && offsetof(PrnInfoEx, pKPSVersion) == 64);
static_assert(offsetof(PrnInfoEx, memorySize) == 72 && offsetof(PrnInfoEx, deviceState) == 76 &&
              offsetof(PrnInfoEx, noResponse) == 81 && offsetof(PrnInfoEx, emulationWord) == 84);
static_assert(offsetof(PrnInfoEx, loadedEmulCount) == 88 && offsetof(PrnInfoEx, pLoadedEmul) == 96);
static_assert(offsetof(PrnInfoEx, loadedFontCount) == 104 && offsetof(PrnInfoEx, pLoadedFont) == 112);
static_assert(offsetof(PrnInfoEx, trayWord) == 120 && offsetof(PrnInfoEx, trayCount) == 124 &&
              offsetof(PrnInfoEx, pTrayInfo) == 128);
static_assert(offsetof(PrnInfoEx, outBinWord) == 136 && offsetof(PrnInfoEx, outBinCount) == 140 &&
              offsetof(PrnInfoEx, pOutBinInfo) == 144);
static_assert(offsetof(PrnInfoEx, deviceInfoCount) == 152 && offsetof(PrnInfoEx, pDeviceInfo) == 160);
static_assert(offsetof(PrnInfoEx, emulUniqCount) == 168 && offsetof(PrnInfoEx, pEmulUniqInfo) == 176);
static_assert(offsetof(PrnInfoEx, callerArea) == 184);

// The version record of NolGetDllVersion (caller-owned, size set by the caller).
struct DllVersionRecord {
    DWORD size;            // at least 32; left unchanged
    DWORD fileVersion;     // major, minor, build, revision packed 8 bits apart
    DWORD queryInterface;  // 0x02000000
    DWORD statusInterface; // 0x03000000
    BYTE reserved[16];     // zero
};
static_assert(sizeof(DllVersionRecord) == 32);

// The profile record of NolGetPeripheralProfile (caller-owned).
struct PeripheralProfile {
    DWORD profileVersion;  // 0x00020000
    DWORD profileCount;    // 1
    DWORD functionCaps;    // 64 for the device as a whole, otherwise 3
    DWORD printerCaps;     // 2 for the printer, otherwise 0
    DWORD reserved;        // not written
};
static_assert(sizeof(PeripheralProfile) == 20);

// One drawing step of a status picture.
struct LayerRecord {
    char name[32];  // bitmap resource name
    LONG x;
    LONG y;
    DWORD rop;      // SRCCOPY, SRCAND (mask) or SRCPAINT
    BYTE layer;
    BYTE reserved[3];
};
static_assert(sizeof(LayerRecord) == 48 && offsetof(LayerRecord, rop) == 40 && offsetof(LayerRecord, layer) == 44);

// The drawing list of NolCreateBitmapInfo, freed with NolDisposeBitmapInfo.
struct BitmapInfo {
    BYTE marker;  // 200
    BYTE reserved1[3];
    DWORD count;
    DWORD recordSize;  // 48
    DWORD reserved2;
    LayerRecord* records;
};
static_assert(sizeof(BitmapInfo) == 24 && offsetof(BitmapInfo, records) == 16);

// Records of printer management and the fixed printer information (their layouts
// come with the conversions that read and write them).
struct PMInfo;
struct PrnInfo;

// ---- Printer-management records (NolPMInfoToPrnInfoEx) ----
// A monitor builds these from a management source of its own. A pointer that is
// null or all ones, and a u32 that is all ones, mean "not reported".
#define NOL_PM_ABSENT 0xFFFFFFFFu

// Check letters (the low byte is compared).
#define NOL_PM_CHECK_PRINTER 'd'
#define NOL_PM_CHECK_SCANNER 'e'
#define NOL_PM_CHECK_COPIER 'f'
#define NOL_PM_CHECK_FAX 'g'
#define NOL_PM_CHECK_DEVICE 'h'

// Conversion flags of the printer record.
#define NOL_PM_PRINTER_STATE 0x1u        // status word
#define NOL_PM_PRINTER_ENGINE 0x2u       // engine statuses
#define NOL_PM_PRINTER_EMULATIONS 0x4u   // emulations and their versions
#define NOL_PM_PRINTER_FONTS 0x8u        // fonts
// Conversion flags of the whole-device record.
#define NOL_PM_DEVICE_GENERAL 0x1u       // identity, system version, memory
#define NOL_PM_DEVICE_TRAYS 0x2u         // tray list (rebuilt)
#define NOL_PM_DEVICE_OUTBINS 0x4u       // output bins
#define NOL_PM_DEVICE_OPTIONS 0x40u      // device options
#define NOL_PM_DEVICE_TRAYS2 0x400u      // second tray list (appended after the first)

// A list of items: count and an array of count item pointers.
struct PMList {
    DWORD count;  // all ones: absent
    DWORD reserved;
    void** items;  // null or all ones: absent
};
static_assert(sizeof(PMList) == 16 && offsetof(PMList, items) == 8);

// The record of one function type; which slots it uses depends on the type.
struct PMGeneralItem;
struct PMInfo {
    union {
        DWORD* pStatusWord;       // printer, scanner, fax, copier
        PMGeneralItem* pGeneral;  // whole device
    };
    union {
        PMList* pFonts;         // printer
        PMList* pEngineStatus;  // scanner, fax, copier
        PMList* pTrays;         // whole device
    };
    union {
        PMList* pEmulations;  // printer
        PMList* pOutBins;     // whole device
    };
    BYTE reserved1[24];
    union {
        PMList* pPrinterEngineStatus;  // printer
        PMList* pOptions;              // whole device
    };
    BYTE reserved2[24];
    PMList* pSecondTrays;  // whole device
};
static_assert(sizeof(PMInfo) == 88);
static_assert(offsetof(PMInfo, pStatusWord) == 0 && offsetof(PMInfo, pGeneral) == 0 &&
              offsetof(PMInfo, pFonts) == 8 && offsetof(PMInfo, pEngineStatus) == 8 &&
              offsetof(PMInfo, pTrays) == 8 && offsetof(PMInfo, pEmulations) == 16 &&
              offsetof(PMInfo, pOutBins) == 16 && offsetof(PMInfo, pPrinterEngineStatus) == 48 &&
              offsetof(PMInfo, pOptions) == 48 && offsetof(PMInfo, pSecondTrays) == 80);

// Identity of the whole device.
struct PMGeneralItem {
    const char* modelName;
    const char* sysVersion;
    DWORD memorySize;  // bytes
    DWORD reserved;
    const char* makerName;
};
static_assert(sizeof(PMGeneralItem) == 32 && offsetof(PMGeneralItem, sysVersion) == 8 &&
              offsetof(PMGeneralItem, memorySize) == 16 && offsetof(PMGeneralItem, makerName) == 24);

// One input tray.
struct PMTrayItem {
    const char* name;         // "Tray 1", "Bypass Tray" ...
    DWORD levelFlags;   // bit 1 or 4 empty; bits 8 to 11 about 10, 25, 50, 75 per cent
    BYTE reserved1[20];
    DWORD paperWidth;   // mm
    DWORD paperHeight;  // mm
    const char* mediaName;
    BYTE reserved2[12];
    LONG mediaCode;     // one bit per media kind
    BYTE reserved3[4];
    DWORD trayFlags;    // bit 8 custom paper size
};
static_assert(sizeof(PMTrayItem) == 72 && offsetof(PMTrayItem, levelFlags) == 8 &&
              offsetof(PMTrayItem, paperWidth) == 32 && offsetof(PMTrayItem, paperHeight) == 36 &&
              offsetof(PMTrayItem, mediaName) == 40 && offsetof(PMTrayItem, mediaCode) == 60 &&
              offsetof(PMTrayItem, trayFlags) == 68);

// One output bin.
struct PMOutBinItem {
    const char* name;        // "Standard Tray", "Mailbox Tray 1" ...
    DWORD stateFlags;  // bit 0 full
    DWORD reserved;
};
static_assert(sizeof(PMOutBinItem) == 16 && offsetof(PMOutBinItem, stateFlags) == 8);

// One loaded emulation.
struct PMEmulationItem {
    void* reserved;
    const char* version;
    const char* name;  // "VDLX", "Adobe PostScript 3" ...
};
static_assert(sizeof(PMEmulationItem) == 24 && offsetof(PMEmulationItem, version) == 8 &&
              offsetof(PMEmulationItem, name) == 16);

// One loaded font.
struct PMFontItem {
    const char* name;
};
static_assert(sizeof(PMFontItem) == 8);

// One engine status of a function.
struct PMEngineStatusItem {
    DWORD reserved1;
    DWORD code;
    const char* text;
    LONG severity;  // 3 or all ones: an error
    DWORD reserved2;
};
static_assert(sizeof(PMEngineStatusItem) == 24 && offsetof(PMEngineStatusItem, code) == 4 &&
              offsetof(PMEngineStatusItem, text) == 8 && offsetof(PMEngineStatusItem, severity) == 16);

// One installed device option.
struct PMOptionItem {
    LONG code;
};
static_assert(sizeof(PMOptionItem) == 4);

// One (id, value) entry of the fixed record's tables.
struct PrnInfoPair {
    DWORD id;
    DWORD value;
};

// The fixed printer-information record of NolPrnInfoExToPrnInfo: 2,400 bytes
// without pointers, texts zero-terminated and cut to their fields.
struct PrnInfo {
    DWORD engineSummary;     // the one 16-bit code, or 107 | (sum of codes & 0xFFFF) << 16
    DWORD deviceState;
    DWORD trayWord;
    DWORD duplexUnit;        // device info 1 present
    DWORD memorySize;
    char sysVersion[16];
    char mainProgVersion[16];
    char emul2Version[16];
    DWORD emulationWord;
    DWORD emulationIds[32];
    DWORD emulationCount;
    DWORD fontIds[32];
    DWORD fontCount;
    PrnInfoPair traySizes[64];  // tray id, paper size
    DWORD trayCount;
    char modelName[256];
    char makerName[16];
    char description[256];
    BYTE modelIndex;
    BYTE notReady;
    BYTE error;
    BYTE busy;
    DWORD size;  // 2400
    BYTE reserved1[36];
    PrnInfoPair trayLevels[16];  // tray id, paper level
    DWORD trayLevelCount;
    PrnInfoPair outBins[16];  // bin id, state
    DWORD outBinCount;
    DWORD duplexOption;   // device info 1 present (options block)
    DWORD hardDisk;       // 0x00010003 with device info 3
    BYTE reserved2[4];
    DWORD scanner;        // 2 with device info 203
    DWORD finisher;       // 0x800 with device info 33
    DWORD outputOptions;  // 2 mailbox (15), 0x80 (31), 0x100 left trays (204)
    DWORD punch;          // 2 with device info 12, 132, 133 or 134
    DWORD outBinWord;
    DWORD engineCodes[32];
    DWORD engineCount;
    BYTE reserved3[4];
    DWORD noResponse;
    BYTE reserved4[4];
    PrnInfoPair trayMedia[64];  // tray id, media code
    BYTE reserved5[24];
};
static_assert(sizeof(PrnInfo) == 2400);
static_assert(offsetof(PrnInfo, deviceState) == 4 && offsetof(PrnInfo, duplexUnit) == 12 &&
              offsetof(PrnInfo, memorySize) == 16 && offsetof(PrnInfo, sysVersion) == 20 &&
              offsetof(PrnInfo, mainProgVersion) == 36 && offsetof(PrnInfo, emul2Version) == 52);
static_assert(offsetof(PrnInfo, emulationWord) == 68 && offsetof(PrnInfo, emulationIds) == 72 &&
              offsetof(PrnInfo, emulationCount) == 200 && offsetof(PrnInfo, fontIds) == 204 &&
              offsetof(PrnInfo, fontCount) == 332 && offsetof(PrnInfo, traySizes) == 336 &&
              offsetof(PrnInfo, trayCount) == 848);
static_assert(offsetof(PrnInfo, modelName) == 852 && offsetof(PrnInfo, makerName) == 1108 &&
              offsetof(PrnInfo, description) == 1124 && offsetof(PrnInfo, modelIndex) == 1380 &&
              offsetof(PrnInfo, notReady) == 1381 && offsetof(PrnInfo, error) == 1382 &&
              offsetof(PrnInfo, busy) == 1383 && offsetof(PrnInfo, size) == 1384);
static_assert(offsetof(PrnInfo, trayLevels) == 1424 && offsetof(PrnInfo, trayLevelCount) == 1552 &&
              offsetof(PrnInfo, outBins) == 1556 && offsetof(PrnInfo, outBinCount) == 1684 &&
              offsetof(PrnInfo, duplexOption) == 1688 && offsetof(PrnInfo, hardDisk) == 1692 &&
              offsetof(PrnInfo, scanner) == 1700 && offsetof(PrnInfo, finisher) == 1704 &&
              offsetof(PrnInfo, outputOptions) == 1708 && offsetof(PrnInfo, punch) == 1712 &&
              offsetof(PrnInfo, outBinWord) == 1716);
static_assert(offsetof(PrnInfo, engineCodes) == 1720 && offsetof(PrnInfo, engineCount) == 1848 &&
              offsetof(PrnInfo, noResponse) == 1856 && offsetof(PrnInfo, trayMedia) == 1864 &&
              offsetof(PrnInfo, reserved5) == 2376);

// The exports, with their ordinals.
NOLAPI BitmapInfo* NolCreateBitmapInfo(DWORD functionType, InfoPacket* statusTree, DWORD tag) noexcept;  // 2
NOLAPI BOOL NolDisposeBitmapInfo(BitmapInfo* info) noexcept;                                             // 3
NOLAPI HBITMAP NolLoadBitmap(LPCSTR name) noexcept;                                                      // 4
NOLAPI BOOL NolGetStatusString(DWORD functionType, InfoPacket* statusTree, DWORD tag, DWORD textKind, LPSTR buffer,
                               DWORD* size) noexcept;                                                            // 5
NOLAPI BOOL NolGetDeviceName(DWORD nameKind, const void* key, DWORD check, LPSTR buffer, DWORD* size) noexcept;  // 6
NOLAPI BOOL NolPMInfoToPrnInfoEx(DWORD functionType, PMInfo* pm, DWORD checkLetter, DWORD flags,
                                 PrnInfoEx* record) noexcept;                                   // 7
NOLAPI BOOL NolPrnInfoExToPrnInfo(PrnInfoEx* record, PrnInfo* out, DWORD blockFlags) noexcept;  // 8
NOLAPI InfoPacket* NolCreateQueryInfo(PrnInfoEx* record, DWORD tag, DWORD flags) noexcept;      // 9
NOLAPI InfoPacket* NolCreateEmulUniqQueryInfo(PrnInfoEx* record, DWORD tag, DWORD emulation,
                                              DWORD reserved) noexcept;                                        // 10
NOLAPI BOOL NolSetCentroDataTo(InfoPacket* replyTree, DWORD reserved, PrnInfoEx* record, DWORD tag) noexcept;  // 11
NOLAPI BOOL NolGetDllVersion(DllVersionRecord* record) noexcept;                                               // 12
NOLAPI BOOL NolGetPeripheralProfile(DWORD functionType, PeripheralProfile* profile, DWORD* size) noexcept;     // 13
NOLAPI BOOL NolSetLocale(LPCSTR code) noexcept;                                                                // 14
