// The GDI object table, the stock objects and the calls common to every kind of
// GDI object: DeleteObject, GetObject, GetObjectType; brushes, pens and fonts.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/gdi/gdi_internal.h"

namespace {

using plat::gdi::Bitmap;
using plat::gdi::Brush;
using plat::gdi::Font;
using plat::gdi::GdiObject;
using plat::gdi::Palette;
using plat::gdi::Pen;

// Guards the table and g_next, and is held only inside AddObject, LookupObject and RemoveObject.
// It is not recursive, so code that holds it must not call any of those three.
std::mutex g_mutex;
// The map is allocated once and never freed, so handles can still be looked up while other statics
// are being destroyed at exit.
std::map<uintptr_t, std::shared_ptr<GdiObject>>& Table() {
    static auto* t = new std::map<uintptr_t, std::shared_ptr<GdiObject>>;
    return *t;
}
// Apart from kernel handles, so that one passed for the other is refused.
uintptr_t g_next = 0x40000000;

// A stock brush or pen: its style and colour.
template <class T>
HGDIOBJ MakeStock(decltype(T::style) style, COLORREF color) {
    // The fields are filled in before AddObject, because from then on another thread can find the
    // object through its handle. The stock flag is what makes DeleteObject leave it alone.
    auto o = std::make_shared<T>();
    o->style = style;
    o->color = color;
    o->stock = true;
    return plat::gdi::AddObject(std::move(o));
}
HGDIOBJ MakeStockBrush(UINT style, COLORREF color) { return MakeStock<Brush>(style, color); }
HGDIOBJ MakeStockPen(int style, COLORREF color) { return MakeStock<Pen>(style, color); }

HGDIOBJ MakeStockFont(const char16_t* face, LONG height, LONG weight, BYTE pitch) {
    auto f = std::make_shared<Font>();
    f->log.lfHeight = height;
    f->log.lfWeight = weight;
    f->log.lfCharSet = DEFAULT_CHARSET;
    f->log.lfPitchAndFamily = pitch;
    std::u16string name = face;
    // Copies the characters without a terminator, so the name must be shorter than LF_FACESIZE and
    // the rest of lfFaceName must already be zero.
    std::copy(name.begin(), name.end(), f->log.lfFaceName);
    f->stock = true;
    return plat::gdi::AddObject(std::move(f));
}

struct Stock {
    HGDIOBJ objects[20] = {};
    // One slot for each system colour index from 0 to 30. GetSysColorBrush fills them on demand,
    // whereas the other two members are filled when Stocks first runs.
    HGDIOBJ sysBrushes[31] = {};
    HGDIOBJ defaultBitmap = nullptr;
};

// The twenty colours every palette device keeps: ten at each end of the system palette.
const PALETTEENTRY kStaticColours[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

Stock& Stocks() {
    // The initialiser of a local static runs once even when several threads arrive together. It
    // calls AddObject, which takes g_mutex, so Stocks must not be called with that mutex held.
    // Slots not assigned here stay null; index 9 is one, and GetStockObject(9) therefore returns
    // null.
    static Stock* s = [] {
        auto* st = new Stock;
        st->objects[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, 0xFFFFFF);
        st->objects[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, 0xC0C0C0);
        st->objects[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, 0x808080);
        st->objects[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, 0x404040);
        st->objects[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, 0x000000);
        st->objects[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
        st->objects[WHITE_PEN] = MakeStockPen(PS_SOLID, 0xFFFFFF);
        st->objects[BLACK_PEN] = MakeStockPen(PS_SOLID, 0);
        st->objects[NULL_PEN] = MakeStockPen(PS_NULL, 0);
        st->objects[OEM_FIXED_FONT] = MakeStockFont(u"Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        st->objects[ANSI_FIXED_FONT] = MakeStockFont(u"Courier", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        st->objects[ANSI_VAR_FONT] = MakeStockFont(u"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        st->objects[SYSTEM_FONT] = MakeStockFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        st->objects[DEVICE_DEFAULT_FONT] = MakeStockFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        st->objects[SYSTEM_FIXED_FONT] = MakeStockFont(u"Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        st->objects[DEFAULT_GUI_FONT] = MakeStockFont(u"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        st->objects[DC_BRUSH] = MakeStockBrush(BS_SOLID, 0xFFFFFF);
        st->objects[DC_PEN] = MakeStockPen(PS_SOLID, 0);
        auto pal = std::make_shared<Palette>();
        pal->entries.assign(std::begin(kStaticColours), std::end(kStaticColours));
        pal->stock = true;
        st->objects[DEFAULT_PALETTE] = plat::gdi::AddObject(std::move(pal));
        auto bm = plat::gdi::NewBitmap(1, 1, 1, 2);
        bm->mono = true;
        bm->stock = true;
        st->defaultBitmap = plat::gdi::AddObject(std::move(bm));
        return st;
    }();
    return *s;
}

}  // namespace

namespace plat::gdi {

// Takes over the caller's reference and returns the new handle, or null for a null object or when
// the table cannot grow. Handles rise by 4 and are not reused after removal: 0x40000000, then
// 0x40000004, and so on.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj) {
    if (!obj) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    uintptr_t h = g_next;
    try {
        Table()[h] = std::move(obj);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Advanced only after the insertion has succeeded, so a failed call uses up no handle value.
    g_next += 4;
    return reinterpret_cast<HGDIOBJ>(h);
}

// Returns a shared reference, so the object stays alive for the caller even if another thread
// removes the handle meanwhile. An unknown or null handle gives null, and no last error is set
// here; callers do that where they want it.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(reinterpret_cast<uintptr_t>(h));
    return it == Table().end() ? nullptr : it->second;
}

bool RemoveObject(HGDIOBJ h) {
    // Must be declared before the lock: locals are destroyed in reverse order, so the mutex is
    // released first. A destructor that came back to the table would otherwise wait on a mutex its
    // own thread holds.
    std::shared_ptr<GdiObject> doomed;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(reinterpret_cast<uintptr_t>(h));
    if (it == Table().end()) return false;
    doomed = std::move(it->second);
    Table().erase(it);
    return true;
}

HGDIOBJ DefaultBitmap() { return Stocks().defaultBitmap; }

}  // namespace plat::gdi

// Stock objects and objects a window owns stay; DeleteObject answers TRUE for
// them. An object still selected into a device context is not deleted.
PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ object) try {
    auto obj = plat::gdi::LookupObject(object);
    if (!obj || std::dynamic_pointer_cast<plat::gdi::Dc>(obj)) return FALSE;
    // Tested before the selection count, so a stock object answers TRUE even while it is selected
    // somewhere.
    if (obj->stock) return TRUE;
    if (obj->selected > 0) return FALSE;
    // Removal only drops the table's reference. Code that still holds a pointer from LookupObject
    // can finish with the object.
    return plat::gdi::RemoveObject(object) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI DWORD WINAPI GetObjectType(HGDIOBJ object) try {
    auto obj = plat::gdi::LookupObject(object);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return obj->type();
} PLAT_GUARD(0)

namespace {

// Copies a record into the caller's buffer: the size alone without one, else
// at most `size` bytes.
int Give(const void* record, int recordSize, int size, LPVOID out) {
    // Without a buffer the size argument is ignored and the full record size is the answer, which
    // lets a caller ask first and allocate afterwards.
    if (!out) return recordSize;
    // A short buffer gets the front of the record. A LOGFONTW is 92 bytes, so a size of 28 copies
    // just the fields ahead of the face name and returns 28.
    int n = std::min(size, recordSize);
    if (n <= 0) return 0;
    std::memcpy(out, record, size_t(n));
    return n;
}

int BitmapRecord(const Bitmap& bm, int size, LPVOID out) {
    // A section bitmap reports the larger DIBSECTION, so the size a caller learns here is enough
    // to receive all of it in a second call.
    if (!out) return bm.section ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
    // The buffer must hold the whole record and be aligned to 4 bytes.
    if (size < int(sizeof(BITMAP)) || (reinterpret_cast<uintptr_t>(out) & 3) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DIBSECTION ds{};
    ds.dsBm.bmType = 0;
    ds.dsBm.bmWidth = bm.width;
    ds.dsBm.bmHeight = bm.height;
    ds.dsBm.bmWidthBytes = LONG(bm.stride);
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = WORD(bm.bpp);
    // The address of the pixels is given out only for section bitmaps; for others the field is
    // null.
    ds.dsBm.bmBits = bm.section ? bm.bits : nullptr;
    // A section bitmap asked for with room for a BITMAP but not a whole DIBSECTION still succeeds,
    // with the BITMAP part alone.
    if (!bm.section || size < int(sizeof(DIBSECTION))) {
        std::memcpy(out, &ds.dsBm, sizeof ds.dsBm);
        return int(sizeof ds.dsBm);
    }
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = bm.width;
    // In a DIB header the sign of the height gives the row order: a bitmap 10 rows high reports 10
    // when stored bottom-up and -10 when stored top-down.
    ds.dsBmih.biHeight = bm.bottomUp ? bm.height : -bm.height;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = WORD(bm.bpp);
    ds.dsBmih.biCompression = bm.compression;
    ds.dsBmih.biSizeImage = DWORD(bm.Bytes());
    ds.dsBmih.biClrUsed = DWORD(bm.colours.size());
    std::memcpy(ds.dsBitfields, bm.masks, sizeof ds.dsBitfields);
    ds.dshSection = bm.sectionHandle;
    ds.dsOffset = bm.sectionOffset;
    std::memcpy(out, &ds, sizeof ds);
    return int(sizeof ds);
}

}  // namespace

PLATAPI int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out) try {
    auto obj = plat::gdi::LookupObject(object);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Caught here for every kind of object, but only when there is a buffer; a size query may pass
    // any size.
    if (out && size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (auto bm = std::dynamic_pointer_cast<Bitmap>(obj)) return BitmapRecord(*bm, size, out);
    if (auto f = std::dynamic_pointer_cast<Font>(obj)) return Give(&f->log, int(sizeof(LOGFONTW)), size, out);
    if (auto b = std::dynamic_pointer_cast<Brush>(obj)) {
        LOGBRUSH lb{b->style, b->color, 0};
        return Give(&lb, int(sizeof lb), size, out);
    }
    if (auto p = std::dynamic_pointer_cast<Pen>(obj)) {
        LOGPEN lp{UINT(p->style), POINT{p->width, 0}, p->color};
        return Give(&lp, int(sizeof lp), size, out);
    }
    if (auto pal = std::dynamic_pointer_cast<Palette>(obj)) {
        // The record of a palette is just its entry count as a 16-bit number, so a full answer is
        // 2 bytes.
        WORD n = WORD(pal->entries.size());
        return Give(&n, int(sizeof n), size, out);
    }
    // Reached by valid handles whose kind has no record here, such as regions and device contexts.
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
} PLAT_GUARD(0)

// The records are the same in both character sets except the font's face name.
PLATAPI int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out) try {
    auto f = plat::gdi::ObjectAs<Font>(object);
    // Everything but a font goes to the wide version, including unknown handles, so that the error
    // is set there.
    if (!f) return GetObjectW(object, size, out);
    // LOGFONTA: the face name in the ANSI code page, 32 bytes.
    BYTE record[60] = {};
    // The 28 bytes before the face name are five LONGs and eight single bytes, laid out alike in
    // LOGFONTW and LOGFONTA. The 32-byte ANSI name follows, which makes 60.
    std::memcpy(record, &f->log, 28);
    WideCharToMultiByte(CP_ACP, 0, f->log.lfFaceName, -1, reinterpret_cast<LPSTR>(record + 28), LF_FACESIZE, nullptr,
                        nullptr);
    // The last byte of the name (28 + 31 = 59) is forced to zero, so the name ends inside the
    // record even if the conversion filled all 32 bytes or failed.
    record[59] = 0;
    return Give(record, int(sizeof record), size, out);
} PLAT_GUARD(0)

PLATAPI HGDIOBJ WINAPI GetStockObject(int index) try {
    if (index < 0 || index >= 20) return nullptr;
    return Stocks().objects[index];
} PLAT_GUARD(nullptr)

PLATAPI HBRUSH WINAPI GetSysColorBrush(int index) try {
    if (index < 0 || index > 30) return nullptr;
    Stock& s = Stocks();
    // A mutex apart from g_mutex, because MakeStockBrush takes that one through AddObject while
    // this one is held. It keeps two threads from both creating the brush for the same index.
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    // Created with the colour in force at the first request, then the same handle is returned each
    // time. If creation fails the slot stays null and the next call tries again.
    if (!s.sysBrushes[index]) s.sysBrushes[index] = MakeStockBrush(BS_SOLID, GetSysColor(index));
    return s.sysBrushes[index];
} PLAT_GUARD(nullptr)

PLATAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) try {
    auto b = plat::gdi::Make<Brush>();
    if (!b) return nullptr;
    b->style = BS_SOLID;
    b->color = color;
    return plat::gdi::AddObject(std::move(b));
} PLAT_GUARD(nullptr)

PLATAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color) try {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = plat::gdi::Make<Pen>();
    if (!p) return nullptr;
    p->style = style;
    // A negative width counts by its magnitude, so -3 gives a pen of width 3; zero is stored as
    // zero.
    p->width = width < 0 ? -width : width;
    p->color = color;
    return plat::gdi::AddObject(std::move(p));
} PLAT_GUARD(nullptr)

PLATAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) try {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = plat::gdi::Make<Font>();
    if (!f) return nullptr;
    f->log = *lf;
    // The caller's name may fill all 32 characters with no terminator. Cutting it to 31 lets
    // GetObjectA convert it with a length of -1, which reads up to the terminator.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return plat::gdi::AddObject(std::move(f));
} PLAT_GUARD(nullptr)
