#pragma once
// Owning handles and small helpers for the SQLite files of the stores.
#include <filesystem>
#include <memory>
#include <string_view>

#include <sqlite3.h>

namespace platform::sqlite {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Opens (creating it if needed) a database file in WAL mode with synchronous=NORMAL: a
// committed transaction is in the WAL file before the commit returns, so it survives a
// killed process; only a power loss may take the last commits. Symbolic links are
// refused. A file that is not a database, or is damaged, is renamed to "<name>.damaged"
// (with its -wal and -shm files) and replaced by an empty one: the stores hold nothing
// the app cannot rebuild by logging in again, and refusing would keep it from starting.
// Null on any other failure (a busy or unreadable file is left alone), with the reason
// logged.
Database openWal(const std::filesystem::path& file);

// Runs statements that take no parameters; false (logged) on failure.
bool exec(sqlite3* db, const char* sql);

// Null (logged) when the statement does not compile.
Statement prepare(sqlite3* db, std::string_view sql);

// Clears a statement's bindings and makes it ready to run again.
void rewind(sqlite3_stmt* statement);

}  // namespace platform::sqlite
