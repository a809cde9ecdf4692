// Logical palettes and the display's colours: a true-colour display, or (when a
// test switches it) a palette device of 256 colours whose system palette
// foreground palettes fill between the 20 static colours.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/testing.h"

namespace {

using plat::gdi::Dc;
using plat::gdi::Palette;

constexpr int kStatic = 10;  // static colours at each end
constexpr int kFirstFree = kStatic, kEndFree = 256 - kStatic;

struct DisplayState {
    bool palette = false;
    uint32_t system[256] = {};
    bool used[256] = {};  // entries holding a static or realised colour
};

std::mutex g_mutex;

// The static colours as raster colours, in system palette order.
void Reset(DisplayState& d) {
    PALETTEENTRY statics[20];
    GetPaletteEntries(GetStockObject(DEFAULT_PALETTE), 0, 20, statics);
    std::fill(std::begin(d.system), std::end(d.system), 0u);
    std::fill(std::begin(d.used), std::end(d.used), false);
    for (int i = 0; i < 20; ++i) {
        const int at = i < kStatic ? i : 256 - 20 + i;
        d.system[at] = (uint32_t(statics[i].peRed) << 16) | (uint32_t(statics[i].peGreen) << 8) | statics[i].peBlue;
        d.used[at] = true;
    }
}

DisplayState& Display() {
    static DisplayState* d = [] {
        auto* s = new DisplayState;
        Reset(*s);
        plat::OnRootChange([] {
            std::lock_guard<std::mutex> lock(g_mutex);
            Display().palette = false;
            Reset(Display());
        });
        return s;
    }();
    return *d;
}

uint32_t Colour(const PALETTEENTRY& e) { return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue; }

std::shared_ptr<Palette> PaletteOf(HPALETTE h) {
    auto p = plat::gdi::ObjectAs<Palette>(h);
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

// Maps a logical palette into the system palette: a foreground palette first
// frees every entry between the static colours. An entry takes the system
// entry of the same colour, else a free entry, else the nearest colour.
void Realise(DisplayState& d, Palette& pal, bool foreground, std::vector<int>* mapping) {
    if (foreground) {
        for (int i = kFirstFree; i < kEndFree; ++i) {
            d.used[i] = false;
            d.system[i] = 0;
        }
    }
    mapping->clear();
    for (const PALETTEENTRY& e : pal.entries) {
        if (e.peFlags & PC_EXPLICIT) {
            mapping->push_back(WORD((e.peGreen << 8) | e.peRed) & 0xFF);
            continue;
        }
        const uint32_t c = Colour(e);
        int at = -1;
        if (!(e.peFlags & (PC_NOCOLLAPSE | PC_RESERVED)))
            for (int i = 0; i < 256 && at < 0; ++i)
                if (d.used[i] && d.system[i] == c) at = i;
        for (int i = kFirstFree; i < kEndFree && at < 0; ++i)
            if (!d.used[i]) {
                at = i;
                d.used[i] = true;
                d.system[i] = c;
            }
        if (at < 0) at = int(plat::raster::EncodeColour(plat::raster::kBpp8, {d.system, 256}, c));
        mapping->push_back(at);
    }
}

}  // namespace

namespace plat::gdi {

bool PaletteDisplay() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Display().palette;
}

const uint32_t* SystemPalette() { return Display().system; }

}  // namespace plat::gdi

namespace plattest {

PLATTEST void SetPaletteDisplay(bool palette) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Display().palette = palette;
    Reset(Display());
}

}  // namespace plattest

PLATAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* lp) try {
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pal = plat::gdi::Make<Palette>();
    if (!pal) return nullptr;
    try {
        pal->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return plat::gdi::AddObject(std::move(pal));
} PLAT_GUARD(nullptr)

PLATAPI UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) try {
    auto pal = PaletteOf(palette);
    if (!pal) return 0;
    const UINT size = UINT(pal->entries.size());
    if (!entries) return size;
    if (start >= size) return 0;
    const UINT n = std::min(count, size - start);
    std::copy_n(pal->entries.begin() + start, n, entries);
    return n;
} PLAT_GUARD(0)

PLATAPI UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) try {
    auto pal = PaletteOf(palette);
    if (!pal || !entries || pal->stock) return 0;
    const UINT size = UINT(pal->entries.size());
    if (start >= size) return 0;
    const UINT n = std::min(count, size - start);
    std::copy_n(entries, n, pal->entries.begin() + start);
    return n;
} PLAT_GUARD(0)

PLATAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF color) try {
    auto pal = PaletteOf(palette);
    if (!pal || pal->entries.empty()) return CLR_INVALID;
    // The first of the entries nearest to the colour (palettes may hold more
    // entries than an indexed pixel can name).
    UINT best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < pal->entries.size(); ++i) {
        const PALETTEENTRY& e = pal->entries[i];
        const int dr = int(e.peRed) - int(GetRValue(color));
        const int dg = int(e.peGreen) - int(GetGValue(color));
        const int db = int(e.peBlue) - int(GetBValue(color));
        const long dist = long(dr) * dr + long(dg) * dg + long(db) * db;
        if (bestDistance < 0 || dist < bestDistance) {
            best = UINT(i);
            bestDistance = dist;
        }
    }
    return best;
} PLAT_GUARD(CLR_INVALID)

// A foreground palette (background FALSE) takes the free system entries when
// realised; a background one only what is left.
PLATAPI HPALETTE WINAPI SelectPalette(HDC h, HPALETTE palette, BOOL background) try {
    auto dc = plat::gdi::DcOf(h);
    auto pal = dc ? PaletteOf(palette) : nullptr;
    if (!dc || !pal) return nullptr;
    HPALETTE old = dc->palette;
    if (old != palette) {
        if (auto o = plat::gdi::LookupObject(old); o && o->selected > 0) --o->selected;
        ++pal->selected;
        dc->palette = palette;
    }
    dc->paletteBackground = background != 0;
    return old;
} PLAT_GUARD(nullptr)

// Answers the number of the palette's entries whose place in the system
// palette changed; 0 on a device without a palette.
PLATAPI UINT WINAPI RealizePalette(HDC h) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return GDI_ERROR;
    auto pal = plat::gdi::ObjectAs<Palette>(dc->palette);
    if (!pal || pal->stock) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    DisplayState& d = Display();
    if (!d.palette) return 0;
    std::vector<int> mapping;
    Realise(d, *pal, !dc->paletteBackground, &mapping);
    UINT changed = 0;
    for (size_t i = 0; i < mapping.size(); ++i)
        if (i >= pal->realised.size() || pal->realised[i] != mapping[i]) ++changed;
    pal->realised = std::move(mapping);
    return changed;
} PLAT_GUARD(GDI_ERROR)

PLATAPI UINT WINAPI GetSystemPaletteEntries(HDC h, UINT start, UINT count, LPPALETTEENTRY entries) try {
    if (!plat::gdi::DcOf(h)) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    DisplayState& d = Display();
    if (!d.palette) return 0;
    if (!entries) return 256;
    if (start >= 256) return 0;
    const UINT n = std::min<UINT>(count, 256 - start);
    for (UINT i = 0; i < n; ++i) {
        const uint32_t c = d.system[start + i];
        entries[i] = PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0};
    }
    return n;
} PLAT_GUARD(0)

// The colour the DC shows for a colour: itself on a true-colour target, the
// nearest entry of the system palette or of an indexed bitmap's table otherwise.
PLATAPI COLORREF WINAPI GetNearestColor(HDC h, COLORREF color) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return CLR_INVALID;
    const uint32_t c = plat::gdi::ResolveColour(*dc, color);
    if (auto target = plat::gdi::TargetOf(*dc)) {
        const auto model = target->Model();
        const uint32_t v = plat::raster::EncodeColour(target->Format(), model, c);
        return plat::gdi::FromRaster(plat::raster::DecodeColour(target->Format(), model, v));
    }
    if (!plat::gdi::PaletteDisplay()) return plat::gdi::FromRaster(c);
    std::lock_guard<std::mutex> lock(g_mutex);
    const plat::raster::ColourModel model{Display().system, 256};
    const uint32_t v = plat::raster::EncodeColour(plat::raster::kBpp8, model, c);
    return plat::gdi::FromRaster(Display().system[v]);
} PLAT_GUARD(CLR_INVALID)
