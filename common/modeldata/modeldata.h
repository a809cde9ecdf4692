// Model data and platform utilities of the common library: what other folders may call.
#pragma once

#include "platform/win32.h"

struct SettingsContext;

// The module a copy of the common library is linked into. A few operations differ
// by module; the flavour is fixed at link time and switchable in tests.
enum CmnFlavour {
    CMN_FLAVOUR_UI = 1,        // vdlxui: printer interface
    CMN_FLAVOUR_RENDER = 2,    // vdlxgr: printer graphics
    CMN_FLAVOUR_SETTINGS = 3,  // vdlxexc: settings for outside programs
};

CmnFlavour CmnGetFlavour(void);
void CmnSetFlavourForTest(CmnFlavour flavour);

// Path buffers hold this many UTF-16 characters, the terminator included.
#define CMN_PATH_CCH 260

// ---- Module start-up and process locks ----

// Process locks: 1 guards table 1 of the context cache, 2 guards table 2.
#define CMN_LOCK_CACHE_1 1
#define CMN_LOCK_CACHE_2 2

// Process attach: empties the context cache and creates both locks. A second call
// (the rendering module's driver enable) keeps the locks and cached contexts it finds.
// Answers the creation result of lock 2.
BOOL CmnInitProcessLocks(void);
// Process detach: deletes the locks that exist and closes the global mutex handle.
void CmnFreeProcessLocks(void);
// What the settings and rendering modules do for the library at process attach and
// detach (detach: model images, then every cached context, then the locks).
void CmnProcessAttach(void);
void CmnProcessDetach(void);

// Ids other than 1 and 2 do nothing. A lock not created yet is created on entry.
void CmnEnterLock(int lockId);
void CmnLeaveLock(int lockId);

// The shared mutex "Global\VdlxMutexTse": everyone may wait on and release it,
// only the system and administrators may change it. Null on failure.
[[nodiscard]] HANDLE StgCreateGlobalMutex(void);
// Waits without a time limit unless the context opted out (open flag 0x100).
// Re-entrant for the owning thread; a mutex that cannot be made leaves it a no-op.
void CmnAcquireGlobalMutex(SettingsContext* ctx);
void CmnReleaseGlobalMutex(SettingsContext* ctx);

// Holds the global mutex for a scope (released on every path).
class CmnGlobalMutexHold {
public:
    explicit CmnGlobalMutexHold(SettingsContext* ctx) : ctx_(ctx) { CmnAcquireGlobalMutex(ctx_); }
    ~CmnGlobalMutexHold() { CmnReleaseGlobalMutex(ctx_); }
    CmnGlobalMutexHold(const CmnGlobalMutexHold&) = delete;
    CmnGlobalMutexHold& operator=(const CmnGlobalMutexHold&) = delete;

private:
    SettingsContext* ctx_;
};

// ---- System tests ----

BOOL CmnIsNt5OrLater(void);  // cached per process; a failed query counts as older
BOOL CmnIsVistaOrLater(void);
BOOL CmnIsWin9x(void);
BOOL CmnIsWin98OrMe(void);
BOOL CmnIsServerClassSystem(void);
// Server-class systems with a printer ask the printer's "Trume.dll"; others the suite mask.
BOOL CmnIsTerminalServer(HANDLE printer);
BOOL CmnIsTerminalServerCached(HANDLE printer);  // the first answer, kept per process
BOOL CmnIsAdminCtx(SettingsContext* ctx);
BOOL CmnIsAdministrator(void);
// Forgets the per-process answers of the NT 5 and terminal-server tests (tests only).
void CmnResetSystemCachesForTest(void);

// ---- Text conversion in the system ANSI code page ----

// ANSI to UTF-16 into at most length characters (length < 1: the text's length + 1);
// the result is always terminated. Answers the buffer.
LPWSTR CmnAnsiToWide(LPWSTR dst, LPCSTR src, int length);
// srcBytes ANSI bytes (no terminator needed) into at most dstCch - 1 characters and a
// terminator. Answers the characters written.
int CmnAnsiToWideN(LPWSTR dst, int dstCch, LPCSTR src, int srcBytes);
// UTF-16 to ANSI into at most length bytes (length < 1: the text's length + 1); the
// buffer is zeroed first and the result is always terminated, cut at a whole character.
LPSTR CmnWideToAnsi(LPSTR dst, LPCWSTR src, int length);

// ---- Path builders ----
// Each answers its destination. A null destination or name, or a zero capacity,
// leaves the destination untouched; any other failure empties it. A path that does
// not fit is never cut.

LPWSTR CmnBuildSettingsPath(LPWSTR dst, DWORD capacity, LPCWSTR name, SettingsContext* ctx);
LPWSTR CmnBuildWindowsPath(LPWSTR dst, DWORD capacity, LPCWSTR name);
LPWSTR CmnBuildSystemPath(LPWSTR dst, DWORD capacity, LPCWSTR name);
// The printer's driver folder (ending in "\") followed directly by name. The
// destination is kept as it was when the driver information cannot be read.
LPWSTR CmnBuildDriverPath(LPWSTR dst, DWORD capacity, LPCWSTR name, HANDLE printer);
// Leading "..\" groups resolved against the system folder.
LPWSTR CmnBuildSystemRelativePath(LPWSTR dst, DWORD capacity, LPCWSTR path);
LPWSTR CmnBuildSystemRootPath(LPWSTR dst, DWORD capacity, LPCWSTR rest);
LPWSTR CmnBuildSystemDrivePath(LPWSTR dst, DWORD capacity, LPCWSTR rest);

// Marker expansion in place: "%windir%", "%sysdir%", "..\", ".\" and bare names.
// Mode 1 places names in the driver and settings folders on NT 5 and later.
BOOL CmnExpandPath(LPWSTR path, DWORD capacity, int mode, SettingsContext* ctx);
BOOL CmnExpandFilePath(LPWSTR path, DWORD capacity, SettingsContext* ctx);
// "%SYSTEMDRIVE%" and "%SYSTEMROOT%"; absolute paths pass, anything else is false.
BOOL CmnExpandSystemPath(LPWSTR path, DWORD capacity, SettingsContext* ctx);
BOOL CmnIsCompanionFileUsable(LPCWSTR path, SettingsContext* ctx);

// ---- Files ----

BOOL CmnIsAbsolutePath(LPCWSTR path);
BOOL CmnFileExists(LPCWSTR path);
// True when the file was deleted.
BOOL CmnDeleteFile(LPCWSTR path);
BOOL CmnCopyFile(LPCWSTR source, LPCWSTR target, BOOL failIfExists);
// Mode 0: same last-write time; mode 1: the second is not older. False when either
// file cannot be opened or for any other mode.
BOOL CmnCompareFileTimes(LPCWSTR first, LPCWSTR second, int mode);
// The bytes actually read or written, -1 when the call fails.
[[nodiscard]] int CmnReadFileBytes(HANDLE file, void* buffer, DWORD count);
[[nodiscard]] int CmnWriteFileBytes(HANDLE file, const void* buffer, DWORD count);
BOOL CmnSyncDriverFileToSystemDir(LPCWSTR name, LPCWSTR sourceName, int mode, SettingsContext* ctx);
BOOL CmnSyncDriverFile(LPCWSTR target, LPCWSTR sourceName, int mode, SettingsContext* ctx);
BOOL CmnSyncDriverFileEx(LPCWSTR target, LPCWSTR sourceName, int mode, SettingsContext* ctx, int compareMode);

// ---- File-name parts (the file-name part is the text behind the last "\") ----

LPCWSTR CmnGetFileNamePart(LPCWSTR path);
LPCWSTR CmnGetFileExtension(LPCWSTR path, int* length);
LPCWSTR CmnGetBaseNamePart(LPCWSTR path, int* length);
inline LPWSTR CmnGetFileNamePart(LPWSTR path) {
    return const_cast<LPWSTR>(CmnGetFileNamePart(static_cast<LPCWSTR>(path)));
}
inline LPWSTR CmnGetFileExtension(LPWSTR path, int* length) {
    return const_cast<LPWSTR>(CmnGetFileExtension(static_cast<LPCWSTR>(path), length));
}
BOOL CmnHasShortExtension(LPCWSTR path);
int CmnIsDataFileName(LPCWSTR path);
// Copies source and replaces its extension; fails (dst emptied) when it does not fit.
BOOL CmnChangeExtension(LPWSTR dst, LPCWSTR source, LPCWSTR extension, DWORD capacity);
BOOL CmnChangeExtToQsq(LPWSTR dst, LPCWSTR source, DWORD capacity);
BOOL CmnBuildQsrPath(LPWSTR dst, LPCWSTR name, DWORD capacity, SettingsContext* ctx);
// Behind the next line feed; at the terminator it steps over the zero too.
LPCSTR CmnSkipLine(LPCSTR text, DWORD* count);

// ---- INI access: section names cleaned, every write flushed ----

UINT CmnIniGetInt(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);
DWORD CmnIniGetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR dst, DWORD capacity,
                      LPCWSTR file);
BOOL CmnIniWriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
// "[" and "]" become ",". Answers the name.
LPWSTR CmnCleanSectionName(LPWSTR name);

// ---- Settings folders and the printer's files ----
// Folder operations answer the length in characters, 0 on failure.

DWORD CmnGetSystemDir(LPWSTR buffer, DWORD capacity, SettingsContext* ctx);
DWORD CmnGetSettingsFolder(LPWSTR buffer, DWORD capacity, SettingsContext* ctx);
DWORD CmnGetSettingsFolderForPrinter(LPWSTR buffer, DWORD capacity, HANDLE printer);
DWORD CmnGetCommonSettingsFolder(LPWSTR buffer, DWORD capacity, SettingsContext* ctx);
DWORD CmnGetCommonSettingsFolderForPrinter(LPWSTR buffer, DWORD capacity, HANDLE printer);
DWORD CmnGetUserSettingsFolder(LPWSTR buffer, DWORD capacity);
DWORD CmnGetUserSettingsFolderCtx(LPWSTR buffer, DWORD capacity, SettingsContext* ctx);
BOOL CmnGetUserProfileDir(LPWSTR buffer, DWORD capacity);
BOOL CmnGetLocalAppDataLowDir(LPWSTR buffer, DWORD capacity);

// These answer buffers of the context's SettingsState (null without a state).
LPWSTR CmnGetPrinterName(SettingsContext* ctx);
LPWSTR CmnGetDriverName(SettingsContext* ctx);
LPWSTR CmnGetUiLanguageCode(SettingsContext* ctx);
LPWSTR CmnGetHelpLanguageCode(SettingsContext* ctx);
LPWSTR CmnGetSettingsIniPath(SettingsContext* ctx);
LPWSTR CmnGetModelIniPath(SettingsContext* ctx);
// The driver folder with a trailing "\"; the result of the next three stays valid
// only until the next call of any of them on the context.
LPWSTR CmnGetDriverDir(SettingsContext* ctx);
LPWSTR CmnGetUiResourcePath(SettingsContext* ctx);
LPWSTR CmnGetDriverFilePath(SettingsContext* ctx, LPCWSTR fileName);
BOOL CmnIsJapaneseUiResource(SettingsContext* ctx);
// The driver folder of a printer (else the system's spool folder) with a trailing "\"
// into dst of capacity characters; null for a null dst. A folder that cannot be
// found or does not fit leaves dst empty; a zero capacity leaves it alone.
LPWSTR CmnGetDriverDirForPrinter(HANDLE printer, LPWSTR dst, DWORD capacity);
// The settings INI path for ExcGetIniFileName into dst of capacity characters: mode 1
// the per-user folder, else the printer's settings folder. False (dst emptied) when
// the folder is unknown or the path does not fit; a zero capacity leaves dst alone.
BOOL CmnGetIniFileNameForApi(LPWSTR dst, DWORD capacity, int mode, HANDLE printer);

// ---- Registry and printer data used by the folders ----

BOOL CmnRegReadHklm(LPCWSTR keyPath, LPCWSTR valueName, void* buffer, DWORD bytes);
BOOL CmnRegReadDrvValue(LPCWSTR valueName, void* buffer, DWORD bytes);
BOOL CmnGetPrinterData(HANDLE printer, void* buffer, DWORD bytes, LPCWSTR valueName);
// The settings folder named by a printer-data value: 1 found, 0 not usable,
// -1 no memory or no per-user folder.
int CmnGetPrinterDataFolder(HANDLE printer, LPCWSTR valueName, LPWSTR dst, DWORD capacity);

// ---- Condition chains ----

struct ConditionChain;
// The value of an item as a chain compares it: its stored value as an unsigned
// 32-bit number.
using MdlItemValueFn = DWORD (*)(void* user, WORD item);
// Whether a chain holds on the values `value` gives (1 for an empty chain). Flags of
// a term: 2 joins it with the next by AND, 0 ends an alternative, 1 makes it a
// required term that closes a clause.
BOOL MdlWalkConditionChain(const ConditionChain* first, MdlItemValueFn value, void* user);
// The same on the context's current item values.
BOOL MdlEvalConditionChain(SettingsContext* ctx, const ConditionChain* first);

// ---- Model description compiler ----
#include "common/modeldata/model_compile.h"
