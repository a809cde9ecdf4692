// System utilities of the common library, what other folders may call: the module's
// flavour and start-up, process locks, system facts, text in the ANSI code page, paths,
// files and file names, INI files and their rules, settings folders, registry and
// printer data, lock data, INI text in memory, and the services the interface and
// rendering modules lend the library.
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
// The flavour of the module that links this copy: each module defines it in a small
// file of its own, linked with the library as vdlxcmn_ui, vdlxcmn_gr or vdlxcmn_exc.
CmnFlavour CmnModuleFlavour(void);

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

// A block of the platform heap (GlobalAlloc), freed when the scope ends.
class CmnGlobalBlock {
public:
    explicit CmnGlobalBlock(void* block) : block_(block) {}
    ~CmnGlobalBlock() {
        if (block_) GlobalFree(block_);
    }
    CmnGlobalBlock(const CmnGlobalBlock&) = delete;
    CmnGlobalBlock& operator=(const CmnGlobalBlock&) = delete;
    template <class T>
    T* As() const {
        return static_cast<T*>(block_);
    }

private:
    void* block_;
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
// Forgets the settings folders the library named, whose files are read only judged
// (tests only: no other thread may read meanwhile).
void CmnForgetDriverFoldersForTest(void);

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

// ---- The driver's folders, held while it works in them ----

// A folder reached from its volume's root one level at a time: each level is opened
// as itself (FILE_FLAG_OPEN_REPARSE_POINT) with list and traverse access, shared for
// reading and writing but not for deletion, checked through its handle (a folder, no
// reparse point) and kept open until the hold ends. Meanwhile no level can be renamed
// or removed, so every call made with a path in or below the folder reaches the
// folder that was checked. The last make levels (CMN_HOLD_MAKE_*) are made when
// missing. A level the thread holds already (a set-up pass holds its folder once) is
// counted again, not opened again. A link met on the way is left as it is, reported
// to the event log once (see CmnForgetReportedEntries) and counted as a refusal
// (CmnFileRefusals), and the hold fails with ERROR_STOPPED_ON_SYMLINK; a missing
// level ERROR_FILE_NOT_FOUND (the last) or ERROR_PATH_NOT_FOUND, a file on the way
// ERROR_DIRECTORY. Holds are the thread's own; ending a hold keeps the last error.
#define CMN_HOLD_MAKE_NONE 0u
#define CMN_HOLD_MAKE_LAST 1u
#define CMN_HOLD_MAKE_ALL 0xFFFFFFFFu
class CmnFolderHold {
public:
    CmnFolderHold() = default;
    explicit CmnFolderHold(LPCWSTR folder, DWORD make = CMN_HOLD_MAKE_NONE) { Hold(folder, make); }
    ~CmnFolderHold();
    CmnFolderHold(const CmnFolderHold&) = delete;
    CmnFolderHold& operator=(const CmnFolderHold&) = delete;
    // Ends what the hold held and holds the folder; false with the last error set.
    bool Hold(LPCWSTR folder, DWORD make = CMN_HOLD_MAKE_NONE);
    bool held() const { return held_; }

private:
    void Release();
    uint64_t levels_ = 0;  // the thread's levels this hold counted
    bool held_ = false;
};

// Every file the common library writes lies in one of the driver's folders (the
// settings folders, the folders set-up makes in them, the driver and system folders),
// which its write primitives hold while they write (CmnHoldFolderOf). A file the
// user chose (a settings file saved through the file dialog, an exported package) is
// the user's own and keeps following links: its writer marks the file's folder so for
// the time it writes. Scopes are the thread's own; an inner one stands for its time.
class CmnUserFolderScope {
public:
    explicit CmnUserFolderScope(LPCWSTR file);
    ~CmnUserFolderScope();
    CmnUserFolderScope(const CmnUserFolderScope&) = delete;
    CmnUserFolderScope& operator=(const CmnUserFolderScope&) = delete;

private:
    LPCWSTR folder_;
    DWORD length_;
};
// Holds the folder of a file about to be written, unless it is the folder the user
// chose (CmnUserFolderScope) or the file is a bare name (the profile functions'
// Windows folder), and with checkFile asks whether the file may be written
// (CmnFileIsUsable). False, with the last error set, when the write must not go on.
bool CmnHoldFolderOf(LPCWSTR file, CmnFolderHold* hold, bool checkFile = true);
// Whether a file of a folder this thread holds may be read or written: opened as
// itself it is a file (or missing), no link, and has this one name. A link, a file of
// several names or an entry no Windows file system holds (a FIFO, a socket, a device)
// is left as it is, reported to the event log once and refused (false, with the last
// error set). A file found usable is judged through a handle that stays open, without
// delete sharing, while the folder stays held: its name then leads to the very file
// judged (the profile functions read and rewrite it), and a refusal stands as long. A
// file of a folder the thread does not hold is not looked at (true). The common
// library's INI writes ask it, its reads CmnJudgeRead.
bool CmnFileIsUsable(LPCWSTR file);
// How a file may be read by its name (CmnJudgeRead).
enum CmnReadVerdict {
    CMN_READ_BY_NAME = 0,  // its name leads to the file judged, or it is none of the driver's
    CMN_READ_MISSING = 1,  // nothing there to read: the read answers as for a missing file
    CMN_READ_REFUSED = 2,  // refused (counted, the last error says why): nothing is read
};
// Judges a file about to be read by its name (the profile reads, a copy's source). A
// file of a folder this thread holds is judged there (CmnFileIsUsable); a file of the
// driver's settings folders (the common settings folder, a served printer's, the
// user's own, as the library named them) outside a hold has its folder held in *hold
// for the read and is judged there: a link on the way or at the file, a file of
// several names, is refused and counted as in a hold. Nothing at the name when it is
// judged answers missing, so that nothing put there afterwards is read. Any other file
// (the driver folder's, one the user chose) is read by name as it stands. The caller
// reads while *hold lasts.
CmnReadVerdict CmnJudgeRead(LPCWSTR file, CmnFolderHold* hold);
// A run of reads that belong together (a dialog's message, a settings-API call, a
// context's build, a document's start): while it lasts, a folder that a read of a
// file of the driver's settings folders holds (CmnJudgeRead) stays held until the run
// ends, so that the run's other reads of files there judge each file once instead of
// holding the folder each for itself. A run that reads nothing there holds nothing.
// Runs are the thread's own and do not nest: an inner one keeps nothing of its own.
class CmnReadRun {
public:
    CmnReadRun();
    ~CmnReadRun();
    CmnReadRun(const CmnReadRun&) = delete;
    CmnReadRun& operator=(const CmnReadRun&) = delete;

private:
    friend CmnReadVerdict CmnJudgeRead(LPCWSTR file, CmnFolderHold* hold);
    // A hold of the run not in use, or null when all are.
    CmnFolderHold* FreeHold();
    // The settings folders a run meets: the common one, the user's, a served printer's.
    CmnFolderHold holds_[3];
};

// How many times a hold refused this thread an entry of the driver's folders: a file
// (CmnFileIsUsable, CmnHandleIsPlainFile) or a folder on the way (CmnFolderHold), each
// refusal the event log is told of (the last refusal's error in *lastError, may be
// null). Work whose writes must land whole or not at all, and every command of the
// modules, compares the count before and after: a refused step answers no error of its
// own to every caller, and a command that met a refusal ends as failed.
DWORD CmnFileRefusals(DWORD* lastError = nullptr);
// The full path of the entry this thread was refused last ("" before any): what a
// command that met a refusal names.
LPCWSTR CmnLastRefusedEntry(void);
// CmnFileIsUsable for a file about to be written through the profile functions, which
// reach it by its name: true only when the file is then held as judged (a missing
// one is made first, as itself, where make allows; with make false a missing file
// answers true with *missing set, and nothing reaches its name). A file of a folder
// the thread does not hold is not looked at (true).
bool CmnFileIsHeldForWrite(LPCWSTR file, bool make, bool* missing = nullptr);
// Whether a handle opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) is a plain file of
// one name and no reparse point; when not, the file is reported once, the refusal
// counted and the last error set (ERROR_STOPPED_ON_SYMLINK for a link,
// ERROR_CANT_RESOLVE_FILENAME for a file of several names).
bool CmnHandleIsPlainFile(HANDLE handle, LPCWSTR file);
// Closes the handle CmnFileIsUsable holds a file by, before the file is replaced,
// moved or deleted (which the handle, not sharing deletion, would refuse); the file is
// judged again at its next use. The last error is kept.
void CmnLetGoOfFile(LPCWSTR file);

// ---- Reports to the machine's Application log ----

// The source name and event id of every report; the text says what happened. A
// folder or file that a hold refused is reported under an id of its own, so that a
// program that watches the log tells its refusals from the driver's other reports.
#define CMN_EVENT_SOURCE u"VDLX"
#define CMN_EVENT_ID 1u
#define CMN_EVENT_ID_REFUSED 2u
// Reports one event of the type given (EVENTLOG_ERROR_TYPE, EVENTLOG_WARNING_TYPE,
// EVENTLOG_INFORMATION_TYPE) with the text as its one insert string. The thread's
// last error is left as it was, so a caller reports a failure and then answers it.
// TRUE when the event was written.
BOOL CmnReportEvent(WORD type, LPCWSTR text);
// A link met where the driver keeps a folder, left as it is; an entry that is no plain
// file where it keeps a file. The last error is kept.
void CmnReportLinkedFolder(LPCWSTR folder);
void CmnReportUnusableFile(LPCWSTR file);
// The holds report each link or unusable file once per process, whichever of the
// driver's modules meets it. This forgets what this module reported, so that the next
// one met is told again (tests).
void CmnForgetReportedEntries(void);

// ---- Files ----

BOOL CmnIsAbsolutePath(LPCWSTR path);
BOOL CmnFileExists(LPCWSTR path);

// The judged opens and changes of the driver's files and folders: each is made with the
// folder it works in held (CmnHoldFolderOf, which a folder the user chose passes), on
// the entry itself, never through a link at its name. The modules reach the files of
// the driver's folders through these and the INI and whole-file calls of this library
// only (scripts/check_layers.py refuses the raw calls elsewhere).
//
// A file opened for its data as CreateFileW opens it (access, share, disposition): a
// plain file of one name, else left as it is, reported once and refused
// (INVALID_HANDLE_VALUE, ERROR_STOPPED_ON_SYMLINK or ERROR_CANT_RESOLVE_FILENAME).
// The handle leads to that file whatever becomes of its name.
HANDLE CmnOpenFile(LPCWSTR path, DWORD access, DWORD share, DWORD disposition);
// An existing entry (a file, a folder or a link as the link) opened as itself with the
// access given, sharing everything: the caller judges it through the handle.
HANDLE CmnOpenEntry(LPCWSTR path, DWORD access);
// The attributes of a file or folder become (old & ~clear) | set (normal when none),
// set through the entry itself; a link or a file of several names is left as it is
// (FALSE, ERROR_STOPPED_ON_SYMLINK or ERROR_CANT_RESOLVE_FILENAME).
BOOL CmnChangeFileAttributes(LPCWSTR path, DWORD clear, DWORD set);
// The volume and file id (and the rest) of what a name leads to, links followed: only
// what the entry is, nothing of its content, is read.
BOOL CmnGetFileIdentity(LPCWSTR path, BY_HANDLE_FILE_INFORMATION* info);
// A folder made (FALSE, ERROR_ALREADY_EXISTS when the name is taken), an empty one or
// a link removed, a folder moved (MOVEFILE_WRITE_THROUGH), each in its parent held.
BOOL CmnCreateFolder(LPCWSTR path);
BOOL CmnRemoveFolder(LPCWSTR path);
BOOL CmnMoveFolder(LPCWSTR from, LPCWSTR to);
// The whole of a file read through the handle CmnOpenFile judged, in a block of the
// platform heap (GlobalFree) with a zero byte behind its *size bytes; null with the
// last error when it cannot be (ERROR_FILE_NOT_FOUND when it is not there,
// ERROR_FILE_TOO_LARGE beyond limit bytes).
[[nodiscard]] LPSTR CmnReadWholeFile(LPCWSTR path, DWORD* size, DWORD limit);
// True when the file was deleted.
BOOL CmnDeleteFile(LPCWSTR path);
// Staged files: the new content of a file that is replaced is written beside it under
// a staging name that carries the writer's process id ("~vdlx" PID N ".tmp"), then
// renamed into place. CmnCreateStagedFile first sweeps the target's folder, then
// creates a new staged file for the target (exclusive, written through) and puts its
// path into staged; INVALID_HANDLE_VALUE with the last error on failure. The caller
// renames or deletes it. CmnSweepStagedFiles removes from a folder the staged files
// whose writer process has ended, and answers how many it removed; a file of a
// process that runs, or that cannot be asked, stays.
HANDLE CmnCreateStagedFile(LPCWSTR target, LPWSTR staged, DWORD capacity);
DWORD CmnSweepStagedFiles(LPCWSTR folder);
// A run of bytes of a file's new content.
struct CmnByteRun {
    const void* bytes;
    DWORD count;
};
// Replaces target whole with the runs, one after the other: writes them into a
// staged file, puts it on disk and renames it over target written through, so that
// the rename is on disk too when the call returns. FALSE with the last error on
// failure; target is then as it was and the staged file is gone.
BOOL CmnWriteWholeFile(LPCWSTR target, const CmnByteRun* runs, DWORD count);
// Both files judged in their folders held (a link or second name at either is refused).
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
// The reads judge the file first (CmnJudgeRead): one refused or missing answers as a
// missing file does (the default, or no names).

UINT CmnIniGetInt(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);
DWORD CmnIniGetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR dst, DWORD capacity,
                      LPCWSTR file);
BOOL CmnIniWriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
// The section's entries as GetPrivateProfileSectionW answers them (a double-zero-
// terminated list; capacity - 2 when it was cut). 0, dst emptied, for a file refused
// (CmnJudgeRead) or a section name too long.
DWORD CmnIniGetSection(LPCWSTR section, LPWSTR dst, DWORD capacity, LPCWSTR file);
// The section replaced whole by the entries (null deletes it), written as
// CmnIniWriteString writes: its folder held, the file held as judged (made only for
// entries), then flushed.
BOOL CmnIniWriteSection(LPCWSTR section, LPCWSTR entries, LPCWSTR file);
// Puts the profile functions' cached writes of the file on disk.
void CmnIniFlush(LPCWSTR file);
// "[" and "]" become ",". Answers the name.
LPWSTR CmnCleanSectionName(LPWSTR name);

// While a group is open on this thread, CmnIniWriteString's writes of values into its
// section of its file are gathered (each answers TRUE) and put into the file when the
// group closes: with one section write where the section's text is exactly what a
// section write makes again (printable ASCII lines, no blanks around their "=", no
// blank line between entries), else one by one; either way the file's bytes end as
// the writes one by one leave them, and the file is rewritten once instead of once a
// key. Any other INI access of the common library to a file of the same name (a read,
// a write elsewhere or a key deleted, an image loaded, a section replaced or merged)
// puts the gathered writes in first, so that it sees them; code that calls the
// profile functions itself calls CmnIniSettleWrites first. Groups do not nest (an
// inner one passes its writes on as they come) and are the thread's own.
class CmnIniKeyWrites {
public:
    CmnIniKeyWrites(LPCWSTR section, LPCWSTR file);
    ~CmnIniKeyWrites();
    CmnIniKeyWrites(const CmnIniKeyWrites&) = delete;
    CmnIniKeyWrites& operator=(const CmnIniKeyWrites&) = delete;
    // Gathers the write into the thread's open group; false when it is not the group's
    // (the group's writes are then put in first if it goes to a file of the same name).
    static bool Take(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);

private:
    friend void CmnIniSettleWrites(LPCWSTR file);
    static constexpr DWORD kMostWrites = 256;
    static constexpr DWORD kTextCch = 32768;
    void Settle();
    bool WriteAsSection();
    WCHAR section_[261] = {};
    WCHAR file_[CMN_PATH_CCH] = {};
    // The writes gathered, in their order: where each key and value (both terminated)
    // stand in text_. A group without its text block passes every write on.
    struct Write {
        DWORD key, value;
    };
    Write writes_[kMostWrites] = {};
    DWORD count_ = 0;
    LPWSTR text_ = nullptr;
    DWORD used_ = 0;
    CmnFolderHold hold_;  // the file's folder, while writes are gathered
};
// Puts the gathered writes of the thread's open group into its file when file has the
// group file's name (any file when null).
void CmnIniSettleWrites(LPCWSTR file);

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
// *copied (when given) tells whether the stored DEVMODE was copied into the context's,
// also when it then failed the private-size check.
BOOL CmnLoadPrinterDevmode(SettingsContext* ctx, BOOL* copied = nullptr);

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
// Null for a path that is not absolute on a drive ("X:"), or on any failure. The file
// is read in its folder held, through the handle of the file judged: a link or a file
// of several names, there or put there meanwhile, is refused (null). A missing file
// reads as empty text and is not created. A non-zero flag refuses files shorter than
// 65,536 bytes.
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
// Whether the profile functions read the bytes line for line as they are and write
// them back unchanged: 7-bit text without zero bytes, every line ending in CR LF.
BOOL CmnIniBytesAreCanonical(LPCSTR bytes, DWORD size);
// False only when the profile functions surely find no section of that name in the
// bytes (a header line as they read it, blanks and letter case aside); true when they
// may, so that a caller may leave out a profile call that would change nothing.
BOOL CmnIniBytesMayHaveSection(LPCSTR bytes, DWORD size, LPCWSTR section);
// The same for several names (the first CMN_INI_SECTION_NAMES) in one pass over the
// bytes: bit i set when the section sections[i] may be there.
#define CMN_INI_SECTION_NAMES 4
DWORD CmnIniBytesMayHaveSections(LPCSTR bytes, DWORD size, const LPCWSTR* sections, int count);
// Where the named section stands in a file's bytes: begin is its header line, end the
// next section's header or the size. False (both set to size) when it is absent.
BOOL CmnIniLocateSection(LPCSTR bytes, DWORD size, LPCWSTR section, DWORD* begin, DWORD* end);
// Rewrites the file with the new section text first, then the old content in front of
// the old section and behind it; a file that already reads so is left unwritten. The old file is replaced only once the new one is
// completely written: on any failure it stays as it was, the result is false and the
// system error code is the last error and the context's last status.
BOOL CmnIniFileReplaceSection(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, LPCSTR text, DWORD length);
// Sets the keys of the key lines in the section as writing each with the profile
// functions would (a line of the same key is replaced, the other lines stay), in one
// rewrite of the file like CmnIniFileReplaceSection.
BOOL CmnIniFileMergeSection(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, LPCSTR keys, DWORD length);
// The key lines of one section for CmnIniFileMergeSections.
struct CmnIniSectionKeys {
    LPCWSTR section;
    LPCSTR keys;
    DWORD length;
};
#define CMN_INI_MERGE_LIMIT 32
// Merges the keys of several sections (at most CMN_INI_MERGE_LIMIT, no name twice) in
// one rewrite of the file: readers see all of the changes or none of them.
BOOL CmnIniFileMergeSections(SettingsContext* ctx, LPCWSTR path, const CmnIniSectionKeys* sections, int count);
// Gives the section `from` the name `to` in one rewrite of the file, in its place: every
// other section of either name goes, so that no stale one comes to light (names are
// cleaned as the INI helpers clean them). A file without `from`, or names that read
// alike, are left unwritten (*moved FALSE). On any failure the file stays as it was,
// as with CmnIniFileReplaceSection.
BOOL CmnIniFileMoveSection(SettingsContext* ctx, LPCWSTR path, LPCWSTR from, LPCWSTR to, BOOL* moved);

// ---- Services of the interface and rendering modules ----
// Each module sets its own when it starts; the other modules keep the least forms: a
// command does nothing, a DEVMODE is applied by the settings refresh, a warning is not
// shown, the pairs of the last font table are deleted from the printer data, and no
// item is read under its alternate name.
struct ItemDescriptor;
struct CmnUiServices {
    void (*runItemCommand)(SettingsContext* ctx, WORD command);
    int (*applyDevmode)(SettingsContext* ctx, const void* devmode, DWORD flags);
    void (*showWarningWithText)(SettingsContext* ctx, HWND owner, UINT messageId, LPCWSTR text);
    BOOL (*deleteLastFontTables)(HANDLE printer);
    int (*readItemByAltName)(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item);
};
// Null, or a null entry, puts the least forms back.
void CmnSetUiServices(const CmnUiServices* services);
// Codes 1, 3 and 4 a settings command, 2 a reset, others go to the feature modules.
void UiRunItemCommand(SettingsContext* ctx, WORD command);
// The interface module's application of a DEVMODE (or none: the current settings
// revalidated in place) to its context (its UiApplyDevmode where the module set its
// services); flags hold 0x2000008, 0x10000000 keeps item 1010. 1, or 0 without memory.
int CmnApplyUiDevmode(SettingsContext* ctx, const void* devmode, DWORD flags);
// A warning box with the interface module's message and the text inserted (owner:
// the active window when null).
void UiShowWarningWithText(SettingsContext* ctx, HWND owner, UINT messageId, LPCWSTR text);
// Deletes "TTFontTable%d" and "DevFontTable%d" for n = 1 to the stored
// "LastFontTableNum" (nothing when it is absent or 0). Always 1.
BOOL InstDeleteLastFontTables(HANDLE printer);
// The interface module's read of an item from the printer data under the alternate
// name of its name record: non-zero when it was read.
int CmnReadItemByAltName(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item);

struct CmnGrServices {
    BOOL (*mergeDevmodeIntoContext)(SettingsContext* ctx, const void* devmode, DWORD flags);
};
void CmnSetGrServices(const CmnGrServices* services);
// The rendering module's merge of a DEVMODE (or none) into its context: 1, or 0 when
// memory runs out.
BOOL GrMergeDevmodeIntoContext(SettingsContext* ctx, const void* devmode, DWORD flags);
