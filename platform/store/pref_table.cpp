/*
 * Maps the preference file to PrefValues and back. Opening creates the table and prepares the
 * statements, which are then reused for the life of the object. loadAll turns rows into typed
 * values by their kind column, and writeBatch stores a group of pairs between BEGIN and COMMIT.
 * Statements are rewound after use, so each can run again.
 */
#include "platform/store/pref_table.h"

#include <string>

#include <spdlog/spdlog.h>

namespace platform {
namespace {

// Stored in the kind column; never renumber, the files outlive the code.
constexpr int kKindText = 1;
constexpr int kKindInteger = 2;

// The first failure's reason goes to `why`; the caller decides what to log, so a disk
// that stays full does not log once per frame.
bool stepDone(sqlite3* db, sqlite3_stmt* statement, std::string& why) {
    const int rc = sqlite3_step(statement);
    // Rewound on success and failure alike, so the statement is ready for its next run.
    sqlite::rewind(statement);
    if (rc == SQLITE_DONE) return true;
    if (why.empty()) why = sqlite3_errmsg(db);
    return false;
}

}  // namespace

std::optional<PrefTable> PrefTable::open(const std::filesystem::path& file) {
    PrefTable table;
    table.db_ = sqlite::openWal(file);
    if (!table.db_) return std::nullopt;
    sqlite3* db = table.db_.get();
    if (!sqlite::exec(db,
                      "CREATE TABLE IF NOT EXISTS prefs ("
                      " key TEXT PRIMARY KEY NOT NULL,"
                      " kind INTEGER NOT NULL,"
                      " text_value TEXT,"
                      " int_value INTEGER)")) {
        return std::nullopt;
    }
    // Preparing compiles against the schema, so the table has to exist by this point.
    table.select_ = sqlite::prepare(db, "SELECT key, kind, text_value, int_value FROM prefs");
    table.upsert_ = sqlite::prepare(
        db,
        "INSERT INTO prefs (key, kind, text_value, int_value) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, "
        "text_value = excluded.text_value, int_value = excluded.int_value");
    table.begin_ = sqlite::prepare(db, "BEGIN");
    table.commit_ = sqlite::prepare(db, "COMMIT");
    table.rollback_ = sqlite::prepare(db, "ROLLBACK");
    if (!table.select_ || !table.upsert_ || !table.begin_ || !table.commit_ || !table.rollback_) {
        return std::nullopt;
    }
    return table;
}

PrefValues PrefTable::loadAll() {
    PrefValues values;
    sqlite3_stmt* select = select_.get();
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        // The byte count is asked for after the text pointer, because fetching the text may
        // convert the value and change its length.
        const std::string_view keyText(key ? key : "",
                                       static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        switch (sqlite3_column_int(select, 1)) {
        case kKindText: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select, 2));
            // A NULL text column gives a null pointer, which is stored as an empty string; the
            // explicit size keeps any zero bytes inside the text.
            values.set(keyText, std::string(text ? text : "", text ? size : 0));
            break;
        }
        case kKindInteger: {
            const auto stored = sqlite3_column_int64(select, 3);
            values.set(keyText, static_cast<std::int32_t>(stored));
            break;
        }
        default:
            spdlog::warn("preference '{}' has an unknown kind; ignoring it", keyText);
        }
    }
    // The loop ends on the first code that is not a row; only SQLITE_DONE means the table was read
    // to its end. After an error the rows read so far are still returned.
    if (rc != SQLITE_DONE) spdlog::error("cannot read preferences: {}", sqlite3_errmsg(db_.get()));
    sqlite::rewind(select);
    return values;
}

// Rows go through one upsert statement, bound afresh each time. The first step that fails rolls
// back the whole batch, so with three rows and a failure on the third, the first two are undone as
// well.
bool PrefTable::writeBatch(const std::vector<std::pair<std::string_view, const PrefValue*>>& rows,
                           std::string& why) {
    sqlite3* db = db_.get();
    if (!stepDone(db, begin_.get(), why)) return false;
    sqlite3_stmt* upsert = upsert_.get();
    for (const auto& [key, value] : rows) {
        // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the caller's keys and
        // values must stay alive and unchanged until the step below has run.
        sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (const auto* text = std::get_if<std::string>(value)) {
            sqlite3_bind_int(upsert, 2, kKindText);
            sqlite3_bind_text64(upsert, 3, text->data(), text->size(), SQLITE_STATIC,
                                SQLITE_UTF8);
            // The column of the other kind is set to NULL, so a key that changes from integer to
            // text keeps no trace of its old number.
            sqlite3_bind_null(upsert, 4);
        } else {
            sqlite3_bind_int(upsert, 2, kKindInteger);
            sqlite3_bind_null(upsert, 3);
            sqlite3_bind_int(upsert, 4, std::get<std::int32_t>(*value));
        }
        if (!stepDone(db, upsert, why)) {
            // If the rollback fails too, `why` still holds the reason of the upsert, since
            // stepDone fills it only when empty.
            stepDone(db, rollback_.get(), why);
            return false;
        }
    }
    if (!stepDone(db, commit_.get(), why)) {
        // A failed COMMIT may leave the transaction open; end it so the next batch can begin.
        if (!sqlite3_get_autocommit(db)) stepDone(db, rollback_.get(), why);
        return false;
    }
    return true;
}

}  // namespace platform
