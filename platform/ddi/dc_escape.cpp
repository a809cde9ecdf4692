// Printer device contexts in the GDI object table, and escapes routed to them.
#include "platform/ddi/ddi_internal.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// A device context of GDI's kind without pixels of its own: GDI's calls see an
// ordinary context, escapes go to the graphics module behind it.
struct PrinterDc : plat::gdi::Dc {
    PrinterDc() { kind = Kind::Device; }
    plat::eng::EscapeSink escape = nullptr;
    void* context = nullptr;
};

}  // namespace

namespace plat::eng {

HDC AddPrinterDc(EscapeSink escape, void* context) {
    auto dc = std::make_shared<PrinterDc>();
    dc->escape = escape;
    dc->context = context;
    return plat::gdi::AddObject(std::move(dc));
}

bool RemovePrinterDc(HDC dc) {
    auto obj = plat::gdi::LookupObject(dc);
    if (!obj || !dynamic_cast<PrinterDc*>(obj.get())) return false;
    return plat::gdi::RemoveObject(dc);
}

}  // namespace plat::eng

PLATAPI int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output) try {
    auto obj = plat::gdi::LookupObject(dc);
    if (!obj || obj->type() != OBJ_DC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    if ((inputSize < 0) || (outputSize < 0) || (inputSize && !input)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto* printer = dynamic_cast<PrinterDc*>(obj.get());
    // A context without a driver behind it implements no escape.
    if (!printer || !printer->escape) return 0;
    return printer->escape(printer->context, escape, inputSize, input, outputSize, output);
} PLAT_GUARD(-1)
