// Documents and pages: the job's settings refreshed at document start, the
// stream-consumer module bound from the driver folder, the job header and
// job-name line of the first page, page headers, page-begin and page-end
// records and trailers, and the consumer released at document end.
#include "render/gr_document.h"

#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "common/system/system.h"
#include "render/gr_glyphs.h"
#include "render/gr_settings.h"
#include "render/gr_stamp.h"
#include "render/gr_text.h"
#include "data/item_ids.h"

namespace {

// The longest document name kept: its device text of two bytes a character
// still has a 16-bit length.
constexpr size_t kMostNameChars = 16383;

template <class F>
F Entry(const OutputStream& s, const char* name) {
    if (!s.consumer) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(s.consumer, name)));
}

// Calls one of the consumer's spool-handle entries when it exports it.
void CallConsumer(const OutputStream& s, const char* name) {
    if (auto fn = Entry<GrSplSpoolFn>(s, name)) fn(s.spool);
}

bool CarrierPage(const Pdev* pdev) { return pdev->jobBinder && pdev->pageCounter == 1; }

size_t Length(const WCHAR* s) {
    size_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

void FreeJobName(Pdev* pdev) {
    if (pdev->jobName) GrPoolFree(pdev->pool, pdev->jobName);
    pdev->jobName = nullptr;
    pdev->jobNameLength = 0;
}

// The settings INI may hold another print method than the context (a settings
// file loaded since the PDEV was made): the context is refreshed from the
// printer's settings then.
int CheckPrintMethod(Pdev* pdev) {
    SettingsContext* ctx = pdev->settings;
    ItemDescriptor* item = nullptr;
    const uint64_t value = StgGetItemValue(ctx, QDV_qdmPrnMethod, &item);
    if (!item || !item->iniKey) return 1;
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    LPCWSTR printer = CmnGetPrinterName(ctx);
    if (!ini || !printer) return 1;
    const UINT stored = CmnIniGetInt(printer, item->iniKey, 0, ini);
    if (uint64_t(stored) == value) return 1;
    return GrMergeDevmodeIntoContext(ctx, static_cast<const DEVMODEW*>(nullptr), kGrMergeAtStartDoc);
}

// Loads the consumer module and binds its write entry; FALSE without a module.
BOOL BindConsumer(Pdev* pdev) {
    OutputStream& s = pdev->stream;
    auto* path = static_cast<WCHAR*>(GrPoolAlloc(pdev->pool, kGrConsumerPathChars * sizeof(WCHAR)));
    if (!path) return FALSE;
    memset(path, 0, kGrConsumerPathChars * sizeof(WCHAR));
    // A document started again on the PDEV gives up the module of the last one.
    if (s.consumer) FreeLibrary(s.consumer);
    s.consumer = nullptr;
    s.write = nullptr;
    s.spool = nullptr;
    if (GrGetConsumerPath(pdev, pdev->printer, path)) s.consumer = LoadLibraryW(path);
    GrPoolFree(pdev->pool, path);
    if (!s.consumer) return FALSE;
    s.write = Entry<GrSplWritePrinterFn>(s, "DrvSplWritePrinter");
    auto start = Entry<GrSplStartDocFn>(s, "DrvSplStartDocEx");
    if (!start) start = Entry<GrSplStartDocFn>(s, "DrvSplStartDoc");
    if (start) s.spool = start(pdev->printer, pdev->jobId);
    return TRUE;
}

// The job's name as device text: the job's own document name when the job
// spools as EMF and the spooler knows one, else the name given.
void KeepJobName(Pdev* pdev, const WCHAR* given) {
    const WCHAR* name = given;
    void* info = nullptr;
    if (pdev->spoolEmf) {
        DWORD needed = 0;
        GetJobW(pdev->printer, pdev->jobId, 2, nullptr, 0, &needed);
        if (needed >= sizeof(JOB_INFO_2W) && (info = GrPoolAlloc(pdev->pool, needed)) != nullptr) {
            auto* job = static_cast<JOB_INFO_2W*>(info);
            if (GetJobW(pdev->printer, pdev->jobId, 2, static_cast<LPBYTE>(info), needed, &needed) &&
                job->pDocument && job->pDocument[0])
                name = job->pDocument;
        }
    }
    size_t chars = Length(name);
    if (chars > kMostNameChars) chars = kMostNameChars;
    if (chars > 0) {
        auto* text = static_cast<char*>(GrPoolAlloc(pdev->pool, 2 * chars + 2));
        if (text) {
            const uint32_t length = GrUnicodeToCodePage(text, uint32_t(2 * chars + 1), name, uint32_t(chars * 2),
                                                        kGrToDeviceText);
            text[length] = 0;
            pdev->jobName = text;
            pdev->jobNameLength = int16_t(length);
        }
    }
    if (info) GrPoolFree(pdev->pool, info);
}

// The first page of a job (or the first after a reset) starts the stream with
// the job header; only the job's first page carries the job-name line.
int WriteJobStart(Pdev* pdev) {
    OutputStream* s = &pdev->stream;
    GrStreamReset(s);
    if (!GrWriteJobHeader(s, pdev->settings)) return 0;
    if (pdev->pageCounter == 1 && pdev->jobName && pdev->jobNameLength > 0)
        return GrWriteJobNameLine(s, pdev->jobName, DWORD(pdev->jobNameLength));
    return 1;
}

// A page that could not be written fails the rest of the document with it.
BOOL PageFailed(Pdev* pdev) {
    pdev->flags |= kGrPdevAborted;
    return FALSE;
}

// The stamp of the document's settings, read again at each document start;
// none when it is off, unreadable or there is no memory for it.
void LoadStamp(Pdev* pdev) {
    if (!pdev->stamp) pdev->stamp = static_cast<GrStamp*>(GrPoolAlloc(pdev->pool, sizeof(GrStamp)));
    if (pdev->stamp && !GrLoadStamp(pdev->settings, pdev->stamp)) {
        GrPoolFree(pdev->pool, pdev->stamp);
        pdev->stamp = nullptr;
    }
}

// The number of the page being sent among the document's pages: a job binder's
// carrier page is none of them, and a page sent without a start is not counted yet.
int32_t StampPageNumber(const Pdev* pdev, bool started) {
    const int32_t counted = pdev->pageCounter + (started ? 0 : 1);
    return pdev->jobBinder ? counted - 1 : counted;
}

}  // namespace

int GrGetConsumerPath(Pdev* pdev, HANDLE printer, WCHAR* path) {
    // The driver folder: the driver's path up to its last backslash.
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_2W)) return 0;
    void* info = GrPoolAlloc(pdev->pool, needed);
    if (!info) return 0;
    size_t folder = 0;
    int ok = 0;
    if (GetPrinterDriverW(printer, nullptr, 2, static_cast<LPBYTE>(info), needed, &needed)) {
        const WCHAR* driver = static_cast<DRIVER_INFO_2W*>(info)->pDriverPath;
        const size_t length = Length(driver);
        if (driver && length <= kGrDriverPathMax) {
            memcpy(path, driver, length * sizeof(WCHAR));
            path[length] = 0;
            for (size_t i = 0; i < length; ++i)
                if (path[i] == u'\\') folder = i;
            ok = folder > 0;
            path[folder] = 0;
        }
    }
    GrPoolFree(pdev->pool, info);
    if (!ok) return 0;

    // "PATH" of the process gets the driver folder, so that the consumer's own
    // dependencies load from it.
    WCHAR local[4096];
    WCHAR* value = local;
    DWORD size = GetEnvironmentVariableW(u"PATH", local, 4096);
    if (size == 0) local[0] = 0;
    // Room for the value, ";", the folder and the terminator.
    const size_t need = size_t(size) + folder + 2;
    if (size >= 4096 || need > 4096) {
        value = static_cast<WCHAR*>(GrPoolAlloc(pdev->pool, need * sizeof(WCHAR)));
        if (!value) return 0;
        size = GetEnvironmentVariableW(u"PATH", value, DWORD(need));
        if (size >= need) size = 0;  // it grew between the two reads
        value[size] = 0;
    }
    bool found = false;
    for (size_t at = 0; !found && at + folder <= size; ++at)
        found = memcmp(value + at, path, folder * sizeof(WCHAR)) == 0;
    if (!found) {
        value[size] = u';';
        memcpy(value + size + 1, path, folder * sizeof(WCHAR));
        value[size + 1 + folder] = 0;
        SetEnvironmentVariableW(u"PATH", value);
    }
    if (value != local) GrPoolFree(pdev->pool, value);

    // The consumer module in that folder.
    const WCHAR* name = pdev->consumerName;
    const size_t nameLength = Length(name);
    if (nameLength == 0 || folder + 1 + nameLength >= kGrConsumerPathChars) return 0;
    path[folder] = u'\\';
    memcpy(path + folder + 1, name, nameLength * sizeof(WCHAR));
    path[folder + 1 + nameLength] = 0;
    return 1;
}

BOOL APIENTRY DrvStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) {
    Pdev* pdev = GrPdevOf(surface);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    if (jobId) pdev->jobId = jobId;
    // The settings the start reads (the job's, the print method, the stamp) are one run.
    CmnReadRun reads;
    if (!GrRefreshJobSettings(pdev->settings, pdev->devmode, kGrMergeAtStartDoc, pdev->printer, jobId)) return FALSE;
    pdev->apiUse = uint32_t(StgGetItemValue(pdev->settings, QDV_qdmAPIUseFlag, nullptr));
    if (!CheckPrintMethod(pdev)) return FALSE;
    LoadStamp(pdev);
    // A job whose settings could not all be read (a folder or file of them refused, as
    // the event log is told) would print other settings than the user's: it fails.
    DWORD why = 0;
    if (CmnFileRefusals(&why) != pdev->refusals) return GrFail(FALSE, why);
    const bool reset = pdev->flags & kGrPdevReset;
    if (!reset && !BindConsumer(pdev)) return FALSE;
    pdev->flags |= kGrPdevDocStarted;
    if (!reset) {
        pdev->pageCounter = 0;
        pdev->flags &= ~uint32_t(kGrPdevPageOpen | kGrPdevAborted);
        FreeJobName(pdev);
        KeepJobName(pdev, documentName);
    }
    return TRUE;
}

BOOL APIENTRY DrvStartPage(SURFOBJ* surface) {
    Pdev* pdev = GrPdevOf(surface);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    OutputStream* s = &pdev->stream;
    pdev->bandingPageStarted = 1;
    CallConsumer(*s, "DrvSplStartPage");
    if (pdev->flags & kGrPdevAborted) return FALSE;
    if (pdev->flags & kGrPdevPageOpen) return TRUE;
    pdev->flags |= kGrPdevPageOpen;
    pdev->pageCounter += 1;
    if (pdev->pageCounter == 1 || (pdev->flags & kGrPdevReset)) {
        pdev->flags &= ~uint32_t(kGrPdevReset);
        if (!WriteJobStart(pdev)) return PageFailed(pdev);
    }
    const bool carrier = CarrierPage(pdev);
    if (!carrier && !GrWritePageHeader(s, pdev->settings)) return PageFailed(pdev);
    GrInvalidatePageCaches(pdev);
    if (carrier) return TRUE;
    const auto dpi = uint16_t(pdev->resolution);
    if (!GrRecPageBegin(s, uint32_t(pdev->printableWidthPx), uint32_t(pdev->printableLengthPx), dpi, dpi))
        return PageFailed(pdev);
    return TRUE;
}

BOOL APIENTRY DrvSendPage(SURFOBJ* surface) {
    Pdev* pdev = GrPdevOf(surface);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    OutputStream* s = &pdev->stream;
    // The glyphs kept for this page are not on the next one.
    GrGlyphCacheFlush(pdev);
    // The consumer learns of the page's end before its records go out.
    CallConsumer(*s, "DrvSplEndPage");
    const bool carrier = CarrierPage(pdev);
    const bool open = pdev->flags & kGrPdevPageOpen;
    pdev->flags &= ~uint32_t(kGrPdevPageOpen);
    if (pdev->flags & kGrPdevAborted) return FALSE;
    if (!carrier && pdev->stamp && GrStampOnPage(*pdev->stamp, StampPageNumber(pdev, open)) &&
        !GrDrawStamp(pdev, *pdev->stamp))
        return PageFailed(pdev);
    if (!carrier && !GrRecPageEnd(s)) return PageFailed(pdev);
    if (!GrFlushStream(s)) return PageFailed(pdev);
    if (!carrier && !GrWritePageTrailer(s, pdev->settings)) return PageFailed(pdev);
    // A page sent without a start is counted once it is out: counted before, the
    // first such page of a job-binder job would pass for the carrier page and be
    // dropped unwritten.
    if (!open) pdev->pageCounter += 1;
    return TRUE;
}

BOOL APIENTRY DrvEndDoc(SURFOBJ* surface, FLONG) {
    Pdev* pdev = GrPdevOf(surface);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    OutputStream& s = pdev->stream;
    if (s.consumer) {
        CallConsumer(s, "DrvSplEndDoc");
        CallConsumer(s, "DrvSplClose");
        if (FreeLibrary(s.consumer)) {
            s.consumer = nullptr;
            s.write = nullptr;
            s.spool = nullptr;
        }
    }
    FreeJobName(pdev);
    // A document some of whose output was lost ends as a failure.
    const bool lost = pdev->flags & kGrPdevAborted;
    pdev->flags &= ~uint32_t(kGrPdevDocStarted | kGrPdevReset | kGrPdevAborted | kGrPdevPageOpen);
    if (lost) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}
