#pragma once
// The SQLite backend's statements and the per-connection cache they return to.
// The shop runs the same few dozen SQL texts over and over, and compiling one
// costs more than most of the queries it runs, so a connection keeps each
// statement once prepared and hands it out again, reset and unbound.
#include "db/database.h"

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace shop::db::sqlite {

[[noreturn]] void fail(sqlite3* db, std::string_view what);

class StatementCache : public std::enable_shared_from_this<StatementCache> {
public:
    // Idle copies kept of one SQL text (more exist only while nested uses hold them)
    // and distinct texts kept; past either, a released statement is finalized.
    static constexpr std::size_t kIdlePerText = 4;
    static constexpr std::size_t kTexts = 256;

    explicit StatementCache(sqlite3* db) : db_(db) {}
    ~StatementCache() { close(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // An idle statement of this text, or a new one when every copy is in use.
    Statement prepare(std::string_view sql);
    // Finalizes the idle statements; ones still held are finalized when released.
    // Called before the connection closes.
    void close();
    // Takes back a statement whose handle was released.
    void release(std::vector<sqlite3_stmt*>* slot, sqlite3_stmt* stmt);
    sqlite3* db() const { return db_; }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    sqlite3* db_;
    bool closed_ = false;
    // Node-based: a statement in use keeps a pointer to its text's list across inserts.
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> idle_;
};

}  // namespace shop::db::sqlite
