// Stand-in for the stream-consumer module "Kepla.DLL" of the printer's driver package.
//
// The rendering module hands it the job's VDLX stream; it hands the bytes on to
// the spooler's job on the printer handle it was given (WritePrinter), so that
// they reach the job's output: the document's output file, or the printer's port
// when that names a file. A printer handle without a started document (a driver
// driven without a spooler job) gets a document of the consumer's own, which it
// ends itself. A job whose write failed is aborted at its end, never left half
// written.
#include <new>

#include "platform/win32.h"

#define KEPLAAPI extern "C" __attribute__((visibility("default")))

namespace {

struct Spool {
    HANDLE printer = nullptr;
    bool ownDocument = false;  // started here, so ended here
    bool failed = false;
};

Spool* SpoolOf(HANDLE handle) { return static_cast<Spool*>(handle); }

// True when the spooler has the job id as a document of this printer handle.
bool JobKnown(HANDLE printer, DWORD jobId) {
    DWORD needed = 0;
    GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    return needed > 0;
}

}  // namespace

KEPLAAPI HANDLE DrvSplStartDocEx(HANDLE printer, DWORD jobId) {
    if (!printer) return nullptr;
    auto* spool = new (std::nothrow) Spool;
    if (!spool) return nullptr;
    spool->printer = printer;
    if (!jobId || !JobKnown(printer, jobId)) {
        DOC_INFO_1W doc{};
        doc.pDocName = const_cast<LPWSTR>(u"VDLX job");
        doc.pDatatype = const_cast<LPWSTR>(u"RAW");
        spool->ownDocument = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
        spool->failed = !spool->ownDocument;
    }
    return spool;
}

KEPLAAPI HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) { return DrvSplStartDocEx(printer, jobId); }

KEPLAAPI void DrvSplStartPage(HANDLE handle) {
    if (Spool* spool = SpoolOf(handle); spool && !spool->failed) StartPagePrinter(spool->printer);
}

KEPLAAPI void DrvSplEndPage(HANDLE handle) {
    if (Spool* spool = SpoolOf(handle); spool && !spool->failed) EndPagePrinter(spool->printer);
}

KEPLAAPI BOOL DrvSplWritePrinter(HANDLE handle, LPVOID data, DWORD size, LPDWORD written) {
    if (written) *written = 0;
    Spool* spool = SpoolOf(handle);
    if (!spool || !written || spool->failed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!WritePrinter(spool->printer, data, size, written) || *written != size) {
        spool->failed = true;
        return FALSE;
    }
    return TRUE;
}

KEPLAAPI void DrvSplEndDoc(HANDLE handle) {
    Spool* spool = SpoolOf(handle);
    if (!spool || !spool->ownDocument) return;
    if (spool->failed)
        AbortPrinter(spool->printer);
    else
        EndDocPrinter(spool->printer);
    spool->ownDocument = false;
}

// A document of its own that was not ended goes; its bytes are not kept.
KEPLAAPI void DrvSplClose(HANDLE handle) {
    Spool* spool = SpoolOf(handle);
    if (!spool) return;
    if (spool->ownDocument) AbortPrinter(spool->printer);
    delete spool;
}
