// Print jobs of the spooler: who queued a job on which printer, for GetJobW.
#include <sqlite3.h>

#include "platform/spool_internal.h"
#include "platform/sysdb_internal.h"
#include "platform/testing.h"

namespace {

using plat::spool::Packer;
using plat::sysdb::Stmt;

constexpr char16_t kDefaultDatatype[] = u"NT EMF 1.008";

struct Job {
    DWORD id = 0;
    std::u16string printer, user, document, datatype;
    int64_t submitted = 0;  // FILETIME units, UTC
    DWORD position = 0;
};

size_t PackJob(BYTE* buf, const Job& job) {
    Packer pk(buf, sizeof(JOB_INFO_1W));
    JOB_INFO_1W ji{};
    ji.JobId = job.id;
    ji.pPrinterName = pk.Str(job.printer);
    ji.pUserName = pk.Str(job.user);
    ji.pDocument = pk.Str(job.document);
    ji.pDatatype = pk.Str(job.datatype);
    ji.Priority = 1;
    ji.Position = job.position;
    FILETIME ft{DWORD(uint64_t(job.submitted)), DWORD(uint64_t(job.submitted) >> 32)};
    FileTimeToSystemTime(&ft, &ji.Submitted);
    pk.Put(0, ji);
    return pk.size();
}

bool Fail(DWORD err) {
    SetLastError(err);
    return false;
}

}  // namespace

PLATAPI BOOL WINAPI GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed) {
    auto h = plat::spool::PrinterOf(printer);
    if (!h) return FALSE;
    if (level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!needed) return Fail(ERROR_INVALID_PARAMETER);
    Job found;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) -> DWORD {
        plat::spool::PrinterRow row;
        if (DWORD e = plat::spool::LoadPrinter(db, h->id, &row)) return e;
        Stmt q(db, "SELECT user, document, datatype, submitted FROM spl_job WHERE id = ?1 AND printer = ?2");
        q.Bind(1, int64_t(jobId)).Bind(2, h->id);
        if (!q.Row()) return q.failed() ? ERROR_CANTREAD : ERROR_INVALID_PARAMETER;
        found.id = jobId;
        found.printer = row.name;
        found.user = plat::FromUtf8(q.Text(0));
        found.document = plat::FromUtf8(q.Text(1));
        found.datatype = plat::FromUtf8(q.Text(2));
        found.submitted = q.Int(3);
        Stmt ahead(db, "SELECT COUNT(*) FROM spl_job WHERE printer = ?1 AND id <= ?2");
        ahead.Bind(1, h->id).Bind(2, int64_t(jobId));
        found.position = ahead.Row() ? DWORD(ahead.Int(0)) : 1;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    if (!plat::spool::FitsOrFail(job, size, PackJob(nullptr, found), needed)) return FALSE;
    PackJob(job, found);
    return TRUE;
}

namespace plattest {

PLATTEST DWORD AddPrintJob(const std::u16string& printerName, const std::u16string& user,
                           const std::u16string& document) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const int64_t submitted = int64_t((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    int64_t id = 0;
    DWORD rc = plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        plat::spool::PrinterRow row;
        if (DWORD e = plat::spool::FindPrinter(db, printerName, &row)) return e;
        Stmt add(db, "INSERT INTO spl_job(printer, user, document, datatype, submitted) VALUES(?1, ?2, ?3, ?4, ?5)");
        add.Bind(1, row.id).Bind(2, plat::ToUtf8(user)).Bind(3, plat::ToUtf8(document));
        add.Bind(4, plat::ToUtf8(kDefaultDatatype)).Bind(5, submitted);
        if (!add.Run()) return ERROR_CANTWRITE;
        id = plat::sysdb::LastId(db);
        return ERROR_SUCCESS;
    });
    return rc == ERROR_SUCCESS ? DWORD(id) : 0;
}

}  // namespace plattest
