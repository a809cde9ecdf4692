// Print jobs: a document started on a printer handle, its bytes written to a
// part file beside the job's output and moved into place whole when the
// document ends. Jobs live in the process that started them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <mutex>

#include "platform/spool/spool_internal.h"
#include "platform/machine/sysdb_internal.h"
#include "platform/testing.h"

namespace plat::spool {

struct JobState {
    DWORD id = 0;
    int64_t printer = 0;
    std::u16string user, document, datatype, output;
    std::string target, part;  // host paths: the output and the file being written
    int fd = -1;
    DWORD pages = 0;
    uint64_t size = 0;
    SYSTEMTIME submitted{};

    // A job that goes without EndDocPrinter leaves nothing behind.
    ~JobState() {
        if (fd >= 0) close(fd);
        if (!part.empty()) unlink(part.c_str());
    }
};

}  // namespace plat::spool

namespace {

using plat::spool::JobState;
using plat::spool::Packer;
using plat::spool::PrinterRow;

BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

std::atomic<DWORD> g_nextJob{1};

// Jobs of this process by id, for GetJobW; the printer handle owns each job.
std::mutex g_jobsLock;
std::vector<std::weak_ptr<JobState>>& Jobs() {
    static auto* jobs = new std::vector<std::weak_ptr<JobState>>;
    return *jobs;
}

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() && plat::EqualNoCase(s.substr(0, prefix.size()), prefix);
}

// A port that names a file: a drive path or a UNC path.
bool IsFilePath(std::u16string_view s) {
    return (s.size() >= 3 && s[1] == u':' && (s[2] == u'\\' || s[2] == u'/')) || StartsWithNoCase(s, u"\\\\");
}

// Where the job's bytes go (a Windows path): the document's output file, the
// port's file, or the spool folder (also for "FILE:" alone, where nobody is
// there to be asked for a file name).
DWORD OutputOf(const DOC_INFO_1W& doc, const PrinterRow& p, DWORD id, std::u16string* out) {
    if (doc.pOutputFile && *doc.pOutputFile) {
        *out = doc.pOutputFile;
        return ERROR_SUCCESS;
    }
    const std::u16string port = p.port ? *p.port : u"";
    if (StartsWithNoCase(port, u"FILE:") && port.size() > 5) {
        *out = port.substr(5);
        return ERROR_SUCCESS;
    }
    if (IsFilePath(port)) {
        *out = port;
        return ERROR_SUCCESS;
    }
    char name[16];
    snprintf(name, sizeof name, "%05u.SPL", unsigned(id % 100000));
    *out = u"C:\\Windows\\System32\\spool\\PRINTERS\\" + plat::FromUtf8(name);
    return ERROR_SUCCESS;
}

std::shared_ptr<plat::spool::PrinterObject> WithJob(HANDLE printer) {
    auto h = plat::spool::PrinterOf(printer);
    if (h && !h->job) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return nullptr;
    }
    return h;
}

size_t PackJob(BYTE* buf, DWORD level, const JobState& job, const PrinterRow& p) {
    const std::u16string& user = job.user;
    if (level == 1) {
        Packer pack(buf, sizeof(JOB_INFO_1W));
        JOB_INFO_1W j{};
        j.JobId = job.id;
        j.pPrinterName = pack.Str(p.name);
        j.pUserName = pack.Str(user);
        j.pDocument = pack.Str(job.document);
        j.pDatatype = pack.Str(job.datatype);
        j.Status = JOB_STATUS_SPOOLING;
        j.Priority = 1;
        j.Position = 1;
        j.PagesPrinted = 0;
        j.TotalPages = job.pages;
        j.Submitted = job.submitted;
        pack.Put(0, j);
        return pack.size();
    }
    Packer pack(buf, sizeof(JOB_INFO_2W));
    JOB_INFO_2W j{};
    j.JobId = job.id;
    j.pPrinterName = pack.Str(p.name);
    j.pUserName = pack.Str(user);
    j.pDocument = pack.Str(job.document);
    j.pDatatype = pack.Str(job.datatype);
    j.pPrintProcessor = pack.Str(p.processor);
    j.pParameters = pack.Str(p.parameters);
    j.pDriverName = pack.Str(p.driver);
    j.Status = JOB_STATUS_SPOOLING;
    j.Priority = 1;
    j.Position = 1;
    j.TotalPages = job.pages;
    j.Size = job.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(job.size);
    j.Submitted = job.submitted;
    pack.Put(0, j);
    return pack.size();
}

}  // namespace

// Starts a document (level 1) and answers its job id, or 0.
PLATAPI DWORD WINAPI StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) {
    auto h = plat::spool::PrinterOf(printer);
    if (!h) return 0;
    if (level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!docInfo) return Fail(ERROR_INVALID_PARAMETER);
    if (h->job) return Fail(ERROR_INVALID_PRINTER_STATE);
    const auto& doc = *reinterpret_cast<const DOC_INFO_1W*>(docInfo);
    PrinterRow p;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) { return plat::spool::LoadPrinter(db, h->id, &p); });
    if (rc != ERROR_SUCCESS) return Fail(rc);

    auto job = std::make_shared<JobState>();
    job->id = g_nextJob++;
    job->printer = h->id;
    job->user = plat::SharedProfile()->user;
    job->document = doc.pDocName ? doc.pDocName : u"";
    job->datatype = doc.pDatatype && *doc.pDatatype ? doc.pDatatype : u"RAW";
    if ((rc = OutputOf(doc, p, job->id, &job->output)) != ERROR_SUCCESS) return Fail(rc);
    if (!plat::MapPath(job->output, &job->target, &rc)) return Fail(rc);
    // The part file sits beside the output, so that the move at the end is one rename.
    const size_t slash = job->target.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::error_code ec;
        std::filesystem::create_directories(job->target.substr(0, slash), ec);
    }
    job->part = job->target + ".part-" + std::to_string(getpid()) + "-" + std::to_string(job->id);
    job->fd = open(job->part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (job->fd < 0) {
        job->part.clear();
        return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    }
    GetSystemTime(&job->submitted);
    {
        std::lock_guard<std::mutex> lock(g_jobsLock);
        auto& jobs = Jobs();
        std::erase_if(jobs, [](const std::weak_ptr<JobState>& w) { return w.expired(); });
        jobs.push_back(job);
    }
    h->job = job;
    SetLastError(0);
    return job->id;
}

PLATAPI BOOL WINAPI StartPagePrinter(HANDLE printer) {
    auto h = WithJob(printer);
    if (!h) return FALSE;
    h->job->pages += 1;
    return TRUE;
}

PLATAPI BOOL WINAPI EndPagePrinter(HANDLE printer) { return WithJob(printer) ? TRUE : FALSE; }

PLATAPI BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written) {
    if (written) *written = 0;
    auto h = WithJob(printer);
    if (!h) return FALSE;
    if (!written || (!buffer && size)) return Fail(ERROR_INVALID_PARAMETER);
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < size) {
        const ssize_t n = write(h->job->fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *written = done;
            h->job->size += done;
            return Fail(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        }
        done += DWORD(n);
    }
    *written = done;
    h->job->size += done;
    return TRUE;
}

// Ends the document: the output file appears whole, replacing what was there.
PLATAPI BOOL WINAPI EndDocPrinter(HANDLE printer) {
    auto h = WithJob(printer);
    if (!h) return FALSE;
    std::shared_ptr<JobState> job = std::move(h->job);
    const bool synced = fsync(job->fd) == 0;
    const bool closed = close(job->fd) == 0;
    job->fd = -1;
    if (!synced || !closed || rename(job->part.c_str(), job->target.c_str()) != 0) return Fail(ERROR_WRITE_FAULT);
    job->part.clear();
    return TRUE;
}

PLATAPI BOOL WINAPI AbortPrinter(HANDLE printer) {
    auto h = WithJob(printer);
    if (!h) return FALSE;
    h->job.reset();
    return TRUE;
}

PLATAPI BOOL WINAPI GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed) {
    auto h = plat::spool::PrinterOf(printer);
    if (!h) return FALSE;
    if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
    if (!needed) return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<JobState> found;
    {
        std::lock_guard<std::mutex> lock(g_jobsLock);
        for (const auto& w : Jobs()) {
            auto j = w.lock();
            if (j && j->id == jobId && j->printer == h->id) found = j;
        }
    }
    if (!found) return Fail(ERROR_INVALID_PARAMETER);
    PrinterRow p;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) { return plat::spool::LoadPrinter(db, h->id, &p); });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    if (!plat::spool::FitsOrFail(job, size, PackJob(nullptr, level, *found, p), needed)) return FALSE;
    PackJob(job, level, *found, p);
    return TRUE;
}

namespace plattest {

// Jobs queued by other programs live as long as the test process.
PLATTEST DWORD AddPrintJob(const std::u16string& printerName, const std::u16string& user,
                           const std::u16string& document) {
    PrinterRow p;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) { return plat::spool::FindPrinter(db, printerName, &p); });
    if (rc != ERROR_SUCCESS) return 0;
    static auto* queued = new std::vector<std::shared_ptr<JobState>>;
    auto job = std::make_shared<JobState>();
    job->id = g_nextJob++;
    job->printer = p.id;
    job->user = user;
    job->document = document;
    job->datatype = u"NT EMF 1.008";
    GetSystemTime(&job->submitted);
    std::lock_guard<std::mutex> lock(g_jobsLock);
    queued->push_back(job);
    Jobs().push_back(job);
    return job->id;
}

}  // namespace plattest
