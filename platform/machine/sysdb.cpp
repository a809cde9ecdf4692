// The process's connection to the root's system database. WAL journal and a
// long busy wait let several processes read and write it at once; every change
// runs in a transaction with full sync, so a crash loses nothing committed.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <unordered_map>

#include "platform/machine/sysdb_internal.h"

namespace plat::sysdb {
DWORD InitSchema(sqlite3* db);
bool SchemaInPlace(sqlite3* db);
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

// The root's write generation: a 64-bit counter in a small file beside the
// database ("system.db.generation"), mapped shared by every process of the root,
// so that a process may keep what it read while nobody has written since.
//
// A writer takes the file's flock (writers of every process queue on it), makes
// the counter odd, runs its transaction, makes the counter even and greater than
// before, and lets go of the lock. So:
// - the counter is odd exactly while a write may be under way; a reader then keeps
//   nothing (it may be reading uncommitted data of its own, and another process's
//   commit may land at any moment);
// - a reader notes an even counter before it reads and keeps what it read only when
//   the counter still holds that value afterwards: no write committed in between,
//   since a commit happens only while the counter is odd and it never returns to an
//   earlier value;
// - a kept answer is good while the counter holds the value it was read at: every
//   later commit has changed the counter before any reader can see the change.
// A writer killed mid-way leaves the counter odd: readers keep nothing until the
// next writer, who takes it from there. Failing to open or map the file turns
// keeping off (every stamp is 0); writes go on as before.
struct GenerationFile {
    int fd = -1;
    std::atomic<uint64_t>* counter = nullptr;
};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the counter is shared between processes");

struct Connection {
    sqlite3* db = nullptr;
    pid_t pid = 0;
    std::string root;
    std::unordered_map<std::string, CachedStmt, TextHash, std::equal_to<>> stmts;
    GenerationFile gen;
    uint64_t serial = 0;  // which connection of the process: stamps of another never match
};

uint64_t g_serials = 0;
thread_local bool t_writing = false;  // this thread holds the generation lock

std::recursive_mutex g_dbMutex;
Connection g_conn;
thread_local int t_depth = 0;

void CloseConnection() {
    // A connection inherited through fork() belongs to the parent: leave it and its
    // statements alone. The generation file's descriptor and mapping are this
    // process's own copies either way (a child opens the file again, so that its
    // flock is not the parent's).
    if (g_conn.db && g_conn.pid == plat::ProcessId()) {
        for (auto& [text, cached] : g_conn.stmts) sqlite3_finalize(cached.stmt);
        sqlite3_close_v2(g_conn.db);
    }
    if (g_conn.gen.counter) munmap(static_cast<void*>(g_conn.gen.counter), sizeof(uint64_t));
    if (g_conn.gen.fd >= 0) close(g_conn.gen.fd);
    g_conn = Connection{};
}

GenerationFile OpenGeneration(const std::string& root) {
    GenerationFile g;
    int fd = open((root + "/system.db.generation").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return g;
    struct stat st;
    // A new file grows to hold the counter (zero); growing never changes a counter
    // another process has already written.
    bool sized = fstat(fd, &st) == 0 && (st.st_size >= off_t(sizeof(uint64_t)) || ftruncate(fd, sizeof(uint64_t)) == 0);
    void* map = sized ? mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (map == MAP_FAILED) {
        close(fd);
        return g;
    }
    g.fd = fd;
    g.counter = static_cast<std::atomic<uint64_t>*>(map);
    return g;
}

void LockGeneration(int fd) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Marks a write under way (see GenerationFile); called with g_dbMutex held.
void BeginWriting() {
    if (t_writing || !g_conn.gen.counter) return;
    LockGeneration(g_conn.gen.fd);
    g_conn.gen.counter->store(g_conn.gen.counter->load() | 1);
    t_writing = true;
}

// After the outermost transaction of a write has committed or rolled back.
void EndWriting() {
    if (!t_writing) return;
    t_writing = false;
    if (!g_conn.gen.counter) return;
    g_conn.gen.counter->store((g_conn.gen.counter->load() | 1) + 1);
    flock(g_conn.gen.fd, LOCK_UN);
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
    // What is deleted is overwritten with zeros in the database's pages, so that a
    // deleted secret does not stay readable in free space.
    bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=FULL") &&
              Exec(db, "PRAGMA secure_delete=ON");
    // A database made before needs no write: every process would otherwise queue
    // for the write lock when it first reads.
    if (ok && !plat::sysdb::SchemaInPlace(db)) {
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
    // The common case, the connection of this process to the current root, makes no copy of the root.
    if (g_conn.db && g_conn.pid == plat::ProcessId() && plat::RootIs(g_conn.root)) return g_conn.db;
    std::string root = plat::RootDir();
    if (g_conn.db && (g_conn.pid != plat::ProcessId() || g_conn.root != root)) CloseConnection();
    if (!g_conn.db && !root.empty()) {
        g_conn.db = OpenDatabase(root);
        g_conn.pid = plat::ProcessId();
        g_conn.root = root;
        if (g_conn.db) {
            g_conn.gen = OpenGeneration(root);
            g_conn.serial = ++g_serials;
        }
    }
    return g_conn.db;
}

DWORD Transaction(bool write, const std::function<DWORD(sqlite3*)>& fn) {
    std::lock_guard<std::recursive_mutex> lock(g_dbMutex);
    sqlite3* db = Connect();
    if (!db) return ERROR_CANTOPEN;
    if (write) BeginWriting();
    if (t_depth > 0) return fn(db);  // joins the transaction in progress
    DWORD rc = ERROR_SUCCESS;
    try {
        if (!Run(db, write ? "BEGIN IMMEDIATE" : "BEGIN")) {
            rc = write ? ERROR_CANTWRITE : ERROR_CANTREAD;
        } else {
            ++t_depth;
            try {
                rc = fn(db);
            } catch (...) {
                --t_depth;
                throw;
            }
            --t_depth;
            if (rc == ERROR_SUCCESS) {
                if (!Run(db, "COMMIT")) {
                    Run(db, "ROLLBACK");
                    rc = write ? ERROR_CANTWRITE : ERROR_CANTREAD;
                }
            } else {
                Run(db, "ROLLBACK");
            }
        }
    } catch (...) {
        // A failed allocation on the way (the export answers it as its failure)
        // ends the transaction as a failed call does, and the write mark with it.
        Exec(db, "ROLLBACK");
        EndWriting();
        throw;
    }
    // A write joined inside a read made the generation odd too: it ends here.
    EndWriting();
    return rc;
}

}  // namespace

namespace plat::sysdb {

// Statements of the process's connection come from its cache (every Stmt is made
// with g_dbMutex held, inside a transaction); others are prepared for this use only.
Stmt::Stmt(sqlite3* db, const char* sql) {
    if (db == g_conn.db && g_conn.pid == plat::ProcessId()) {
        auto it = g_conn.stmts.find(std::string_view(sql));
        if (it == g_conn.stmts.end()) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) return;
            try {
                it = g_conn.stmts.emplace(sql, CachedStmt{s, false}).first;
            } catch (...) {
                // A statement left unfinalised would keep the connection from closing.
                sqlite3_finalize(s);
                throw;
            }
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

Stamp CurrentStamp() {
    std::lock_guard<std::recursive_mutex> lock(g_dbMutex);
    if (!Connect() || !g_conn.gen.counter) return Stamp{};
    const uint64_t value = g_conn.gen.counter->load(std::memory_order_acquire);
    if (value & 1) return Stamp{};
    return Stamp{g_conn.serial, value};
}
DWORD Write(const std::function<DWORD(sqlite3*)>& fn) { return Transaction(true, fn); }

void TruncateJournal() {
    std::lock_guard<std::recursive_mutex> lock(g_dbMutex);
    if (t_depth > 0) return;
    sqlite3* db = Connect();
    if (db) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

int64_t LastId(sqlite3* db) { return sqlite3_last_insert_rowid(db); }

void FoldInto(std::string* out, std::u16string_view name) {
    const size_t start = out->size();
    out->resize(start + name.size());
    char* at = out->data() + start;
    for (char16_t c : name) {
        if (c >= 0x80) {
            // Beyond ASCII the name's UTF-8 form is made of its folded form.
            out->resize(start);
            *out += ToUtf8(UpperCase(name));
            return;
        }
        *at++ = char(FoldChar(c));
    }
}

std::string Fold(std::u16string_view name) {
    std::string out;
    out.reserve(name.size());
    FoldInto(&out, name);
    return out;
}

int64_t NowFileTime() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

}  // namespace plat::sysdb
