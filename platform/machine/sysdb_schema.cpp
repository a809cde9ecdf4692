// What the system database holds: the registry (keys and values) and the
// spooler (drivers, printers, printer data, forms, default printers, each
// user's own default DEVMODE of a printer, the next job id).
// Names are kept as first written; the "fold" columns hold the upper-case form
// that lookups compare.
#include <sqlite3.h>

#include <string_view>

#include "platform/machine/sysdb_internal.h"

namespace {

constexpr int kSchemaVersion = 1;

const char* const kTables = R"sql(
CREATE TABLE IF NOT EXISTS reg_key(
  id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,
  written INTEGER NOT NULL, UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS reg_value(
  id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,
  type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));
CREATE TABLE IF NOT EXISTS spl_driver(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, fold TEXT NOT NULL, env TEXT NOT NULL,
  version INTEGER NOT NULL, driver_path TEXT NOT NULL, data_file TEXT NOT NULL,
  config_file TEXT NOT NULL, help_file TEXT, dependent_files BLOB, monitor TEXT, datatype TEXT,
  UNIQUE(fold, env));
CREATE TABLE IF NOT EXISTS spl_printer(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, fold TEXT NOT NULL UNIQUE, server TEXT,
  share TEXT, port TEXT, driver TEXT NOT NULL, comment TEXT, location TEXT, sepfile TEXT,
  processor TEXT, datatype TEXT, parameters TEXT, attributes INTEGER NOT NULL,
  priority INTEGER NOT NULL, default_priority INTEGER NOT NULL, start_time INTEGER NOT NULL,
  until_time INTEGER NOT NULL, status INTEGER NOT NULL, devmode BLOB);
CREATE TABLE IF NOT EXISTS spl_data(
  id INTEGER PRIMARY KEY, printer INTEGER NOT NULL, key TEXT NOT NULL, keyfold TEXT NOT NULL,
  name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,
  UNIQUE(printer, keyfold, fold));
CREATE TABLE IF NOT EXISTS spl_form(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, fold TEXT NOT NULL UNIQUE, flags INTEGER NOT NULL,
  cx INTEGER NOT NULL, cy INTEGER NOT NULL, area_left INTEGER NOT NULL, area_top INTEGER NOT NULL,
  area_right INTEGER NOT NULL, area_bottom INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS spl_default(user TEXT PRIMARY KEY, printer TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS spl_user_devmode(
  printer INTEGER NOT NULL, user TEXT NOT NULL, devmode BLOB NOT NULL, PRIMARY KEY(printer, user));
CREATE TABLE IF NOT EXISTS spl_job_counter(one INTEGER PRIMARY KEY CHECK(one = 1), next INTEGER NOT NULL);
)sql";

// The forms every spooler knows, in paper-size order; sizes in thousandths of mm.
struct BuiltinForm {
    const char* name;
    int32_t cx, cy;
};
const BuiltinForm kBuiltinForms[] = {
    {"Letter", 215900, 279400},
    {"Tabloid", 279400, 431800},
    {"Ledger", 431800, 279400},
    {"Legal", 215900, 355600},
    {"Statement", 139700, 215900},
    {"Executive", 184150, 266700},
    {"A3", 297000, 420000},
    {"A4", 210000, 297000},
    {"A5", 148000, 210000},
    {"B4 (JIS)", 257000, 364000},
    {"B5 (JIS)", 182000, 257000},
    {"Folio", 215900, 330200},
    {"Envelope #10", 104775, 241300},
    {"Envelope DL", 110000, 220000},
    {"Envelope C5", 162000, 229000},
    {"Envelope Monarch", 98425, 190500},
    {"Japanese Postcard", 100000, 148000},
    {"A6", 105000, 148000},
    {"B6 (JIS)", 128000, 182000},
};

}  // namespace

namespace plat::sysdb {

// Whether the database holds every table InitSchema makes, at its version, so that
// InitSchema would write nothing; read in a transaction of its own. It allocates
// nothing of its own, so that no failed allocation leaves the transaction open.
bool SchemaInPlace(sqlite3* db) {
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    sqlite3_stmt* version = nullptr;
    bool inPlace = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
                   sqlite3_step(version) == SQLITE_ROW && sqlite3_column_int64(version, 0) >= kSchemaVersion;
    sqlite3_finalize(version);
    sqlite3_stmt* table = nullptr;
    if (inPlace) {
        inPlace = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                                     &table, nullptr) == SQLITE_OK;
    }
    // Every table that InitSchema makes, by the name its statement gives.
    constexpr std::string_view kMake = "CREATE TABLE IF NOT EXISTS ";
    const std::string_view all = kTables;
    for (size_t at = all.find(kMake); inPlace && at != std::string_view::npos; at = all.find(kMake, at)) {
        at += kMake.size();
        const std::string_view name = all.substr(at, all.find('(', at) - at);
        inPlace = sqlite3_bind_text(table, 1, name.data(), int(name.size()), SQLITE_STATIC) == SQLITE_OK &&
                  sqlite3_step(table) == SQLITE_ROW;
        sqlite3_reset(table);
    }
    sqlite3_finalize(table);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return inPlace;
}

// Creates what is missing; runs inside the connection's first write transaction.
DWORD InitSchema(sqlite3* db) {
    if (sqlite3_exec(db, kTables, nullptr, nullptr, nullptr) != SQLITE_OK) return ERROR_CANTWRITE;
    {
        Stmt version(db, "PRAGMA user_version");
        if (!version.Row()) return ERROR_CANTREAD;
        if (version.Int(0) >= kSchemaVersion) return ERROR_SUCCESS;
    }
    for (const auto& f : kBuiltinForms) {
        Stmt add(db,
                 "INSERT OR IGNORE INTO spl_form(name, fold, flags, cx, cy, area_left, area_top, area_right, "
                 "area_bottom) VALUES(?1, ?2, 1, ?3, ?4, 0, 0, ?3, ?4)");
        add.Bind(1, f.name).Bind(2, Fold(FromUtf8(f.name))).Bind(3, f.cx).Bind(4, f.cy);
        if (!add.Run()) return ERROR_CANTWRITE;
    }
    char sql[64];
    snprintf(sql, sizeof sql, "PRAGMA user_version=%d", kSchemaVersion);
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace plat::sysdb
