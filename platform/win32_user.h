// Windows, messages, dialogs and the standard controls (the window system).
// Layouts are those of Windows x64; the system here is headless: windows have
// rectangles, styles and surfaces but nothing is shown on a screen.
#pragma once

#include "platform/win32_gdi.h"
#include "platform/win32_types.h"

// HMENU and HICON are both plain void*, so the compiler accepts one where the other is meant.
// HCURSOR is the same type as HICON, which lets DrawIconEx and GetIconInfo take a cursor without a
// cast.
typedef void* HMENU;
typedef void* HICON;
typedef HICON HCURSOR;
typedef WORD ATOM;
typedef int* LPINT;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// A dialog procedure answers whether it handled the message, not the message's result. When a
// result matters, it is stored in the DWLP_MSGRESULT slot and nonzero is returned, apart from a
// few messages such as WM_CTLCOLORDLG whose answer is returned directly.
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Error codes of the window system.
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_NOT_CHILD_WINDOW 1442L
#define ERROR_NO_SCROLLBARS 1447L
#define ERROR_INVALID_GW_COMMAND 1443L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L

// The cast to DWORD comes before the widening because MAKELONG yields a signed 32-bit value. With
// l = 1 and h = 0x8000 the result is 0x0000000080000001; widened directly, the sign bit would fill
// the upper half and give 0xFFFFFFFF80000001.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short restores the sign that LOWORD drops. A mouse position left of the origin, for
// example during capture, may arrive as 0xFFF6; this gives -10, where LOWORD alone would give
// 65526.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// The 16-bit atom is widened to pointer size before it becomes a pointer, so the upper bits are
// zero. Functions that take a class name tell an atom from a string by a value below 0x10000; such
// a pointer must not be dereferenced.
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

// ---- Messages ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// The queue makes this message up while a window has an invalid area, instead of storing it. A
// handler that neither calls BeginPaint nor validates the area gets it again and again.
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// This belongs to no window and is not dispatched: GetMessageW returns 0 when it takes it, which
// ends the usual message loop, and the exit code is in wParam.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
// The first of the creation messages that carry a CREATESTRUCTW, ahead of WM_CREATE. Refusal
// differs between the two: FALSE here stops the creation, while WM_CREATE uses -1.
#define WM_NCCREATE 0x0081
// Comes after WM_DESTROY and after the children are gone, so it is the place to release data hung
// on the window. Freeing that data in WM_DESTROY would leave later messages with a dangling
// pointer.
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_ENTERIDLE 0x0121
#define WM_CHANGEUISTATE 0x0127
#define WM_UPDATEUISTATE 0x0128
#define WM_QUERYUISTATE 0x0129
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
// Shares its value with WM_MOUSEMOVE, so the two cannot both be case labels in one switch.
// Together with WM_MOUSELAST it gives the range for a PeekMessageW filter; the WM_NCLBUTTON
// messages at 0x00A1 and 0x00A3 lie outside it.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_CAPTURECHANGED 0x0215
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_PRINTCLIENT 0x0318
#define WM_KEYFIRST 0x0100
#define WM_KEYLAST 0x0109
// Values from here up to WM_APP belong to the window class, so the same number means different
// things to different windows. Dialogs already use the first two for DM_GETDEFID and DM_SETDEFID;
// a private message sent to a dialog must avoid them.
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_ACTIVATE, WM_SIZE, WM_SHOWWINDOW
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define SIZE_RESTORED 0

// Mouse key states (wParam of mouse messages).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// WM_NCHITTEST results.
#define HTERROR (-2)
// The negative results need a signed comparison of the LRESULT. This one makes the system go on
// looking at windows underneath that belong to the same thread.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTVSCROLL 7
#define HTHSCROLL 6
#define HTBORDER 18

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02

// WM_GETDLGCODE results.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// The same bit as DLGC_WANTALLKEYS, so a control cannot claim one without the other. A control
// that wants just some keys looks at the message passed in lParam of WM_GETDLGCODE and sets the
// bit for those.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// ---- Window styles ----
#define WS_OVERLAPPED 0x00000000L
// This is the top bit of a 32-bit style. A popup's style read into a LONG, as GetWindowLongW
// returns it, is negative, so test the bit with & and not by comparing with zero.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// This is WS_BORDER and WS_DLGFRAME together (0x00800000 | 0x00400000). A plain & test is also
// true for a window with just a thin border; to find a title bar, check that (style & WS_CAPTION)
// == WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// The minimize and maximize box bits are the same as WS_GROUP and WS_TABSTOP. Which meaning holds
// depends on the window: a control in a dialog reads them as keyboard grouping, a window with a
// system menu as caption buttons.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Comes to 0x00CF0000. WS_VISIBLE is not part of it, so a window created with this style alone
// stays hidden until ShowWindow is called.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

// Extended styles are a separate set whose bits reuse WS_* values: WS_EX_CONTROLPARENT equals
// WS_TABSTOP. They belong in the first argument of CreateWindowExW and in the GWL_EXSTYLE slot;
// put in the ordinary style they would silently mean something else.
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_NOACTIVATE 0x08000000L

// The cast turns the unsigned literal into the smallest int, -2147483648, so it can be passed and
// compared as a coordinate. It asks the system to choose the place or size of an overlapped
// window.
#define CW_USEDEFAULT ((int)0x80000000)

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this class style a quick second click arrives as another WM_LBUTTONDOWN;
// WM_LBUTTONDBLCLK is not sent to such windows.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_PARENTDC 0x0080
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// Window data slots.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
// On a top-level window this slot holds the owner. Moving a child to another parent is the job of
// SetParent, not of a write to this slot.
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GWL_ID (-12)
// The three dialog slots are byte offsets of pointer-sized values: 0 to 7, 8 to 15 and 16 to 23.
// Code that assumes 4-byte slots would overwrite half of a neighbour.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
// A private class whose windows run DefDlgProcW must reserve at least this many bytes in
// cbWndExtra, since the DWLP_* slots live there. Extra data of the class itself starts after them,
// at offset 30.
#define DLGWINDOWEXTRA 30

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
#define GA_PARENT 1
#define GA_ROOT 2
// GA_ROOT climbs through parents alone, while this one also follows owners. For a control in a
// dialog owned by a main window, GA_ROOT gives the dialog and GA_ROOTOWNER the main window.
#define GA_ROOTOWNER 3

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)
#define HWND_DESKTOP ((HWND)0)
// Several flags switch a part of the work off, so flags of 0 move, resize, reorder and activate
// the window. To apply a changed frame style and nothing else, combine NOSIZE, NOMOVE, NOZORDER,
// NOACTIVATE and FRAMECHANGED, which gives 0x37.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400

// WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED pass a pointer to this in lParam. A handler of the
// first may edit the fields to change the coming move; by the second the move has been made. The
// fields take 36 bytes and 4 of padding keep the size a multiple of 8.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;
static_assert(sizeof(WINDOWPOS) == 40);

// ---- Messages and the queue ----
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate;
} MSG, *PMSG, *LPMSG;
static_assert(sizeof(MSG) == 48);
static_assert(offsetof(MSG, pt) == 36);

#define PM_NOREMOVE 0x0000
// Removing does not clear a WM_PAINT whose window still has an invalid area. A loop that peeks
// until the queue is empty therefore does not end unless the paint messages are dispatched or the
// area is validated.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Besides a real brush this may hold a COLOR_* index plus one, cast to a handle: COLOR_WINDOW
    // is 5 and is stored as 6. The added one keeps index 0, COLOR_SCROLLBAR, apart from null,
    // which means the class has no background brush.
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *LPWNDCLASSW;
static_assert(sizeof(WNDCLASSW) == 72);

typedef struct tagWNDCLASSEXW {
    // Must hold sizeof(WNDCLASSEXW), 80, before registration. It sits where WNDCLASSW has padding
    // after style, so the procedure stays at offset 8 and the growth from 72 to 80 comes from
    // hIconSm alone.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW, *LPWNDCLASSEXW;
static_assert(sizeof(WNDCLASSEXW) == 80);

typedef struct tagCREATESTRUCTW {
    // Carries the last argument of CreateWindowExW to the window procedure, usually an object
    // pointer that WM_NCCREATE stores in GWLP_USERDATA. Dialogs get their parameter directly in
    // lParam of WM_INITDIALOG, without this structure.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Size and position run cy, cx, y, x, the reverse of the CreateWindowExW arguments. Assign
    // them by name: an initializer written in argument order would compile and swap them.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;
static_assert(sizeof(CREATESTRUCTW) == 80);

// BeginPaint fills this, and the same structure must go back to EndPaint. rcPaint bounds the area
// to repaint in client coordinates. fErase is nonzero when the background has not been erased,
// which leaves that to the painting code.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;
static_assert(sizeof(PAINTSTRUCT) == 72);

// The common head of WM_NOTIFY data; lParam points to it, and code together with hwndFrom tells
// which larger structure it begins. The fields end at 20, but padding makes the size 24, so a
// following 8-byte field starts there.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;
static_assert(sizeof(NMHDR) == 24);

typedef struct tagHELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
} HELPINFO, *LPHELPINFO;
static_assert(sizeof(HELPINFO) == 40);
static_assert(offsetof(HELPINFO, hItemHandle) == 16);
#define HELPINFO_WINDOW 0x0001

// The owner fills in itemHeight, and itemWidth where it applies, before it returns from
// WM_MEASUREITEM. There is no window handle here, unlike in DRAWITEMSTRUCT, so the control must be
// told by CtlID; for a fixed-height list the message comes while the control is being created.
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;
static_assert(sizeof(MEASUREITEMSTRUCT) == 32);

typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    // For an empty list box or combo box this is (UINT)-1, sent so that the focus can still be
    // drawn. Check for it before using the value as an index or reading itemData.
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
static_assert(sizeof(DRAWITEMSTRUCT) == 64);
static_assert(offsetof(DRAWITEMSTRUCT, hwndItem) == 24);
static_assert(offsetof(DRAWITEMSTRUCT, rcItem) == 40);

// Comes with WM_DELETEITEM as an item with data is removed or the control is destroyed. It is the
// owner's chance to free what itemData points to.
typedef struct tagDELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
} DELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;

// Owner-draw control types, actions and states.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000

// ---- Dialogs ----
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
// Two bits, 0x40 and 0x08. DS_SETFONT is the one that says font fields follow in the template, so
// a reader of the template tests that bit; a test for the shell font must compare both.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define IDOK 1
// Pressing Esc or closing a dialog also sends this id in WM_COMMAND, even if the dialog has no
// such button. A dialog procedure that ignores it cannot be dismissed in these ways.
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Marks a valid answer to DM_GETDEFID in the high word, with the button's id in the low word. With
// IDOK as the default the answer is 0x534B0001; 0 means there is no default button.
#define DC_HASDEFID 0x534B

// Dialog templates in memory (the data of an RT_DIALOG resource begins with one
// of these, followed by variable-length fields; see CreateDialogIndirectParamW).
#pragma pack(push, 2)
typedef struct DLGTEMPLATE_ {
    // Packing to 2 bytes keeps the header at 18 bytes: two DWORDs and five 16-bit values. Normal
    // alignment would round it up to 20, and the variable-length fields that follow would be read
    // 2 bytes too late.
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    // Position and size are in dialog units, not pixels, and depend on the dialog's font.
    // MapDialogRect converts such values once the dialog exists.
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEW;
#pragma pack(pop)
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
static_assert(sizeof(DLGTEMPLATE) == 18);

// Runs its own message loop and returns after EndDialog has been called, with the value given
// there. -1 reports a failure to create the dialog, so it is a poor choice as an ordinary result.
PLATAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
PLATAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc,
                                               LPARAM param);
// Returns at once with a modeless dialog. The caller's message loop must pass messages through
// IsDialogMessageW for keyboard navigation, and the dialog is ended with DestroyWindow; EndDialog
// is meant for the modal kind.
PLATAPI HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
PLATAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc,
                                               LPARAM param);
// Does not destroy the dialog on the spot. It records the result, and the modal loop ends once the
// dialog procedure has returned, so the code after this call still runs with a valid window.
PLATAPI BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
// Meant for the window procedure of a private dialog class. It calls the DLGPROC itself, so
// calling it from a dialog procedure would recurse; a dialog procedure returns FALSE instead.
PLATAPI LRESULT WINAPI DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
PLATAPI HWND WINAPI GetDlgItem(HWND dialog, int id);
PLATAPI int WINAPI GetDlgCtrlID(HWND window);
PLATAPI LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
PLATAPI BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
PLATAPI UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int max);
PLATAPI BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// A return of 0 may be a real zero or unreadable text; translated tells them apart. With isSigned
// the value still comes back as UINT: -5 is returned as 4294967291 and must be cast to int.
PLATAPI UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
PLATAPI BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
PLATAPI UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
// Checks one button and clears the others whose ids lie from first to last. The buttons of a group
// therefore need consecutive ids, with no unrelated control numbered among them.
PLATAPI BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
// Horizontal units are quarters of the average character width and vertical units eighths of its
// height. For a font of 8 by 16 pixels, a width of 50 becomes 50 * 8 / 4 = 100 and a height of 14
// becomes 14 * 16 / 8 = 28.
PLATAPI BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
PLATAPI LONG WINAPI GetDialogBaseUnits(void);
PLATAPI HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
PLATAPI HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// A nonzero answer means the message has been dealt with. It must then not go on to
// TranslateMessage and DispatchMessageW, or it would be handled twice.
PLATAPI BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg);

// ---- Windows ----
PLATAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* wc);
PLATAPI ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc);
PLATAPI BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance);
PLATAPI BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW out);
PLATAPI int WINAPI GetClassNameW(HWND window, LPWSTR name, int max);
// The window procedure runs before this returns, for WM_NCCREATE and WM_CREATE among others, so
// the caller's handle variable is not yet set at that time. For a WS_CHILD window the menu
// argument is the control's id cast to HMENU.
PLATAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style, int x, int y,
                                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
PLATAPI BOOL WINAPI DestroyWindow(HWND window);
PLATAPI BOOL WINAPI IsWindow(HWND window);
PLATAPI LRESULT WINAPI DefWindowProcW(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// A subclassing procedure passes messages on through this, with the old procedure it got from
// SetWindowLongPtrW. That value may be a special handle and not a callable address, so it should
// not be called directly.
PLATAPI LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
PLATAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
// Returns the previous value, so 0 is ambiguous: a failure or a slot that held 0. Clear the last
// error before the call and read it afterwards to tell them apart.
PLATAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
PLATAPI LONG WINAPI GetWindowLongW(HWND window, int index);
// Handles just 32 bits. Pointers in GWLP_WNDPROC or GWLP_USERDATA would lose their upper half, so
// those slots need SetWindowLongPtrW.
PLATAPI LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
PLATAPI BOOL WINAPI SetPropW(HWND window, LPCWSTR name, HANDLE data);
PLATAPI HANDLE WINAPI GetPropW(HWND window, LPCWSTR name);
// Gives the stored handle back without freeing what it refers to. Whoever set the property removes
// it before the window is gone and releases the data.
PLATAPI HANDLE WINAPI RemovePropW(HWND window, LPCWSTR name);

// For a popup window this gives the owner, not a parent. GetAncestor with GA_PARENT gives the true
// parent.
PLATAPI HWND WINAPI GetParent(HWND window);
PLATAPI HWND WINAPI SetParent(HWND window, HWND parent);
PLATAPI HWND WINAPI GetAncestor(HWND window, UINT flags);
PLATAPI HWND WINAPI GetWindow(HWND window, UINT relation);
PLATAPI HWND WINAPI GetTopWindow(HWND window);
PLATAPI BOOL WINAPI IsChild(HWND parent, HWND window);
PLATAPI HWND WINAPI GetDesktopWindow(void);
// Returning FALSE stops the enumeration, so a callback that forgets to return TRUE sees just the
// first window.
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
PLATAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
PLATAPI HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR name);
PLATAPI HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR name);
PLATAPI HWND WINAPI WindowFromPoint(POINT pt);
// Takes the point in client coordinates of the parent, while WindowFromPoint takes screen
// coordinates. Convert a point with ScreenToClient before passing it here.
PLATAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt);
PLATAPI DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD process);

PLATAPI BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
PLATAPI BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
PLATAPI BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
PLATAPI BOOL WINAPI SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);
PLATAPI BOOL WINAPI BringWindowToTop(HWND window);
// A RECT can be converted as two points with a count of 2, and a null window stands for the
// screen. The answer packs the offsets into two words, so 0 is also correct when the two origins
// coincide.
PLATAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
PLATAPI BOOL WINAPI ScreenToClient(HWND window, LPPOINT pt);
PLATAPI BOOL WINAPI ClientToScreen(HWND window, LPPOINT pt);
// Grows a wanted client rectangle to the window size that holds it, so left and top can turn
// negative; the width to create is right - left. Scroll bars asked for by WS_VSCROLL or WS_HSCROLL
// are not counted in.
PLATAPI BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);

// Tells whether the window was visible before the call, not whether the call worked. Showing a
// hidden window correctly returns 0.
PLATAPI BOOL WINAPI ShowWindow(HWND window, int command);
PLATAPI BOOL WINAPI IsWindowVisible(HWND window);
PLATAPI BOOL WINAPI EnableWindow(HWND window, BOOL enable);
PLATAPI BOOL WINAPI IsWindowEnabled(HWND window);
PLATAPI BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
// max counts the terminating null, while the result does not. For the whole text, allocate
// GetWindowTextLengthW plus one characters and pass that number.
PLATAPI int WINAPI GetWindowTextW(HWND window, LPWSTR text, int max);
PLATAPI int WINAPI GetWindowTextLengthW(HWND window);

PLATAPI HWND WINAPI SetFocus(HWND window);
PLATAPI HWND WINAPI GetFocus(void);
PLATAPI HWND WINAPI GetActiveWindow(void);
PLATAPI HWND WINAPI SetActiveWindow(HWND window);
PLATAPI HWND WINAPI GetForegroundWindow(void);
PLATAPI BOOL WINAPI SetForegroundWindow(HWND window);
PLATAPI HWND WINAPI SetCapture(HWND window);
PLATAPI BOOL WINAPI ReleaseCapture(void);
PLATAPI HWND WINAPI GetCapture(void);
PLATAPI HCURSOR WINAPI SetCursor(HCURSOR cursor);
PLATAPI HCURSOR WINAPI GetCursor(void);
PLATAPI BOOL WINAPI GetCursorPos(LPPOINT pt);
PLATAPI BOOL WINAPI SetCursorPos(int x, int y);
// The top bit means the key is down, which makes the SHORT negative; the lowest bit is the toggle
// state. This reports the state as of the last message taken from the queue, while
// GetAsyncKeyState reports the present one.
PLATAPI SHORT WINAPI GetKeyState(int key);
PLATAPI SHORT WINAPI GetAsyncKeyState(int key);
// Icons and cursors: from a module's icon and cursor groups (the image nearest
// the size asked for), from .ico, .cur and .bmp files, or the system's own (a
// NULL instance with IDI_* and IDC_*). LoadIconW and LoadCursorW give shared
// images of the default size, which DestroyIcon and DestroyCursor leave alone.
PLATAPI HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
PLATAPI HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
// The type argument decides what the HANDLE is and how to release it: DeleteObject for a bitmap,
// DestroyIcon or DestroyCursor for the others. With LR_SHARED the system keeps the image and the
// caller must not destroy it.
PLATAPI HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
PLATAPI HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
PLATAPI BOOL WINAPI DestroyCursor(HCURSOR cursor);
PLATAPI BOOL WINAPI DestroyIcon(HICON icon);
PLATAPI BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
PLATAPI BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH background,
                               UINT flags);
// The id of the image of an icon or cursor group (the resource's data) that
// fits the size best.
PLATAPI int WINAPI LookupIconIdFromDirectoryEx(const BYTE* directory, BOOL icon, int cx, int cy, UINT flags);
// An icon or cursor from the data of one image (RT_ICON, or RT_CURSOR with its hot spot first).
PLATAPI HICON WINAPI CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL icon, DWORD version, int cx, int cy,
                                              UINT flags);
typedef struct _ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    // When hbmColor is null the image is monochrome and this bitmap is twice as high, with the AND
    // mask in the upper half and the XOR mask in the lower. Halve its height before using it as
    // the image's size.
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;
static_assert(sizeof(ICONINFO) == 32);
PLATAPI HICON WINAPI CreateIconIndirect(const ICONINFO* info);
// The bitmaps are new; the caller deletes them.
PLATAPI BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_CREATEDIBSECTION 0x00002000
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
// Cursor and icon ids overlap: 32512 is both IDC_ARROW and IDI_APPLICATION. The function or image
// type selects the table, so a mix-up loads a different picture instead of failing.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK

// Messages.
PLATAPI LRESULT WINAPI SendMessageW(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
PLATAPI BOOL WINAPI PostMessageW(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The message has a null window, so DispatchMessageW has no procedure to give it to. The thread's
// loop has to pick it out itself; a nested modal loop would lose it.
PLATAPI BOOL WINAPI PostThreadMessageW(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam);
PLATAPI void WINAPI PostQuitMessage(int code);
PLATAPI BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
// Despite the BOOL type there are three answers: nonzero for a message, 0 for WM_QUIT and -1 for
// an error such as a bad window handle. A loop should test for > 0, since -1 counts as true.
PLATAPI BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last);
PLATAPI BOOL WINAPI TranslateMessage(const MSG* msg);
PLATAPI LRESULT WINAPI DispatchMessageW(const MSG* msg);
PLATAPI BOOL WINAPI WaitMessage(void);
PLATAPI DWORD WINAPI GetMessageTime(void);
PLATAPI DWORD WINAPI GetMessagePos(void);
PLATAPI BOOL WINAPI InSendMessage(void);
// With a null window the id argument does not name the timer; the returned value does, and
// KillTimer needs that one. With a window, reusing an id replaces the timer that had it.
PLATAPI UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
PLATAPI BOOL WINAPI KillTimer(HWND window, UINT_PTR id);
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// Painting.
PLATAPI BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
PLATAPI BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
PLATAPI BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT straight to the window procedure, past the queue, and does nothing if the update
// area is empty. Call InvalidateRect first to force a repaint.
PLATAPI BOOL WINAPI UpdateWindow(HWND window);
PLATAPI BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
// Belongs inside WM_PAINT and must be paired with EndPaint. It validates the update area, which
// stops further WM_PAINT messages, and clips drawing to that area. A DC from GetDC does neither
// and goes back through ReleaseDC.
PLATAPI HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT ps);
PLATAPI BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* ps);
PLATAPI HDC WINAPI GetDC(HWND window);
PLATAPI HDC WINAPI GetWindowDC(HWND window);
PLATAPI int WINAPI ReleaseDC(HWND window, HDC dc);
PLATAPI HWND WINAPI WindowFromDC(HDC dc);
// Paints a window (its client area with PW_CLIENTONLY) and its children now and
// copies the picture into a DC at (0, 0).
PLATAPI BOOL WINAPI PrintWindow(HWND window, HDC dc, UINT flags);
#define PW_CLIENTONLY 0x00000001
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// Rectangles.
PLATAPI BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
PLATAPI BOOL WINAPI SetRectEmpty(LPRECT rect);
PLATAPI BOOL WINAPI CopyRect(LPRECT dst, const RECT* src);
PLATAPI BOOL WINAPI IsRectEmpty(const RECT* rect);
// The right and bottom edges are outside: {0, 0, 10, 10} contains (9, 9) but not (10, 10).
// Adjacent rectangles therefore never both claim a point.
PLATAPI BOOL WINAPI PtInRect(const RECT* rect, POINT pt);
PLATAPI BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
PLATAPI BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
// Returns FALSE and empties dst when there is no overlap. Rectangles that merely touch do not
// overlap: {0, 0, 10, 10} and {10, 0, 20, 10} give an empty result.
PLATAPI BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
// An empty input is left out rather than stretching the result to its corner: {0, 0, 0, 0} joined
// with {5, 5, 8, 8} is {5, 5, 8, 8}.
PLATAPI BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b);
PLATAPI BOOL WINAPI EqualRect(const RECT* a, const RECT* b);

// Metrics and colours.
PLATAPI int WINAPI GetSystemMetrics(int index);
PLATAPI DWORD WINAPI GetSysColor(int index);
// The brush belongs to the system and must not be deleted by the caller.
PLATAPI HBRUSH WINAPI GetSysColorBrush(int index);
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXPADDEDBORDER 92

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT

// ---- Message boxes and help ----
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
// Buttons, icon and default button are numbers in separate fields, not single bits:
// MB_ICONEXCLAMATION, 0x30, contains the bits of MB_ICONHAND and MB_ICONQUESTION. Mask first, then
// compare. 0x134 splits into 0x4 (MB_YESNO), 0x30 (MB_ICONEXCLAMATION) and 0x100 (MB_DEFBUTTON2).
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
PLATAPI int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
PLATAPI BOOL WINAPI MessageBeep(UINT type);

#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_INDEX 0x0003L
#define HELP_CONTENTS 0x0003L
#define HELP_HELPONHELP 0x0004L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FINDER 0x000BL
#define HELP_CONTEXTMENU 0x000AL
#define HELP_WM_HELP 0x000CL
PLATAPI BOOL WINAPI WinHelpW(HWND window, LPCWSTR file, UINT command, ULONG_PTR data);

// ---- Clipboard (text only) ----
#define CF_TEXT 1
#define CF_UNICODETEXT 13
PLATAPI BOOL WINAPI OpenClipboard(HWND owner);
PLATAPI BOOL WINAPI CloseClipboard(void);
// Needs the clipboard open. The order for writing is OpenClipboard, EmptyClipboard,
// SetClipboardData, CloseClipboard; leaving out the last keeps other windows from opening it.
PLATAPI BOOL WINAPI EmptyClipboard(void);
// The handle stays the clipboard's property. Copy the contents before CloseClipboard, and do not
// free it.
PLATAPI HANDLE WINAPI GetClipboardData(UINT format);
// After success the clipboard owns the data and the caller must not free or change it. After a
// failure the caller still owns it.
PLATAPI HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
PLATAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format);

// ---- Menus ----
// Menus are headless: TrackPopupMenu shows nothing and takes the user's choice
// from the test script (plattest::QueuePopupMenuCommand).
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_UNINITMENUPOPUP 0x0125
#define WM_EXITMENULOOP 0x0212

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
// This is zero, so a call without MF_BYPOSITION searches by command id. An index passed without
// that flag would look for an item with that id.
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
// Menu flags reuse bits: this equals MF_REMOVE, MF_HILITE equals both MF_CHANGE and MF_END, and
// MF_OWNERDRAW equals MF_APPEND. The meaning comes from the call or data the flag is used in.
#define MF_DEFAULT 0x00001000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_END 0x00000080L  // last item of a level in a menu template

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
// MF_GRAYED and MF_DISABLED together, 1 | 2 = 3. MFS_DISABLED is the same value, so this set has
// no state for an item that is disabled but not grayed.
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
// The older combined form: fType then says whether dwTypeData is text or a bitmap. It is not to be
// mixed with MIIM_STRING, MIIM_BITMAP or MIIM_FTYPE, which split the same information.
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

typedef struct tagMENUITEMINFOW {
    // Set this to 80 and put a MIIM_* bit in fMask for each field in use; fields not named there
    // are ignored. The five UINTs end at 20, so hSubMenu starts at 24 after padding.
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
} MENUITEMINFOW, *LPMENUITEMINFOW;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;
static_assert(sizeof(MENUITEMINFOW) == 80);
static_assert(offsetof(MENUITEMINFOW, hSubMenu) == 24);
static_assert(offsetof(MENUITEMINFOW, dwTypeData) == 56);
static_assert(offsetof(MENUITEMINFOW, hbmpItem) == 72);

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L
typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;
static_assert(sizeof(TPMPARAMS) == 20);

PLATAPI HMENU WINAPI CreateMenu(void);
PLATAPI HMENU WINAPI CreatePopupMenu(void);
// Destroys the menu and every submenu its items open.
PLATAPI BOOL WINAPI DestroyMenu(HMENU menu);
PLATAPI BOOL WINAPI IsMenu(HMENU menu);
// MF_POPUP takes the submenu's handle as the item's id; MF_STRING a text (copied),
// MF_OWNERDRAW item data, MF_BITMAP a bitmap handle.
PLATAPI BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
// Inserts before the item named by position or command; a position past the end appends.
PLATAPI BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
PLATAPI BOOL WINAPI InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
// The item's previous MF_GRAYED / MF_DISABLED bits, or -1 when the item does not exist.
PLATAPI BOOL WINAPI EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable);
// The item's previous MF_CHECKED bit, or -1 when the item does not exist.
PLATAPI DWORD WINAPI CheckMenuItem(HMENU menu, UINT idCheckItem, UINT check);
// The item's flags (a submenu's item count in the high byte), or -1 when it does not exist.
PLATAPI UINT WINAPI GetMenuState(HMENU menu, UINT id, UINT flags);
// The submenu still belongs to its parent menu, whose destruction takes it along. A popup from a
// menu resource is usually reached this way, as position 0 of what LoadMenuW returned.
PLATAPI HMENU WINAPI GetSubMenu(HMENU menu, int position);
PLATAPI int WINAPI GetMenuItemCount(HMENU menu);
// -1 for an item that opens a submenu and for a position past the end.
PLATAPI UINT WINAPI GetMenuItemID(HMENU menu, int position);
// The item's text; with a null buffer its length. MF_BYCOMMAND or MF_BYPOSITION.
PLATAPI int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int max, UINT flags);
// A menu from a module's RT_MENU resource (standard or extended template).
PLATAPI HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name);
PLATAPI HMENU WINAPI LoadMenuIndirectW(const void* menuTemplate);
// Shows a popup menu to the user. With TPM_RETURNCMD the answer is the command
// chosen; otherwise the command goes to the owner as a posted WM_COMMAND and the
// answer is nonzero. A dismissed menu answers 0.
PLATAPI BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                   const RECT* rect);
PLATAPI BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);

// ---- Standard controls ----
// Static.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
// The values up to SS_ETCHEDFRAME are numbers in one field, so mask with this before comparing.
// SS_ICON, 3, contains the bits of SS_CENTER and SS_RIGHT, and a plain & test would mistake it for
// either.
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
// Without this style a static control does not report clicks to its parent, and STN_CLICKED does
// not arrive.
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

// Button.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_PUSHBOX 0x0000000AL
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_TEXT 0x00000000L
#define BS_BITMAP 0x00000080L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
// Returns the check state in the low two bits along with BST_PUSHED and BST_FOCUS. A checked
// button with the focus gives 0x0009, so comparing the whole value with BST_CHECKED fails;
// BM_GETCHECK gives the check state alone.
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
// The code is 0, the same high word that a menu command has in WM_COMMAND. lParam tells them
// apart: it holds the button's handle for a control and 0 for a menu.
#define BN_CLICKED 0
#define BN_DBLCLK 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// Edit.
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
// Takes the index of a character in the line, not a line number. For a given line, get its first
// character with EM_LINEINDEX and pass that.
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
// The first WORD of the buffer must hold its size in characters before the call. The copied line
// has no terminating null, so use the returned count to end it.
#define EM_GETLINE 0x00C4
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_SETREADONLY 0x00CF
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
// Comes after the new text is shown, whereas EN_UPDATE comes before. Setting the text from code
// can raise it too, so a handler that rewrites the text needs a guard against calling itself.
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// Combo box.
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
// An owner-drawn combo box without this style, and without CBS_SORT to compare them, keeps just a
// 32- or 64-bit value per item. What CB_ADDSTRING is given as a string pointer is then stored as
// item data.
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
// Takes no buffer size, so ask CB_GETLBTEXTLEN first and add one for the null. A buffer that is
// too short would be overrun.
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
// Changes the selection without sending CBN_SELCHANGE, so code that depends on that notification
// must be run by the caller. -1 clears the selection.
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_FINDSTRINGEXACT 0x0158
#define CB_GETDROPPEDSTATE 0x0157
#define CB_GETTOPINDEX 0x015B
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
// Notification codes travel in the 16-bit high word of wParam, so this arrives as 0xFFFF. Cast the
// word to short before comparing. The list box counterpart LBN_ERRSPACE is -2, not -1.
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// List box.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NOSEL 0x4000L
// Mixes list box styles with window styles: 0x1 | 0x2 | 0x00200000 | 0x00800000 = 0x00A00003. It
// includes LBS_SORT, so the index returned by LB_ADDSTRING need not be the last one.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
// For single-selection lists; a list with LBS_MULTIPLESEL or LBS_EXTENDEDSEL uses LB_SETSEL.
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETCOLUMNWIDTH 0x0195
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
// The low word of the answer is the nearest item and the high word is 1 when the point lies
// outside the client area. Using the whole value as an index goes wrong in that second case.
#define LB_ITEMFROMPOINT 0x01A9
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Scroll bars.
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SB_HORZ 0
#define SB_VERT 1
// Says that the window is itself a scroll bar control, while SB_HORZ and SB_VERT name the bars in
// a window's frame. With the wrong one the call addresses a different bar or none.
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
// The position sent with this code has 16 bits: 70000 arrives as 4464. For larger ranges, read
// nTrackPos through GetScrollInfo with SIF_TRACKPOS.
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    // The range includes this value, and the page shortens how far the thumb can go: the last
    // position is nMax - nPage + 1 when nPage is above 0. For 100 lines with 10 shown, nMin is 0,
    // nMax 99 and nPage 10, so nPos stops at 90.
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
static_assert(sizeof(SCROLLINFO) == 28);
PLATAPI BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows);
// Returns the position after it has been limited to the range and page, which may differ from the
// one passed in. Scroll the contents by the returned position to keep them in step with the thumb.
PLATAPI int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
PLATAPI BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
PLATAPI int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
PLATAPI int WINAPI GetScrollPos(HWND window, int bar);
PLATAPI BOOL WINAPI SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw);
PLATAPI BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT min, LPINT max);
