// The process's connection to the root's system database. WAL journal and a
// long busy wait let several processes read and write it at once; every change
// runs in a transaction with full sync, so a crash loses nothing committed.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "platform/sysdb_internal.h"

namespace plat::sysdb {
DWORD InitSchema(sqlite3* db);
}

namespace {

// How long a writer waits for another process's transaction before giving up.
constexpr int kBusyWaitMs = 60000;

// A statement kept prepared for the life of its connection: SQL text is parsed
// once, not on every call. A statement in use by an enclosing Stmt is busy; a
// second Stmt of the same text meanwhile gets a private one.
struct CachedStmt {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
};

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct Connection {
    sqlite3* db = nullptr;
    pid_t pid = 0;
    std::string root;
    std::unordered_map<std::string, CachedStmt, TextHash, std::equal_to<>> stmts;
};

std::recursive_mutex g_dbMutex;
Connection g_conn;
thread_local int t_depth = 0;

void CloseConnection() {
    // A connection inherited through fork() belongs to the parent: leave it and its
    // statements alone.
    if (g_conn.db && g_conn.pid == getpid()) {
        for (auto& [text, cached] : g_conn.stmts) sqlite3_finalize(cached.stmt);
        sqlite3_close_v2(g_conn.db);
    }
    g_conn = Connection{};
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Runs one statement without rows through the connection's statement cache.
bool Run(sqlite3* db, const char* sql) { return plat::sysdb::Stmt(db, sql).Run(); }

// Holds an exclusive lock on the root's database lock file while alive.
struct InitLock {
    int fd;
    explicit InitLock(const std::string& path) : fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        while (fd >= 0 && flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~InitLock() {
        if (fd >= 0) close(fd);
    }
};

// Opens the database, switching it to WAL and creating its tables. Processes
// that open a new database at the same moment would fail to switch its journal
// (neither can wait for the other), so opening is one process at a time.
sqlite3* OpenDatabase(const std::string& root) {
    sqlite3* db = nullptr;
    std::string path = root + "/system.db";
    InitLock serial(path + ".lock");
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyWaitMs);
    bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=FULL");
    if (ok) {
        ok = Exec(db, "BEGIN IMMEDIATE");
        if (ok) {
            ok = plat::sysdb::InitSchema(db) == ERROR_SUCCESS;
            ok = Exec(db, ok ? "COMMIT" : "ROLLBACK") && ok;
        }
    }
    if (!ok) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

// The connection for the current root, opened on first use; null when there is
// no root or the database cannot be opened. Called with g_dbMutex held.
sqlite3* Connect() {
    static std::once_flag hook;
    std::call_once(hook, [] {
        plat::OnRootChange([] {
            std::lock_guard<std::recursive_mutex> lock(g_dbMutex);
            CloseConnection();
        });
    });
    std::string root = plat::RootDir();
    if (g_conn.db && (g_conn.pid != getpid() || g_conn.root != root)) CloseConnection();
    if (!g_conn.db && !root.empty()) {
        g_conn.db = OpenDatabase(root);
        g_conn.pid = getpid();
        g_conn.root = root;
    }
    return g_conn.db;
}

DWORD Transaction(bool write, const std::function<DWORD(sqlite3*)>& fn) {
    std::lock_guard<std::recursive_mutex> lock(g_dbMutex);
    sqlite3* db = Connect();
    if (!db) return ERROR_CANTOPEN;
    if (t_depth > 0) return fn(db);  // joins the transaction in progress
    if (!Run(db, write ? "BEGIN IMMEDIATE" : "BEGIN")) return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
    ++t_depth;
    DWORD rc = fn(db);
    --t_depth;
    if (rc == ERROR_SUCCESS) {
        if (!Run(db, "COMMIT")) {
            Run(db, "ROLLBACK");
            return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
        }
    } else {
        Run(db, "ROLLBACK");
    }
    return rc;
}

}  // namespace

namespace plat::sysdb {

// Statements of the process's connection come from its cache (every Stmt is made
// with g_dbMutex held, inside a transaction); others are prepared for this use only.
Stmt::Stmt(sqlite3* db, const char* sql) {
    if (db == g_conn.db && g_conn.pid == getpid()) {
        auto it = g_conn.stmts.find(std::string_view(sql));
        if (it == g_conn.stmts.end()) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) return;
            it = g_conn.stmts.emplace(sql, CachedStmt{s, false}).first;
        }
        if (!it->second.busy) {
            it->second.busy = true;
            stmt_ = it->second.stmt;
            busy_ = &it->second.busy;
            return;
        }
    }
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
}

Stmt::~Stmt() {
    if (!busy_) {
        sqlite3_finalize(stmt_);
        return;
    }
    // Back to the cache, ready for the next use: no rows pending, no values bound.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *busy_ = false;
}

Stmt& Stmt::Bind(int i, int64_t v) {
    if (stmt_ && sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK) failed_ = true;
    return *this;
}

Stmt& Stmt::Bind(int i, std::string_view text) {
    if (stmt_ && sqlite3_bind_text(stmt_, i, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        failed_ = true;
    return *this;
}

Stmt& Stmt::BindBlob(int i, const void* data, size_t size) {
    if (!stmt_) return *this;
    int rc = (size == 0 || !data) ? sqlite3_bind_zeroblob(stmt_, i, 0)
                                  : sqlite3_bind_blob64(stmt_, i, data, size, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) failed_ = true;
    return *this;
}

Stmt& Stmt::BindNull(int i) {
    if (stmt_ && sqlite3_bind_null(stmt_, i) != SQLITE_OK) failed_ = true;
    return *this;
}

bool Stmt::Row() {
    if (!stmt_ || failed_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) failed_ = true;
    return false;
}

bool Stmt::Run() {
    while (Row()) {
    }
    return !failed();
}

int64_t Stmt::Int(int col) const { return sqlite3_column_int64(stmt_, col); }

std::string Stmt::Text(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
}

std::string Stmt::Blob(int col) const {
    auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
}

bool Stmt::IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

DWORD Read(const std::function<DWORD(sqlite3*)>& fn) { return Transaction(false, fn); }
DWORD Write(const std::function<DWORD(sqlite3*)>& fn) { return Transaction(true, fn); }

int64_t LastId(sqlite3* db) { return sqlite3_last_insert_rowid(db); }

std::string Fold(std::u16string_view name) { return ToUtf8(UpperCase(name)); }

int64_t NowFileTime() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

}  // namespace plat::sysdb
