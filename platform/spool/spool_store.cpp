// Spooler rows of the system database and the information-block writer.
#include <sqlite3.h>

#include "platform/spool/spool_internal.h"
#include "platform/machine/sysdb_internal.h"

namespace {

using plat::sysdb::Stmt;

plat::spool::Text TextAt(const Stmt& q, int col) {
    if (q.IsNull(col)) return std::nullopt;
    return plat::FromUtf8(q.Text(col));
}

constexpr const char* kPrinterColumns =
    "SELECT id, name, server, share, port, driver, comment, location, sepfile, processor, datatype, parameters, "
    "attributes, priority, default_priority, start_time, until_time, status, devmode FROM spl_printer ";

void ReadPrinter(const Stmt& q, plat::spool::PrinterRow* p) {
    p->id = q.Int(0);
    p->name = plat::FromUtf8(q.Text(1));
    p->server = TextAt(q, 2);
    p->share = TextAt(q, 3);
    p->port = TextAt(q, 4);
    p->driver = TextAt(q, 5);
    p->comment = TextAt(q, 6);
    p->location = TextAt(q, 7);
    p->sepFile = TextAt(q, 8);
    p->processor = TextAt(q, 9);
    p->datatype = TextAt(q, 10);
    p->parameters = TextAt(q, 11);
    p->attributes = DWORD(q.Int(12));
    p->priority = DWORD(q.Int(13));
    p->defaultPriority = DWORD(q.Int(14));
    p->startTime = DWORD(q.Int(15));
    p->untilTime = DWORD(q.Int(16));
    p->status = DWORD(q.Int(17));
    p->devmode = plat::spool::StoredDevmode(q.Blob(18));
}

}  // namespace

namespace plat::spool {

std::shared_ptr<PrinterObject> PrinterOf(HANDLE h) {
    auto p = LookupAs<PrinterObject>(h, Kind::Printer);
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

DWORD LoadPrinter(sqlite3* db, int64_t id, PrinterRow* out) {
    Stmt q(db, (std::string(kPrinterColumns) + "WHERE id = ?1").c_str());
    q.Bind(1, id);
    if (!q.Row()) return q.failed() ? ERROR_CANTREAD : ERROR_PRINTER_DELETED;
    ReadPrinter(q, out);
    return ERROR_SUCCESS;
}

DWORD KeptPrinter(int64_t id, std::shared_ptr<const PrinterRow>* out) {
    struct Found {
        DWORD rc = ERROR_SUCCESS;
        PrinterRow row;
    };
    static sysdb::StampedCache<int64_t, std::shared_ptr<const Found>> kept;
    const std::shared_ptr<const Found> found = kept.Get(
        id,
        [&](std::shared_ptr<const Found>* f) {
            auto made = std::make_shared<Found>();
            made->rc = sysdb::Read([&](sqlite3* db) { return LoadPrinter(db, id, &made->row); });
            *f = std::move(made);
        },
        // A database that cannot be read now may be readable at the next call.
        [](const std::shared_ptr<const Found>& f) { return f->rc == ERROR_SUCCESS || f->rc == ERROR_PRINTER_DELETED; });
    if (found->rc != ERROR_SUCCESS) return found->rc;
    *out = std::shared_ptr<const PrinterRow>(found, &found->row);
    return ERROR_SUCCESS;
}

std::u16string KeptConfigFile(int64_t printerId) {
    struct Found {
        DWORD rc = ERROR_SUCCESS;
        std::u16string path;
    };
    static sysdb::StampedCache<int64_t, Found> kept;
    return kept
        .Get(
            printerId,
            [&](Found* f) {
                f->rc = sysdb::Read([&](sqlite3* db) -> DWORD {
                    PrinterRow p;
                    DriverRow d;
                    DWORD e = LoadPrinter(db, printerId, &p);
                    if (e == ERROR_SUCCESS) e = LoadDriver(db, p.driver.value_or(u""), kNativeEnvironment, &d);
                    if (e == ERROR_SUCCESS) f->path = d.configFile;
                    return e == ERROR_CANTREAD ? e : ERROR_SUCCESS;
                });
            },
            [](const Found& f) { return f.rc == ERROR_SUCCESS; })
        .path;
}

DWORD FindPrinter(sqlite3* db, std::u16string_view name, PrinterRow* out) {
    Stmt q(db, (std::string(kPrinterColumns) + "WHERE fold = ?1").c_str());
    q.Bind(1, sysdb::Fold(name));
    if (!q.Row()) return q.failed() ? ERROR_CANTREAD : ERROR_INVALID_PRINTER_NAME;
    ReadPrinter(q, out);
    return ERROR_SUCCESS;
}

DWORD AllPrinters(sqlite3* db, std::vector<PrinterRow>* out) {
    Stmt q(db, (std::string(kPrinterColumns) + "ORDER BY fold").c_str());
    while (q.Row()) {
        out->emplace_back();
        ReadPrinter(q, &out->back());
    }
    return q.failed() ? ERROR_CANTREAD : ERROR_SUCCESS;
}

DWORD LoadDriver(sqlite3* db, std::u16string_view name, std::u16string_view environment, DriverRow* out) {
    Stmt q(db,
           "SELECT name, env, version, driver_path, data_file, config_file, help_file, dependent_files, monitor, "
           "datatype FROM spl_driver WHERE fold = ?1 AND env = ?2");
    q.Bind(1, sysdb::Fold(name)).Bind(2, ToUtf8(environment));
    if (!q.Row()) return q.failed() ? ERROR_CANTREAD : ERROR_UNKNOWN_PRINTER_DRIVER;
    out->name = FromUtf8(q.Text(0));
    out->environment = FromUtf8(q.Text(1));
    out->version = DWORD(q.Int(2));
    out->driverPath = FromUtf8(q.Text(3));
    out->dataFile = FromUtf8(q.Text(4));
    out->configFile = FromUtf8(q.Text(5));
    out->helpFile = TextAt(q, 6);
    // Dependent files are stored as UTF-8 names, each ended by a zero byte.
    std::string deps = q.Blob(7);
    for (size_t at = 0; at < deps.size();) {
        size_t end = deps.find('\0', at);
        if (end == std::string::npos) end = deps.size();
        if (end > at) out->dependentFiles.push_back(FromUtf8(deps.substr(at, end - at)));
        at = end + 1;
    }
    out->monitor = TextAt(q, 8);
    out->datatype = TextAt(q, 9);
    return ERROR_SUCCESS;
}

std::u16string Environment(LPCWSTR requested) {
    if (!requested || !*requested || EqualNoCase(requested, kNativeEnvironment)) return kNativeEnvironment;
    if (EqualNoCase(requested, u"Windows NT x86")) return u"Windows NT x86";
    return u"";
}

std::u16string DriverDirectory(std::u16string_view environment) {
    std::u16string base = SharedProfile()->systemDir + u"\\spool\\drivers\\";
    return base + (environment == kNativeEnvironment ? u"x64" : u"W32X86");
}

namespace {

// The least public part of a DEVMODE: up to and including dmFields.
constexpr size_t kLeastDevmode = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// The whole size a DEVMODE's sizes give; 0 when its public part is too short.
size_t DeclaredSize(WORD publicSize, WORD privateSize) {
    return publicSize < kLeastDevmode ? 0 : size_t(publicSize) + privateSize;
}

}  // namespace

size_t DevmodeSize(const DEVMODEW* dm) { return dm ? DeclaredSize(dm->dmSize, dm->dmDriverExtra) : 0; }

std::string StoredDevmode(std::string bytes) {
    if (bytes.size() < kLeastDevmode) return {};
    WORD publicSize = 0, privateSize = 0;
    std::memcpy(&publicSize, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof publicSize);
    std::memcpy(&privateSize, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof privateSize);
    const size_t whole = DeclaredSize(publicSize, privateSize);
    if (!whole || whole > bytes.size()) return {};
    bytes.resize(whole);
    return bytes;
}

void* Packer::Reserve(size_t bytes) {
    pos_ = (pos_ + 7) & ~size_t(7);
    void* at = buf_ ? buf_ + pos_ : nullptr;
    pos_ += bytes;
    return at;
}

LPWSTR Packer::Str(std::u16string_view s) {
    auto* at = static_cast<LPWSTR>(Reserve((s.size() + 1) * sizeof(WCHAR)));
    if (at) {
        std::memcpy(at, s.data(), s.size() * sizeof(WCHAR));
        at[s.size()] = 0;
    }
    return at;
}

LPWSTR Packer::MultiStr(const std::vector<std::u16string>& list) {
    if (list.empty()) return nullptr;
    // Written in place: a size query (no buffer) only counts.
    size_t units = 1;
    for (auto& s : list) units += s.size() + 1;
    auto* at = static_cast<LPWSTR>(Reserve(units * sizeof(WCHAR)));
    if (at) {
        LPWSTR p = at;
        for (auto& s : list) {
            std::memcpy(p, s.data(), s.size() * sizeof(WCHAR));
            p += s.size();
            *p++ = 0;
        }
        *p = 0;
    }
    return at;
}

void* Packer::Bytes(const std::string& b) {
    if (b.empty()) return nullptr;
    void* at = Reserve(b.size());
    if (at) std::memcpy(at, b.data(), b.size());
    return at;
}

bool FitsOrFail(LPBYTE buf, DWORD size, size_t need, LPDWORD needed) {
    if (need > 0xFFFFFFFFu) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    *needed = DWORD(need);
    if (!buf || size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    return true;
}

}  // namespace plat::spool
