// A printer device context of the front end: the module and its PDEV, the
// document state, the drawing state and the page's drawing calls.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/print/print_dc.h"
#include "platform/engine.h"
#include "platform/win32_docevents.h"

namespace host::print {

class Dc;

// An engine object made once for the surface and kept while a drawing call
// may use it: a brush (the module realises it once), a font, a picture.
struct BrushObject {
    Brush desc;
    bool solidPen = false;      // a pen's colour
    BRUSHOBJ* bo = nullptr;     // made on first use
    SURFOBJ* pattern = nullptr;
    XLATEOBJ* xlate = nullptr;
    ~BrushObject();
};

struct FontObject {
    LOGFONTW logfont{};
    LONG em = 0;  // the em height the logical font asked for on its device
    FONTOBJ* fo = nullptr;
    LONG ascent = 0, descent = 0;
    LONG underlineOffset = 0, underlineSize = 1;  // below the baseline, pixels
    LONG strikeOffset = 0, strikeSize = 1;        // above the baseline, pixels
    ~FontObject();
};

struct Picture {
    SURFOBJ* so = nullptr;  // the picture as an engine bitmap
    Image image;            // its header and colours (no rows)
    ~Picture();
};

// One drawing call of a page, drawn with its page coordinates moved by (dx, dy).
struct Command {
    std::vector<RECTL> clip;  // the clip region when the call was made (page coordinates)
    bool clipSet = false;
    virtual ~Command() = default;
    virtual bool Draw(Dc& dc, LONG dx, LONG dy) = 0;
};

class Dc {
public:
    ~Dc();

    HDC handle = nullptr;
    Options options;
    HANDLE printer = nullptr;
    std::u16string device;
    HMODULE module = nullptr;
    std::array<PFN, INDEX_LAST + 1> fns{};
    std::vector<BYTE> devmode;  // the DEVMODE the PDEV was made with

    // The PDEV and its surface.
    HDEV hdev = nullptr;
    DHPDEV dhpdev = nullptr;
    GDIINFO gdi{};
    DEVINFO devinfo{};
    std::array<HSURF, HS_DDI_MAX> patterns{};
    HSURF hsurf = nullptr;
    SURFOBJ* pso = nullptr;
    FLONG hooks = 0;
    bool banded = false;
    plat::eng::PaletteInfo palette;

    // The document.
    bool inDoc = false, inPage = false;
    DWORD jobId = 0;
    std::vector<std::unique_ptr<Command>> journal;  // the page's calls (banded)

    // The drawing state.
    std::shared_ptr<BrushObject> pen, brush;
    Pen penDesc;
    std::shared_ptr<FontObject> font;
    COLORREF textColour = 0, bkColour = 0xFFFFFF;
    int bkMode = OPAQUE, rop2 = R2_COPYPEN, fillMode = ALTERNATE, stretchMode = BLACKONWHITE;
    UINT textAlign = TA_TOP;
    bool hostIcm = false;
    std::vector<RECTL> clip;
    bool clipSet = false;
    POINTFIX current{};
    bool inPath = false, pathReady = false;
    std::vector<plat::eng::Figure> path;
    XFORMOBJ* identity = nullptr;  // the paths' transform, made once

    template <class F>
    F Fn(ULONG index) const {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(fns[index]));
    }
    bool Hooked(FLONG hook) const { return (hooks & hook) != 0; }
    // A colour in the device's palette.
    ULONG DeviceColour(COLORREF c) const;
    // Runs a drawing call now (vector) or keeps it for the bands (banded).
    bool Submit(std::unique_ptr<Command> cmd);
    // The clip of a call drawn with offset (dx, dy) over `bounds` (surface
    // coordinates); null with *visible false when nothing of it can show.
    CLIPOBJ* MakeClip(const Command& cmd, const RECTL& bounds, LONG dx, LONG dy, bool* visible);
    MIX Mix() const;
    // Tells the printer's config module of a step of the context (DocumentEvent)
    // and answers its result.
    int Event(int event, ULONG inSize = 0, PVOID input = nullptr, ULONG outSize = 0, PVOID output = nullptr);
    // The PDEV's life: made for a DEVMODE, given up.
    bool EnablePdev(const DEVMODEW* dm, DHPDEV* pdev, GDIINFO* gdi, DEVINFO* devinfo, HSURF* surface);
    void DisablePdev(DHPDEV pdev);
    bool AttachSurface(HSURF surface);

private:
    std::map<std::vector<LONG>, ULONG> clipIds_;
};

// An export of a module as the function type it has.
template <class F>
F ProcOf(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The context behind a handle, or null (with ERROR_INVALID_HANDLE).
Dc* DcOf(HDC handle);

// Engine objects of the drawing state.
BRUSHOBJ* BrushOf(Dc& dc, BrushObject& b);
bool MakePicture(const Image& image, Picture* out);
// The same from rows held apart (size bytes): copied into the bitmap, or drawn
// from in place when inPlace (the rows then outlive the picture).
bool MakePicture(const Image& image, const BYTE* bits, size_t size, bool inPlace, Picture* out);
XLATEOBJ* PictureXlate(Dc& dc, const Picture& pic);

// Logs a module entry the front end calls.
void LogDrv(const char* name, const std::string& args = "");
// The same, with the words made by makeArgs only while the engine records calls.
template <class MakeArgs>
    requires std::is_invocable_r_v<std::string, MakeArgs&>
void LogDrv(const char* name, MakeArgs&& makeArgs) {
    plat::eng::LogCall(name, makeArgs);
}

}  // namespace host::print
