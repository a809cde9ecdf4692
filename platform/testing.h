// Test controls of the platform. Only tests and the test kit include this; no
// module code path reaches these functions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

#define PLATTEST __attribute__((visibility("default")))

namespace plat {

// What Windows would report about the machine: the root's "machine.ini", then the
// VDLX_* environment, then a test's override (plattest::Profile).
struct MachineProfile {
    DWORD major = 10, minor = 0, build = 19045;
    DWORD platformId = 2;       // VER_PLATFORM_WIN32_NT
    BYTE productType = 1;       // VER_NT_WORKSTATION
    WORD suiteMask = 0x0100;    // VER_SUITE_SINGLEUSERTS
    WORD spMajor = 0, spMinor = 0;
    std::u16string csdVersion;
    UINT acp = 1252;
    UINT oemcp = 850;
    LCID lcid = 0x0409;
    std::u16string user = u"user";
    std::u16string computer = u"VDLXHOST";
    bool admin = true;
    bool terminalServer = false;
    bool versionQueryFails = false;
    std::u16string windowsDir = u"C:\\Windows";
    std::u16string systemDir = u"C:\\Windows\\system32";
};

}  // namespace plat

namespace plattest {

// Switches the process to a new system root (created if missing) and drops every
// cache of the old one. An empty path clears the root.
PLATTEST void SetRoot(const std::string& dir);

// The test's machine profile override; changes take effect at once. Reset() goes
// back to the root's own profile.
PLATTEST plat::MachineProfile& Profile();
PLATTEST void ResetProfile();

// Test clock for GetTickCount: fixed at the value given until set again.
PLATTEST void SetTickCount(DWORD ms);
PLATTEST void AdvanceTickCount(DWORD ms);
PLATTEST void UseRealClock();
// Local time of GetLocalTime and EngQueryLocalTime: fixed at the value given
// until UseRealClock.
PLATTEST void SetLocalTime(const SYSTEMTIME& time);

// Allocation failure: the Nth allocation from now (1 = the next one) fails, and
// every later one too while sticky is set. 0 turns injection off.
PLATTEST void FailAllocationAfter(int n, bool sticky = false);

// Number of live global and local heap blocks (leak checks in tests).
PLATTEST long LiveHeapBlocks();
// Number of regions reserved with VirtualAlloc and not yet released.
PLATTEST long LiveVirtualRegions();

// Sets a file's last-write time (FILETIME units) through the Windows path.
PLATTEST bool SetFileWriteTime(const std::u16string& winPath, ULONGLONG filetime);

// Host path of a Windows path under the current root ("" when it cannot map).
PLATTEST std::string HostPath(const std::u16string& winPath);

// Locale queries (GetLocaleInfoW/A) fail with ERROR_INVALID_PARAMETER while set.
// A new root clears it.
PLATTEST void FailLocaleQueries(bool fail);

// Number of GetVersionExW/A calls since the root was last set.
PLATTEST long VersionQueryCount();

// The next INI write (WritePrivateProfile*) stops part-way through writing the new
// file and fails with ERROR_DISK_FULL, as a full disk would. A new root clears it.
PLATTEST void FailNextProfileWrite();
// The next n INI writes are made and every one after them fails as that one does,
// leaving the files as a process ended after those n writes leaves them. A negative
// n, or a new root, ends it.
PLATTEST void FailProfileWritesAfter(long writes);
// The profile calls take files' times in whole seconds, as from a file system that
// stamps whole seconds. A new root clears it.
PLATTEST void ProfileTimesInWholeSeconds(bool whole);
// Number of INI files the profile calls looked for on the disk (rather than took
// from memory) since the root was last set.
PLATTEST long ProfileFileReads();

// ---- Locks, modules, security and file writes ----
// Whole-file writes start their new file unnamed where the file system allows;
// false makes them name it from the start, as on a file system without unnamed
// files. A new root does not change it.
PLATTEST void UseUnnamedNewFiles(bool allowed);
// The host folders whose entries this process put on disk, oldest first (the most
// recent 64): whole-file writes and MoveFileExW with MOVEFILE_WRITE_THROUGH do.
// A new root does not clear it; ClearFoldersPutOnDisk does.
PLATTEST std::vector<std::string> FoldersPutOnDisk();
PLATTEST void ClearFoldersPutOnDisk();

// ---- Resources ----

// A resource of a module built by a test: integer type and name, its bytes as given.
struct ModuleResource {
    WORD type;
    WORD name;
    WORD language;
    std::string data;
};

// The resource image of a module (as the build's resource compiler writes it) that
// holds the resources given.
PLATTEST std::string ResourceImage(const std::vector<ModuleResource>& resources);

// Writes a module file (a shared object without code) whose resources are those
// given, at a Windows path; false when it cannot be written.
PLATTEST bool WriteModuleFile(const std::u16string& winPath, const std::vector<ModuleResource>& resources);

// ---- Locks, modules and security ----

// Makes a call of the lock, loader or security area fail with `error` from its
// nth call on (1 = the next call); sticky keeps it failing afterwards, else it
// fails once. Calls that honour this, by name: InitializeCriticalSectionAndSpinCount,
// CreateMutexW (also reached through CreateMutexA), OpenMutexW, CreateEventW,
// ImpersonateSelf, OpenThreadToken, OpenProcessToken, GetTokenInformation,
// CheckTokenMembership, AllocateAndInitializeSid, InitializeAcl, AddAccessAllowedAce,
// InitializeSecurityDescriptor, SetSecurityDescriptorDacl, SetSecurityDescriptorOwner,
// SetSecurityDescriptorGroup, IsValidSecurityDescriptor, AccessCheck, SetFileSecurityW,
// SetSecurityInfo (which answers the error), and the file
// writes WriteFile, FlushFileBuffers and MoveFileExW (also reached through MoveFileW);
// the printer-data writes SetPrinterDataW and SetPrinterDataExW (which answer the
// error; a write through a handle without the right to change printer data is refused
// before it counts);
// SetSecurityDescriptorGroup, IsValidSecurityDescriptor, AccessCheck; the graphics
// engine's allocations EngCreateBitmap, EngCreateDeviceSurface, EngAssociateSurface,
// EngCreatePalette, BRUSHOBJ_pvAllocRbrush, CLIPOBJ_ppoGetPath, FONTOBJ_cGetGlyphs
// (these fail as a shortage of memory would); OpenColorProfileW, CreateColorTransformW;
// and OpenClipboard (as when another program holds the clipboard open).
// Cleared when the root changes.
PLATTEST void FailCall(const std::string& name, DWORD error, int nth = 1, bool sticky = true);
PLATTEST void ClearFailedCalls();

// One export of an in-process module: a function (or data) under a name and,
// optionally, an ordinal.
struct ModuleExport {
    template <class R, class... A>
    ModuleExport(const char* n, R (*fn)(A...), WORD ord = 0)
        : name(n), ordinal(ord), address(reinterpret_cast<void*>(fn)) {}
    ModuleExport(const char* n, void* data, WORD ord = 0) : name(n), ordinal(ord), address(data) {}
    std::string name;
    WORD ordinal;
    void* address;
};

// Registers an in-process module at a Windows path. LoadLibraryW of that path,
// or of its file name when the search reaches its folder, loads it ahead of any
// file there; GetProcAddress answers from the table; the entry, if given, is
// called with attach and detach. Registrations end with UnregisterModule or when
// the root changes; a module already loaded stays until it is freed.
PLATTEST void RegisterModule(const std::u16string& winPath, std::vector<ModuleExport> exports,
                             PDLL_ENTRY entry = nullptr);
PLATTEST bool UnregisterModule(const std::u16string& winPath);

// GetProcAddress does not find the export of that name (asked by name) in a module
// loaded from the Windows path, registered or loaded from its file, as if the module
// had been built without it. Cleared by ShowAllExports and when the root changes.
PLATTEST void HideExport(const std::u16string& winPath, const std::string& name);
PLATTEST void ShowAllExports();

// The Windows path the program reports as its own file (and whose folder is
// searched first); empty goes back to the real one. Reset when the root changes.
PLATTEST void SetProgramPath(const std::u16string& winPath);

// The loader's reference count of a loaded module (0 when not loaded).
PLATTEST long LoadedModuleReferences(HMODULE module);

// What RevertToPrinterSelf and ImpersonatePrinterClient did, oldest first:
// "RevertToPrinterSelf: client token", "RevertToPrinterSelf: not impersonating",
// "ImpersonatePrinterClient: resumed", "ImpersonatePrinterClient: invalid handle".
PLATTEST std::vector<std::string> PrinterClientCalls();

// A job queued on the printer of that name by the user given, as the spooler takes
// one from a program; answers its id (0 when the printer does not exist).
PLATTEST DWORD AddPrintJob(const std::u16string& printerName, const std::u16string& user,
                           const std::u16string& document);
PLATTEST void ClearPrinterClientCalls();

// Number of successful printer-data writes (SetPrinterDataW/ExW) of this process,
// for tests that a value is not written again when it did not change.
PLATTEST long PrinterDataWrites();

// ---- Window system: the input driver, the idle hook and inspection ----

// What a message loop was doing when it found its queue empty: a modal loop of
// a dialog, message box, property sheet or file dialog (kind 0, with the
// dialog), PeekMessageW (1) or GetMessageW (2).
struct IdleEvent {
    int kind;
    HWND dialog;
};
// The hook runs whenever a modal loop or PeekMessageW finds the thread's queue
// empty; tests use it to advance the clock, give input or end dialogs. A loop
// that must wait and has no hook (and no timer on a running clock) aborts the
// process. An empty function removes the hook; a new root removes it too.
PLATTEST void SetIdleHook(std::function<void(const IdleEvent&)> hook);
// Sees every message delivered to a window procedure (sent or dispatched).
PLATTEST void SetMessageSpy(std::function<void(HWND, UINT, WPARAM, LPARAM)> spy);
// Moves the test clock (GetTickCount and the timers) forward.
PLATTEST void Advance(DWORD ms);
// Dispatches every message the thread's queue has now (posted, input, paint,
// due timers) without waiting; answers how many.
PLATTEST int PumpMessages();

// Message boxes: each MessageBoxW call takes the next queued answer (a button
// id); with none queued it answers the box's first button (IDOK, IDYES ...).
struct MessageBoxRecord {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
    int answer;
};
PLATTEST void QueueMessageBoxAnswer(int answer);
PLATTEST std::vector<MessageBoxRecord> MessageBoxLog();
// WinHelpW calls; for HELP_WM_HELP and HELP_CONTEXTMENU the pair array is copied
// up to its terminating pair of zeros.
struct WinHelpRecord {
    HWND window;
    std::u16string file;
    UINT command;
    ULONG_PTR data;
    std::vector<DWORD> pairs;
};
PLATTEST std::vector<WinHelpRecord> WinHelpLog();
// MessageBeep calls (their types).
PLATTEST std::vector<UINT> BeepLog();
PLATTEST void ClearUserLogs();

// Programs started by CreateProcessW, in order: the program's Windows path, the
// command line as given (the application name when there was none), the working
// folder, and how it was asked to show (SW_SHOWDEFAULT without STARTF_USESHOWWINDOW);
// hidden is SW_HIDE. Cleared with the root.
struct ProcessLaunchRecord {
    std::u16string application;
    std::u16string commandLine;
    std::u16string currentDirectory;
    WORD showWindow = 0;
    bool hidden = false;
};
PLATTEST std::vector<ProcessLaunchRecord> ProcessLaunchLog();
PLATTEST void ClearProcessLaunchLog();

// Popup menus: each TrackPopupMenu(Ex) takes the next queued command as the
// user's choice. An empty queue, 0, and a command of no item of the menu, of a
// greyed or disabled item, a separator or a submenu dismiss the menu. Every menu
// shown is kept: its items (submenus depth first, depth 1 and more, id 0 for a
// submenu item) with their GetMenuState flags as they stood when it showed.
struct PopupMenuItemRecord {
    int depth;
    UINT id;
    std::u16string text;
    UINT flags;
};
struct PopupMenuRecord {
    HMENU menu;
    HWND owner;
    UINT flags;
    POINT point;
    std::vector<PopupMenuItemRecord> items;
    UINT chosen;  // 0 when dismissed
};
PLATTEST void QueuePopupMenuCommand(UINT id);
PLATTEST std::vector<PopupMenuRecord> PopupMenuLog();
// Empties the queue of choices and the log (a new root does too).
PLATTEST void ClearPopupMenus();

// Input, as a person gives it. Mouse input goes to the point given (client
// coordinates of the window; the centre when x and y are -1) and reaches the
// window found there by hit testing, as Windows finds it: a window covered by
// another, hidden, disabled or answering HTERROR does not get it. Each call
// dispatches its messages when no message loop runs, and otherwise leaves them
// to the running loop (calls from the idle hook). Answers whether the window
// given (or a child of it) received the button or key messages.
PLATTEST bool Click(HWND window, int x = -1, int y = -1);
PLATTEST bool DoubleClick(HWND window, int x = -1, int y = -1);
PLATTEST bool RightClick(HWND window, int x = -1, int y = -1);
// Right double click with MK_CONTROL and MK_SHIFT as given in modifiers.
PLATTEST bool RightDoubleClick(HWND window, UINT modifiers, int x = -1, int y = -1);
PLATTEST bool MouseDown(HWND window, int x = -1, int y = -1, bool right = false);
PLATTEST bool MouseUp(HWND window, int x = -1, int y = -1, bool right = false);
PLATTEST bool MouseMove(HWND window, int x = -1, int y = -1);
PLATTEST void MouseMoveScreen(int x, int y);
// Keys go to the window with the focus; window, when given, gets the focus first.
PLATTEST bool Key(HWND window, UINT vk, UINT modifiers = 0);
PLATTEST bool KeyDown(HWND window, UINT vk);
PLATTEST bool KeyUp(HWND window, UINT vk);
PLATTEST bool Type(HWND window, const std::u16string& text);
// Puts the text on the clipboard and sends WM_PASTE to the window.
PLATTEST bool Paste(HWND window, const std::u16string& text);
PLATTEST void SetFocusTo(HWND window);
PLATTEST void KillFocus();
// Presses a button of a property sheet as a person would (PSBTN_OK, PSBTN_CANCEL,
// PSBTN_HELP, PSBTN_APPLYNOW); false when the sheet has no such button enabled.
PLATTEST bool PressSheetButton(HWND sheet, int button);
// Picks an entry of a combo box or list box as a person would: the control
// selects it and notifies its parent. False when the index is out of range.
PLATTEST bool PickCombo(HWND combo, int index);
PLATTEST bool PickList(HWND list, int index);
// A person's scroll of a scroll bar control or trackbar: the owner gets the
// scroll message with the code and position, then SB_ENDSCROLL.
PLATTEST bool Scroll(HWND bar, int code, int pos = 0);
// Clicks tab i of a tab control.
PLATTEST bool SelectTab(HWND tab, int index);
// The window of a dialog control found by id below a window (depth first).
PLATTEST HWND FindControl(HWND root, int id);

// Inspection.
PLATTEST std::u16string WindowText(HWND window);
PLATTEST std::u16string ClassName(HWND window);
PLATTEST int CheckState(HWND button);
PLATTEST int Selection(HWND control);  // combo, list, tab: the selected index or -1
PLATTEST std::vector<std::u16string> Items(HWND control);  // combo, list, tab texts
PLATTEST std::vector<LONG_PTR> ItemData(HWND control);
PLATTEST bool Enabled(HWND window);  // the window and its ancestors
PLATTEST bool Visible(HWND window);  // the window and its ancestors
PLATTEST RECT ScreenRect(HWND window);
PLATTEST std::vector<HWND> Children(HWND parent);  // z-order, top first
struct TreeNode {
    std::u16string text;
    LPARAM param;
    int depth;
};
PLATTEST std::vector<TreeNode> TreeItems(HWND tree);
// Scroll bar and trackbar state.
PLATTEST int ScrollPos(HWND bar);
PLATTEST bool ScrollArrowsEnabled(HWND bar);
// PSM_CHANGED and PSM_UNCHANGED that sheets received: the page window of each
// call, oldest first, with unchanged marks as negative entries' flags.
struct SheetChangeRecord {
    HWND sheet;
    HWND page;
    bool changed;
};
PLATTEST std::vector<SheetChangeRecord> SheetChangeLog();
PLATTEST HWND CurrentSheetPage(HWND sheet);

// Machine facts of the window system.
PLATTEST void SetScreenSize(int width, int height);
// A taskbar window ("Shell_TrayWnd") at the rectangle given; an empty rectangle
// removes it.
PLATTEST void SetTaskbar(RECT rect);
// Common controls version reported by "comctl32.dll" DllGetVersion (major * 100
// + minor), and the visual-style switches of "UxTheme.DLL".
PLATTEST void SetCommonControlsVersion(int version);
PLATTEST void SetThemes(bool present, bool active);
// Makes a system module of the window system ("compstui.dll", "comctl32.dll",
// "UxTheme.DLL") missing for LoadLibrary, or present again.
PLATTEST void SetSystemModuleMissing(const std::u16string& name, bool missing);
// A person's steps in the next file dialogs, in order. With a template the
// dialog is made from it and the hook sees every message first; the steps act on
// the template's controls: the file-name edit (1152), the folder list (1121: the
// drive root, then one line per folder down to the current one), the file-type
// list (1136) and the buttons. A step that ends the dialog leaves the rest to the
// next dialog; a dialog left open when the steps run out is cancelled.
// Answer: types the path (or names) into the edit and presses OK.
PLATTEST void QueueFileDialogAnswer(const std::u16string& path);
// Presses Cancel.
PLATTEST void QueueFileDialogCancel();
// Types the text into the file-name edit.
PLATTEST void QueueFileDialogEdit(const std::u16string& text);
// Clicks a line of the folder list (selects it; the folder stays).
PLATTEST void QueueFileDialogFolderLine(int line);
// Picks a file type by index.
PLATTEST void QueueFileDialogType(int index);
// Presses the button of that id (a check box toggles).
PLATTEST void QueueFileDialogButton(int id);
struct FileDialogRecord {
    bool save;
    OPENFILENAMEW block;  // as the caller passed it (pointers are the caller's)
    HWND dialog;          // the dialog window while it ran
};
PLATTEST std::vector<FileDialogRecord> FileDialogLog();

// ---- GDI ----

// The display as a palette device of 256 colours (8 bits a pixel, the system
// palette filled by foreground palettes) instead of true colour. Window surfaces
// and bitmaps made for the display afterwards take the display's format. A new
// root goes back to true colour.
PLATTEST void SetPaletteDisplay(bool palette);
// Every line of text drawn (ExtTextOutW, TextOutW, DrawTextW): the window of the
// DC (null for memory DCs), the text as drawn (after word breaks and
// ellipses), its cell in the DC's logical coordinates and the text colour; the
// bounds of where it could show (the DC's visible area within its clipping
// region and the call's clipping rectangle, in logical coordinates; empty when
// nowhere), the bounds of its glyphs' pixels, whether some of those pixels fell
// outside that area (the line does not show whole), and the characters drawn with
// a face's default glyph because no face of the machine has them. A line drawn
// into a path records neither clip, ink nor cut.
struct TextRecord {
    HWND window;
    std::u16string text;
    RECT box;
    COLORREF color;
    RECT clip{};
    RECT ink{};
    bool cut = false;
    std::u16string missing;
};
PLATTEST std::vector<TextRecord> TextLog();
PLATTEST void ClearTextLog();
// Called with each line of text as it is drawn (after the log has it), on the
// drawing thread: the hook may ask the window system about the window, which
// still exists. An empty function removes it; a new root does not.
PLATTEST void SetTextHook(std::function<void(const TextRecord&)> hook);
// The font families EnumFontFamiliesW reports, in order; a new root restores
// the standard catalogue.
struct FontFamily {
    std::u16string name;
    bool trueType;
    BYTE charSet;
    BYTE pitchAndFamily;
};
PLATTEST void SetFontFamilies(const std::vector<FontFamily>& families);

// Paints a window and its children into a picture and writes it as PNG; false
// when the file cannot be written.
PLATTEST bool CaptureWindow(HWND window, const std::string& pngPath);
// The colour (0x00BBGGRR) of a pixel of a window after painting it (client
// coordinates); -1 outside.
PLATTEST LONG WindowPixel(HWND window, int x, int y);

// Called with the search's pattern each time FindFirstFileW has taken its listing,
// before it answers: a test changes the folder there, so that the caller walks
// entries that changed after they were listed. An empty function removes the hook;
// a new root removes it too.
PLATTEST void SetSearchListedHook(std::function<void(const std::u16string& pattern)> hook);

// Called at the start of every file operation of the process that names a path (each
// call that resolves a file or folder name: CreateFileW, CreateDirectoryW,
// MoveFileExW, DeleteFileW, GetFileAttributesW ..., and each profile read or write),
// with the path as given, before the path is looked at: a test plays another program
// of the machine there, at the Nth operation (it renames a folder and puts a link in
// its place on the host). The hook's own file calls are not told. An empty function
// removes the hook; a new root removes it too.
PLATTEST void SetFileOperationHook(std::function<void(const std::u16string& path)> hook);

// The owner SID and DACL that SetFileSecurityW or SetSecurityInfo applied to a file
// or folder, with the user who applied each; false when none was applied.
struct FileSecurityRecord {
    std::vector<BYTE> owner, dacl;
    std::u16string ownerSetBy, daclSetBy;
};
PLATTEST bool FileSecurityOf(const std::u16string& winPath, FileSecurityRecord* out);

}  // namespace plattest
