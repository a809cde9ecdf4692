// Printer data: values kept per printer under named keys ("PrinterDriverData"
// for the plain calls), names without regard to case. These calls answer their
// error code: ERROR_MORE_DATA with the needed size for a short buffer (nothing
// is written into it), ERROR_FILE_NOT_FOUND for a missing value, and
// ERROR_ACCESS_DENIED for a change through a handle without administering rights.
#include <sqlite3.h>

#include <atomic>

#include "platform/spool/spool_internal.h"
#include "platform/kernel/sync_internal.h"
#include "platform/machine/sysdb_internal.h"
#include "platform/testing.h"

namespace {

using plat::sysdb::Stmt;

std::atomic<long> g_writes{0};

struct Target {
    std::shared_ptr<plat::spool::PrinterObject> handle;
    std::u16string_view key;  // the caller's, for the call
};

// Checks the handle and the key; answers the error code of the call.
DWORD Check(HANDLE printer, LPCWSTR key, Target* t) {
    t->handle = plat::LookupAs<plat::spool::PrinterObject>(printer, plat::Kind::Printer);
    if (!t->handle) return ERROR_INVALID_HANDLE;
    if (!key || !*key) return ERROR_INVALID_PARAMETER;
    t->key = key;
    return ERROR_SUCCESS;
}

DWORD PrinterGone(sqlite3* db, int64_t id) {
    Stmt q(db, "SELECT 1 FROM spl_printer WHERE id = ?1");
    q.Bind(1, id);
    if (q.Row()) return ERROR_SUCCESS;
    return q.failed() ? ERROR_CANTREAD : ERROR_INVALID_HANDLE;
}

DWORD GetData(HANDLE printer, LPCWSTR key, LPCWSTR value, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
    Target t;
    if (DWORD rc = Check(printer, key, &t)) return rc;
    if (!needed) return ERROR_INVALID_PARAMETER;
    // A value as read, kept while the database stays as it was.
    struct Found {
        DWORD rc = ERROR_SUCCESS;
        DWORD type = 0;
        std::string bytes;
    };
    static plat::sysdb::StampedCache<std::string, std::shared_ptr<const Found>> kept;
    const std::u16string_view name = plat::View(value);
    // The key keeps its room from call to call.
    thread_local std::string where;
    where.assign(reinterpret_cast<const char*>(&t.handle->id), sizeof t.handle->id);
    plat::sysdb::FoldInto(&where, t.key);
    where += '\0';
    plat::sysdb::FoldInto(&where, name);
    const std::shared_ptr<const Found> got = kept.Get(
        where,
        [&](std::shared_ptr<const Found>* out) {
            auto f = std::make_shared<Found>();
            f->rc = plat::sysdb::Read([&](sqlite3* db) -> DWORD {
                if (DWORD e = PrinterGone(db, t.handle->id)) return e;
                Stmt q(db, "SELECT type, data FROM spl_data WHERE printer = ?1 AND keyfold = ?2 AND fold = ?3");
                q.Bind(1, t.handle->id).Bind(2, plat::sysdb::Fold(t.key)).Bind(3, plat::sysdb::Fold(name));
                if (!q.Row()) return q.failed() ? ERROR_CANTREAD : ERROR_FILE_NOT_FOUND;
                f->type = DWORD(q.Int(0));
                f->bytes = q.Blob(1);
                return ERROR_SUCCESS;
            });
            *out = std::move(f);
        },
        // A database that cannot be read now may be readable at the next call.
        [](const std::shared_ptr<const Found>& f) {
            return f->rc == ERROR_SUCCESS || f->rc == ERROR_FILE_NOT_FOUND || f->rc == ERROR_INVALID_HANDLE;
        });
    const DWORD rc = got->rc;
    const DWORD found = got->type;
    const std::string& bytes = got->bytes;
    if (rc != ERROR_SUCCESS) return rc;
    if (type) *type = found;
    *needed = DWORD(bytes.size());
    if (bytes.empty()) return ERROR_SUCCESS;
    if (!data || size < bytes.size()) return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

DWORD SetData(const char* call, HANDLE printer, LPCWSTR key, LPCWSTR value, DWORD type, const BYTE* data,
              DWORD size) {
    Target t;
    if (DWORD rc = Check(printer, key, &t)) return rc;
    if (!value || (!data && size)) return ERROR_INVALID_PARAMETER;
    if (!(t.handle->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    if (DWORD injected = 0; plat::CallShouldFail(call, &injected)) return injected;
    std::u16string name(value);
    DWORD rc = plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        if (DWORD e = PrinterGone(db, t.handle->id)) return e;
        Stmt put(db,
                 "INSERT INTO spl_data(printer, key, keyfold, name, fold, type, data) "
                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                 "ON CONFLICT(printer, keyfold, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
        put.Bind(1, t.handle->id).Bind(2, plat::ToUtf8(t.key)).Bind(3, plat::sysdb::Fold(t.key));
        put.Bind(4, plat::ToUtf8(name)).Bind(5, plat::sysdb::Fold(name)).Bind(6, int64_t(type));
        put.BindBlob(7, data, size);
        return put.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
    });
    if (rc == ERROR_SUCCESS) plat::spool::CountPrinterDataWrite();
    return rc;
}

DWORD DeleteData(HANDLE printer, LPCWSTR key, LPCWSTR value) {
    Target t;
    if (DWORD rc = Check(printer, key, &t)) return rc;
    if (!(t.handle->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    std::u16string name(plat::View(value));
    DWORD rc = plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        if (DWORD e = PrinterGone(db, t.handle->id)) return e;
        Stmt del(db, "DELETE FROM spl_data WHERE printer = ?1 AND keyfold = ?2 AND fold = ?3");
        del.Bind(1, t.handle->id).Bind(2, plat::sysdb::Fold(t.key)).Bind(3, plat::sysdb::Fold(name));
        if (!del.Run()) return ERROR_CANTWRITE;
        return sqlite3_changes(db) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    // A driver deletes a value that held a secret (a password it handed over) so that
    // nothing keeps it: the journal's earlier copies of its pages go too.
    if (rc == ERROR_SUCCESS) plat::sysdb::TruncateJournal();
    return rc;
}

}  // namespace

namespace plat::spool {
void CountPrinterDataWrite() { ++g_writes; }
}  // namespace plat::spool

namespace plattest {
PLATTEST long PrinterDataWrites() { return g_writes.load(); }
}  // namespace plattest

PLATAPI DWORD WINAPI GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                                     LPDWORD needed) try {
    return GetData(printer, plat::spool::kPrinterDriverData, valueName, type, data, size, needed);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI DWORD WINAPI GetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, LPDWORD type, LPBYTE data,
                                       DWORD size, LPDWORD needed) try {
    return GetData(printer, keyName, valueName, type, data, size, needed);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI DWORD WINAPI SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size) try {
    return SetData("SetPrinterDataW", printer, plat::spool::kPrinterDriverData, valueName, type, data, size);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI DWORD WINAPI SetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data,
                                       DWORD size) try {
    return SetData("SetPrinterDataExW", printer, keyName, valueName, type, data, size);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI DWORD WINAPI DeletePrinterDataW(HANDLE printer, LPWSTR valueName) try {
    return DeleteData(printer, plat::spool::kPrinterDriverData, valueName);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI DWORD WINAPI DeletePrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName) try {
    return DeleteData(printer, keyName, valueName);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

// The value at an index of "PrinterDriverData" (in the order the values were
// first written). With both buffer sizes 0 it answers the largest name (in
// bytes, terminator included) and the largest data of all values instead.
PLATAPI DWORD WINAPI EnumPrinterDataW(HANDLE printer, DWORD index, LPWSTR valueName, DWORD nameBytes,
                                      LPDWORD nameNeeded, LPDWORD type, LPBYTE data, DWORD dataBytes,
                                      LPDWORD dataNeeded) try {
    Target t;
    if (DWORD rc = Check(printer, plat::spool::kPrinterDriverData, &t)) return rc;
    if (!nameNeeded || !dataNeeded) return ERROR_INVALID_PARAMETER;
    bool largest = nameBytes == 0 && dataBytes == 0;
    std::u16string name;
    DWORD found = 0;
    std::string bytes;
    size_t maxName = 0, maxData = 0;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) -> DWORD {
        if (DWORD e = PrinterGone(db, t.handle->id)) return e;
        Stmt q(db,
               largest ? "SELECT name, type, data FROM spl_data WHERE printer = ?1 AND keyfold = ?2"
                       : "SELECT name, type, data FROM spl_data WHERE printer = ?1 AND keyfold = ?2 "
                         "ORDER BY id LIMIT 1 OFFSET ?3");
        q.Bind(1, t.handle->id).Bind(2, plat::sysdb::Fold(t.key));
        if (!largest) q.Bind(3, int64_t(index));
        bool any = false;
        while (q.Row()) {
            any = true;
            name = plat::FromUtf8(q.Text(0));
            found = DWORD(q.Int(1));
            bytes = q.Blob(2);
            maxName = std::max(maxName, (name.size() + 1) * sizeof(WCHAR));
            maxData = std::max(maxData, bytes.size());
        }
        if (q.failed()) return ERROR_CANTREAD;
        return any ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    *nameNeeded = DWORD(maxName);
    *dataNeeded = DWORD(maxData);
    if (largest) return ERROR_SUCCESS;
    if (nameBytes < maxName || dataBytes < maxData || !valueName || (!data && maxData)) return ERROR_MORE_DATA;
    std::memcpy(valueName, name.c_str(), maxName);
    if (maxData) std::memcpy(data, bytes.data(), maxData);
    if (type) *type = found;
    return ERROR_SUCCESS;
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)
