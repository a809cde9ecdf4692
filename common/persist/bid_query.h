// The device option query: the printer's installed trays, options, paper, media and
// memory asked for through the bidirectional-communication provider and written into
// the printer-option items, and the tables that map the device's codes.
#pragma once

#include "common/persist/persist.h"
#include "interfaces/solva_api.h"

// Caller flags of the query.
#define BID_FLAG_STATE 0x1u          // the caller hands its settings state
#define BID_FLAG_VERSIONS_ONLY 0x2u  // read the version block only
#define BID_FLAG_NO_OLD_PROVIDER 0x4u
#define BID_FLAG_OLD_PROVIDER 0x8u   // the Windows 9x provider may be loaded

// Driver-API statuses of a failed provider call.
#define BID_STATUS_FAILED 200u
#define BID_STATUS_ACCESS 201u
#define BID_STATUS_BAD_DEVICE 202u

// The settings INI switch of the display language's section: 1 (or absent) is on.
BOOL BidIniSwitchOn(SettingsContext* ctx, LPCWSTR key);
BOOL BidIsModelSupported(SettingsContext* ctx);
BOOL DevIsBidiModelCheckOn(SettingsContext* ctx);

int BidRefreshDeviceOptions(SettingsContext* ctx, BOOL queryWanted);
int BidQueryDeviceQuiet(SettingsContext* ctx);
int BidQueryDeviceForState(SettingsContext* ctx, void* state);
// 1 on success or when no query is needed, 0 on failure.
int BidQueryDeviceConfiguration(SettingsContext* ctx, void* state, DWORD flags);
int BidUpdateSupportFlag(SettingsContext* ctx);
int BidProbeApiProvider(SettingsContext* ctx, DWORD flags);
int BidRunDeviceQuery(DWORD osKind, DWORD flags, SettingsContext* ctx);
void* BidNoSavedState(SettingsContext* ctx, void* state);

// The reads of one query; api, session and query handle are those of the running query.
int BidReadDeviceOptions(const BidiApiTable* api, HANDLE session, HANDLE query, SettingsContext* ctx);
int BidReadDeviceExtras(const BidiApiTable* api, HANDLE session, HANDLE query, SettingsContext* ctx);
int BidReadDeviceBlocks(const BidiApiTable* api, HANDLE session, HANDLE query, SettingsContext* ctx);
int BidReadDeviceBlock(const BidiApiTable* api, HANDLE session, HANDLE query, SettingsContext* ctx);

// Stores the driver-API status of the thread's last error in the context's handle
// record (not in the interface module).
void BidRecordError(SettingsContext* ctx, DWORD error);
DWORD BidMapError(DWORD error);

// The first field of the first row with the code; 0 when none.
WORD BidFindItemByCode(int32_t code, const BidiCodeRow* table);
BOOL BidIsFinisherCode(int32_t code);
const BidiCodeRow* BidGetTrayFieldMap(void);
const BidiCodeRow* BidGetTrayOrientMap(void);
const BidiCodeRow* BidGetTrayPaperMap(void);
const BidiCodeRow* BidGetTrayMediaMap(void);
const BidiCodeRow* BidGetTrayLockMap(void);
const BidiCodeRow* BidGetTrayBinMap(void);
const BidiCodeRow* BidGetTrayFieldMapOverride(void);
const BidiCodeRow* BidGetTrayOrientMapOverride(void);
const BidiCodeRow* BidGetTrayPaperMapOverride(void);
const BidiCodeRow* BidGetTrayMediaMapOverride(void);
const BidiCodeRow* BidGetTrayLockMapOverride(void);
const BidiCodeRow* BidGetTrayBinMapOverride(void);
const BidiCodeRow* BidGetPaperCodeMap(void);
const BidiCodeRow* BidGetPaperCodeMapRotated(void);
const BidiCodeRow* BidGetMediaCodeMap(void);
// The preferred order of the cover, mark and reverse-cover trays; ends with 0.
const int32_t* BidGetPreferredTrayOrder(void);
