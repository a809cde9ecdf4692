// Documents and pages: the module's document entries, vector pages as drawn and
// banded pages drawn into each band, and the clip every drawing call gets.
#include <algorithm>

#include "host/print/dc_internal.h"

namespace host::print {

namespace {

// No module makes more bands than a page has rows; a loop beyond that is the
// module's fault and ends the page.
constexpr int kMostBands = 1 << 20;

std::string Utf8(const std::u16string& wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool Contains(const RECTL& outer, const RECTL& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Draws the page's calls into the band bitmap, band after band, until the
// module gives the origin (-1, -1).
bool RunBands(Dc& dc) {
    auto start = dc.Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto next = dc.Fn<PFN_DrvNextBand>(INDEX_DrvNextBand);
    if (!start || !next) return false;
    POINTL origin{0, 0};
    LogDrv("DrvStartBanding");
    if (!start(dc.pso, &origin)) return false;
    for (int band = 0; band < kMostBands; ++band) {
        for (auto& cmd : dc.journal) cmd->Draw(dc, -origin.x, -origin.y);
        LogDrv("DrvNextBand", [&] { return plat::eng::Args().Point("band", &origin).str(); });
        if (!next(dc.pso, &origin)) return false;
        if (origin.x == -1 && origin.y == -1) return true;
    }
    return false;
}

}  // namespace

bool Dc::Submit(std::unique_ptr<Command> cmd) {
    cmd->clip = clip;
    cmd->clipSet = clipSet;
    if (!inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);  // drawing outside a page goes nowhere
        return false;
    }
    if (banded) {
        journal.push_back(std::move(cmd));
        return true;
    }
    return cmd->Draw(*this, 0, 0);
}

CLIPOBJ* Dc::MakeClip(const Command& cmd, const RECTL& bounds, LONG dx, LONG dy, bool* visible) {
    const RECTL surface{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    plat::eng::ClipRequest req;
    auto trivial = [&] {
        *visible = true;
        req.complexity = DC_TRIVIAL;
        req.bounds = bounds;
        return plat::eng::CreateClip(req);
    };
    // Most calls are unclipped and lie on the surface.
    const bool empty = bounds.left >= bounds.right || bounds.top >= bounds.bottom;
    if (!cmd.clipSet && !empty && Contains(surface, bounds)) return trivial();
    std::vector<RECTL> region;
    if (!cmd.clipSet) {
        region.push_back(surface);
    } else {
        for (RECTL r : cmd.clip) {
            r = RECTL{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
            if (plat::eng::IntersectRect(&r, surface)) region.push_back(r);
        }
    }
    // Only the parts of the region the drawing can touch count.
    std::vector<RECTL> touched;
    for (const RECTL& r : region) {
        RECTL t = r;
        if (plat::eng::IntersectRect(&t, bounds)) touched.push_back(r);
    }
    *visible = !touched.empty();
    if (touched.empty()) return nullptr;
    if (touched.size() == 1 && Contains(touched[0], bounds)) return trivial();
    // The same region keeps its id, so that a module can cache it.
    std::vector<LONG> key;
    for (const RECTL& r : touched) key.insert(key.end(), {r.left, r.top, r.right, r.bottom});
    auto it = clipIds_.find(key);
    if (it == clipIds_.end()) it = clipIds_.emplace(key, ULONG(clipIds_.size() + 1)).first;
    req.uniq = it->second;
    req.rects = touched;
    req.bounds = touched[0];
    for (const RECTL& r : touched) {
        req.bounds.left = std::min(req.bounds.left, r.left);
        req.bounds.top = std::min(req.bounds.top, r.top);
        req.bounds.right = std::max(req.bounds.right, r.right);
        req.bounds.bottom = std::max(req.bounds.bottom, r.bottom);
    }
    req.complexity = touched.size() == 1 ? DC_RECT : DC_COMPLEX;
    return plat::eng::CreateClip(req);
}

int StartDocW(HDC handle, const DOCINFOW* info) {
    Dc* dc = DcOf(handle);
    if (!dc) return SP_ERROR;
    if (dc->inDoc || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // The config module hears of the document before the spooler and the graphics
    // module do, and may send the graphics module escapes for it.
    const DOCINFOW* asked = info;
    if (dc->Event(DOCUMENTEVENT_STARTDOCPRE, sizeof asked, &asked) == DOCUMENTEVENT_FAILURE) return SP_ERROR;
    auto fn = dc->Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    std::u16string name = info->lpszDocName ? info->lpszDocName : u"";
    // The spooler's job first: its output is the document's output file, else
    // the printer's port.
    std::u16string output = info->lpszOutput ? info->lpszOutput : u"";
    DOC_INFO_1W doc{name.data(), output.empty() ? nullptr : output.data(), const_cast<LPWSTR>(u"RAW")};
    const DWORD job = StartDocPrinterW(dc->printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!job) return SP_ERROR;
    LogDrv("DrvStartDoc", [&] { return plat::eng::Args().Add("name", '"' + Utf8(name) + '"').Add("job", job).str(); });
    if (fn && !fn(dc->pso, name.data(), job)) {
        const DWORD error = GetLastError();
        AbortPrinter(dc->printer);
        SetLastError(error);
        return SP_ERROR;
    }
    dc->inDoc = true;
    dc->jobId = job;
    LONG started = LONG(job);
    if (dc->Event(DOCUMENTEVENT_STARTDOCPOST, sizeof started, &started) == DOCUMENTEVENT_FAILURE) {
        AbortDoc(handle);
        return SP_ERROR;
    }
    return int(job);
}

int StartPage(HDC handle) {
    Dc* dc = DcOf(handle);
    if (!dc) return SP_ERROR;
    if (!dc->inDoc || dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    if (dc->Event(DOCUMENTEVENT_STARTPAGE) == DOCUMENTEVENT_FAILURE) return SP_ERROR;
    dc->journal.clear();
    // A banded page whose module plays a spooled metafile starts itself.
    if (!dc->banded || dc->options.startPageBeforeBanding) {
        auto fn = dc->Fn<PFN_DrvStartPage>(INDEX_DrvStartPage);
        LogDrv("DrvStartPage");
        if (fn && !fn(dc->pso)) return SP_ERROR;
    }
    dc->inPage = true;
    return 1;
}

int EndPage(HDC handle) {
    Dc* dc = DcOf(handle);
    if (!dc) return SP_ERROR;
    if (!dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    if (dc->Event(DOCUMENTEVENT_ENDPAGE) == DOCUMENTEVENT_FAILURE) return SP_ERROR;
    dc->inPage = false;
    bool ok;
    if (dc->banded) {
        // The last band ends the page in the module; the engine sends no page.
        ok = RunBands(*dc);
        dc->journal.clear();
    } else {
        auto fn = dc->Fn<PFN_DrvSendPage>(INDEX_DrvSendPage);
        LogDrv("DrvSendPage");
        ok = !fn || fn(dc->pso);
    }
    return ok ? 1 : SP_ERROR;
}

namespace {
int FinishDoc(HDC handle, FLONG flags) {
    Dc* dc = DcOf(handle);
    if (!dc) return SP_ERROR;
    if (!dc->inDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    dc->inDoc = dc->inPage = false;
    dc->journal.clear();
    auto fn = dc->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    LogDrv("DrvEndDoc", [&] { return plat::eng::Args().Hex("flags", flags).str(); });
    const bool ended = !fn || fn(dc->pso, flags);
    // The job's output appears only for a document that ended whole.
    if (!ended || (flags & ED_ABORTDOC)) {
        const DWORD error = GetLastError();
        AbortPrinter(dc->printer);
        SetLastError(error);
        return (flags & ED_ABORTDOC) && ended ? 1 : SP_ERROR;
    }
    return EndDocPrinter(dc->printer) ? 1 : SP_ERROR;
}
}  // namespace

// The config module hears of the end before and after; its answers do not
// keep a document from ending.
int EndDoc(HDC handle) {
    Dc* dc = DcOf(handle);
    if (dc && dc->inPage && EndPage(handle) <= 0) {
        AbortDoc(handle);
        return SP_ERROR;
    }
    if (dc && dc->inDoc) dc->Event(DOCUMENTEVENT_ENDDOCPRE);
    const int ended = FinishDoc(handle, 0);
    if (dc && ended > 0) dc->Event(DOCUMENTEVENT_ENDDOCPOST);
    return ended;
}

int AbortDoc(HDC handle) {
    Dc* dc = DcOf(handle);
    if (dc && dc->inDoc) dc->Event(DOCUMENTEVENT_ABORTDOC);
    return FinishDoc(handle, ED_ABORTDOC);
}

}  // namespace host::print
