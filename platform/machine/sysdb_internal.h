// The system database of the root: one SQLite file ("system.db") that holds the
// registry and the spooler, shared by every process of the machine.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <string_view>

#include "platform/internal.h"

struct sqlite3;
struct sqlite3_stmt;

namespace plat::sysdb {

// A prepared statement of the process's connection. Statements of the same text are
// prepared once per connection and kept; each Stmt leaves its statement reset.
// Binding indexes start at 1, column indexes at 0, as SQLite counts them.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Stmt& Bind(int i, int64_t v);
    Stmt& Bind(int i, std::string_view text);
    Stmt& BindBlob(int i, const void* data, size_t size);
    Stmt& BindNull(int i);
    // One step: true while a row is there (failed() tells an error from the end).
    bool Row();
    // Runs to the end; false on an error.
    bool Run();
    bool failed() const { return failed_ || !stmt_; }

    int64_t Int(int col) const;
    std::string Text(int col) const;
    std::string Blob(int col) const;
    bool IsNull(int col) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool* busy_ = nullptr;  // the cache's mark, when the statement is the cache's
    bool failed_ = false;
};

// Runs fn inside one transaction of the process's connection: a read (deferred)
// or a write (immediate, so that writers of several processes queue instead of
// failing). fn answers a Windows error code; anything but ERROR_SUCCESS rolls the
// transaction back and is answered. A database that cannot be opened or written
// answers ERROR_CANTOPEN / ERROR_CANTREAD / ERROR_CANTWRITE. Nested calls on the
// same thread join the outer transaction.
DWORD Read(const std::function<DWORD(sqlite3*)>& fn);
DWORD Write(const std::function<DWORD(sqlite3*)>& fn);
// Copies every committed change from the journal into the database and empties the
// journal file, which otherwise keeps the earlier versions of the pages written (a
// deleted value among them) until it is next reused. Waits for readers of other
// processes as a writer does; does nothing inside a transaction of this thread, or
// when readers still hold it after the wait.
void TruncateJournal();

// Where the database stands: equal valid stamps taken at two moments mean that no
// process committed a write in between (see the generation file in sysdb.cpp). A
// stamp is invalid while a write may be under way, also this thread's own.
struct Stamp {
    uint64_t connection = 0;
    uint64_t generation = 0;
    bool valid() const { return connection != 0; }
    bool operator==(const Stamp&) const = default;
};
Stamp CurrentStamp();

// Answers kept per key while the database stays as it was when they were read.
// Find answers a kept value only while CurrentStamp() equals the stamp it was
// read at; Keep keeps a value read after `before` was taken only when nothing was
// written since. The keeper of a process-wide cache holds its own lock.
template <class Key, class Value, class Hash = std::hash<Key>>
class StampedCache {
public:
    // The kept answer for key, else what read(&value) reads, kept when worth(value)
    // says that it will hold while the database does (not a failure to read).
    template <class Read, class Worth>
    Value Get(const Key& key, Read read, Worth worth) {
        const Stamp stamp = CurrentStamp();
        Value value{};
        if (Find(stamp, key, &value)) return value;
        read(&value);
        if (worth(value)) Keep(stamp, key, value);
        return value;
    }
    bool Find(const Stamp& now, const Key& key, Value* out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!now.valid() || now != stamp_) return false;
        auto it = map_.find(key);
        if (it == map_.end()) return false;
        *out = it->second;
        return true;
    }
    void Keep(const Stamp& before, const Key& key, const Value& value) {
        if (!before.valid() || CurrentStamp() != before) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (stamp_ != before) {
            map_.clear();
            stamp_ = before;
        }
        if (map_.size() >= kMaxEntries) map_.clear();
        map_[key] = value;
    }

private:
    static constexpr size_t kMaxEntries = 256;
    std::mutex mutex_;
    Stamp stamp_;
    std::unordered_map<Key, Value, Hash> map_;
};

// The key of a kept answer about a row and a text: the row's id, then the text
// as written. The caller's string keeps its room from call to call.
inline const std::u16string& RowTextKey(std::u16string* key, int64_t id, std::u16string_view text) {
    key->assign(reinterpret_cast<const char16_t*>(&id), sizeof id / sizeof(char16_t));
    *key += text;
    return *key;
}

// The id of the last row inserted through the connection.
int64_t LastId(sqlite3* db);

// Name folding shared by every table: names match without regard to case.
std::string Fold(std::u16string_view name);
// The folded name added at the end of *out.
void FoldInto(std::string* out, std::u16string_view name);

// Current time as a FILETIME count.
int64_t NowFileTime();

}  // namespace plat::sysdb
