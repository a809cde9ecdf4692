// Common controls (trackbar, tab control, tree view), property sheets, the
// common property-sheet UI (compstui), visual themes and common dialogs.
#pragma once

#include "platform/win32_user.h"

// ---- Trackbar ("msctls_trackbar32") ----
#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// Zero, so it cannot be tested with a bit mask: a horizontal trackbar is one whose style lacks
// TBS_VERT.
#define TBS_HORZ 0x0000
#define TBS_NOTICKS 0x0010
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
// Packs both ends into lParam, the minimum in the low word and the maximum in the high word, so
// each end has just 16 bits. A range beyond that needs TBM_SETRANGEMIN and TBM_SETRANGEMAX, which
// give each end a whole lParam.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
// These codes arrive in the low word of wParam of WM_HSCROLL or WM_VSCROLL, sent to the trackbar's
// parent. The high word holds a position for TB_THUMBPOSITION and TB_THUMBTRACK; for the other
// codes ask the control with TBM_GETPOS.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- Tab control ("SysTabControl32") ----
#define WC_TABCONTROLW u"SysTabControl32"
#define TCS_TABS 0x0000
#define TCS_MULTILINE 0x0200
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
// Selecting a tab by message does not raise TCN_SELCHANGING or TCN_SELCHANGE, so the sender has to
// switch the visible page itself.
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
// wParam gives the direction: TRUE turns a wanted display area into the window rectangle that
// holds it, FALSE turns a window rectangle into the area left below the tabs.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
// The unsigned operands make the subtraction wrap instead of going negative: 0 - 550 gives
// 0xFFFFFDDA, and TCN_SELCHANGE one less, 0xFFFFFDD9. The codes therefore compare with the
// unsigned code of NMHDR without a sign mismatch.
#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Sent before the selection moves, while TCM_GETCURSEL still answers the old tab. A TRUE answer
// keeps that tab selected.
#define TCN_SELCHANGING (TCN_FIRST - 2)
typedef struct tagTCITEMW {
    // The TCIF_* bits say which of the members below take part in a call; members whose bit is
    // clear are ignored, so a caller need not fill them.
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMW, *LPTCITEMW;
// The three leading 32-bit members end at 12 and the pointer is aligned to 16. The two ints then
// end at 32, and lParam brings the size to 40.
static_assert(sizeof(TCITEMW) == 40);
static_assert(offsetof(TCITEMW, pszText) == 16);

// ---- Tree view ("SysTreeView32") ----
#define WC_TREEVIEWW u"SysTreeView32"
typedef struct _TREEITEM* HTREEITEM;
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_SHOWSELALWAYS 0x0020
#define TV_FIRST 0x1100
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)
// Marker values rather than real items. The minus is applied before the casts, so the value is
// sign-extended to 64 bits: TVI_ROOT becomes 0xFFFFFFFFFFFF0000 and TVI_FIRST ends in 0001. They
// must not be dereferenced or kept as item handles.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)
// These bits are numbered differently from the tab control's: TVIF_PARAM is 4 where TCIF_PARAM is
// 8, and TVIF_STATE is 8 where TCIF_STATE is 16. Mixing the families compiles but selects the
// wrong members.
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_CARET 0x0009
typedef struct tagTVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    // Limits which bits of state are read or changed. Setting one state bit with a mask of just
    // that bit leaves the item's other bits as they were.
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMW, *LPTVITEMW;
static_assert(sizeof(TVITEMW) == 56);
// Repeats the members of TVITEMW in the same order before adding its own, so the first 56 bytes of
// both are laid out alike. The union in TVINSERTSTRUCTW depends on this; a new member may not go
// between the old ones.
typedef struct tagTVITEMEXW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    int iIntegral;
    UINT uStateEx;
    HWND hwnd;
    int iExpandedImage;
    int iReserved;
} TVITEMEXW;
static_assert(sizeof(TVITEMEXW) == 80);
typedef struct tagTVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    union {
        TVITEMEXW itemex;
        TVITEMW item;
    };
} TVINSERTSTRUCTW, *LPTVINSERTSTRUCTW;
static_assert(sizeof(TVINSERTSTRUCTW) == 96);

// ---- Property sheets ----
struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;
// Naming struct _PROPSHEETPAGEW here also declares it, because the callback type is needed inside
// the structure before that structure is defined.
typedef UINT (*LPFNPSPCALLBACKW)(HWND, UINT, struct _PROPSHEETPAGEW*);
typedef int (*PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

#define PSP_DEFAULT 0x00000000
// Chooses the member of the first union in PROPSHEETPAGEW: set, pResource points to a dialog
// template in memory; clear, pszTemplate names a resource of hInstance. PSP_USEHICON and
// PSP_USEICONID choose in the icon union in the same way.
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

// The page description; dwSize selects how much of it the caller filled (72, 88,
// 96 or 104 bytes on x64).
typedef struct _PROPSHEETPAGEW {
    // Members beyond this size must not be read, since the caller may not have allocated them. 72
    // ends after pcRefParent, 88 after pszHeaderSubTitle, 96 after hActCtx and 104 after
    // hbmHeader.
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        LPCDLGTEMPLATEW pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    // The page's dialog procedure does not get this value directly: WM_INITDIALOG carries a
    // pointer to the page description, and the procedure reads lParam from there.
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    HANDLE hActCtx;
    HBITMAP hbmHeader;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
static_assert(sizeof(PROPSHEETPAGEW) == 104);
static_assert(offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40);
static_assert(offsetof(PROPSHEETPAGEW, lParam) == 48);
static_assert(offsetof(PROPSHEETPAGEW, hActCtx) == 88);
#define PROPSHEETPAGEW_V1_SIZE 72

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
// Decides how the page union of PROPSHEETHEADERW is read: set, ppsp is an array of page
// descriptions; clear, phpage is an array of handles from CreatePropertySheetPageW. A wrong flag
// makes one be read as the other.
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_RTLREADING 0x00000800
#define PSH_WIZARDCONTEXTHELP 0x00001000
#define PSH_NOCONTEXTHELP 0x02000000

// The sheet description; dwSize 72 (first version) or 96 on x64.
typedef struct _PROPSHEETHEADERW {
    // 72 covers the members up to pfnCallback; the three 8-byte watermark and header members after
    // it make 96. Code must compare this size before touching hbmWatermark or what follows.
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    UINT nPages;
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
    union {
        HBITMAP hbmWatermark;
        LPCWSTR pszbmWatermark;
    };
    HPALETTE hplWatermark;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
static_assert(sizeof(PROPSHEETHEADERW) == 96);
static_assert(offsetof(PROPSHEETHEADERW, nPages) == 40);
static_assert(offsetof(PROPSHEETHEADERW, ppsp) == 56);
#define PROPSHEETHEADERW_V1_SIZE 72

// Wraps like TCN_FIRST: 0 - 200 is 0xFFFFFF38, so PSN_APPLY is 0xFFFFFF36.
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
// A page gives these answers through the message result of its dialog window and returns TRUE from
// the dialog procedure; returning the code itself does not reach the sheet.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;
static_assert(sizeof(PSHNOTIFY) == 32);

// The PSM_* messages go to the sheet's frame, which is the parent of a page, and not to the page.
// They start at WM_USER, where other window classes have their own meanings for the same numbers.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
#define ID_PSRESTARTWINDOWS 0x2
// Its value is 3 and includes the bit of ID_PSRESTARTWINDOWS. Compare for equality, since a test
// of that bit is true for both.
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)
// Child ids of the sheet frame besides IDOK, IDCANCEL and IDHELP.
#define IDC_PS_APPLYNOW 0x3021
#define IDC_PS_TABCONTROL 0x3020

// The handle belongs to the caller until PropertySheetW takes it over. A page that never gets into
// a sheet has to be freed with DestroyPropertySheetPage; one that was shown is destroyed with its
// sheet.
PLATAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
PLATAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
PLATAPI INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header);

// ---- Common property-sheet UI (compstui) ----
typedef LONG_PTR (*PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);
typedef struct _PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    // Room for the callback's own state: what it stores here on PROPSHEETUI_REASON_INIT it finds
    // again on later calls, and it releases it on PROPSHEETUI_REASON_DESTROY.
    ULONG_PTR UserData;
    ULONG_PTR Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;
static_assert(sizeof(PROPSHEETUI_INFO) == 48);
static_assert(offsetof(PROPSHEETUI_INFO, lParamInit) == 24);
typedef LONG (*PFNPROPSHEETUI)(PPROPSHEETUI_INFO info, LPARAM lParam);

#define PROPSHEETUI_INFO_VERSION 0x0100
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4
// The numbers do not give the order of the calls: this reason has the highest value but comes
// before PROPSHEETUI_REASON_INIT.
#define PROPSHEETUI_REASON_BEFORE_INIT 5

typedef struct _PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    union {
        HICON hIcon;
        ULONG_PTR IconID;
    };
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40);
#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020

typedef struct _SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;
static_assert(sizeof(SETRESULT_INFO) == 24);

// Passed as the function argument of pfnComPropSheet together with hComPropSheet; the code decides
// what lParam1 and lParam2 mean.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5
#define CPSFUNC_DELETE_HCOMPROPSHEET 6
#define CPSFUNC_SET_HSTARTPAGE 7
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_ALLOCMEM_FAILED (-2)
#define ERR_CPSUI_INVALID_PDATA (-3)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-10)

// The entry of "compstui.dll"; drivers reach it through LoadLibrary and
// GetProcAddress("CommonPropertySheetUIW").
typedef LONG (*PFNCOMMONPROPERTYSHEETUIW)(HWND owner, PFNPROPSHEETUI callback, LPARAM lParam, LPDWORD result);

// ---- Versions and themes ("comctl32.dll" DllGetVersion, "UxTheme.DLL") ----
typedef struct _DLLVERSIONINFO {
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
} DLLVERSIONINFO;
static_assert(sizeof(DLLVERSIONINFO) == 20);
typedef HRESULT (*DLLGETVERSIONPROC)(DLLVERSIONINFO*);
typedef void* HTHEME;
typedef HRESULT (*PFNSETWINDOWTHEME)(HWND window, LPCWSTR appName, LPCWSTR idList);
typedef HTHEME (*PFNOPENTHEMEDATA)(HWND window, LPCWSTR classList);
typedef HRESULT (*PFNCLOSETHEMEDATA)(HTHEME theme);
typedef BOOL (*PFNISTHEMEACTIVE)(void);
typedef HRESULT (*PFNDRAWTHEMEBACKGROUND)(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                          const RECT* clip);
#define TABP_PANE 9

// ---- Common dialogs (old style, with a hook and a template) ----
typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagOFNW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    // Pairs of description and pattern, each ended by a zero, with one more zero after the last
    // pair. nFilterIndex counts the pairs from 1.
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    // Counted in characters from the start of lpstrFile. For C:\dir\a.txt nFileOffset is 7, the a,
    // and nFileExtension is 9, the first t after the dot.
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;
static_assert(sizeof(OPENFILENAMEW) == 152);
static_assert(offsetof(OPENFILENAMEW, lpstrFile) == 48);
static_assert(offsetof(OPENFILENAMEW, Flags) == 96);
static_assert(offsetof(OPENFILENAMEW, lCustData) == 112);
static_assert(offsetof(OPENFILENAMEW, lpTemplateName) == 128);
// The size that ends after lpTemplateName: offset 128 plus an 8-byte pointer. The full 152 adds
// pvReserved, dwReserved and FlagsEx, which a reader must leave alone when lStructSize is 136.
#define OPENFILENAME_SIZE_VERSION_400W 136
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_NOLONGNAMES 0x00040000
// Control ids of the classic file-dialog template.
#define edt1 0x0480
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define stc1 0x0440
#define chx1 0x0410
#define pshHelp 0x040E
// CommDlgExtendedError codes.
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define FNERR_BUFFERTOOSMALL 0x3003
#define FNERR_INVALIDFILENAME 0x3002
PLATAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);
PLATAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn);
// Tells a cancelled dialog from a failed one, since the file dialogs answer FALSE for both: zero
// means the user cancelled, another value is one of the codes above.
PLATAPI DWORD WINAPI CommDlgExtendedError(void);
