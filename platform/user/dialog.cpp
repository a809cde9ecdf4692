// The dialog manager: templates (both binary forms, read through one checked
// reader), dialog creation, the default dialog procedure, modal loops,
// EndDialog, dialog navigation and the dialog helpers.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/user/template_reader.h"
#include "platform/user/user_internal.h"

namespace plat::user {

namespace {

// ---- Templates ----

struct ItemTemplate {
    // Copied from the template as read; nothing in this file uses it afterwards.
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    // Position and size in dialog units, not pixels. CreateFromTemplate scales them once the
    // dialog font has been measured.
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    // The class comes either as this name or as the atom below; a nonzero classAtom takes
    // precedence when the control is created.
    std::u16string className;
    WORD classAtom = 0;
    std::u16string title;
    // Tells a title that is a resource number (titleOrdinal) from one that is text (title).
    bool titleIsOrdinal = false;
    WORD titleOrdinal = 0;
    // Points into the caller's template bytes and owns nothing, so an ItemTemplate must not
    // outlive the template it was parsed from.
    const BYTE* extra = nullptr;
    WORD extraSize = 0;
};

// Common in-memory shape for both binary forms. Once ParseTemplate has filled it, window creation
// no longer needs to know which form it came from.
struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string className;
    WORD classAtom = 0;
    std::u16string title;
    // Stays 0 when the template has no DS_SETFONT, because the font fields are then absent from
    // the data.
    WORD pointSize = 0;
    // The classic form stores no weight or italic flag, so these defaults are what such a template
    // gets.
    WORD weight = FW_NORMAL;
    BYTE italic = 0;
    std::u16string face;
    std::vector<ItemTemplate> items;
};

// Reads the header, then the items, in strict sequence: every field has to be consumed, even an
// unused one, or the following reads would start at the wrong offset. On false, *t may be partly
// filled and the callers discard it.
bool ParseTemplate(const BYTE* data, size_t size, DialogTemplate* t) {
    TemplateReader r(data, size);
    WORD version = r.Word(), signature = r.Word();
    // An extended template opens with the words 1 and 0xFFFF. Read as a classic header, the same
    // four bytes would be the style 0xFFFF0001.
    t->extended = version == 1 && signature == 0xFFFF;
    WORD count = 0;
    if (t->extended) {
        t->helpId = r.Dword();
        t->exStyle = r.Dword();
        t->style = r.Dword();
    } else {
        // In the classic form the two words just read are the style itself, so reading starts
        // again from offset 0.
        r = TemplateReader(data, size);
        // The two forms store these in opposite order: style first here, exStyle first in the
        // extended header. The items below differ in the same way.
        t->style = r.Dword();
        t->exStyle = r.Dword();
    }
    count = r.Word();
    // Coordinates are signed 16-bit values, so the word 0xFFFF becomes -1 rather than 65535.
    t->x = short(r.Word());
    t->y = short(r.Word());
    t->cx = short(r.Word());
    t->cy = short(r.Word());
    std::u16string menu;
    WORD menuId = 0;
    bool ord = false;
    // The menu is read to move past it; its value goes no further than these locals.
    r.NameOrOrdinal(&menu, &menuId, &ord);
    r.NameOrOrdinal(&t->className, &t->classAtom, &ord);
    t->title = r.Text();
    // The font block exists in the data only under this style bit. Reading it without the bit
    // would consume the first item's bytes as a point size and face name.
    if (t->style & DS_SETFONT) {
        t->pointSize = r.Word();
        if (t->extended) {
            t->weight = r.Word();
            t->italic = r.Byte();
            r.Byte();  // charset
        }
        t->face = r.Text();
    }
    // Testing r.ok() on each pass stops a truncated template from looping through its whole
    // claimed count.
    for (WORD i = 0; i < count && r.ok(); ++i) {
        // Items start on a DWORD boundary, while the strings and extra data before them can end on
        // an odd word.
        r.AlignDword();
        ItemTemplate it;
        if (t->extended) {
            it.helpId = r.Dword();
            it.exStyle = r.Dword();
            it.style = r.Dword();
        } else {
            it.style = r.Dword();
            it.exStyle = r.Dword();
        }
        it.x = short(r.Word());
        it.y = short(r.Word());
        it.cx = short(r.Word());
        it.cy = short(r.Word());
        // The id is a DWORD in the extended form and a WORD in the classic one, so a classic id of
        // -1 arrives as 0xFFFF. GetDlgItem compares low words, which makes both spellings match.
        it.id = t->extended ? r.Dword() : r.Word();
        bool classOrd = false;
        r.NameOrOrdinal(&it.className, &it.classAtom, &classOrd);
        r.NameOrOrdinal(&it.title, &it.titleOrdinal, &it.titleIsOrdinal);
        it.extraSize = r.Word();
        // Taken before the skip, so that it points at the first byte after the size word.
        it.extra = r.Here();
        // The old form counts the size word itself.
        size_t skip = t->extended ? it.extraSize : (it.extraSize >= 2 ? it.extraSize - 2 : 0);
        r.Skip(skip);
        t->items.push_back(std::move(it));
    }
    // Covers the reads above, which are not tested one by one.
    return r.ok();
}

// Maps the predefined class atoms of the template format to class names. Other atoms give null,
// and CreateFromTemplate then leaves that item out.
const char16_t* ClassOfAtom(WORD atom) {
    switch (atom) {
    case 0x80:
        return u"Button";
    case 0x81:
        return u"Edit";
    case 0x82:
        return u"Static";
    case 0x83:
        return u"ListBox";
    case 0x84:
        return u"ScrollBar";
    case 0x85:
        return u"ComboBox";
    }
    return nullptr;
}

// ---- Dialog windows ----

INT_PTR CallDialogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(h, DWLP_DLGPROC));
    // The slot is empty until CreateFromTemplate stores the procedure, which happens after
    // CreateWindowExW returns. Messages sent during creation therefore get 0 here and take the
    // default handling.
    if (!proc) return 0;
    return proc(h, msg, wParam, lParam);
}

// Messages for which the dialog procedure's return value is itself the answer, such as a brush or
// the WM_INITDIALOG focus choice. For others the return value just says "handled" and the answer
// is in DWLP_MSGRESULT.
bool ReturnsOwnResult(UINT msg) {
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_INITDIALOG ||
           msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON;
}

// Tests the control's own style bits, not whether it is really on screen. That lets
// CreateFromTemplate find the first tab stop while the dialog is still hidden.
bool IsTabStop(HWND h) {
    WindowPtr w = Peek(h);
    return w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// Sets the focus inside a dialog as the dialog manager does: an edit gets its
// whole text selected.
void DialogSetFocus(HWND dialog, HWND control) {
    (void)dialog;
    // Callers may pass the result of a search that found nothing; the focus then stays where it
    // is.
    if (!control) return;
    // The selection is set before the focus moves. Controls that don't report DLGC_HASSETSEL are
    // not sent EM_SETSEL, which is an edit message.
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

// A null start control makes the search begin at the first child, so this gives null when the
// dialog has no usable tab stop.
HWND FirstTabStop(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

LRESULT CALLBACK DialogClassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcW(h, msg, wParam, lParam);
}

// Runs as a static initialiser, so the dialog class is registered without a setup call.
// DLGWINDOWEXTRA reserves the window bytes behind DWLP_MSGRESULT and DWLP_DLGPROC, which
// DefDlgProcW and CallDialogProc use.
const bool g_registered = [] {
    RegisterSystemClass(u"#32770", &DialogClassProc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, nullptr);
    return true;
}();

// Creates the hidden dialog window, then its controls, then sends WM_INITDIALOG and finally shows
// it. Messages sent on the way run application code that may destroy the dialog, hence the
// repeated IsWindow checks; null is returned in that case too. A returned dialog may already be
// marked as ended.
HWND CreateFromTemplate(HINSTANCE instance, const BYTE* data, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal, DWORD setStyle = 0, DWORD clearStyle = 0) {
    DialogTemplate t;
    if (!ParseTemplate(data, size, &t)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Bits are cleared before others are set, so a bit named in both masks ends up set.
    t.style = (t.style & ~clearStyle) | setStyle;
    // Base units from the dialog font (an 8-point dialog font measures 6 x 13).
    HFONT font = nullptr;
    // Used when the template names no font; the same 8 x 16 that GetDialogBaseUnits reports.
    int baseX = 8, baseY = 16;
    if (t.style & DS_SETFONT) {
        LOGFONTW lf{};
        // Points to pixels at 96 dpi, rounded to nearest by adding half of 72. For 8 points: (768
        // + 36) / 72 = 11, and the negative sign asks for character height rather than cell
        // height.
        lf.lfHeight = -((t.pointSize * 96 + 36) / 72);
        lf.lfWeight = LONG(t.weight);
        lf.lfItalic = t.italic;
        lf.lfCharSet = DEFAULT_CHARSET;
        // Cut to leave room for the terminator, which the zeroed LOGFONTW already supplies.
        std::u16string face = t.face.substr(0, LF_FACESIZE - 1);
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SIZE sz{};
        const char16_t* alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        GetTextExtentPoint32W(dc, alphabet, 52, &sz);
        // Average width over the 52 letters, rounded: the division by 26 gives twice the average,
        // and adding 1 before halving rounds it. A total of 312 gives 12, then 13 / 2 = 6.
        baseX = int((sz.cx / 26 + 1) / 2);
        baseY = int(tm.tmHeight);
        // The font must be out of the DC before the DC is deleted, since the dialog goes on using
        // it.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    // A horizontal unit is a quarter of baseX and a vertical one an eighth of baseY. With a 6 x 13
    // base, 50 units across are 75 pixels and 14 units down are 182 / 8 = 22. Multiplying first
    // keeps the fraction until the final division.
    auto units = [&](int v, bool horizontal) { return horizontal ? (v * baseX) / 4 : (v * baseY) / 8; };
    // Created hidden so that controls and WM_INITDIALOG changes don't appear one by one; t.style
    // keeps the original bit for the decision at the end.
    DWORD style = t.style & ~WS_VISIBLE;
    // The far edges are scaled as sums, not as separately rounded widths, so items that touch in
    // dialog units also touch in pixels.
    RECT r{units(t.x, true), units(t.y, false), units(t.x + t.cx, true), units(t.y + t.cy, false)};
    RECT client{0, 0, r.right - r.left, r.bottom - r.top};
    DWORD exStyle = t.exStyle;
    if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;
    // A dialog used as a control inside another one loses its caption and is marked as a container
    // for keyboard navigation.
    if (style & DS_CONTROL) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    // The template size describes the client area. This grows it by the frame, leaving client.left
    // and client.top at zero or below.
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
    int width = client.right - client.left, height = client.bottom - client.top;
    int x = r.left, y = r.top;
    // A child dialog skips this and keeps its template position relative to the parent.
    if (!(style & WS_CHILD)) {
        // A top-level dialog is placed relative to its owner's client area, or
        // centred on the screen (DS_CENTER) or its owner.
        POINT origin{0, 0};
        if (owner && !(style & DS_ABSALIGN)) ClientToScreen(owner, &origin);
        // Adding the negative frame offsets moves the window up and left, so that the client area,
        // not the frame, lands at the template position.
        x += origin.x + client.left;
        y += origin.y + client.top;
        // Centring replaces the position worked out above. With an owner, its whole top-level
        // window is the area, even if the owner passed in is a child.
        if (style & DS_CENTER) {
            RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            if (owner) GetWindowRect(GetAncestor(owner, GA_ROOT), &area);
            x = area.left + (area.right - area.left - width) / 2;
            y = area.top + (area.bottom - area.top - height) / 2;
        }
    }
    const char16_t* cls = u"#32770";
    std::u16string clsName = t.className;
    if (!clsName.empty()) cls = clsName.c_str();
    HWND h = CreateWindowExW(exStyle, cls, t.title.c_str(), style, x, y, width, height, owner, nullptr, instance,
                             nullptr);
    if (!h) {
        if (font) DeleteObject(font);
        return nullptr;
    }
    WindowPtr w = Peek(h);
    // Replaces a default DialogData that DialogOf may already have made while creation messages
    // passed through DefDlgProcW, so pointers from before this line are stale.
    w->dialog = std::make_unique<DialogData>();
    w->dialog->font = font;
    w->dialog->ownsFont = font != nullptr;
    w->dialog->baseX = baseX;
    w->dialog->baseY = baseY;
    w->dialog->modal = modal;
    w->dialog->instance = instance;
    // From here on the application's procedure sees the dialog's messages; WM_SETFONT on the next
    // line can be its first.
    SetWindowLongPtrW(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (font) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The controls, in template order.
    for (const ItemTemplate& it : t.items) {
        // Creating the previous control may have run code that destroyed the dialog.
        if (!IsWindow(h)) return nullptr;
        std::u16string name;
        const char16_t* clsName = it.classAtom ? ClassOfAtom(it.classAtom) : it.className.c_str();
        // An atom without a known class skips this item and does not fail the dialog.
        if (!clsName) continue;
        // A title given as a resource id reaches the control as "\xFFFF id".
        std::u16string title = it.title;
        if (it.titleIsOrdinal) title = std::u16string{char16_t(0xFFFF), char16_t(it.titleOrdinal)};
        RECT cr{units(it.x, true), units(it.y, false), units(it.x + it.cx, true), units(it.y + it.cy, false)};
        // The id travels in the menu parameter, as is usual for child windows.
        // WS_EX_NOPARENTNOTIFY keeps the dialog from getting a WM_PARENTNOTIFY for each control.
        HWND c = CreateWindowExW(it.exStyle | WS_EX_NOPARENTNOTIFY, clsName, title.c_str(), it.style | WS_CHILD,
                                 cr.left, cr.top, cr.right - cr.left, cr.bottom - cr.top, h,
                                 reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(it.id)), instance,
                                 it.extraSize ? const_cast<BYTE*>(it.extra) : nullptr);
        if (!c) {
            // One control that can't be created fails the whole dialog, unless the template asks
            // to carry on without it.
            if (!(style & DS_NOFAILCREATE)) {
                DestroyWindow(h);
                return nullptr;
            }
            continue;
        }
        // Sent before WM_INITDIALOG, so the dialog procedure can already measure controls in their
        // final font.
        if (font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // A default push button becomes the dialog's default id.
        if ((SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) && IsWindow(h)) w->dialog->defId = it.id;
    }
    if (!IsWindow(h)) return nullptr;
    // Chosen after the controls exist, as WM_INITDIALOG passes it to the dialog procedure in
    // wParam.
    HWND focus = FirstTabStop(h);
    // A nonzero answer asks for the default focus. Zero means the procedure has placed the focus
    // itself, which must then be left alone.
    if (SendMessageW(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && IsWindow(h)) {
        // Looked up again, since the handler may have called EndDialog; an ended dialog must
        // neither take the focus nor be shown.
        DialogData* d = DialogOf(h);
        if (focus && IsWindow(focus) && d && !d->ended) DialogSetFocus(h, focus);
    }
    if (!IsWindow(h)) return nullptr;
    DialogData* d = DialogOf(h);
    if ((t.style & WS_VISIBLE) && d && !d->ended) ShowWindow(h, SW_SHOWNORMAL);
    return h;
}

// Returns a pointer into the loaded resource, not a copy, so there is nothing to free. *size is
// written only when the resource is found.
const BYTE* FindTemplate(HINSTANCE instance, LPCWSTR name, size_t* size) {
    HRSRC res = FindResourceW(instance, name, MAKEINTRESOURCEW(5));
    if (!res) return nullptr;
    *size = SizeofResource(instance, res);
    return static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
}

INT_PTR RunModal(HINSTANCE instance, const BYTE* data, size_t size, HWND owner, DLGPROC proc, LPARAM param) {
    // The top-level window is used as owner, because disabling just a child would leave the rest
    // of its window open to input.
    if (owner) owner = GetAncestor(owner, GA_ROOT);
    HWND h = CreateFromTemplate(instance, data, size, owner, proc, param, true);
    // -1 reports failure to create. It also covers a dialog destroyed during WM_INITDIALOG, for
    // which no loop is run.
    if (!h) return -1;
    return RunModalLoop(h, owner);
}

}  // namespace

// Reads a template without creating a window. Both outputs are optional, and the size is in dialog
// units; nothing is written when parsing fails.
bool TemplateInfo(const BYTE* data, size_t size, std::u16string* caption, SIZE* dlu) {
    DialogTemplate t;
    if (!ParseTemplate(data, size, &t)) return false;
    if (caption) *caption = t.title;
    if (dlu) *dlu = SIZE{t.cx, t.cy};
    return true;
}

const BYTE* DialogTemplateOf(HINSTANCE instance, LPCWSTR name, size_t* size) { return FindTemplate(instance, name, size); }

// Makes a modeless dialog whose template style is adjusted by the two masks, so one template can
// serve as an embedded child.
HWND CreateChildDialog(HINSTANCE instance, const BYTE* data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                       DWORD setStyle, DWORD clearStyle) {
    return CreateFromTemplate(instance, data, size, parent, proc, param, false, setStyle, clearStyle);
}

// Unlike DialogOf, this just looks: a window of the dialog class whose data hasn't been made yet
// gives false.
bool IsDialog(const Window& w) { return w.dialog != nullptr; }

// The window owns the returned data. Fetch it again after sending messages, because a handler may
// destroy the window and the pointer with it.
DialogData* DialogOf(HWND h) {
    WindowPtr w = Peek(h);
    if (!w) return nullptr;
    // Windows of the dialog class made directly with CreateWindowExW never pass through
    // CreateFromTemplate, so they get default data on first use. Windows of other classes give
    // null.
    if (!w->dialog && w->cls && w->cls->name == u"#32770") w->dialog = std::make_unique<DialogData>();
    return w->dialog.get();
}

// Converts each edge by itself with the same scale as CreateFromTemplate. With a 6 x 13 base, the
// rectangle 0, 0, 50, 14 becomes 0, 0, 75, 22.
void DialogUnitsToPixels(const DialogData& d, RECT* r) {
    r->left = r->left * d.baseX / 4;
    r->right = r->right * d.baseX / 4;
    r->top = r->top * d.baseY / 8;
    r->bottom = r->bottom * d.baseY / 8;
}

// Runs until EndDialog marks the dialog, the window disappears or WM_QUIT arrives, then destroys
// the dialog. Returns the EndDialog result, or -1 if the dialog's data has gone.
INT_PTR RunModalLoop(HWND dialog, HWND owner) {
    bool disabled = false;
    // Remembered in a flag, so that an owner which was already disabled on entry is not enabled by
    // this loop.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabled = true;
    }
    DialogData* d = DialogOf(dialog);
    // A dialog ended during WM_INITDIALOG is not shown; the loop below then leaves at its first
    // test.
    if (d && !d->ended) ShowWindow(dialog, SW_SHOW);
    Queue& q = ThisQueue();
    // While the depth is nonzero, the input driver's Deliver leaves queued messages to this loop.
    ++q.loopDepth;
    for (;;) {
        // Read anew on each pass, as the message just handled may have ended or destroyed the
        // dialog.
        d = DialogOf(dialog);
        if (!d || d->ended) break;
        MSG m;
        if (NextMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // Posted again so that the enclosing loop sees the quit as well; swallowing it
                // here would keep the program running.
                PostQuitMessage(int(m.wParam));
                break;
            }
            if (!IsDialogMessageW(dialog, &m)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
            continue;
        }
        WindowPtr w = Peek(dialog);
        // Tells the owner that the queue has run empty, unless the dialog opted out with
        // DS_NOIDLEMSG.
        if (owner && w && !(w->style & DS_NOIDLEMSG)) SendMessageW(owner, WM_ENTERIDLE, 0, reinterpret_cast<LPARAM>(dialog));
        d = DialogOf(dialog);
        // The owner's idle handler may have ended the dialog. Waiting without this test could
        // block with nothing left to arrive.
        if (!d || d->ended) break;
        WaitForWork(IdleInfo{IdleKind::ModalLoop, dialog});
    }
    --q.loopDepth;
    d = DialogOf(dialog);
    // Must be read before DestroyWindow below, which takes the dialog's data with it.
    INT_PTR result = d ? d->result : -1;
    // The owner is enabled before the dialog is destroyed. In the other order the system would
    // find it disabled while choosing the next active window and could activate another one.
    if (disabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc,
                                               LPARAM param) try {
    if (!tmpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A template in the caller's memory has no known size; its fields are read as laid out.
    return CreateFromTemplate(instance, reinterpret_cast<const BYTE*>(tmpl), SIZE_MAX / 2, owner, proc, param, false);
} PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) try {
    size_t size = 0;
    const BYTE* data = FindTemplate(instance, name, &size);
    if (!data) return nullptr;
    return CreateFromTemplate(instance, data, size, owner, proc, param, false);
} PLAT_GUARD(nullptr)

PLATAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc,
                                               LPARAM param) try {
    if (!tmpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return RunModal(instance, reinterpret_cast<const BYTE*>(tmpl), SIZE_MAX / 2, owner, proc, param);
} PLAT_GUARD(-1)

PLATAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) try {
    size_t size = 0;
    const BYTE* data = FindTemplate(instance, name, &size);
    if (!data) return -1;
    return RunModal(instance, data, size, owner, proc, param);
} PLAT_GUARD(-1)

// Ends a dialog: the modal loop returns the result once the current message is
// handled. The owner is enabled again and the dialog hidden at once.
PLATAPI BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) try {
    WindowPtr w = Get(dialog);
    if (!w) return FALSE;
    DialogData* d = DialogOf(dialog);
    if (!d) return FALSE;
    // This just marks the dialog. The window survives until RunModalLoop sees the mark, so the
    // dialog procedure may go on using its handle after this call; a modeless dialog is not
    // destroyed here at all.
    d->ended = true;
    d->result = result;
    if (d->modal) {
        HWND owner = w->owner;
        if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        if (GetActiveWindow() == dialog && owner) SetActiveWindow(owner);
        // Wakes a loop that is blocked in WaitForWork, so that it tests the mark again.
        PostMessageW(dialog, WM_NULL, 0, 0);
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI LRESULT WINAPI DefDlgProcW(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) try {
    WindowPtr w = Peek(h);
    if (!w) return 0;
    // Cleared first, so that a procedure which returns TRUE without setting a result answers 0 and
    // not the value left by an earlier message.
    SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
    INT_PTR r = CallDialogProc(h, msg, wParam, lParam);
    // The procedure may have destroyed the window, and with it the slot holding the result; only
    // the direct return value is still usable.
    if (!IsWindow(h)) return ReturnsOwnResult(msg) ? r : 0;
    // Nonzero means handled, and the default processing below is skipped.
    if (r) return ReturnsOwnResult(msg) ? r : GetWindowLongPtrW(h, DWLP_MSGRESULT);
    DialogData* d = DialogOf(h);
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(h, &rc);
        // The dialog asks itself for its background brush, which gives the dialog procedure a
        // chance to choose the colour.
        HBRUSH brush = reinterpret_cast<HBRUSH>(
            SendMessageW(h, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(h)));
        if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
        return 1;
    }
    case WM_SETFONT:
        if (d) d->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    case WM_NCDESTROY:
        if (d && d->ownsFont && d->font) {
            DeleteObject(d->font);
            d->font = nullptr;
        }
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_SHOWWINDOW:
        // On hiding, the focused control is remembered so that a later activation can return to
        // it.
        if (!wParam && d) {
            HWND f = GetFocus();
            if (f && IsChild(h, f)) d->focusSaved = f;
        }
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_ACTIVATE:
        if (!d) return 0;
        if (LOWORD(wParam) != WA_INACTIVE) {
            // Goes back to the control that last had the focus if it still exists, otherwise to
            // the first tab stop.
            HWND f = d->focusSaved && IsWindow(d->focusSaved) ? d->focusSaved : FirstTabStop(h);
            if (f) DialogSetFocus(h, f);
        } else {
            HWND f = GetFocus();
            if (f && IsChild(h, f)) d->focusSaved = f;
        }
        return 0;
    case WM_SETFOCUS: {
        HWND f = d && d->focusSaved && IsWindow(d->focusSaved) ? d->focusSaved : FirstTabStop(h);
        // The dialog window passes the focus on to a control and keeps it only when there is no
        // tab stop.
        if (f && f != h) DialogSetFocus(h, f);
        return 0;
    }
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(h, IDCANCEL);
        // Closing acts as pressing Cancel, so a disabled Cancel button blocks it. Without such a
        // button the command is still posted, with a null control handle.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID:
        // The id is in the low word, and DC_HASDEFID in the high word tells the caller that the
        // answer is valid.
        return d ? MAKELRESULT(d->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (d) d->defId = UINT(wParam);
        return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return DefWindowProcW(h, msg, wParam, lParam);
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
} PLAT_GUARD(0)

PLATAPI HWND WINAPI GetDlgItem(HWND dialog, int id) try {
    WindowPtr w = Get(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children)
        if (WindowPtr cw = Peek(c); cw && LOWORD(cw->id) == LOWORD(id)) return c;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
} PLAT_GUARD(nullptr)

PLATAPI LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) try {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageW(c, msg, wParam, lParam) : 0;
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) try {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextW(c, text) : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int max) try {
    // Emptied first, so a caller that ignores the return value reads an empty string when the
    // control is missing.
    if (text && max > 0) text[0] = 0;
    HWND c = GetDlgItem(dialog, id);
    return c ? UINT(GetWindowTextW(c, text, max)) : 0;
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) try {
    // The same bits print differently by sign: 0xFFFFFFFF gives "-1" when signed and "4294967295"
    // when not.
    std::string s = isSigned ? std::to_string(int(value)) : std::to_string(value);
    std::u16string w(s.begin(), s.end());
    return SetDlgItemTextW(dialog, id, w.c_str());
} PLAT_GUARD(FALSE)

PLATAPI UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) try {
    WCHAR buf[64];
    if (translated) *translated = FALSE;
    if (!GetDlgItem(dialog, id)) return 0;
    GetDlgItemTextW(dialog, id, buf, 64);
    const WCHAR* p = buf;
    while (*p == u' ') ++p;
    bool neg = false;
    if (isSigned && *p == u'-') {
        neg = true;
        ++p;
    }
    if (*p < u'0' || *p > u'9') return 0;
    uint64_t v = 0;
    while (*p >= u'0' && *p <= u'9') {
        v = v * 10 + uint64_t(*p++ - u'0');
        // Checked after each digit, so v stays far below the 64-bit limit. The signed bound is
        // 0x80000000, one above the largest positive int, so that "-2147483648" gets through.
        if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
    }
    while (*p == u' ') ++p;
    if (*p) return 0;
    // Without a minus that extra value is out of range: "2147483648" is refused here.
    if (isSigned && !neg && v > 0x7FFFFFFF) return 0;
    if (translated) *translated = TRUE;
    // Negated in 64 bits and then narrowed, so "-5" returns 0xFFFFFFFB, which the caller casts
    // back to int.
    return neg ? UINT(-int64_t(v)) : UINT(v);
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) try {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessageW(c, BM_SETCHECK, check, 0);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) try {
    HWND c = GetDlgItem(dialog, id);
    return c ? UINT(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) try {
    bool any = false;
    // Walks ids, not windows, and skips gaps in the range. Succeeds if at least one control was
    // found, even when none has the id to check.
    for (int id = first; id <= last; ++id)
        if (HWND c = GetDlgItem(dialog, id)) {
            SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
            any = true;
        }
    return any ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) try {
    DialogData* d = DialogOf(dialog);
    if (!d || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DialogUnitsToPixels(*d, rect);
    return TRUE;
} PLAT_GUARD(FALSE)

// The base units of the system font.
PLATAPI LONG WINAPI GetDialogBaseUnits(void) try { return MAKELONG(8, 16); } PLAT_GUARD(0)

PLATAPI HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) try {
    WindowPtr w = Get(dialog);
    if (!w) return nullptr;
    std::vector<HWND> kids = w->children;
    if (kids.empty()) return nullptr;
    // Searching backwards is the same forward walk over a reversed copy. With a null control it
    // yields the last tab stop.
    if (previous) std::reverse(kids.begin(), kids.end());
    size_t start = 0;
    if (control) {
        auto it = std::find(kids.begin(), kids.end(), control);
        // A control that isn't a direct child starts the search from the beginning.
        start = it == kids.end() ? 0 : size_t(it - kids.begin()) + 1;
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        HWND c = kids[(start + i) % kids.size()];
        if (IsTabStop(c)) return c;
    }
    return control;
} PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) try {
    WindowPtr w = Get(dialog);
    if (!w || !control) return nullptr;
    std::vector<HWND> kids = w->children;
    auto it = std::find(kids.begin(), kids.end(), control);
    if (it == kids.end()) return control;
    // The group: from the last WS_GROUP at or before the control up to the next WS_GROUP.
    size_t idx = size_t(it - kids.begin());
    // With WS_GROUP on children 1 and 4 and the control at 2, first becomes 1, end 4 and n 3.
    // Without a WS_GROUP before it, the group starts at child 0.
    size_t first = idx;
    while (first > 0 && !(GetWindowLongW(kids[first], GWL_STYLE) & WS_GROUP)) --first;
    size_t end = idx + 1;
    while (end < kids.size() && !(GetWindowLongW(kids[end], GWL_STYLE) & WS_GROUP)) ++end;
    size_t n = end - first;
    for (size_t step = 1; step < n; ++step) {
        // Wraps within the group. In that example next tries 3 and then 1, and previous tries 1
        // and then 3. Adding n before subtracting step keeps the unsigned value from going below
        // zero.
        size_t k = previous ? first + (idx - first + n - step) % n : first + (idx - first + step) % n;
        WindowPtr cw = Peek(kids[k]);
        if (cw && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED)) return kids[k];
    }
    return control;
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) try {
    if (!msg || !dialog) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The focused control is asked first, with the message itself, and can claim the key
        // before it is taken for navigation.
        LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (!(code & (DLGC_WANTMESSAGE | DLGC_WANTALLKEYS))) {
            switch (msg->wParam) {
            case VK_TAB:
                if (!(code & DLGC_WANTTAB)) {
                    // GetKeyState is negative while the key is down, so Shift+Tab goes backwards.
                    HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
                    if (next) DialogSetFocus(dialog, next);
                    // Returning before TranslateMessage also keeps the key from producing a
                    // WM_CHAR.
                    return TRUE;
                }
                break;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN:
                if (!(code & DLGC_WANTARROWS)) {
                    HWND next = GetNextDlgGroupItem(dialog, GetFocus(), msg->wParam == VK_LEFT || msg->wParam == VK_UP);
                    // The group search returns the control itself when there is nowhere to go;
                    // skipping that case avoids clicking a radio button again.
                    if (next && next != GetFocus()) {
                        DialogSetFocus(dialog, next);
                        // Moving with the arrows also selects: the click makes the radio button
                        // check itself and notify the dialog.
                        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                            SendMessageW(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                break;
            case VK_RETURN: {
                DialogData* d = DialogOf(dialog);
                // CreateFromTemplate sets this id from the default button and DM_SETDEFID changes
                // it; IDOK stands in when there is no dialog data.
                UINT id = d ? d->defId : IDOK;
                HWND button = GetDlgItem(dialog, int(id));
                // A disabled button swallows the key. If no control has the id, the command is
                // still sent, with a null handle.
                if (!button || IsWindowEnabled(button))
                    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                return TRUE;
            }
            case VK_ESCAPE: {
                HWND button = GetDlgItem(dialog, IDCANCEL);
                if (!button || IsWindowEnabled(button))
                    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                return TRUE;
            }
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
} PLAT_GUARD(FALSE)
