// Printers: adding, opening with access rights, information blocks (levels 1,
// 2, 4, 7, 8 and 9), changing the DEVMODE and attributes, the global and each
// user's own default DEVMODE, directory publication (which this machine, having
// no directory service, never completes), enumeration, deletion and the default
// printer of each user. A printer with a server name is a connection
// to another machine's printer, named "\\server\printer".
#include <sqlite3.h>

#include <deque>
#include <mutex>

#include "platform/spool/spool_internal.h"
#include "platform/machine/sysdb_internal.h"
#include "platform/testing_spool.h"

namespace {

using plat::spool::Packer;
using plat::spool::PrinterRow;
using plat::spool::Text;
using plat::sysdb::Stmt;

constexpr DWORD kDelete = 0x00010000;
constexpr DWORD kMaximumAllowed = 0x02000000;
// Rights only an administrator gets.
constexpr DWORD kAdminRights = PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_MANAGE_LIMITED | kDelete |
                               0x00040000 /*WRITE_DAC*/ | 0x00080000 /*WRITE_OWNER*/;
constexpr size_t kMaxPrinterName = 220;

bool Fail(DWORD err) {
    SetLastError(err);
    return false;
}

// Generic rights mapped to printer rights; no rights asked means use rights.
DWORD MapAccess(DWORD desired) {
    DWORD r = desired & ~DWORD(0xF0000000u | kMaximumAllowed);
    if (desired & (0x80000000u | 0x40000000u | 0x20000000u)) r |= PRINTER_READ;
    if (desired & 0x10000000u) r |= PRINTER_ALL_ACCESS;
    if (desired & kMaximumAllowed) r |= plat::SharedProfile()->admin ? DWORD(PRINTER_ALL_ACCESS) : DWORD(PRINTER_READ);
    if (r == 0) r = PRINTER_ACCESS_USE;
    return r;
}

bool ValidPrinterName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxPrinterName) return false;
    return name.find_first_of(u",\\!") == std::u16string_view::npos;
}

Text Optional(LPCWSTR s) { return s ? Text(std::u16string(s)) : std::nullopt; }

void BindText(Stmt& s, int i, const Text& t) {
    if (t)
        s.Bind(i, plat::ToUtf8(*t));
    else
        s.BindNull(i);
}

std::u16string Or(const Text& t) { return t.value_or(u""); }

// Fills one record of the level at offset `at` of the block.
void PackPrinter(Packer& pk, size_t at, DWORD level, const PrinterRow& p) {
    if (level == 1) {
        PRINTER_INFO_1W i{};
        i.Flags = PRINTER_ENUM_ICON8;
        i.pDescription = pk.Str(p.name + u"," + Or(p.driver) + u"," + Or(p.location));
        i.pName = pk.Str(p.name);
        i.pComment = pk.Str(p.comment);
        pk.Put(at, i);
    } else if (level == 2) {
        PRINTER_INFO_2W i{};
        i.pServerName = pk.Str(p.server);
        i.pPrinterName = pk.Str(p.name);
        i.pShareName = pk.Str(p.share);
        i.pPortName = pk.Str(p.port);
        i.pDriverName = pk.Str(p.driver);
        i.pComment = pk.Str(p.comment);
        i.pLocation = pk.Str(p.location);
        i.pDevMode = static_cast<LPDEVMODEW>(pk.Bytes(p.devmode));
        i.pSepFile = pk.Str(p.sepFile);
        i.pPrintProcessor = pk.Str(p.processor);
        i.pDatatype = pk.Str(p.datatype);
        i.pParameters = pk.Str(p.parameters);
        i.Attributes = p.attributes;
        i.Priority = p.priority;
        i.DefaultPriority = p.defaultPriority;
        i.StartTime = p.startTime;
        i.UntilTime = p.untilTime;
        i.Status = p.status;
        pk.Put(at, i);
    } else if (level == 7) {
        // Not published: no object in a directory.
        PRINTER_INFO_7W i{};
        i.dwAction = DSPRINT_UNPUBLISH;
        pk.Put(at, i);
    } else if (level == 8 || level == 9) {
        // The row carries the DEVMODE of the level (global or the user's own).
        PRINTER_INFO_9W i{};
        i.pDevMode = static_cast<LPDEVMODEW>(pk.Bytes(p.devmode));
        pk.Put(at, i);
    } else {
        PRINTER_INFO_4W i{};
        i.pPrinterName = pk.Str(p.name);
        i.pServerName = pk.Str(p.server);
        i.Attributes = p.attributes;
        pk.Put(at, i);
    }
}

size_t RecordSize(DWORD level) {
    switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 7: return sizeof(PRINTER_INFO_7W);
    case 8: return sizeof(PRINTER_INFO_8W);
    case 9: return sizeof(PRINTER_INFO_9W);
    default: return 0;
    }
}

// Lays out the records of the printers; answers the size of the block.
size_t PackAll(BYTE* buf, DWORD level, const std::vector<PrinterRow>& rows) {
    size_t each = RecordSize(level);
    Packer pk(buf, each * rows.size());
    for (size_t i = 0; i < rows.size(); ++i) PackPrinter(pk, i * each, level, rows[i]);
    return pk.size();
}

// Lays out the record of one printer; answers the size of the block.
size_t PackOne(BYTE* buf, DWORD level, const PrinterRow& row) {
    Packer pk(buf, RecordSize(level));
    PackPrinter(pk, 0, level, row);
    return pk.size();
}

std::string UserKey() { return plat::sysdb::Fold(plat::SharedProfile()->user); }

// The user's own default DEVMODE of a printer; empty when the user has none.
DWORD LoadUserDevmode(sqlite3* db, int64_t printer, std::string* out) {
    Stmt q(db, "SELECT devmode FROM spl_user_devmode WHERE printer = ?1 AND user = ?2");
    q.Bind(1, printer).Bind(2, UserKey());
    out->clear();
    if (q.Row()) *out = plat::spool::StoredDevmode(q.Blob(0));
    return q.failed() ? ERROR_CANTREAD : ERROR_SUCCESS;
}

// Stores the user's own default DEVMODE of a printer; an empty one removes it,
// so the user sees the global default again.
DWORD StoreUserDevmode(sqlite3* db, int64_t printer, const std::string& dm) {
    if (dm.empty()) {
        Stmt drop(db, "DELETE FROM spl_user_devmode WHERE printer = ?1 AND user = ?2");
        drop.Bind(1, printer).Bind(2, UserKey());
        return drop.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
    }
    Stmt put(db, "INSERT OR REPLACE INTO spl_user_devmode(printer, user, devmode) VALUES(?1, ?2, ?3)");
    put.Bind(1, printer).Bind(2, UserKey()).BindBlob(3, dm.data(), dm.size());
    return put.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// The user's own default DEVMODE of a printer, kept per process while the
// database stays as it was (empty when the user has none).
DWORD KeptUserDevmode(int64_t printer, std::string* out) {
    struct Found {
        DWORD rc = ERROR_SUCCESS;
        std::string devmode;
    };
    static plat::sysdb::StampedCache<std::string, std::shared_ptr<const Found>> kept;
    std::string key(reinterpret_cast<const char*>(&printer), sizeof printer);
    key += UserKey();
    const std::shared_ptr<const Found> found = kept.Get(
        key,
        [&](std::shared_ptr<const Found>* f) {
            auto made = std::make_shared<Found>();
            made->rc = plat::sysdb::Read([&](sqlite3* db) { return LoadUserDevmode(db, printer, &made->devmode); });
            *f = std::move(made);
        },
        [](const std::shared_ptr<const Found>& f) { return f->rc == ERROR_SUCCESS; });
    if (found->rc == ERROR_SUCCESS) *out = found->devmode;
    return found->rc;
}

// A caller's DEVMODE as stored bytes; false when it is not a valid DEVMODE.
bool DevmodeBytes(const DEVMODEW* dm, std::string* out) {
    size_t n = plat::spool::DevmodeSize(dm);
    if (!n) return false;
    out->assign(reinterpret_cast<const char*>(dm), n);
    return true;
}

// The user's default printer when it still exists.
DWORD DefaultPrinter(sqlite3* db, PrinterRow* out) {
    Stmt q(db, "SELECT printer FROM spl_default WHERE user = ?1");
    q.Bind(1, UserKey());
    if (!q.Row()) return q.failed() ? ERROR_CANTREAD : ERROR_FILE_NOT_FOUND;
    DWORD rc = plat::spool::FindPrinter(db, plat::FromUtf8(q.Text(0)), out);
    return rc == ERROR_INVALID_PRINTER_NAME ? ERROR_FILE_NOT_FOUND : rc;
}

DWORD StoreDefault(sqlite3* db, const std::u16string& name) {
    Stmt put(db, "INSERT OR REPLACE INTO spl_default(user, printer) VALUES(?1, ?2)");
    put.Bind(1, UserKey()).Bind(2, plat::ToUtf8(name));
    return put.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// A local printer's new name, with the users' default printer that named it.
DWORD RenamePrinter(sqlite3* db, const PrinterRow& p, const std::u16string& name) {
    if (p.server || !ValidPrinterName(name)) return ERROR_INVALID_PRINTER_NAME;
    PrinterRow other;
    DWORD found = plat::spool::FindPrinter(db, name, &other);
    if (found == ERROR_SUCCESS && other.id != p.id) return ERROR_PRINTER_ALREADY_EXISTS;
    if (found != ERROR_SUCCESS && found != ERROR_INVALID_PRINTER_NAME) return found;
    Stmt put(db, "UPDATE spl_printer SET name = ?2, fold = ?3 WHERE id = ?1");
    put.Bind(1, p.id).Bind(2, plat::ToUtf8(name)).Bind(3, plat::sysdb::Fold(name));
    Stmt defaults(db, "UPDATE spl_default SET printer = ?2 WHERE printer = ?1");
    defaults.Bind(1, plat::ToUtf8(p.name)).Bind(2, plat::ToUtf8(name));
    return put.Run() && defaults.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

DWORD RemovePrinterRows(int64_t id) {
    return plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        Stmt data(db, "DELETE FROM spl_data WHERE printer = ?1");
        data.Bind(1, id);
        Stmt users(db, "DELETE FROM spl_user_devmode WHERE printer = ?1");
        users.Bind(1, id);
        Stmt self(db, "DELETE FROM spl_printer WHERE id = ?1");
        self.Bind(1, id);
        return data.Run() && users.Run() && self.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
    });
}

HANDLE NewHandle(int64_t id, DWORD access) {
    auto obj = std::make_shared<plat::spool::PrinterObject>();
    obj->id = id;
    obj->access = access;
    return plat::AddHandle(std::move(obj));
}

// ---- A printer's add as one step ----
//
// A printer is added as Windows' spooler adds it, whole or not at all for whoever uses
// it: its row is written marked initialising (PRINTER_STATUS_INITIALIZING), its
// driver's config module is told (PRINTER_EVENT_INITIALIZE, or ADD_CONNECTION for a
// connection), its default DEVMODE is taken from the module where the caller gave
// none, and only then is the mark cleared, in the same write that stores the DEVMODE.
// The adding process holds the add's lock throughout (AddLock). A printer whose add
// ended part-way (the adding process killed) keeps its mark with no one holding the
// lock: the next open of it finishes the add as the add would have, so that its
// printer data and its DEVMODE are those of an add that was not ended.

INT AddEvent(const PrinterRow& p) { return p.server ? PRINTER_EVENT_ADD_CONNECTION : PRINTER_EVENT_INITIALIZE; }

// The add's last step, the printer event behind it: the default DEVMODE, the user's
// default printer when the user has none, the mark cleared; then the lock goes. The
// config module runs outside any transaction: it opens the printer itself. The event
// comes first, as the spooler sends it while adding the printer: a request for the
// default DEVMODE of a printer not set up yet would set it up as for defaults, and
// the event would then find it set up.
void FinishAdd(const PrinterRow& p, plat::spool::AddLock* lock) {
    std::string dm = p.devmode.empty() ? plat::spool::DriverDefaultDevmode(p.id, p.name) : std::string();
    plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        Stmt put(db, "UPDATE spl_printer SET status = status & ~?2 WHERE id = ?1");
        put.Bind(1, p.id).Bind(2, int64_t(plat::spool::kStatusInitializing));
        if (!put.Run()) return ERROR_CANTWRITE;
        if (!dm.empty()) {
            Stmt store(db, "UPDATE spl_printer SET devmode = ?2 WHERE id = ?1");
            store.Bind(1, p.id).BindBlob(2, dm.data(), dm.size());
            if (!store.Run()) return ERROR_CANTWRITE;
        }
        // The first printer of a user becomes the user's default.
        PrinterRow current;
        return DefaultPrinter(db, &current) == ERROR_FILE_NOT_FOUND ? StoreDefault(db, p.name) : ERROR_SUCCESS;
    });
    lock->Release(true);
}

// A printer found by an open whose add ended part-way is finished now, unless its
// adding process still lives (or this process is adding it: the config module opens
// the printer it is told of). An event the config module refuses leaves the printer
// as it is, to be finished at a later open; the open goes on either way.
void FinishInterruptedAdd(int64_t id) {
    std::shared_ptr<const PrinterRow> kept;
    if (plat::spool::KeptPrinter(id, &kept) != ERROR_SUCCESS || !(kept->status & plat::spool::kStatusInitializing))
        return;
    const DWORD error = GetLastError();
    plat::spool::AddLock lock;
    PrinterRow p;
    // Read again once the lock is held: another process may have finished it.
    if (lock.Take(id) &&
        plat::sysdb::Read([&](sqlite3* db) { return plat::spool::LoadPrinter(db, id, &p); }) == ERROR_SUCCESS &&
        (p.status & plat::spool::kStatusInitializing) && plat::spool::SendPrinterEvent(p.id, p.name, AddEvent(p)))
        FinishAdd(p, &lock);
    SetLastError(error);
}

}  // namespace

// Adds a printer (level 2) and answers a handle with all rights. A server name
// in the information makes the printer a connection. The driver's config
// module supplies the default DEVMODE when none is given and is told of the new
// printer; a module that refuses the printer makes the call fail.
PLATAPI HANDLE WINAPI AddPrinterW(LPWSTR name, DWORD level, LPBYTE printer) try {
    if (name && *name) return Fail(ERROR_INVALID_NAME), nullptr;
    if (level != 2) return Fail(ERROR_INVALID_LEVEL), nullptr;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(printer);
    if (!info || !info->pDriverName || !*info->pDriverName) return Fail(ERROR_INVALID_PARAMETER), nullptr;
    std::u16string shortName = info->pPrinterName ? info->pPrinterName : u"";
    if (!ValidPrinterName(shortName)) return Fail(ERROR_INVALID_PRINTER_NAME), nullptr;
    PrinterRow p;
    p.name = shortName;
    p.attributes = info->Attributes & ~DWORD(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK);
    if (info->pServerName && *info->pServerName) {
        std::u16string server = info->pServerName;
        while (!server.empty() && server[0] == u'\\') server.erase(0, 1);
        if (server.empty() || server.find(u'\\') != std::u16string::npos) return Fail(ERROR_INVALID_NAME), nullptr;
        p.server = u"\\\\" + server;
        p.name = *p.server + u"\\" + shortName;
        p.attributes |= PRINTER_ATTRIBUTE_NETWORK;
    } else {
        p.attributes |= PRINTER_ATTRIBUTE_LOCAL;
    }
    if (info->pDevMode) {
        size_t size = plat::spool::DevmodeSize(info->pDevMode);
        if (!size) return Fail(ERROR_INVALID_PARAMETER), nullptr;
        p.devmode.assign(reinterpret_cast<const char*>(info->pDevMode), size);
    }
    if (!plat::SharedProfile()->admin) return Fail(ERROR_ACCESS_DENIED), nullptr;
    p.share = Optional(info->pShareName);
    p.port = Optional(info->pPortName);
    p.driver = std::u16string(info->pDriverName);
    p.comment = Optional(info->pComment);
    p.location = Optional(info->pLocation);
    p.sepFile = Optional(info->pSepFile);
    p.processor = Optional(info->pPrintProcessor);
    p.datatype = Optional(info->pDatatype);
    p.parameters = Optional(info->pParameters);
    p.priority = info->Priority;
    p.defaultPriority = info->DefaultPriority;
    p.startTime = info->StartTime;
    p.untilTime = info->UntilTime;

    plat::spool::AddLock lock;
    DWORD rc = plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        PrinterRow existing;
        DWORD found = plat::spool::FindPrinter(db, p.name, &existing);
        if (found == ERROR_SUCCESS) return ERROR_PRINTER_ALREADY_EXISTS;
        if (found != ERROR_INVALID_PRINTER_NAME) return found;
        plat::spool::DriverRow d;
        if (DWORD e = plat::spool::LoadDriver(db, *p.driver, plat::spool::kNativeEnvironment, &d)) return e;
        p.driver = d.name;
        Stmt add(db,
                 "INSERT INTO spl_printer(name, fold, server, share, port, driver, comment, location, sepfile, "
                 "processor, datatype, parameters, attributes, priority, default_priority, start_time, until_time, "
                 "status, devmode) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
                 "?17, ?19, ?18)");
        add.Bind(1, plat::ToUtf8(p.name)).Bind(2, plat::sysdb::Fold(p.name));
        BindText(add, 3, p.server);
        BindText(add, 4, p.share);
        BindText(add, 5, p.port);
        BindText(add, 6, p.driver);
        BindText(add, 7, p.comment);
        BindText(add, 8, p.location);
        BindText(add, 9, p.sepFile);
        BindText(add, 10, p.processor);
        BindText(add, 11, p.datatype);
        BindText(add, 12, p.parameters);
        add.Bind(13, p.attributes).Bind(14, p.priority).Bind(15, p.defaultPriority).Bind(16, p.startTime);
        add.Bind(17, p.untilTime).Bind(19, int64_t(plat::spool::kStatusInitializing));
        if (p.devmode.empty())
            add.BindNull(18);
        else
            add.BindBlob(18, p.devmode.data(), p.devmode.size());
        if (!add.Run()) return ERROR_CANTWRITE;
        p.id = plat::sysdb::LastId(db);
        // Taken before the row is there for others to see: no one finishes this add.
        return lock.Take(p.id) ? ERROR_SUCCESS : ERROR_CANTWRITE;
    });
    if (rc != ERROR_SUCCESS) return Fail(rc), nullptr;

    SetLastError(0);
    if (!plat::spool::SendPrinterEvent(p.id, p.name, AddEvent(p))) {
        DWORD why = GetLastError();
        RemovePrinterRows(p.id);
        lock.Release(true);
        return Fail(why ? why : ERROR_CAN_NOT_COMPLETE), nullptr;
    }
    FinishAdd(p, &lock);
    SetLastError(0);
    return NewHandle(p.id, PRINTER_ALL_ACCESS);
} PLAT_GUARD(nullptr)

// Opens a printer by name. Administering rights (PRINTER_ALL_ACCESS and the
// like) need an administrator; no rights asked gives use rights.
PLATAPI BOOL WINAPI OpenPrinterW(LPWSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) try {
    if (!printer) return Fail(ERROR_INVALID_PARAMETER);
    *printer = nullptr;
    if (!printerName || !*printerName) return Fail(ERROR_INVALID_PARAMETER);
    DWORD access = MapAccess(defaults ? defaults->DesiredAccess : 0);
    if ((access & kAdminRights) && !plat::SharedProfile()->admin) return Fail(ERROR_ACCESS_DENIED);
    // Which printer a name opens, kept while the database stays as it was.
    struct Found {
        DWORD rc = ERROR_SUCCESS;
        int64_t id = 0;
    };
    static plat::sysdb::StampedCache<std::string, Found> opened;
    const Found found = opened.Get(
        plat::sysdb::Fold(printerName),
        [&](Found* f) {
            PrinterRow p;
            f->rc = plat::sysdb::Read([&](sqlite3* db) { return plat::spool::FindPrinter(db, printerName, &p); });
            f->id = p.id;
        },
        // A database that cannot be read now may be readable at the next call.
        [](const Found& f) { return f.rc == ERROR_SUCCESS || f.rc == ERROR_INVALID_PRINTER_NAME; });
    if (found.rc != ERROR_SUCCESS) return Fail(found.rc);
    FinishInterruptedAdd(found.id);
    *printer = NewHandle(found.id, access);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI ClosePrinter(HANDLE printer) try {
    if (!plat::spool::PrinterOf(printer)) return FALSE;
    plat::RemoveHandle(printer);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD size, LPDWORD needed) try {
    auto h = plat::spool::PrinterOf(printer);
    if (!h) return FALSE;
    if (!RecordSize(level)) return Fail(ERROR_INVALID_LEVEL);
    if (!needed) return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<const PrinterRow> row;
    DWORD rc = plat::spool::KeptPrinter(h->id, &row);
    // Level 2 shows the user's own DEVMODE where the user has one, else the global
    // one; level 9 shows only the user's own (none: null).
    std::shared_ptr<PrinterRow> shown;
    if (rc == ERROR_SUCCESS && (level == 2 || level == 9)) {
        std::string mine;
        rc = KeptUserDevmode(h->id, &mine);
        if (rc == ERROR_SUCCESS && (level == 9 || !mine.empty())) {
            shown = std::make_shared<PrinterRow>(*row);
            shown->devmode = std::move(mine);
            row = shown;
        }
    }
    if (rc != ERROR_SUCCESS) return Fail(rc);
    if (!plat::spool::FitsOrFail(info, size, PackOne(nullptr, level, *row), needed)) return FALSE;
    PackOne(info, level, *row);
    return TRUE;
} PLAT_GUARD(FALSE)

namespace {

// The level-7 requests of the process, for the tests.
std::mutex g_publicationMutex;
std::deque<plattest::PublicationRecord> g_publications;
constexpr size_t kPublicationLogSize = 64;

void RecordPublication(const PRINTER_INFO_7W* pi) {
    plattest::PublicationRecord r{pi ? pi->dwAction : 0, pi && pi->pszObjectGUID ? pi->pszObjectGUID : u""};
    std::lock_guard<std::mutex> lock(g_publicationMutex);
    g_publications.push_back(std::move(r));
    if (g_publications.size() > kPublicationLogSize) g_publications.pop_front();
}

// Level 7: the printer is never published here, so an update or an unpublish
// has nothing to do and succeeds; a publish cannot complete (no directory
// service) and answers ERROR_IO_PENDING, as a publish that failed does.
BOOL SetPublication(const plat::spool::PrinterObject& h, const PRINTER_INFO_7W* pi) {
    if (!pi) return Fail(ERROR_INVALID_PARAMETER);
    constexpr DWORD kActions = DSPRINT_PUBLISH | DSPRINT_UPDATE | DSPRINT_UNPUBLISH | DSPRINT_REPUBLISH;
    if (!pi->dwAction || (pi->dwAction & ~kActions)) return Fail(ERROR_INVALID_PARAMETER);
    if (!(h.access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) {
        PrinterRow p;
        return plat::spool::LoadPrinter(db, h.id, &p);
    });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    if (pi->dwAction & (DSPRINT_PUBLISH | DSPRINT_REPUBLISH)) return Fail(ERROR_IO_PENDING);
    return TRUE;
}

// Level 8 sets the global default DEVMODE (an administrator's right) and takes
// the caller's own back to it; level 9 sets the caller's own default DEVMODE, or
// without one removes it. Level 9 needs no right beyond an open handle.
BOOL SetDefaultDevmode(const plat::spool::PrinterObject& h, DWORD level, const PRINTER_INFO_9W* pi) {
    if (!pi) return Fail(ERROR_INVALID_PARAMETER);
    std::string dm;
    if (pi->pDevMode ? !DevmodeBytes(pi->pDevMode, &dm) : level == 8) return Fail(ERROR_INVALID_PARAMETER);
    if (level == 8 && !(h.access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
    DWORD rc = plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        PrinterRow p;
        if (DWORD e = plat::spool::LoadPrinter(db, h.id, &p)) return e;
        if (level == 9) return StoreUserDevmode(db, h.id, dm);
        Stmt put(db, "UPDATE spl_printer SET devmode = ?2 WHERE id = ?1");
        put.Bind(1, h.id).BindBlob(2, dm.data(), dm.size());
        if (!put.Run()) return ERROR_CANTWRITE;
        return StoreUserDevmode(db, h.id, std::string());
    });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    return TRUE;
}

}  // namespace

// Level 2 changes the printer's DEVMODE (when one is given: the global one and
// the caller's own), its attributes and the texts given, and renames a local
// printer whose name is given otherwise (the users' default follows; a name in use
// answers ERROR_PRINTER_ALREADY_EXISTS, a connection keeps its server's name); the
// server and driver stay as they are. The printer's interface module learns of a
// new name when it next works on the printer. Levels 7, 8 and 9 as above.
PLATAPI BOOL WINAPI SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD) try {
    auto h = plat::spool::PrinterOf(printer);
    if (!h) return FALSE;
    if (level == 7) {
        RecordPublication(reinterpret_cast<PRINTER_INFO_7W*>(info));
        return SetPublication(*h, reinterpret_cast<PRINTER_INFO_7W*>(info));
    }
    if (level == 8 || level == 9) return SetDefaultDevmode(*h, level, reinterpret_cast<PRINTER_INFO_9W*>(info));
    if (level != 2) return Fail(ERROR_INVALID_LEVEL);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info);
    if (!pi) return Fail(ERROR_INVALID_PARAMETER);
    if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
    std::string dm;
    if (pi->pDevMode && !DevmodeBytes(pi->pDevMode, &dm)) return Fail(ERROR_INVALID_PARAMETER);
    DWORD rc = plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        PrinterRow p;
        if (DWORD e = plat::spool::LoadPrinter(db, h->id, &p)) return e;
        if (pi->pPrinterName && p.name != pi->pPrinterName) {
            if (DWORD e = RenamePrinter(db, p, pi->pPrinterName)) return e;
        }
        DWORD kind = p.server ? DWORD(PRINTER_ATTRIBUTE_NETWORK) : DWORD(PRINTER_ATTRIBUTE_LOCAL);
        DWORD attributes = (pi->Attributes & ~DWORD(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK)) | kind;
        Stmt put(db,
                 "UPDATE spl_printer SET attributes = ?2, devmode = coalesce(?3, devmode), "
                 "share = coalesce(?4, share), port = coalesce(?5, port), comment = coalesce(?6, comment), "
                 "location = coalesce(?7, location), sepfile = coalesce(?8, sepfile), "
                 "processor = coalesce(?9, processor), datatype = coalesce(?10, datatype), "
                 "parameters = coalesce(?11, parameters), priority = ?12, default_priority = ?13, "
                 "start_time = ?14, until_time = ?15 WHERE id = ?1");
        put.Bind(1, h->id).Bind(2, attributes);
        if (dm.empty())
            put.BindNull(3);
        else
            put.BindBlob(3, dm.data(), dm.size());
        BindText(put, 4, Optional(pi->pShareName));
        BindText(put, 5, Optional(pi->pPortName));
        BindText(put, 6, Optional(pi->pComment));
        BindText(put, 7, Optional(pi->pLocation));
        BindText(put, 8, Optional(pi->pSepFile));
        BindText(put, 9, Optional(pi->pPrintProcessor));
        BindText(put, 10, Optional(pi->pDatatype));
        BindText(put, 11, Optional(pi->pParameters));
        put.Bind(12, pi->Priority).Bind(13, pi->DefaultPriority).Bind(14, pi->StartTime).Bind(15, pi->UntilTime);
        if (!put.Run()) return ERROR_CANTWRITE;
        return dm.empty() ? ERROR_SUCCESS : StoreUserDevmode(db, h->id, dm);
    });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    return TRUE;
} PLAT_GUARD(FALSE)

// Local printers (PRINTER_ENUM_LOCAL, PRINTER_ENUM_NAME without a name),
// connections (PRINTER_ENUM_CONNECTIONS) or the default printer
// (PRINTER_ENUM_DEFAULT), in name order.
PLATAPI BOOL WINAPI EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed,
                                  LPDWORD returned) try {
    if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (level != 1 && level != 2 && level != 4) return Fail(ERROR_INVALID_LEVEL);
    if (name && *name) return Fail(ERROR_INVALID_NAME);
    std::vector<PrinterRow> all, chosen;
    PrinterRow byDefault;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) -> DWORD {
        if (flags & PRINTER_ENUM_DEFAULT) {
            DWORD e = DefaultPrinter(db, &byDefault);
            if (e == ERROR_SUCCESS) all.push_back(byDefault);
            return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
        }
        return plat::spool::AllPrinters(db, &all);
    });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    bool local = flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME), connections = flags & PRINTER_ENUM_CONNECTIONS;
    for (auto& p : all)
        if ((flags & PRINTER_ENUM_DEFAULT) || (p.server ? connections : local)) chosen.push_back(p);
    if (chosen.empty()) {
        *needed = 0;
        return TRUE;
    }
    if (!plat::spool::FitsOrFail(info, size, PackAll(nullptr, level, chosen), needed)) return FALSE;
    PackAll(info, level, chosen);
    *returned = DWORD(chosen.size());
    return TRUE;
} PLAT_GUARD(FALSE)

// Deletes the printer and its printer data; the handle must carry DELETE
// (PRINTER_ALL_ACCESS does). The config module is told first.
PLATAPI BOOL WINAPI DeletePrinter(HANDLE printer) try {
    auto h = plat::spool::PrinterOf(printer);
    if (!h) return FALSE;
    if (!(h->access & kDelete)) return Fail(ERROR_ACCESS_DENIED);
    PrinterRow p;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) { return plat::spool::LoadPrinter(db, h->id, &p); });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    plat::spool::SendPrinterEvent(p.id, p.name, p.server ? PRINTER_EVENT_DELETE_CONNECTION : PRINTER_EVENT_DELETE);
    rc = RemovePrinterRows(p.id);
    if (rc != ERROR_SUCCESS) return Fail(rc);
    SetLastError(0);
    return TRUE;
} PLAT_GUARD(FALSE)

// The user's default printer; *chars is in characters with the terminator.
PLATAPI BOOL WINAPI GetDefaultPrinterW(LPWSTR buffer, LPDWORD chars) try {
    if (!chars) return Fail(ERROR_INVALID_PARAMETER);
    PrinterRow p;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) { return DefaultPrinter(db, &p); });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    DWORD need = DWORD(p.name.size() + 1);
    if (!buffer || *chars < need) {
        *chars = need;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, p.name.c_str(), need * sizeof(WCHAR));
    *chars = need;
    return TRUE;
} PLAT_GUARD(FALSE)

// Makes a printer the user's default. Without a name, the first printer
// becomes the default when the user has none.
PLATAPI BOOL WINAPI SetDefaultPrinterW(LPCWSTR printerName) try {
    DWORD rc = plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        PrinterRow p;
        if (printerName && *printerName) {
            if (DWORD e = plat::spool::FindPrinter(db, printerName, &p)) return e;
            return StoreDefault(db, p.name);
        }
        if (DefaultPrinter(db, &p) == ERROR_SUCCESS) return ERROR_SUCCESS;
        std::vector<PrinterRow> all;
        if (DWORD e = plat::spool::AllPrinters(db, &all)) return e;
        if (all.empty()) return ERROR_INVALID_PRINTER_NAME;
        return StoreDefault(db, all[0].name);
    });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    return TRUE;
} PLAT_GUARD(FALSE)

namespace plattest {
PLATTEST std::vector<PublicationRecord> PublicationLog() {
    std::lock_guard<std::mutex> lock(g_publicationMutex);
    return {g_publications.begin(), g_publications.end()};
}
PLATTEST void ClearPublicationLog() {
    std::lock_guard<std::mutex> lock(g_publicationMutex);
    g_publications.clear();
}
}  // namespace plattest
