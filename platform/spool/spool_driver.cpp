// Printer drivers: installing a driver's files and information, and reading
// them back (GetPrinterDriverW and EnumPrinterDriversW levels 2 and 3, the driver
// folder).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/spool/spool_internal.h"
#include "platform/machine/sysdb_internal.h"
#include "platform/kernel/whole_file.h"

namespace {

using plat::spool::DriverRow;
using plat::spool::Packer;
using plat::sysdb::Stmt;

// Drivers of this machine's generation live in the version-3 folder.
constexpr DWORD kDriverVersion = 3;

bool IsBareName(std::u16string_view s) { return s.find_first_of(u"\\/:") == std::u16string_view::npos; }

std::u16string FolderOf(std::u16string_view path) {
    size_t cut = path.rfind(u'\\');
    return std::u16string(cut == std::u16string_view::npos ? std::u16string_view() : path.substr(0, cut));
}

// Copies a file whole: the target is either the old file or the complete new one.
bool CopyWhole(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    int err = plat::CopyWholeFile(in, to, 0644, nullptr);
    close(in);
    return err == 0;
}

// Where a driver file ends up: a bare name is looked for in the version folder;
// a file elsewhere is copied into it. Answers the file's path in the folder.
DWORD PlaceDriverFile(const std::u16string& given, const std::u16string& versionDir, std::u16string* placed) {
    std::u16string win = IsBareName(given) ? versionDir + u"\\" + given : plat::CanonicalPath(given);
    std::string host;
    DWORD err = 0;
    if (win.empty() || !plat::MapPathByName(win, &host, &err)) return ERROR_FILE_NOT_FOUND;
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ERROR_FILE_NOT_FOUND;
    if (plat::EqualNoCase(FolderOf(win), versionDir)) {
        *placed = win;
        return ERROR_SUCCESS;
    }
    std::u16string target = versionDir + u"\\" + win.substr(win.rfind(u'\\') + 1);
    std::string folder, dest;
    if (!plat::MapPathByName(versionDir, &folder, &err)) return err;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!plat::MapPathByName(target, &dest, &err)) return err;
    if (!CopyWhole(host, dest)) return ERROR_CANTWRITE;
    *placed = target;
    return ERROR_SUCCESS;
}

std::u16string Given(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// The names of a multi-string: consecutive zero-terminated strings up to an empty one.
std::vector<std::u16string> SplitMulti(LPCWSTR multi) {
    std::vector<std::u16string> out;
    for (LPCWSTR p = multi; p && *p; p += std::char_traits<char16_t>::length(p) + 1) out.emplace_back(p);
    return out;
}

std::string JoinUtf8(const std::vector<std::u16string>& names) {
    std::string out;
    for (auto& n : names) out += plat::ToUtf8(n) + '\0';
    return out;
}

void BindText(Stmt& s, int i, const plat::spool::Text& t) {
    if (t)
        s.Bind(i, plat::ToUtf8(*t));
    else
        s.BindNull(i);
}

plat::spool::Text Optional(LPCWSTR s) {
    if (!s || !*s) return std::nullopt;
    return std::u16string(s);
}

size_t DriverRecordSize(DWORD level) { return level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W); }

// Fills DRIVER_INFO_2W or _3W (level 2 or 3) at offset of the packer's buffer, its
// strings behind what the packer holds.
void PackDriver(Packer& pk, size_t offset, DWORD level, const DriverRow& d) {
    DRIVER_INFO_3W info{};
    info.cVersion = d.version;
    info.pName = pk.Str(d.name);
    info.pEnvironment = pk.Str(d.environment);
    info.pDriverPath = pk.Str(d.driverPath);
    info.pDataFile = pk.Str(d.dataFile);
    info.pConfigFile = pk.Str(d.configFile);
    if (level == 3) {
        info.pHelpFile = pk.Str(d.helpFile);
        info.pDependentFiles = pk.MultiStr(d.dependentFiles);
        info.pMonitorName = pk.Str(d.monitor);
        info.pDefaultDataType = pk.Str(d.datatype);
        pk.Put(offset, info);
    } else {
        DRIVER_INFO_2W two{info.cVersion, info.pName, info.pEnvironment, info.pDriverPath, info.pDataFile,
                           info.pConfigFile};
        pk.Put(offset, two);
    }
}

// Fills the records of the drivers, one after another at the start of buf, and
// their strings behind them; answers the bytes.
size_t PackDrivers(BYTE* buf, DWORD level, const std::vector<DriverRow>& drivers) {
    Packer pk(buf, drivers.size() * DriverRecordSize(level));
    for (size_t i = 0; i < drivers.size(); ++i) PackDriver(pk, i * DriverRecordSize(level), level, drivers[i]);
    return pk.size();
}

}  // namespace

// Installs a driver (levels 2 and 3). Its files must exist; those outside the
// driver's version folder are copied into it, and the stored paths name the
// copies. Installing a driver again replaces its information, and each printer of
// the driver is then upgraded by its config module (DrvUpgradePrinter).
PLATAPI BOOL WINAPI AddPrinterDriverExW(LPWSTR name, DWORD level, LPBYTE driverInfo, DWORD) try {
    if (name && *name) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    if (level != 2 && level != 3) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    auto* info = reinterpret_cast<DRIVER_INFO_3W*>(driverInfo);
    if (!info || !info->pName || !*info->pName || !info->pDriverPath || !*info->pDriverPath || !info->pDataFile ||
        !*info->pDataFile || !info->pConfigFile || !*info->pConfigFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DriverRow d;
    d.environment = plat::spool::Environment(info->pEnvironment);
    if (d.environment.empty()) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (!plat::SharedProfile()->admin) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::u16string versionDir = plat::spool::DriverDirectory(d.environment) + u"\\3";
    d.name = info->pName;
    d.version = kDriverVersion;
    std::vector<std::u16string> deps;
    if (level == 3) {
        d.helpFile = Optional(info->pHelpFile);
        d.monitor = Optional(info->pMonitorName);
        d.datatype = Optional(info->pDefaultDataType);
        deps = SplitMulti(info->pDependentFiles);
    }
    struct File {
        std::u16string given;
        std::u16string* placed;
    };
    std::vector<File> files = {{Given(info->pDriverPath), &d.driverPath},
                               {Given(info->pDataFile), &d.dataFile},
                               {Given(info->pConfigFile), &d.configFile}};
    std::u16string help;
    if (d.helpFile) files.push_back({*d.helpFile, &help});
    d.dependentFiles.resize(deps.size());
    for (size_t i = 0; i < deps.size(); ++i) files.push_back({deps[i], &d.dependentFiles[i]});
    for (auto& f : files) {
        if (DWORD rc = PlaceDriverFile(f.given, versionDir, f.placed)) {
            SetLastError(rc);
            return FALSE;
        }
    }
    if (d.helpFile) d.helpFile = help;

    bool existed = false;
    DWORD rc = plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        DriverRow before;
        existed = plat::spool::LoadDriver(db, d.name, d.environment, &before) == ERROR_SUCCESS;
        Stmt put(db,
                 "INSERT INTO spl_driver(name, fold, env, version, driver_path, data_file, config_file, help_file, "
                 "dependent_files, monitor, datatype) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
                 "ON CONFLICT(fold, env) DO UPDATE SET name = excluded.name, version = excluded.version, "
                 "driver_path = excluded.driver_path, data_file = excluded.data_file, "
                 "config_file = excluded.config_file, help_file = excluded.help_file, "
                 "dependent_files = excluded.dependent_files, monitor = excluded.monitor, "
                 "datatype = excluded.datatype");
        put.Bind(1, plat::ToUtf8(d.name)).Bind(2, plat::sysdb::Fold(d.name)).Bind(3, plat::ToUtf8(d.environment));
        put.Bind(4, int64_t(d.version)).Bind(5, plat::ToUtf8(d.driverPath)).Bind(6, plat::ToUtf8(d.dataFile));
        put.Bind(7, plat::ToUtf8(d.configFile));
        BindText(put, 8, d.helpFile);
        std::string joined = JoinUtf8(d.dependentFiles);
        put.BindBlob(9, joined.data(), joined.size());
        BindText(put, 10, d.monitor);
        BindText(put, 11, d.datatype);
        return put.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
    });
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return FALSE;
    }
    // A driver installed again: each printer of it is upgraded by the driver's config
    // module, outside any transaction (the module opens the printer itself).
    if (existed && d.environment == plat::spool::kNativeEnvironment) {
        std::vector<plat::spool::PrinterRow> printers;
        plat::sysdb::Read([&](sqlite3* db) { return plat::spool::AllPrinters(db, &printers); });
        for (const auto& p : printers)
            if (p.driver && plat::EqualNoCase(*p.driver, d.name))
                plat::spool::UpgradePrinter(p.id, p.name, d, versionDir);
    }
    return TRUE;
} PLAT_GUARD(FALSE)

namespace {

// The checks the driver queries share, in their order: a level the call knows, a
// place for the size needed, an environment this machine has. The environment's
// name, or "" with the last error set.
std::u16string CheckedEnvironment(bool levelKnown, LPDWORD needed, LPWSTR environment) {
    if (!levelKnown) {
        SetLastError(ERROR_INVALID_LEVEL);
        return {};
    }
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    std::u16string env = plat::spool::Environment(environment);
    if (env.empty()) SetLastError(ERROR_INVALID_ENVIRONMENT);
    return env;
}

}  // namespace

// The driver of an open printer for an environment (null = this machine's).
PLATAPI BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE driverInfo, DWORD size,
                                      LPDWORD needed) try {
    auto h = plat::spool::PrinterOf(printer);
    if (!h) return FALSE;
    std::u16string env = CheckedEnvironment(level == 2 || level == 3, needed, environment);
    if (env.empty()) return FALSE;
    // The driver of a printer, kept while the database stays as it was (the write
    // generation: any commit of any process drops it), by the printer's id and the
    // environment. A kept answer is shared, not copied, by the reads that find it.
    struct Found {
        DWORD rc = ERROR_SUCCESS;
        DriverRow driver;
    };
    static plat::sysdb::StampedCache<std::u16string, std::shared_ptr<const Found>> drivers;
    thread_local std::u16string key;
    const std::shared_ptr<const Found> found = drivers.Get(
        plat::sysdb::RowTextKey(&key, h->id, env),
        [&](std::shared_ptr<const Found>* out) {
            auto f = std::make_shared<Found>();
            f->rc = plat::sysdb::Read([&](sqlite3* db) -> DWORD {
                plat::spool::PrinterRow p;
                if (DWORD e = plat::spool::LoadPrinter(db, h->id, &p)) return e;
                return plat::spool::LoadDriver(db, p.driver.value_or(u""), env, &f->driver);
            });
            *out = std::move(f);
        },
        [](const std::shared_ptr<const Found>& f) {
            return f->rc == ERROR_SUCCESS || f->rc == ERROR_PRINTER_DELETED || f->rc == ERROR_UNKNOWN_PRINTER_DRIVER;
        });
    const DWORD rc = found->rc;
    const DriverRow& d = found->driver;
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return FALSE;
    }
    auto pack = [&](BYTE* buf) {
        Packer pk(buf, DriverRecordSize(level));
        PackDriver(pk, 0, level, d);
        return pk.size();
    };
    if (!plat::spool::FitsOrFail(driverInfo, size, pack(nullptr), needed)) return FALSE;
    pack(driverInfo);
    return TRUE;
} PLAT_GUARD(FALSE)

// The drivers of an environment (null = this machine's, "all" = every one) on the
// local machine, in the order they were first installed.
PLATAPI BOOL WINAPI EnumPrinterDriversW(LPWSTR name, LPWSTR environment, DWORD level, LPBYTE driverInfo, DWORD size,
                                        LPDWORD needed, LPDWORD returned) try {
    if (name && *name) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    if (!returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *returned = 0;
    const bool all = environment && plat::EqualNoCase(environment, u"all");
    std::u16string env = CheckedEnvironment(level == 2 || level == 3, needed, all ? nullptr : environment);
    if (env.empty()) return FALSE;
    std::vector<DriverRow> drivers;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) -> DWORD {
        Stmt q(db, all ? "SELECT name, env FROM spl_driver ORDER BY rowid"
                       : "SELECT name, env FROM spl_driver WHERE env = ?1 ORDER BY rowid");
        if (!all) q.Bind(1, plat::ToUtf8(env));
        while (q.Row()) {
            DriverRow d;
            if (DWORD e = plat::spool::LoadDriver(db, plat::FromUtf8(q.Text(0)), plat::FromUtf8(q.Text(1)), &d))
                return e;
            drivers.push_back(std::move(d));
        }
        return q.failed() ? ERROR_CANTREAD : ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return FALSE;
    }
    if (drivers.empty()) {
        *needed = 0;
        return TRUE;
    }
    if (!plat::spool::FitsOrFail(driverInfo, size, PackDrivers(nullptr, level, drivers), needed)) return FALSE;
    PackDrivers(driverInfo, level, drivers);
    *returned = DWORD(drivers.size());
    return TRUE;
} PLAT_GUARD(FALSE)

// The folder below which the drivers of an environment live (level 1 only).
PLATAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR name, LPWSTR environment, DWORD level, LPBYTE directory,
                                               DWORD size, LPDWORD needed) try {
    if (name && *name) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::u16string env = CheckedEnvironment(level == 1, needed, environment);
    if (env.empty()) return FALSE;
    std::u16string dir = plat::spool::DriverDirectory(env);
    size_t need = (dir.size() + 1) * sizeof(WCHAR);
    if (!plat::spool::FitsOrFail(directory, size, need, needed)) return FALSE;
    std::memcpy(directory, dir.c_str(), need);
    return TRUE;
} PLAT_GUARD(FALSE)
