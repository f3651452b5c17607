/*
 * Stores sealed secrets in SQLite without looking inside them; sealing and opening happen in the
 * caller. Opening creates the table and prepares one statement each for reading, replacing and
 * clearing. Every operation binds what it needs, steps once and rewinds, so the statements can be
 * reused.
 */
#include "platform/store/secret_table.h"

#include <spdlog/spdlog.h>

namespace platform {
namespace {

// Copies the bytes out, because SQLite's pointer is valid only until the statement is stepped or
// reset. A zero-length blob comes back as null and becomes an empty string.
std::string columnBlob(sqlite3_stmt* statement, int column) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    return data ? std::string(data, size) : std::string();
}

}  // namespace

std::optional<SecretTable> SecretTable::open(const std::filesystem::path& file) {
    SecretTable table;
    table.db_ = sqlite::openWal(file);
    if (!table.db_) return std::nullopt;
    sqlite3* db = table.db_.get();
    // secure_delete overwrites replaced rows, so old sealed values do not linger.
    if (!sqlite::exec(db, "PRAGMA secure_delete=ON") ||
        !sqlite::exec(db,
                      "CREATE TABLE IF NOT EXISTS secrets ("
                      " key TEXT PRIMARY KEY NOT NULL,"
                      " nonce BLOB NOT NULL,"
                      " box BLOB NOT NULL)")) {
        return std::nullopt;
    }
    table.select_ = sqlite::prepare(db, "SELECT nonce, box FROM secrets WHERE key = ?1");
    // Nonce and box are replaced together in one statement, since a box can only be opened with
    // the nonce it was sealed with.
    table.upsert_ = sqlite::prepare(
        db,
        "INSERT INTO secrets (key, nonce, box) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (key) DO UPDATE SET nonce = excluded.nonce, box = excluded.box");
    table.clear_ = sqlite::prepare(db, "DELETE FROM secrets");
    if (!table.select_ || !table.upsert_ || !table.clear_) return std::nullopt;
    return table;
}

// A missing key and a failed read both return nullopt, but only the failure is logged.
std::optional<SealedSecret> SecretTable::read(std::string_view key) {
    sqlite3_stmt* select = select_.get();
    sqlite3_bind_text64(select, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    std::optional<SealedSecret> found;
    const int rc = sqlite3_step(select);
    if (rc == SQLITE_ROW) {
        // At most one row can match, as key is the primary key, so a single step is enough. The
        // columns must be copied before the rewind below.
        found = SealedSecret{columnBlob(select, 0), columnBlob(select, 1)};
    } else if (rc != SQLITE_DONE) {
        spdlog::error("cannot read credential '{}': {}", key, sqlite3_errmsg(db_.get()));
    }
    sqlite::rewind(select);
    return found;
}

bool SecretTable::write(std::string_view key, const SealedSecret& secret) {
    sqlite3_stmt* upsert = upsert_.get();
    sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    // The blobs are bound without copying, so `secret` has to outlive the step.
    sqlite3_bind_blob64(upsert, 2, secret.nonce.data(), secret.nonce.size(), SQLITE_STATIC);
    sqlite3_bind_blob64(upsert, 3, secret.box.data(), secret.box.size(), SQLITE_STATIC);
    const int rc = sqlite3_step(upsert);
    sqlite::rewind(upsert);
    if (rc == SQLITE_DONE) return true;
    spdlog::error("cannot store credential '{}': {}", key, sqlite3_errmsg(db_.get()));
    return false;
}

// Succeeds on an empty table as well. A failure is not logged here; the caller decides what to
// say.
bool SecretTable::clear() {
    const int rc = sqlite3_step(clear_.get());
    sqlite::rewind(clear_.get());
    return rc == SQLITE_DONE;
}

}  // namespace platform
