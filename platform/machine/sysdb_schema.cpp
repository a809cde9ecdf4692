// What the system database holds: the registry (keys and values) and the
// spooler (drivers, printers, printer data, forms, default printers, each
// user's own default DEVMODE of a printer, the next job id).
// Names are kept as first written; the "fold" columns hold the upper-case form
// that lookups compare.
#include <sqlite3.h>

#include <string_view>

#include "platform/machine/sysdb_internal.h"

namespace {

// 2: the built-in forms are the whole standard list, in paper-size order.
constexpr int kSchemaVersion = 2;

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

// The forms every spooler knows, in paper-size order: the form at index i (from 0) is
// the paper size i + 1 of a DEVMODE, so that drivers may map the two by position.
// Sizes in thousandths of mm. 48 and 49 are reserved numbers and hold placeholders.
struct BuiltinForm {
    const char* name;
    int32_t cx, cy;
};
const BuiltinForm kBuiltinForms[] = {
    {"Letter", 215900, 279400},  // 1
    {"Letter Small", 215900, 279400},  // 2
    {"Tabloid", 279400, 431800},  // 3
    {"Ledger", 431800, 279400},  // 4
    {"Legal", 215900, 355600},  // 5
    {"Statement", 139700, 215900},  // 6
    {"Executive", 184150, 266700},  // 7
    {"A3", 297000, 420000},  // 8
    {"A4", 210000, 297000},  // 9
    {"A4 Small", 210000, 297000},  // 10
    {"A5", 148000, 210000},  // 11
    {"B4 (JIS)", 257000, 364000},  // 12
    {"B5 (JIS)", 182000, 257000},  // 13
    {"Folio", 215900, 330200},  // 14
    {"Quarto", 215000, 275000},  // 15
    {"10x14", 254000, 355600},  // 16
    {"11x17", 279400, 431800},  // 17
    {"Note", 215900, 279400},  // 18
    {"Envelope #9", 98425, 225425},  // 19
    {"Envelope #10", 104775, 241300},  // 20
    {"Envelope #11", 114300, 263525},  // 21
    {"Envelope #12", 120650, 279400},  // 22
    {"Envelope #14", 127000, 292100},  // 23
    {"C size sheet", 431800, 558800},  // 24
    {"D size sheet", 558800, 863600},  // 25
    {"E size sheet", 863600, 1117600},  // 26
    {"Envelope DL", 110000, 220000},  // 27
    {"Envelope C5", 162000, 229000},  // 28
    {"Envelope C3", 324000, 458000},  // 29
    {"Envelope C4", 229000, 324000},  // 30
    {"Envelope C6", 114000, 162000},  // 31
    {"Envelope C65", 114000, 229000},  // 32
    {"Envelope B4", 250000, 353000},  // 33
    {"Envelope B5", 176000, 250000},  // 34
    {"Envelope B6", 176000, 125000},  // 35
    {"Envelope", 110000, 230000},  // 36
    {"Envelope Monarch", 98425, 190500},  // 37
    {"6 3/4 Envelope", 92075, 165100},  // 38
    {"US Std Fanfold", 377825, 279400},  // 39
    {"German Std Fanfold", 215900, 304800},  // 40
    {"German Legal Fanfold", 215900, 330200},  // 41
    {"B4 (ISO)", 250000, 353000},  // 42
    {"Japanese Postcard", 100000, 148000},  // 43
    {"9x11", 228600, 279400},  // 44
    {"10x11", 254000, 279400},  // 45
    {"15x11", 381000, 279400},  // 46
    {"Envelope Invite", 220000, 220000},  // 47
    {"Reserved48", 1000, 1000},  // 48
    {"Reserved49", 1000, 1000},  // 49
    {"Letter Extra", 241300, 304800},  // 50
    {"Legal Extra", 241300, 381000},  // 51
    {"Tabloid Extra", 296900, 457200},  // 52
    {"A4 Extra", 236000, 322000},  // 53
    {"Letter Transverse", 215900, 279400},  // 54
    {"A4 Transverse", 210000, 297000},  // 55
    {"Letter Extra Transverse", 241300, 304800},  // 56
    {"Super A", 227000, 356000},  // 57
    {"Super B", 305000, 487000},  // 58
    {"Letter Plus", 215900, 322300},  // 59
    {"A4 Plus", 210000, 330000},  // 60
    {"A5 Transverse", 148000, 210000},  // 61
    {"B5 (JIS) Transverse", 182000, 257000},  // 62
    {"A3 Extra", 322000, 445000},  // 63
    {"A5 Extra", 174000, 235000},  // 64
    {"B5 (ISO) Extra", 201000, 276000},  // 65
    {"A2", 420000, 594000},  // 66
    {"A3 Transverse", 297000, 420000},  // 67
    {"A3 Extra Transverse", 322000, 445000},  // 68
    {"Japanese Double Postcard", 200000, 148000},  // 69
    {"A6", 105000, 148000},  // 70
    {"Japanese Envelope Kaku #2", 240000, 332000},  // 71
    {"Japanese Envelope Kaku #3", 216000, 277000},  // 72
    {"Japanese Envelope Chou #3", 120000, 235000},  // 73
    {"Japanese Envelope Chou #4", 90000, 205000},  // 74
    {"Letter Rotated", 279400, 215900},  // 75
    {"A3 Rotated", 420000, 297000},  // 76
    {"A4 Rotated", 297000, 210000},  // 77
    {"A5 Rotated", 210000, 148000},  // 78
    {"B4 (JIS) Rotated", 364000, 257000},  // 79
    {"B5 (JIS) Rotated", 257000, 182000},  // 80
    {"Japanese Postcard Rotated", 148000, 100000},  // 81
    {"Double Japan Postcard Rotated", 148000, 200000},  // 82
    {"A6 Rotated", 148000, 105000},  // 83
    {"Japan Envelope Kaku #2 Rotated", 332000, 240000},  // 84
    {"Japan Envelope Kaku #3 Rotated", 277000, 216000},  // 85
    {"Japan Envelope Chou #3 Rotated", 235000, 120000},  // 86
    {"Japan Envelope Chou #4 Rotated", 205000, 90000},  // 87
    {"B6 (JIS)", 128000, 182000},  // 88
    {"B6 (JIS) Rotated", 182000, 128000},  // 89
    {"12x11", 304800, 279400},  // 90
    {"Japan Envelope You #4", 105000, 235000},  // 91
    {"Japan Envelope You #4 Rotated", 235000, 105000},  // 92
    {"PRC 16K", 146000, 215000},  // 93
    {"PRC 32K", 97000, 151000},  // 94
    {"PRC 32K(Big)", 97000, 151000},  // 95
    {"PRC Envelope #1", 102000, 165000},  // 96
    {"PRC Envelope #2", 102000, 176000},  // 97
    {"PRC Envelope #3", 125000, 176000},  // 98
    {"PRC Envelope #4", 110000, 208000},  // 99
    {"PRC Envelope #5", 110000, 220000},  // 100
    {"PRC Envelope #6", 120000, 230000},  // 101
    {"PRC Envelope #7", 160000, 230000},  // 102
    {"PRC Envelope #8", 120000, 309000},  // 103
    {"PRC Envelope #9", 229000, 324000},  // 104
    {"PRC Envelope #10", 324000, 458000},  // 105
    {"PRC 16K Rotated", 215000, 146000},  // 106
    {"PRC 32K Rotated", 151000, 97000},  // 107
    {"PRC 32K(Big) Rotated", 151000, 97000},  // 108
    {"PRC Envelope #1 Rotated", 165000, 102000},  // 109
    {"PRC Envelope #2 Rotated", 176000, 102000},  // 110
    {"PRC Envelope #3 Rotated", 176000, 125000},  // 111
    {"PRC Envelope #4 Rotated", 208000, 110000},  // 112
    {"PRC Envelope #5 Rotated", 220000, 110000},  // 113
    {"PRC Envelope #6 Rotated", 230000, 120000},  // 114
    {"PRC Envelope #7 Rotated", 230000, 160000},  // 115
    {"PRC Envelope #8 Rotated", 309000, 120000},  // 116
    {"PRC Envelope #9 Rotated", 324000, 229000},  // 117
    {"PRC Envelope #10 Rotated", 458000, 324000},  // 118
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
    // The built-in forms are written again in their order, ahead of the forms users
    // added, which keep theirs. A user form named like a built-in one gives way to it,
    // as adding such a form is refused.
    if (sqlite3_exec(db,
                     "CREATE TEMP TABLE kept_form AS SELECT name, fold, flags, cx, cy, area_left, area_top, "
                     "area_right, area_bottom FROM spl_form WHERE flags <> 1 ORDER BY id; DELETE FROM spl_form;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        return ERROR_CANTWRITE;
    }
    for (const auto& f : kBuiltinForms) {
        Stmt add(db,
                 "INSERT INTO spl_form(name, fold, flags, cx, cy, area_left, area_top, area_right, "
                 "area_bottom) VALUES(?1, ?2, 1, ?3, ?4, 0, 0, ?3, ?4)");
        add.Bind(1, f.name).Bind(2, Fold(FromUtf8(f.name))).Bind(3, f.cx).Bind(4, f.cy);
        if (!add.Run()) return ERROR_CANTWRITE;
    }
    if (sqlite3_exec(db,
                     "INSERT OR IGNORE INTO spl_form(name, fold, flags, cx, cy, area_left, area_top, area_right, "
                     "area_bottom) SELECT * FROM kept_form ORDER BY rowid; DROP TABLE kept_form;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        return ERROR_CANTWRITE;
    }
    char sql[64];
    snprintf(sql, sizeof sql, "PRAGMA user_version=%d", kSchemaVersion);
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace plat::sysdb
