// The system database of the root: one SQLite file ("system.db") that holds the
// registry and the spooler, shared by every process of the machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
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

// The id of the last row inserted through the connection.
int64_t LastId(sqlite3* db);

// Name folding shared by every table: names match without regard to case.
std::string Fold(std::u16string_view name);

// Current time as a FILETIME count.
int64_t NowFileTime();

}  // namespace plat::sysdb
