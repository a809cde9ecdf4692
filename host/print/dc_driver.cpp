// Printer contexts: the graphics module loaded by the printer's driver
// information, its DRVFN table, the PDEV and surface life cycle, escapes.
#include <cstddef>
#include <cstring>

#include "host/print/dc_internal.h"

namespace host::print {

namespace {

// The map owns the contexts, and a handle is found here only after CreateDCW has stored it. It is
// made with new and not destroyed at exit, so a context the caller leaves undeleted gets no late
// teardown while the process shuts down.
std::map<HDC, std::unique_ptr<Dc>>& Contexts() {
    static auto* m = new std::map<HDC, std::unique_ptr<Dc>>;
    return *m;
}

// OpenContext registers this function with the Dc pointer as its context. The result is the
// module's own answer, or 0 when the module has no DrvEscape or the context has no surface yet.
int EscapeSink(void* context, int escape, int inputSize, const char* input, int outputSize, char* output) {
    Dc* dc = static_cast<Dc*>(context);
    // The config module hears of the escape first; its answer changes nothing.
    DOCEVENT_ESCAPE sent{escape, inputSize, const_cast<char*>(input)};
    dc->Event(DOCUMENTEVENT_ESCAPE, sizeof sent, &sent, ULONG(outputSize), output);
    auto fn = dc->Fn<PFN_DrvEscape>(INDEX_DrvEscape);
    if (!fn || !dc->pso) return 0;
    LogDrv("DrvEscape", [&] {
        return plat::eng::Args().Add("escape", escape).Add("in", inputSize).Add("out", outputSize).str();
    });
    return int(fn(dc->pso, ULONG(escape), ULONG(inputSize), const_cast<char*>(input), ULONG(outputSize), output));
}

// The module's full path from the printer's driver information.
std::u16string DriverPath(HANDLE printer) {
    DWORD needed = 0;
    // Asked first without a buffer, the call fails but reports the size it needs; the second call
    // fills a buffer of that size. If needed stays 0, the printer has no such information and the
    // path comes back empty.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) return {};
    const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    // pDriverPath points into the local buffer, so the text is copied out before that buffer goes.
    return di->pDriverPath ? std::u16string(di->pDriverPath) : std::u16string();
}

ULONG CopyOf(const BYTE* buf, size_t size, void* out, size_t outSize) {
    std::memcpy(out, buf, std::min(size, outSize));
    return ULONG(size);
}

}  // namespace

void LogDrv(const char* name, const std::string& args) { plat::eng::LogCall(name, args); }

// Copies a DEVMODE out of the block that holds it, and gives an empty vector when the record does
// not lie wholly inside. With dmSize 220 and dmDriverExtra 100, 320 bytes must remain from dm to
// the end of the block; with 300 left the answer is empty.
std::vector<BYTE> DevmodeInBlock(const std::vector<BYTE>& block, const DEVMODEW* dm) {
    const auto* at = reinterpret_cast<const BYTE*>(dm);
    if (!dm || at < block.data() || at >= block.data() + block.size()) return {};
    const size_t room = size_t(block.data() + block.size() - at);
    // dmSize and dmDriverExtra lie before dmFields, so once this many bytes are present both can
    // be read. The check on room has to come before the one on dmSize, which already reads through
    // the pointer.
    constexpr size_t kLeast = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
    if (room < kLeast || dm->dmSize < kLeast) return {};
    const size_t whole = size_t(dm->dmSize) + dm->dmDriverExtra;
    if (whole > room) return {};
    return std::vector<BYTE>(at, at + whole);
}

// Gives the printer's own DEVMODE as bytes, or an empty vector when the printer has none or cannot
// be asked. OpenContext then passes the module a null DEVMODE.
std::vector<BYTE> PrinterDevmode(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed < sizeof(PRINTER_INFO_2W) || !GetPrinterW(printer, 2, info.data(), needed, &needed)) return {};
    return DevmodeInBlock(info, reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode);
}

// The map keeps ownership: the pointer is good until DeleteDC erases the entry. An unknown handle
// sets ERROR_INVALID_HANDLE, so callers here just return their failure value.
Dc* DcOf(HDC handle) {
    auto it = Contexts().find(handle);
    if (it == Contexts().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

// Each member is tested because a context may be dropped half made, for instance when CreateDCW
// gives up after opening the printer. The module's own shutdown calls are not made here; DeleteDC
// makes them before it erases the context.
Dc::~Dc() {
    if (identity) plat::eng::DeleteXform(identity);
    if (handle) plat::eng::RemovePrinterDc(handle);
    if (hdev) plat::eng::DeleteDevice(hdev);
    if (module) FreeLibrary(module);
    if (printer) ClosePrinter(printer);
}

// The handle is set at the end of OpenContext, so an event sent earlier, such as
// DOCUMENTEVENT_CREATEDCPRE, goes out before the context has one.
int Dc::Event(int event, ULONG inSize, PVOID input, ULONG outSize, PVOID output) {
    return ::DocumentEvent(printer, handle, event, inSize, input, outSize, output);
}

// A COLORREF has red in its low byte, while the encoder is given red in the high one: 0x00332211
// becomes 0x112233. Before a surface is attached the colour is encoded as for 24 bits per pixel.
ULONG Dc::DeviceColour(COLORREF c) const {
    const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    return plat::raster::EncodeColour(pso ? pso->iBitmapFormat : BMF_24BPP, plat::eng::ModelOf(palette), rgb);
}

// The low byte is the foreground mix and the next one the background mix. With R2_COPYPEN (13) an
// opaque background gives 0x0D0D; a transparent one gives 0x0B0D, where R2_NOP (11) leaves the
// gaps untouched.
MIX Dc::Mix() const { return MIX(rop2) | (MIX(bkMode == OPAQUE ? rop2 : R2_NOP) << 8); }

// Makes a PDEV and its surface against the current hdev, which the caller must have created. The
// results go to the out parameters, so ResetContext can build a second PDEV while the first still
// runs. On false no PDEV is left enabled.
bool Dc::EnablePdev(const DEVMODEW* dm, DHPDEV* pdev, GDIINFO* gdiOut, DEVINFO* devOut, HSURF* surface) {
    // The buffers are as large as the engine says, and at least the records.
    std::vector<BYTE> gdiBuf(std::max<size_t>(options.gdiInfoSize, sizeof(GDIINFO)), 0);
    std::vector<BYTE> devBuf(std::max<size_t>(options.devInfoSize, sizeof(DEVINFO)), 0);
    patterns.fill(nullptr);
    LogDrv("DrvEnablePDEV", [&] {
        return plat::eng::Args()
            .Add("devmode", dm ? "yes" : "none")
            .Add("gdiinfo", options.gdiInfoSize)
            .Add("devinfo", options.devInfoSize)
            .str();
    });
    // The module takes a writable name, so it gets a copy and the context's own device name cannot
    // be changed through it.
    std::u16string name = device;
    *pdev = Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(const_cast<DEVMODEW*>(dm), nullptr, HS_DDI_MAX, patterns.data(),
                                                       options.gdiInfoSize, reinterpret_cast<GDIINFO*>(gdiBuf.data()),
                                                       options.devInfoSize, reinterpret_cast<DEVINFO*>(devBuf.data()),
                                                       hdev, name.data(), printer);
    if (!*pdev) return false;
    // The buffers are never smaller than the records, so both records are filled whole even when
    // the options announce a smaller size; what the module did not write stays zero.
    CopyOf(gdiBuf.data(), gdiBuf.size(), gdiOut, sizeof *gdiOut);
    CopyOf(devBuf.data(), devBuf.size(), devOut, sizeof *devOut);
    plat::eng::Device d;
    d.dhpdev = *pdev;
    d.realizeBrush = Fn<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
    d.palette = devOut->hpalDefault;
    d.htPatternSize = gdiOut->ulHTPatternSize;
    // The engine's device gets its PDEV, brush callback and default palette before DrvCompletePDEV
    // hands the module the finished hdev.
    plat::eng::SetDevice(hdev, d);
    LogDrv("DrvCompletePDEV");
    Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(*pdev, hdev);
    LogDrv("DrvEnableSurface");
    *surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(*pdev);
    if (!*surface) {
        // The PDEV was already enabled, so it is taken down here; the caller sees false and has
        // nothing to undo for it.
        DisablePdev(*pdev);
        return false;
    }
    return true;
}

void Dc::DisablePdev(DHPDEV pdev) {
    if (auto fn = Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) {
        LogDrv("DrvDisablePDEV");
        fn(pdev);
    }
}

// Takes over what drawing needs to know of the surface. devinfo must already be that of the new
// PDEV, as the palette is read from its hpalDefault. On false the context's members are unchanged.
bool Dc::AttachSurface(HSURF surface) {
    plat::eng::SurfaceState st;
    if (!plat::eng::SurfaceInfo(surface, &st)) return false;
    hsurf = surface;
    pso = st.so;
    hooks = st.hooks;
    // A surface counts as banded when the module bands it or when it is an engine bitmap. Pictures
    // for such a context are copied, because they may be drawn after the call has returned.
    banded = st.banding || st.so->iType == STYPE_BITMAP;
    palette = plat::eng::PaletteInfo{};
    plat::eng::GetPalette(devinfo.hpalDefault, &palette);
    return true;
}

namespace {

// Loads the printer's graphics module and makes the PDEV and surface of the
// context for the DEVMODE (none: the printer's own); false when any step fails.
bool OpenContext(Dc* dc, const DEVMODEW* devmode) {
    // The printer's graphics module, by its driver information.
    const std::u16string path = DriverPath(dc->printer);
    // A failed load keeps the error LoadLibraryW set; an empty path has none of its own and is
    // given one.
    if (path.empty() || !(dc->module = LoadLibraryW(path.c_str()))) {
        if (path.empty()) SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return false;
    }
    auto enable = ProcOf<PFN_DrvEnableDriver>(dc->module, "DrvEnableDriver");
    if (!enable) return false;
    // The answer is logged and has no effect on whether the module is used.
    if (auto query = ProcOf<PFN_DrvQueryDriverInfo>(dc->module, "DrvQueryDriverInfo")) {
        DWORD userMode = 0, needed = 0;
        const BOOL ok = query(DRVQUERY_USERMODE, &userMode, sizeof userMode, &needed);
        LogDrv("DrvQueryDriverInfo", [&] {
            return plat::eng::Args().Add("result", ok).Add("usermode", userMode).str();
        });
    }
    DRVENABLEDATA ded{};
    LogDrv("DrvEnableDriver", [&] { return plat::eng::Args().Hex("version", dc->options.engineVersion).str(); });
    if (!enable(dc->options.engineVersion, sizeof ded, &ded) || !ded.pdrvfn) return false;
    // Entries may come in any order, so each is filed under its index. Those beyond INDEX_LAST are
    // passed over, which keeps the write inside the table.
    for (ULONG i = 0; i < ded.c; ++i)
        if (ded.pdrvfn[i].iFunc <= INDEX_LAST) dc->fns[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
    // EnablePdev calls these three without testing them, so a module lacking one is refused here.
    // The other entries are optional and tested where they are used.
    if (!dc->fns[INDEX_DrvEnablePDEV] || !dc->fns[INDEX_DrvCompletePDEV] || !dc->fns[INDEX_DrvEnableSurface]) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }

    // The PDEV for the caller's DEVMODE, else the printer's own.
    if (devmode) {
        const BYTE* dm = reinterpret_cast<const BYTE*>(devmode);
        // The private bytes of the driver follow the public part and are copied with it: dmSize
        // 220 and dmDriverExtra 1000 make 1220 bytes. The caller's block must be as long as these
        // two fields say.
        dc->devmode.assign(dm, dm + devmode->dmSize + devmode->dmDriverExtra);
    } else {
        dc->devmode = PrinterDevmode(dc->printer);
    }
    // Must exist before EnablePdev, which passes it to the module and files the PDEV under it.
    dc->hdev = plat::eng::CreateDevice();
    const DEVMODEW* dm = dc->devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dc->devmode.data());
    HSURF surface = nullptr;
    if (!dc->EnablePdev(dm, &dc->dhpdev, &dc->gdi, &dc->devinfo, &surface)) return false;
    if (!dc->AttachSurface(surface)) {
        // The context is not yet in the map, so DeleteDC cannot take this down. The surface goes
        // before the PDEV it belongs to; the module and device are left to the destructor.
        if (auto fn = dc->Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) fn(dc->dhpdev);
        dc->DisablePdev(dc->dhpdev);
        return false;
    }
    // Comes last, so that escapes can arrive only once the surface is there. The Dc stays at this
    // address when CreateDCW moves its owner into the map, so the pointer remains good.
    dc->handle = plat::eng::AddPrinterDc(&EscapeSink, dc);
    return true;
}

}  // namespace

// Here the printer is chosen by the device name alone. A return before the context is stored
// destroys the Dc, and its destructor releases what had been acquired by then.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devmode, const Options* options) {
    (void)driver;
    (void)port;
    if (!device || !*device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = std::make_unique<Dc>();
    if (options) dc->options = *options;
    dc->device = device;
    if (!OpenPrinterW(const_cast<LPWSTR>(device), &dc->printer, nullptr)) {
        dc->printer = nullptr;
        return nullptr;
    }
    // The config module sees the request first and may answer a DEVMODE of its
    // own, which the context is then made with; it hears of the outcome after.
    DOCEVENT_CREATEDCPRE pre{nullptr, dc->device.data(), const_cast<DEVMODEW*>(devmode), FALSE};
    PDEVMODEW given = nullptr;
    if (dc->Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof given, &given) == DOCUMENTEVENT_FAILURE)
        return nullptr;
    const bool made = OpenContext(dc.get(), given ? given : devmode);
    // The event that follows may change the last error, so the one from OpenContext is saved and
    // put back around it.
    const DWORD error = GetLastError();
    dc->Event(DOCUMENTEVENT_CREATEDCPOST, sizeof given, &given);
    SetLastError(error);
    if (!made) return nullptr;
    HDC h = dc->handle;
    // SetPen and SetBrush are given the handle, so the context has to be in the map before they
    // are called.
    Contexts()[h] = std::move(dc);
    // A new context draws with a black one-pixel pen and a white brush.
    SetPen(h, Pen{});
    SetBrush(h, Brush{});
    return h;
}

// Teardown runs against the order of creation: document, surface, drawing objects, PDEV, module.
// The config module is told first, while the handle and printer are still open.
BOOL DeleteDC(HDC handle) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    dc->Event(DOCUMENTEVENT_DELETEDC);
    if (dc->inDoc) AbortDoc(handle);
    if (auto fn = dc->Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) {
        LogDrv("DrvDisableSurface");
        fn(dc->dhpdev);
    }
    dc->pen.reset();
    dc->brush.reset();
    dc->font.reset();
    dc->DisablePdev(dc->dhpdev);
    // Has to run before the erase below, whose destructor unloads the module.
    if (auto disable = ProcOf<PFN_DrvDisableDriver>(dc->module, "DrvDisableDriver")) {
        LogDrv("DrvDisableDriver");
        disable();
    }
    Contexts().erase(handle);
    return TRUE;
}

namespace {

// Makes the context's PDEV anew for the DEVMODE (none: the one it has).
HDC ResetContext(Dc* dc, HDC handle, const DEVMODEW* devmode) {
    // Kept so that a failed EnablePdev can restore the settings the running PDEV was made with.
    std::vector<BYTE> keep = dc->devmode;
    if (devmode) {
        const BYTE* dm = reinterpret_cast<const BYTE*>(devmode);
        dc->devmode.assign(dm, dm + devmode->dmSize + devmode->dmDriverExtra);
    }
    const DEVMODEW* dm = dc->devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dc->devmode.data());
    // The new PDEV and its surface first; the old PDEV hands over its job, then goes.
    DHPDEV fresh = nullptr;
    GDIINFO gdi{};
    DEVINFO devinfo{};
    HSURF surface = nullptr;
    const HDEV oldHdev = dc->hdev;
    // EnablePdev works on the hdev member, so a new device is swapped in for the call. On failure
    // it is deleted and the old one returns; dhpdev and the surface were not touched.
    dc->hdev = plat::eng::CreateDevice();
    if (!dc->EnablePdev(dm, &fresh, &gdi, &devinfo, &surface)) {
        plat::eng::DeleteDevice(dc->hdev);
        dc->hdev = oldHdev;
        dc->devmode = keep;
        return nullptr;
    }
    // A module without DrvResetPDEV has nothing to hand over, which counts as success.
    BOOL reset = TRUE;
    if (auto fn = dc->Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)) {
        LogDrv("DrvResetPDEV");
        // Both PDEVs are alive here, as the module needs the old one and the new one to carry the
        // job across.
        reset = fn(dc->dhpdev, fresh);
    }
    if (auto fn = dc->Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) {
        LogDrv("DrvDisableSurface");
        fn(dc->dhpdev);
    }
    // Brushes were realised for the old surface.
    dc->pen.reset();
    dc->brush.reset();
    dc->DisablePdev(dc->dhpdev);
    plat::eng::DeleteDevice(oldHdev);
    // From here the context runs on the new PDEV, even when the module refused the reset and null
    // is returned below. devinfo is set before AttachSurface, which reads the palette from it.
    dc->dhpdev = fresh;
    dc->gdi = gdi;
    dc->devinfo = devinfo;
    dc->AttachSurface(surface);
    if (!reset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return handle;
}

}  // namespace

HDC ResetDCW(HDC handle, const DEVMODEW* devmode) {
    Dc* dc = DcOf(handle);
    if (!dc) return nullptr;
    if (dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);  // only between pages
        return nullptr;
    }
    // As at creation, the config module may answer a DEVMODE to use instead.
    PDEVMODEW asked = const_cast<DEVMODEW*>(devmode), given = nullptr;
    if (dc->Event(DOCUMENTEVENT_RESETDCPRE, sizeof asked, &asked, sizeof given, &given) == DOCUMENTEVENT_FAILURE)
        return nullptr;
    HDC result = ResetContext(dc, handle, given ? given : devmode);
    // The outcome event goes out after success and failure alike, and the error of the reset is
    // kept across it.
    const DWORD error = GetLastError();
    dc->Event(DOCUMENTEVENT_RESETDCPOST, sizeof given, &given);
    SetLastError(error);
    return result;
}

// An index not listed and an unknown handle both give 0, but only the handle sets the last error.
int GetDeviceCaps(HDC handle, int index) {
    Dc* dc = DcOf(handle);
    if (!dc) return 0;
    const GDIINFO& g = dc->gdi;
    // Sizes the module gives as negative micrometres are millimetres to GDI.
    auto mm = [](ULONG v) { return LONG(v) < 0 ? int(-LONG(v) / 1000) : int(v); };
    switch (index) {
        case TECHNOLOGY: return int(g.ulTechnology);
        case HORZSIZE: return mm(g.ulHorzSize);
        case VERTSIZE: return mm(g.ulVertSize);
        case HORZRES: return int(g.ulHorzRes);
        case VERTRES: return int(g.ulVertRes);
        case BITSPIXEL: return int(g.cBitsPixel);
        case PLANES: return int(g.cPlanes);
        case NUMCOLORS: return int(g.ulNumColors);
        case LOGPIXELSX: return int(g.ulLogPixelsX);
        case LOGPIXELSY: return int(g.ulLogPixelsY);
        case PHYSICALWIDTH: return int(g.szlPhysSize.cx);
        case PHYSICALHEIGHT: return int(g.szlPhysSize.cy);
        case PHYSICALOFFSETX: return int(g.ptlPhysOffset.x);
        case PHYSICALOFFSETY: return int(g.ptlPhysOffset.y);
        default: return 0;
    }
}

SURFOBJ* SurfaceOf(HDC handle) {
    Dc* dc = DcOf(handle);
    return dc ? dc->pso : nullptr;
}

DHPDEV PdevOf(HDC handle) {
    Dc* dc = DcOf(handle);
    return dc ? dc->dhpdev : nullptr;
}

}  // namespace host::print
