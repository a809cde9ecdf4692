// Print jobs: a document started on a printer handle, its bytes written to a
// new file of the output's folder that takes the output's name whole when the
// document ends. Job ids are the machine's, counted in the system database; the
// jobs themselves live in the process that started them.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <mutex>

#include "platform/spool/spool_internal.h"
#include "platform/machine/sysdb_internal.h"
#include "platform/testing.h"
#include "platform/kernel/whole_file.h"

namespace plat::spool {

struct JobState {
    DWORD id = 0;
    int64_t printer = 0;
    std::u16string user, document, datatype, output;
    std::string target;  // the output's host path
    bool spooled = false;  // a file of the spool folder, which is never replaced
    // The job's bytes until the document ends; a job that goes without
    // EndDocPrinter (aborted, its handle closed, its process killed) leaves
    // nothing behind.
    WholeFile file;
    DWORD pages = 0;
    uint64_t size = 0;
    SYSTEMTIME submitted{};
};

}  // namespace plat::spool

namespace {

using plat::spool::JobState;
using plat::spool::Packer;
using plat::spool::PrinterRow;
using plat::sysdb::Stmt;

BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

// Jobs of this process by id, for GetJobW; the printer handle owns each job.
std::mutex g_jobsLock;
std::vector<std::weak_ptr<JobState>>& Jobs() {
    static auto* jobs = new std::vector<std::weak_ptr<JobState>>;
    return *jobs;
}

// The machine's next job id, counted from 1 by every process of the root
// alike and wrapping before 0; 0 with the last error set when the database
// cannot be written.
DWORD NewJobId() {
    DWORD id = 0;
    const DWORD rc = plat::sysdb::Write([&](sqlite3* db) {
        int64_t next = 1;
        {
            Stmt read(db, "SELECT next FROM spl_job_counter WHERE one = 1");
            if (read.Row()) next = read.Int(0);
            if (read.failed()) return DWORD(ERROR_CANTREAD);
        }
        if (next < 1 || next > 0xFFFFFFFF) next = 1;
        id = DWORD(next);
        Stmt write(db, "INSERT OR REPLACE INTO spl_job_counter(one, next) VALUES(1, ?1)");
        return write.Bind(1, next == 0xFFFFFFFF ? 1 : next + 1).Run() ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_CANTWRITE);
    });
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return 0;
    }
    return id;
}

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() && plat::EqualNoCase(s.substr(0, prefix.size()), prefix);
}

// A port that names a file: a drive path or a UNC path.
bool IsFilePath(std::u16string_view s) {
    return (s.size() >= 3 && s[1] == u':' && (s[2] == u'\\' || s[2] == u'/')) || StartsWithNoCase(s, u"\\\\");
}

// The file a document names for its bytes: its own output file, else the
// port's file; empty when the job goes into the spool folder (also for "FILE:"
// alone, where nobody is there to be asked for a file name).
std::u16string NamedOutput(const DOC_INFO_1W& doc, const PrinterRow& p) {
    if (doc.pOutputFile && *doc.pOutputFile) return doc.pOutputFile;
    const std::u16string port = p.port ? *p.port : u"";
    if (StartsWithNoCase(port, u"FILE:") && port.size() > 5) return port.substr(5);
    if (IsFilePath(port)) return port;
    return u"";
}

// The spool folder's file of a job.
std::u16string SpoolFile(DWORD id) {
    char name[16];
    snprintf(name, sizeof name, "%05u.SPL", unsigned(id % 100000));
    return u"C:\\Windows\\System32\\spool\\PRINTERS\\" + plat::FromUtf8(name);
}

// Gives the job its id and its output: the named file, or a spool file of the
// job's id. An id whose spool file is still there (ids wrap, a file outlives the
// database) passes on to the next. ERROR_SUCCESS or an error code.
DWORD PlaceJob(const DOC_INFO_1W& doc, const PrinterRow& p, JobState* job) {
    DWORD rc = ERROR_SUCCESS;
    job->output = NamedOutput(doc, p);
    job->spooled = job->output.empty();
    if (!job->spooled) {
        if (!(job->id = NewJobId())) return GetLastError();
        return plat::MapPathByName(job->output, &job->target, &rc) ? DWORD(ERROR_SUCCESS) : rc;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!(job->id = NewJobId())) return GetLastError();
        job->output = SpoolFile(job->id);
        if (!plat::MapPathByName(job->output, &job->target, &rc)) return rc;
        struct stat st;
        if (lstat(job->target.c_str(), &st) != 0 && errno == ENOENT) return ERROR_SUCCESS;
    }
    return ERROR_FILE_EXISTS;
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
PLATAPI DWORD WINAPI StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) try {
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
    job->printer = h->id;
    job->user = plat::SharedProfile()->user;
    job->document = doc.pDocName ? doc.pDocName : u"";
    job->datatype = doc.pDatatype && *doc.pDatatype ? doc.pDatatype : u"RAW";
    if ((rc = PlaceJob(doc, p, job.get())) != ERROR_SUCCESS) return Fail(rc);
    const size_t slash = job->target.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::error_code ec;
        std::filesystem::create_directories(job->target.substr(0, slash), ec);
    }
    if (const int err = job->file.Begin(job->target))
        return Fail(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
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
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI StartPagePrinter(HANDLE printer) try {
    auto h = WithJob(printer);
    if (!h) return FALSE;
    h->job->pages += 1;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI EndPagePrinter(HANDLE printer) try { return WithJob(printer) ? TRUE : FALSE; } PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written) try {
    if (written) *written = 0;
    auto h = WithJob(printer);
    if (!h) return FALSE;
    if (!written || (!buffer && size)) return Fail(ERROR_INVALID_PARAMETER);
    if (const int err = h->job->file.Write(buffer, size)) return Fail(err == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    *written = size;
    h->job->size += size;
    return TRUE;
} PLAT_GUARD(FALSE)

// Ends the document: the output file appears whole, replacing what was there;
// a spool file takes only a name nobody has.
PLATAPI BOOL WINAPI EndDocPrinter(HANDLE printer) try {
    auto h = WithJob(printer);
    if (!h) return FALSE;
    std::shared_ptr<JobState> job = std::move(h->job);
    const int err = job->spooled ? job->file.CommitNew(0644) : job->file.Commit(0644);
    if (err) return Fail(err == EEXIST ? ERROR_FILE_EXISTS : err == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI AbortPrinter(HANDLE printer) try {
    auto h = WithJob(printer);
    if (!h) return FALSE;
    h->job.reset();
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed) try {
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
} PLAT_GUARD(FALSE)

namespace plattest {

// Jobs queued by other programs live as long as the test process.
PLATTEST DWORD AddPrintJob(const std::u16string& printerName, const std::u16string& user,
                           const std::u16string& document) {
    PrinterRow p;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) { return plat::spool::FindPrinter(db, printerName, &p); });
    if (rc != ERROR_SUCCESS) return 0;
    static auto* queued = new std::vector<std::shared_ptr<JobState>>;
    auto job = std::make_shared<JobState>();
    if (!(job->id = NewJobId())) return 0;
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
