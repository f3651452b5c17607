#include "db/sqlite_statements.h"

namespace shop::db::sqlite {

void fail(sqlite3* db, std::string_view what) {
    throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

namespace {

class SqliteStatement final : public StatementImpl {
public:
    // `slot` is where the statement goes back to, null when it is not to be kept.
    SqliteStatement(std::shared_ptr<StatementCache> cache, std::vector<sqlite3_stmt*>* slot, sqlite3_stmt* stmt)
        : cache_(std::move(cache)), db_(cache_->db()), slot_(slot), stmt_(stmt) {}
    ~SqliteStatement() override { cache_->release(slot_, stmt_); }

    void bindInteger(int index, std::int64_t v) override {
        if (sqlite3_bind_int64(stmt_, index, v) != SQLITE_OK) fail(db_, "bind");
    }
    void bindText(int index, std::string_view v) override {
        if (sqlite3_bind_text64(stmt_, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
            fail(db_, "bind");
    }
    void bindBlob(int index, std::string_view bytes) override {
        if (sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
            fail(db_, "bind");
    }
    void bindNull(int index) override {
        if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
    }
    bool step() override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, "step");
    }
    std::int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const override {
        const void* p = sqlite3_column_blob(stmt_, column);
        int n = sqlite3_column_bytes(stmt_, column);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
    }
    bool isNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

private:
    std::shared_ptr<StatementCache> cache_;  // outlives the connection when this handle does
    sqlite3* db_;
    std::vector<sqlite3_stmt*>* slot_;
    sqlite3_stmt* stmt_;
};

}  // namespace

Statement StatementCache::prepare(std::string_view sql) {
    auto it = idle_.find(sql);
    if (it != idle_.end() && !it->second.empty()) {
        sqlite3_stmt* stmt = it->second.back();
        it->second.pop_back();
        return Statement(std::make_unique<SqliteStatement>(shared_from_this(), &it->second, stmt));
    }
    sqlite3_stmt* stmt = nullptr;
    // Persistent: kept statements should not tie up the connection's small-allocation arena.
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        fail(db_, "prepare");
    std::vector<sqlite3_stmt*>* slot = nullptr;
    // Text without a statement (blank, a comment) yields none: nothing to keep.
    if (stmt && it != idle_.end()) slot = &it->second;
    else if (stmt && idle_.size() < kTexts) slot = &idle_.try_emplace(std::string(sql)).first->second;
    return Statement(std::make_unique<SqliteStatement>(shared_from_this(), slot, stmt));
}

void StatementCache::release(std::vector<sqlite3_stmt*>* slot, sqlite3_stmt* stmt) {
    if (closed_ || !slot || slot->size() >= kIdlePerText) {
        sqlite3_finalize(stmt);
        return;
    }
    // Reset ends the statement's read (or write) on the file at once, as finalizing did;
    // its result code repeats a failed step's error, already reported.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    slot->push_back(stmt);
}

void StatementCache::close() {
    if (closed_) return;
    closed_ = true;
    for (auto& [sql, stmts] : idle_)
        for (sqlite3_stmt* s : stmts) sqlite3_finalize(s);
    idle_.clear();
}

}  // namespace shop::db::sqlite
