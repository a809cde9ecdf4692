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

// ---- Rules of settings files: [disable], [condition] and companion files ----

// A term's option: 1 disabled, 0 not, -1 not an option name.
typedef int (*CmnConditionTermTest)(LPCSTR name, void* data);
// The next term of a rule: optional "!", a name (cut to the buffer, always
// terminated) and an optional "|" or "&" (and), blanks and tabs skipped. Answers the
// characters consumed; 0 when the text or an output is missing.
int CmnParseConditionTerm(LPCSTR text, LPSTR name, DWORD nameCapacity, int32_t* negate, int32_t* andNext);
// A rule read left to right without precedence; a term holds when its option is
// disabled ("!": not disabled); a name that is not an option is false either way.
int CmnEvalConditionText(LPCSTR text, CmnConditionTermTest test, void* data);
// The groups "ConditionOption<g>_<a>" of the file's [condition]: every group that has
// an alternative 0 needs one alternative that holds. 1 when the file passes.
int CmnEvalFileRules(LPCWSTR path, CmnConditionTermTest test, void* data);
// The same on the options of the model's "QDV_ConditionOption" setting; a model
// without that setting lets every file pass.
int CmnEvalFileConditions(LPCWSTR path, SettingsContext* ctx);
// 0 when the file's [disable] has a non-zero value under the driver's name.
int CmnIsFileEnabledForDriver(LPCWSTR path, SettingsContext* ctx);
// While item 540 is on: only "qsr" and "qsd" files whose watermark key (the key of
// item 60, in the list section or the language section) is 0.
int CmnIsFileAllowedForModel(LPCWSTR path, SettingsContext* ctx);
// Which test of the three (in this order) refuses a settings file.
enum CmnFileRule {
    CMN_FILE_PASSES = 0,
    CMN_FILE_NOT_FOR_DRIVER = 1,
    CMN_FILE_CONDITIONS_FAIL = 2,
    CMN_FILE_NOT_FOR_MODEL = 3,
};
CmnFileRule CmnCheckSettingsFile(LPCWSTR path, SettingsContext* ctx);
// Adds the file to the preset index (with flag 0x40 only when it passes its rules);
// an empty name becomes "NoName". 1 when added, 0 when refused or the index is full.
int CmnAddSettingsFileEntry(void* ignored, LPCWSTR path, LPCWSTR name, LPCWSTR comment, DWORD flags,
                            SettingsContext* ctx);
// The printer's section of the file has "QstVersion".
int CmnHasQstVersion(LPCWSTR path, SettingsContext* ctx);
// The target takes the source's [condition] and [disable] (a missing one is removed),
// the source's settings (user-list section) and its "Readonly" of the language
// section; the context's settings are as before afterwards. 0 when nothing was done.
int CmnCopyRuleSections(LPCWSTR target, LPCWSTR source, DWORD flags, SettingsContext* ctx);
BOOL CmnGetQsrPathInSettingsFolder(LPWSTR dst, LPCWSTR name, DWORD capacity, SettingsContext* ctx);
// The driver folder and the name's file-name part, with the extension "qsd" (flag 4)
// or "qsq" (flag 0x10); a path that does not fit the capacity leaves dst empty.
BOOL CmnGetQsdQsqPathInDriverDir(LPWSTR dst, LPCWSTR name, DWORD capacity, DWORD flags, SettingsContext* ctx);
BOOL CmnGetQsqPathInDriverDir(LPWSTR dst, LPCWSTR name, DWORD capacity, SettingsContext* ctx);
BOOL CmnChangeExtToQsd(LPWSTR dst, LPCWSTR source, DWORD capacity);
// The header line "[name]" (without regard to case) within the first length bytes of
// an INI text; with sectionLength, the bytes up to the next header line or the end.
LPCSTR CmnFindIniImageSection(LPCSTR name, LPCSTR text, int32_t length, int32_t* sectionLength);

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

// ---- Registry and printer data ----

// Reads open their key with query access only, so that a standard user reads what
// an administrator wrote.
BOOL CmnRegReadHklm(LPCWSTR keyPath, LPCWSTR valueName, void* buffer, DWORD bytes);
BOOL CmnRegReadDrvValue(LPCWSTR valueName, void* buffer, DWORD bytes);
// Kind 2: the job binder ("INSTALL_COUNT"); kind 8: the preview ("VERSION"). True
// when the value reads non-zero; any other kind is false.
BOOL CmnIsZavudoziRozInstalled(int kind, SettingsContext* ctx);
// The per-user "Enabled" switch: out 2 for 1, 1 for 0, 0 for anything else or when it
// cannot be read. True when the value was read.
BOOL CmnReadDriverSettingsEnabled(DWORD* out);
// Item 1170 from the "Enabled" switch, only while global feature bit 1 is on.
void CmnLoadDriverSettingsEnabled(SettingsContext* ctx);

// False for a null buffer, a zero size or a null name.
BOOL CmnGetPrinterData(HANDLE printer, void* buffer, DWORD bytes, LPCWSTR valueName);
BOOL CmnSetPrinterDataBinary(HANDLE printer, const void* data, DWORD bytes, LPCWSTR valueName);
BOOL CmnSetPrinterDataTyped(HANDLE printer, const void* data, DWORD bytes, DWORD type, LPCWSTR valueName);
BOOL CmnGetHelpFileName(LPWSTR buffer, DWORD bytes, SettingsContext* ctx);
// The settings folder named by a printer-data value: 1 found, 0 not usable,
// -1 no memory or no per-user folder.
int CmnGetPrinterDataFolder(HANDLE printer, LPCWSTR valueName, LPWSTR dst, DWORD capacity);
// PRINTER_INFO_n in a new block (the caller frees it with GlobalFree); null on failure.
void* CmnAllocPrinterInfo(HANDLE printer, DWORD level);
// The printer's stored DEVMODE into the context's DriverDevmode, when it is one of this
// layout (220 public and 1,016 private bytes, inside the spooler's block).
BOOL CmnCopyStoredDevmode(SettingsContext* ctx);
// The stored DEVMODE, taken only when its private part is of this driver and size.
BOOL CmnLoadPrinterDevmode(SettingsContext* ctx);

// ---- Lock data, custom media and the user-information file ----

// "LockDefaultData" (exactly one settings buffer) into the DefaultsBuffer, and back.
// The image never carries font-list references of a process.
BOOL CmnReadLockDefaultData(HANDLE printer, SettingsContext* ctx);
BOOL CmnWriteLockDefaultData(HANDLE printer, SettingsContext* ctx);
// Forces the values of the administrator locks that are on onto their items, then
// broadcasts command 312. False at the first lock value that cannot be read.
BOOL CmnApplyLockData(HANDLE printer, SettingsContext* ctx);
#define CMN_CUSTOM_MEDIA_RECORD_SIZE 268
BOOL CmnResetCustomMediaItems(HANDLE printer, SettingsContext* ctx);
BOOL CmnSaveCustomMedia(HANDLE printer, SettingsContext* ctx);
// The stored count is outside input: only rows that the records read, item 1493 and
// the slot table all hold are taken.
BOOL CmnLoadCustomMedia(HANDLE printer, SettingsContext* ctx);
// Items 1169-1184 from the user-information file named by the model INI.
void CmnLoadUserInfoFunctions(SettingsContext* ctx);

// ---- INI text held in memory ----

// An IniImage: the bytes of a whole file with one zero byte behind them. A line ends
// with LF (a CR in front of it is tolerated); "[name]" at the start of a line begins a
// section; a key line is name "=" value with no blanks. Names compare without regard
// to case; names longer than 521 ANSI bytes are never found.
//
// Null for a path that is not absolute on a drive ("X:"), or on any failure. A missing
// file is created empty. A non-zero flag refuses files shorter than 65,536 bytes.
[[nodiscard]] LPSTR CmnLoadIniImage(LPCWSTR path, int flag);
BOOL CmnFreeIniImage(LPSTR image);
// The start of the line behind the section's header (the end of the text when it has
// none); null when the section is absent or the image is null.
LPCSTR CmnIniImageFindSection(LPCWSTR section, LPCSTR image);
// The key's value (at most capacity - 1 bytes) in dst; answers the bytes taken, or the
// length of the default when the key is not found. The search starts at the line
// that the caller's position (an offset from the section start) names, wraps once to
// the section start, and leaves the position behind the line it found, so keys read
// in their written order take one line step each.
WORD CmnIniImageGetString(LPCWSTR key, LPCWSTR defaultValue, LPWSTR dst, DWORD capacity, LPCSTR section,
                          DWORD* position);
// The decimal value of the key (as _wtoi reads it), or the default when it is absent
// or empty.
int CmnIniImageGetInt(LPCWSTR key, int defaultValue, LPCSTR section, DWORD* position);

// The text of one section being written: grows as lines are added, always terminated.
struct CmnIniText {
    LPSTR bytes;
    DWORD capacity;
};
#define CMN_INI_TEXT_INITIAL 32768
// 32,768 zero bytes to begin with; false without memory.
BOOL CmnIniTextInit(CmnIniText* text);
void CmnIniTextFree(CmnIniText* text);
// Append "[name]" and a line end at the position and advance it; an empty name adds
// nothing. False for a null argument, or when the text cannot grow (nothing added).
BOOL CmnIniImageAddSection(DWORD* position, LPCWSTR name, CmnIniText* text);
// Append key "=" value and a line end. Line breaks inside the key or the value are
// dropped, so that no text can start a key or a section of its own. An empty key adds
// nothing.
BOOL CmnIniImageAddKey(DWORD* position, LPCWSTR key, LPCWSTR value, CmnIniText* text);
// Where the named section stands in a file's bytes: begin is its header line, end the
// next section's header or the size. False (both set to size) when it is absent.
BOOL CmnIniLocateSection(LPCSTR bytes, DWORD size, LPCWSTR section, DWORD* begin, DWORD* end);
// Rewrites the file with the new section text first, then the old content in front of
// the old section and behind it. The old file is replaced only once the new one is
// completely written: on any failure it stays as it was, the result is false and the
// system error code is the last error and the context's last status.
BOOL CmnIniFileReplaceSection(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, LPCSTR text, DWORD length);
// Sets the keys of the key lines in the section as writing each with the profile
// functions would (a line of the same key is replaced, the other lines stay), in one
// rewrite of the file like CmnIniFileReplaceSection.
BOOL CmnIniFileMergeSection(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, LPCSTR keys, DWORD length);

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

// ---- Model description compiler and the compiled model image ----
#include "common/modeldata/model_compile.h"
#include "common/modeldata/model_image.h"

// ---- Model node queries ----
// Nodes, option records, value records, rules, option rules and printable-area
// entries of the context's relocated image are handed around as byte addresses and
// read with the accessors below: records behind a paper array may stand at any even
// offset, so no typed pointer to them is ever formed. No query changes the image.

inline const BYTE* MdlNodeNext(const BYTE* node) { return MdlGetLink(node, MDL_NODE_NEXT); }
inline const BYTE* MdlNodeCommands(const BYTE* node) { return MdlGetLink(node, MDL_NODE_COMMANDS); }
inline const BYTE* MdlNodeRule(const BYTE* node) { return MdlGetLink(node, MDL_NODE_RULE); }
// The first option record of list kinds, or the value record.
inline const BYTE* MdlNodeData(const BYTE* node) { return MdlGetLink(node, MDL_NODE_DATA); }
inline SHORT MdlNodeKey(const BYTE* node) { return MdlGet<SHORT>(node, MDL_NODE_KEY); }
inline SHORT MdlNodeVariant(const BYTE* node) { return MdlGet<SHORT>(node, MDL_NODE_VARIANT); }
inline WORD MdlNodeItemId(const BYTE* node) { return MdlGet<WORD>(node, MDL_NODE_ITEM); }
inline WORD MdlNodeKindWord(const BYTE* node) { return MdlGet<WORD>(node, MDL_NODE_KIND); }
inline SHORT MdlNodeDefaultPosition(const BYTE* node) { return MdlGet<SHORT>(node, MDL_NODE_DEFAULT); }
inline const BYTE* MdlOptionNext(const BYTE* option) { return MdlGetLink(option, MDL_OPTION_NEXT); }
inline WORD MdlOptionValue(const BYTE* option) { return MdlGet<WORD>(option, MDL_OPTION_VALUE); }
inline LPCSTR MdlOptionCommand(const BYTE* option) {
    return reinterpret_cast<LPCSTR>(MdlGetLink(option, MDL_OPTION_COMMAND));
}
inline LONG MdlPageWidth(const BYTE* option) { return MdlGet<LONG>(option, MDL_PAGE_WIDTH); }
inline LONG MdlPageLength(const BYTE* option) { return MdlGet<LONG>(option, MDL_PAGE_LENGTH); }
// The minimum and maximum of a Numeric node's value record.
inline LONG MdlNumericDefault(const BYTE* value) { return MdlGet<LONG>(value, offsetof(NumericValue, defaultValue)); }
inline LONG MdlNumericMinimum(const BYTE* value) { return MdlGet<LONG>(value, offsetof(NumericValue, minimum)); }
inline LONG MdlNumericMaximum(const BYTE* value) { return MdlGet<LONG>(value, offsetof(NumericValue, maximum)); }
inline const BYTE* MdlRuleNext(const BYTE* rule) { return MdlGetLink(rule, MDL_RULE_NEXT); }
inline SHORT MdlRuleKey(const BYTE* rule) { return MdlGet<SHORT>(rule, MDL_RULE_KEY); }
inline const BYTE* MdlRuleOptions(const BYTE* rule) { return MdlGetLink(rule, MDL_RULE_OPTIONS); }
inline const BYTE* MdlOptionRuleNext(const BYTE* entry) { return MdlGetLink(entry, MDL_OPTION_RULE_NEXT); }
inline SHORT MdlOptionRuleValue(const BYTE* entry) { return MdlGet<SHORT>(entry, MDL_OPTION_RULE_VALUE); }

// A node kind word without its Identity and TypeUnknown flags.
inline WORD MdlKindOf(WORD kindWord) { return WORD(kindWord & ~MDL_KIND_FLAGS); }
// Kinds whose data is an option list: low byte 1 (PickOne, PickPage, PickSlot, FontTbl) or 2.
inline BOOL MdlIsListKind(WORD kindWord) { return (kindWord & 0xff) == 1 || (kindWord & 0xff) == 2; }

// The node of a setting: id 0 none; ids 1-696, 10001-10434 and 697-1542 from the
// header's slot of the id; any other id the first node of the node list with it.
// Null without an image or node.
const BYTE* MdlFindNode(WORD itemId, SettingsContext* ctx);
// The rule of the node MdlFindNode finds; null without a node or rule.
const BYTE* MdlFindNodeRule(WORD itemId, SettingsContext* ctx);
// The first node of the node list with the symbol key; null without one or an image.
const BYTE* MdlFindNodeByKey(SHORT key, SettingsContext* ctx);
const BYTE* MdlGetNodeByKey(SHORT key, SettingsContext* ctx);
// The node to use for a setting: MdlFindNode, except for the free sizes 340 and 341,
// whose active node is found with item 1019 set to 1 for the while (restored after).
const BYTE* MdlGetItemNode(WORD itemId, SettingsContext* ctx);
// Flag 1: a node that is not disabled, flag 2: not hidden (the rule's own programs,
// option 0). The slot's node when it passes, else the first node of the list with the
// item id and variant 0 that passes; null when none does. No flag: MdlFindNode.
const BYTE* MdlFindActiveNode(WORD itemId, SettingsContext* ctx, DWORD flags);
// MdlGetItemNode of the item at a position of the context's item table.
const BYTE* MdlGetNodeOfItemAt(SettingsContext* ctx, int position);
// Whether MdlGetItemNode of the id depends on the settings (the free sizes 340 and
// 341); for every other id it is MdlFindNode, fixed by the image alone.
BOOL MdlItemNodeVaries(WORD itemId);

// The kind without bits 12 and 13, and the whole kind word; 0 without a node.
WORD MdlGetNodeKind(WORD itemId, SettingsContext* ctx);
WORD MdlGetNodeKindFlags(WORD itemId, SettingsContext* ctx);
// The default value: the option value at the default position of list kinds (low
// byte 1), the default of Boolean, Numeric and String nodes; 0 for anything else.
DWORD MdlGetNodeDefault(WORD itemId, SettingsContext* ctx);
// The same straight from an image header (the header's slots, else its node list,
// also for id 0).
DWORD MdlGetImageNodeDefault(WORD itemId, const CompiledModelHeader* header);
// The option list or value record; the default position goes to the optional out
// argument for kinds with bit 0 set.
const BYTE* MdlGetNodeData(WORD itemId, SettingsContext* ctx, SHORT* defaultPosition);
// -1 without a node, 0 for Boolean, Numeric and String, else the number of options.
int MdlGetOptionCount(WORD itemId, SettingsContext* ctx);
// Records reachable through the next links (0 for null).
int MdlCountList(const BYTE* list);

// The first rule of the header's rule list with the key; null without one.
const BYTE* MdlFindRuleByKey(SHORT key, SettingsContext* ctx);
// The first OptionRule of the rule for the option value; null without one.
const BYTE* MdlFindOptionCondition(const BYTE* rule, SHORT optionValue);

// Pages and papers, from the node in the slot of item 8; 1 on success, 0 on failure.
// Sizes are in tenths of a millimetre; areas and margins in dots of the resolution.
BOOL MdlGetPrintableArea(SettingsContext* ctx, RECT* rect, LONG margins[2], WORD paperOption);
// Width and length of the page option whose value is the value code of the item
// (item 0: of the page node's own setting), swapped in landscape.
BOOL MdlGetPaperDims(SettingsContext* ctx, LONG out[2], WORD itemId);
BOOL MdlGetPageSizeDims(SettingsContext* ctx, LONG out[2]);
BOOL MdlGetOutputPaperDims(SettingsContext* ctx, LONG out[2]);
BOOL MdlGetCustomPageDims(SettingsContext* ctx, LONG out[2], WORD paperId);
BOOL MdlGetCustomOutputDims(SettingsContext* ctx, LONG out[2], WORD paperId);
// Mode 1 the page, mode 0 the output paper.
BOOL MdlGetCustomPaperDims(SettingsContext* ctx, LONG out[2], WORD paperId, int mode);
// The stored paper id of the page option of that size (either way round; within 17
// when tolerant), or 0. User and custom sizes and ids not allowed for item 46 are
// passed over.
WORD MdlFindPaperIdBySize(SettingsContext* ctx, SHORT width, SHORT length, SHORT tolerant);

// Records of the font lists; their layout is stored as printer data.
struct FontListEntry {
    int32_t id;
    WCHAR name[32];
};
static_assert(sizeof(FontListEntry) == 68 && offsetof(FontListEntry, name) == 4);
struct FontSubstEntry {
    WCHAR face[32];
    WCHAR deviceFont[32];
};
static_assert(sizeof(FontSubstEntry) == 128 && offsetof(FontSubstEntry, deviceFont) == 64);

// New blocks the caller frees with StgFree; the count goes to the optional out
// argument. Null (count 0) when there are none or memory runs short; without an
// image null with the count untouched.
FontListEntry* MdlGetDeviceFontList(SettingsContext* ctx, LONG* count);
FontListEntry* MdlGetCartridgeFontList(SettingsContext* ctx, LONG* count);
// One record per pair of the first option with pairs of the first FontTbl node;
// null with the count untouched when there is none.
FontSubstEntry* MdlGetFontSubstTable(SettingsContext* ctx, LONG* count);

// ---- Device capability queries ----
// Count results: the entries written (or that would be written for a null output),
// -1 when no answer can be given. Options that the model's conditions disable under
// the current settings are left out; a reported number is the stored value of the
// option's value symbol. Sizes are in tenths of a millimetre.

// DMBIN numbers of the tray options (DC_BINS) and their names, width characters each (DC_BINNAMES).
int MdlGetBinIds(SettingsContext* ctx, WORD* ids, DWORD unused);
int MdlGetBinNames(SettingsContext* ctx, LPWSTR names, ULONGLONG width, DWORD unused);
// DMPAPER numbers (DC_PAPERS), names (DC_PAPERNAMES, width characters each) and sizes
// (DC_PAPERSIZE, {width, length} pairs) of the paper options of the item (8).
int MdlGetPaperIds(SettingsContext* ctx, WORD* ids, WORD itemId);
int MdlGetPaperNames(SettingsContext* ctx, LPWSTR names, ULONGLONG width, WORD itemId);
int MdlGetPaperSizes(SettingsContext* ctx, LONG* sizes, WORD itemId);
// The stored values of the enabled options of a PickOne setting.
int MdlGetOptionValues(SettingsContext* ctx, DWORD* values, WORD itemId);
int MdlQueryOptionValues(SettingsContext* ctx, DWORD* values, WORD itemId);
// Mode 0: x/y dpi pairs (DC_ENUMRESOLUTIONS); mode 1: resolution ids. Never -1: the
// model's default resolution answers when the model lists none.
int MdlEnumResolutions(SettingsContext* ctx, LONG* entries, int mode);
int MdlQueryResolutionIds(SettingsContext* ctx, LONG* ids);

LONG MdlGetLandscapeAngle(SettingsContext* ctx);
LONG MdlGetMaxCopies(SettingsContext* ctx);
// which 4 (DC_MINEXTENT): the smallest custom size, else the largest: (length << 16) | width.
DWORD MdlGetPaperExtent(SettingsContext* ctx, SHORT* pair, int which);
DWORD MdlQueryPaperExtent(SettingsContext* ctx, SHORT* pair, int which);
// The custom size minimum (flag 0) or maximum as {width, length}; 1.
BOOL MdlGetCustomSizeLimit(SettingsContext* ctx, LONG* pair, int flag);
BOOL MdlQueryCustomSizeLimit(SettingsContext* ctx, LONG* pair, int flag);
// The user-size limits of the ModelRecord in 1200-dpi units; nothing when either output is null.
void MdlGetCustomSizeLimits(SettingsContext* ctx, LONG* min, LONG* max);
LONG MdlGetCustomMinWidth(SettingsContext* ctx);
LONG MdlGetCustomMinLength(SettingsContext* ctx);
LONG MdlGetCustomMaxWidth(SettingsContext* ctx);
LONG MdlGetCustomMaxLength(SettingsContext* ctx);
// {min 89, min 90} and {max 89, max 90}; 0 when both outputs are null or a node is not Numeric.
BOOL MdlGetScaleRange(SettingsContext* ctx, SHORT* min, SHORT* max);
// Ranges of items 98/99, 96/97 and 691/692; 0 when every output is null or a needed
// node is not Numeric (the first item's outputs may be written already).
BOOL MdlGetBindingMarginRange(SettingsContext* ctx, LONG* min1, LONG* max1, LONG* min2, LONG* max2);
BOOL MdlGetShiftMarginRange(SettingsContext* ctx, LONG* min1, LONG* max1, LONG* min2, LONG* max2);
BOOL MdlGetCreepMarginRange(SettingsContext* ctx, LONG* min1, LONG* max1, LONG* min2, LONG* max2);
BOOL MdlHasDuplexOption(SettingsContext* ctx);
BOOL MdlIsItemSupported(SettingsContext* ctx, DWORD unused, WORD itemId);

// The resolution table (ResolutionEntry, data/tables.h); lookups take the first row.
struct ResolutionEntry;
const ResolutionEntry* MdlFindResolution(WORD id);
WORD MdlResolutionIdFromDpi(WORD x, WORD y);
WORD MdlResolutionIdFromXDpi(WORD x);
// The first row after the row of the id with that x dpi; 0 when there is none.
WORD MdlNextResolutionIdWithXDpi(WORD x, WORD id);

// ---- Condition programs and option availability ----
// Nodes and rules are byte addresses in the context's relocated image.

struct CustomMediaSlot;
struct PjlCommandRecord;
struct PjlValueEntry;

// The context's evaluation stack: 0, or -1 when it cannot be allocated (top 0).
#define MDL_EVAL_STACK_ENTRIES 256
int MdlAllocEvalStack(SettingsContext* ctx);
void MdlFreeEvalStack(SettingsContext* ctx);
// Push answers the new top, -1 when the stack is full or missing; pop answers the
// entry below the top, 0 when the stack is empty or missing.
int MdlEvalPush(SettingsContext* ctx, int32_t value);
int32_t MdlEvalPop(SettingsContext* ctx);
// The result of a program; 0 for a null program, an item the item table does not
// know, or a run that would leave the stack's bounds. The stack's top is always back
// where it was. Items 723-914, 1259-1418 and 1419-1450 are answered by their owners,
// text items give their length, other items their value code.
int32_t MdlEvalCondition(const ConditionOp* program, SettingsContext* ctx);
// Condition items 1419-1450: 1419 tells that the preview module takes the job.
int MdlEvalCoreHook(SettingsContext* ctx, WORD id);

// Availability. Option 0 asks about the setting as a whole.
int MdlEvalDisable(const BYTE* rule, SHORT optionValue, SettingsContext* ctx);
int MdlEvalHide(const BYTE* rule, SHORT optionValue, SettingsContext* ctx);
int MdlIsOptionDisabled(const BYTE* node, SHORT optionValue, SettingsContext* ctx);
int MdlIsOptionHidden(const BYTE* node, SHORT optionValue, SettingsContext* ctx);
// -1 when the rule list has no rule with the key.
int MdlEvalRuleDisable(SHORT key, SHORT optionValue, SettingsContext* ctx);
int MdlEvalRuleHide(SHORT key, SHORT optionValue, SettingsContext* ctx);
// The driver API's strict form: an option without an option rule counts as disabled.
int MdlEvalDisableStrict(const BYTE* rule, SHORT optionValue, SettingsContext* ctx);
// -1 when the item has no node or its node no rule, else MdlEvalDisableStrict.
int MdlEvalItemCondition(WORD itemId, SHORT optionValue, SettingsContext* ctx);
// The custom-media slot offered as the option value, or null.
const CustomMediaSlot* MdlFindCustomMediaSlot(SHORT optionValue);
// The disable program of the ordinary media type a custom medium quotes, or null.
const ConditionOp* MdlGetQuotedMediaDisable(SettingsContext* ctx, const BYTE* rule, WORD quoteItem);

// Alerts and actions.
// The message key of the first alert of the node's rule whose program holds; 0 for none.
WORD MdlGetConditionalValue(const BYTE* node, SettingsContext* ctx);
WORD MdlFirstAlertKey(const BYTE* firstAlert, SettingsContext* ctx);
// Runs the groups of an action list: 0 at its end, or the dialog id of the first
// dialog action reached. In the interface module an action on item 1018 runs the
// interface command of its value instead of setting the item.
WORD MdlRunActionList(const BYTE* firstGroup, SettingsContext* ctx);
WORD MdlRunNodeActions(const BYTE* node, SettingsContext* ctx);
// Whether the node's rule holds an action list: without one MdlRunNodeActions does
// nothing and answers 0, whatever the settings.
BOOL MdlNodeHasActions(const BYTE* node);
WORD MdlRunRuleActions(SHORT key, int unused, SettingsContext* ctx);

// The chain with its item ids mapped from the installed-option items onto their
// option-support items; elements of other items are passed over.
BOOL MdlEvalMappedConditionChain(SettingsContext* ctx, const ConditionChain* first);

// ---- The PJL command table under the current settings ----

// Usage bits of the queries: see PjlQueryUsage.
const PjlCommandRecord* MdlFindCommandRecord(SettingsContext* ctx, WORD itemId, uint64_t usage);
BOOL MdlIsCommandValueAllowed(SettingsContext* ctx, const PjlCommandRecord* record, const PjlValueEntry* entry);
BOOL MdlIsNupValueAllowedByLock(SettingsContext* ctx, const PjlCommandRecord* record, const PjlValueEntry* entry);
// The allowed values in entry order: 0 done (also with no values), 1 the array is
// missing or too small (the count is set), -1 no memory. Skip-off leaves the off value
// out; entries that are never offered (hidden without a condition) are left out always.
int MdlGetCommandValues(SettingsContext* ctx, WORD itemId, int32_t capacity, int32_t* values, int32_t* count,
                        int skipOff);
int MdlListCommandValues(SettingsContext* ctx, WORD itemId, int32_t capacity, int32_t* values, int32_t* count);
// The names of the allowed values (never-offered entries left out), each with its
// terminator, and one more zero byte:
// 0 done (also with no names), 1 the buffer is missing or too small (the size is set),
// -1 no memory.
int MdlGetCommandValueNames(SettingsContext* ctx, WORD itemId, int32_t capacity, LPSTR buffer, int32_t* size);
// The consistency pass after a command value was applied; answers 0.
int MdlRefreshPaperItems(SettingsContext* ctx);

// The commands whose value an administrator lock fixes.
struct MdlLockedValueRow {
    int16_t commandItem;
    int16_t lockBitItem;
    int16_t lockedValueItem;
};
const MdlLockedValueRow* MdlGetLockedValueTable(void);
int MdlGetLockedValueCount(void);

// ---- Services of the interface and rendering modules ----
// Each module sets its own when it starts; the other modules keep the least forms: a
// command does nothing, a DEVMODE is applied by the settings refresh, a warning is not
// shown, and the pairs of the last font table are deleted from the printer data.
struct CmnUiServices {
    void (*runItemCommand)(SettingsContext* ctx, WORD command);
    void (*applyDevmode)(SettingsContext* ctx, const void* devmode, DWORD flags);
    void (*showWarningWithText)(SettingsContext* ctx, HWND owner, UINT messageId, LPCWSTR text);
    BOOL (*deleteLastFontTables)(HANDLE printer);
};
// Null, or a null entry, puts the least forms back.
void CmnSetUiServices(const CmnUiServices* services);
// Codes 1, 3 and 4 a settings command, 2 a reset, others go to the feature modules.
void UiRunItemCommand(SettingsContext* ctx, WORD command);
// The interface module's application of a DEVMODE (or none: the current settings
// revalidated in place) to its context; flags hold 0x2000008, 0x10000000 keeps item 1010.
void UiApplyDevmode(SettingsContext* ctx, const void* devmode, DWORD flags);
// A warning box with the interface module's message and the text inserted (owner:
// the active window when null).
void UiShowWarningWithText(SettingsContext* ctx, HWND owner, UINT messageId, LPCWSTR text);
// Deletes "TTFontTable%d" and "DevFontTable%d" for n = 1 to the stored
// "LastFontTableNum" (nothing when it is absent or 0). Always 1.
BOOL InstDeleteLastFontTables(HANDLE printer);

struct CmnGrServices {
    BOOL (*mergeDevmodeIntoContext)(SettingsContext* ctx, const void* devmode, DWORD flags);
};
void CmnSetGrServices(const CmnGrServices* services);
// The rendering module's merge of a DEVMODE (or none) into its context: 1, or 0 when
// memory runs out.
BOOL GrMergeDevmodeIntoContext(SettingsContext* ctx, const void* devmode, DWORD flags);
