/*
 * Turns a path into an owned SQLite connection and wraps the statement calls so that failures are
 * logged where they happen. openWal branches on the result of tryOpenWal: a good handle is
 * returned, a plain failure gives null, and damage leads through setAside to one second attempt.
 * exec and prepare serve that sequence as well as callers with a handle of their own.
 */
#include "platform/store/sqlite_handle.h"

#include <string>
#include <system_error>
#include <utility>

#include <spdlog/spdlog.h>

namespace platform::sqlite {

namespace {

// Damaged stays apart from Failed because it alone lets openWal rename files; a lock or permission
// problem must end as Failed.
enum class Opened { Ok, Damaged, Failed };

// `out` is assigned only on Ok. On other returns the local handle closes the connection, so no
// file is still open here when setAside renames it.
Opened tryOpenWal(const std::filesystem::path& file, Database& out) {
    sqlite3* raw = nullptr;
    // NOMUTEX leaves the connection without a lock of its own: two threads must not use it at
    // once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                      SQLITE_OPEN_NOFOLLOW;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Database db(raw);  // sqlite hands out a handle even on failure; it must be closed
    if (rc != SQLITE_OK) {
        spdlog::error("cannot open database {}: {}", file.string(),
                      raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return Opened::Failed;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 200);

    // The first statement reads the file header, so this is where a damaged file shows.
    const auto damaged = [raw] {
        // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB, 267, masks to
        // 11, SQLITE_CORRUPT.
        const int code = sqlite3_errcode(raw) & 0xff;
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    };
    Statement mode = prepare(raw, "PRAGMA journal_mode=WAL");
    if (!mode) return damaged() ? Opened::Damaged : Opened::Failed;
    if (sqlite3_step(mode.get()) != SQLITE_ROW) {
        spdlog::error("cannot set the journal mode of {}: {}", file.string(), sqlite3_errmsg(raw));
        return damaged() ? Opened::Damaged : Opened::Failed;
    }
    const auto* journal = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    if (!journal || std::string_view(journal) != "wal") {
        // Still durable across a killed process with a rollback journal, only slower.
        spdlog::warn("database {} runs without WAL (journal mode {})", file.string(),
                     journal ? journal : "unknown");
    }
    // The journal text belongs to this statement, so it is finalised only after the text was
    // compared and logged.
    mode.reset();
    if (!exec(raw, "PRAGMA synchronous=NORMAL")) return Opened::Failed;
    // Reading the schema catches damage past the header before any table is used.
    if (!exec(raw, "SELECT count(*) FROM sqlite_schema")) {
        return damaged() ? Opened::Damaged : Opened::Failed;
    }
    out = std::move(db);
    return Opened::Ok;
}

bool setAside(const std::filesystem::path& file) {
    std::error_code error;
    // The companions move too, or an old log would lie under the name the new database uses.
    // "a.db-wal" becomes "a.db.damaged-wal", replacing an earlier file of that name.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path from = file.string() + suffix;
        if (!std::filesystem::exists(from, error)) continue;
        std::filesystem::rename(from, file.string() + ".damaged" + suffix, error);
        if (error) {
            spdlog::error("cannot move damaged database {} aside: {}", from.string(), error.message());
            return false;
        }
    }
    return true;
}

}  // namespace

Database openWal(const std::filesystem::path& file) {
    Database db;
    switch (tryOpenWal(file, db)) {
    case Opened::Ok:
        return db;
    case Opened::Failed:
        return nullptr;
    case Opened::Damaged:
        break;
    }
    spdlog::error("database {} is damaged; moving it aside and starting empty", file.string());
    // A second Damaged also gives null, so this cannot loop.
    if (!setAside(file) || tryOpenWal(file, db) != Opened::Ok) return nullptr;
    return db;
}

bool exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    spdlog::error("sqlite statement failed: {}", message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return false;
}

// The length is passed in bytes, so `sql` needs no terminating zero. Only the first statement in
// the text is compiled.
Statement prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK) {
        spdlog::error("cannot prepare sqlite statement: {}", sqlite3_errmsg(db));
        return nullptr;
    }
    return statement;
}

// A reset keeps the bindings; without the second call, a parameter left unbound in the next run
// would reuse its old value.
void rewind(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

}  // namespace platform::sqlite
