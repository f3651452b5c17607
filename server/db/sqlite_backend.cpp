// The SQLite backend: one file in WAL mode, so request threads read in
// parallel while SQLite serialises the writers.
#include "db/backends.h"
#include "db/sqlite_statements.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <ctime>
#include <mutex>

namespace shop::db {

namespace {

// SQLite's own busy timeout sleeps in steps of up to 100 ms; writers here hold the lock
// for well under a millisecond, so retry at a finer grain, for about 10 s in all.
int waitForLock(void*, int attempt) {
    if (attempt >= 50000) return 0;
    timespec ts{0, 200'000};
    nanosleep(&ts, nullptr);
    return 1;
}

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const std::string& path) {
        // Memory statistics put every SQLite allocation behind one process-wide
        // mutex, which serialises the request threads. Only possible before SQLite
        // is first used in the process; otherwise the call fails harmlessly.
        static std::once_flag once;
        std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        // The destructor does not run for a constructor that throws: close here.
        auto fail = [&](const std::string& msg) {
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError("open " + path + ": " + msg);
        };
        // The file holds password hashes and delivery details: made for the shop's user
        // alone. SQLite gives its journal files the mode of the database file.
        if (int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) fail(db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_busy_handler(db_, waitForLock, nullptr);
        // Switching a new file to WAL needs it to itself: when another process opens the
        // same new file at that moment, SQLite answers "locked" without asking the busy
        // handler. Such a start waits its turn like any other writer.
        for (int attempt = 0;; ++attempt) {
            const int rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) break;
            if ((rc & 0xFF) != SQLITE_BUSY || !waitForLock(nullptr, attempt)) fail(sqlite3_errmsg(db_));
        }
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
        statements_ = std::make_shared<sqlite::StatementCache>(db_);
    }
    ~SqliteConnection() override {
        statements_->close();
        // A statement handle still held keeps the connection open until it is released.
        sqlite3_close_v2(db_);
    }

    Backend backend() const override { return Backend::Sqlite; }
    Statement prepare(std::string_view sql) override { return statements_->prepare(sql); }
    void exec(std::string_view sql) override {
        std::string s(sql);
        char* err = nullptr;
        if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown";
            sqlite3_free(err);
            throw DbError("exec: " + msg + " (" + s.substr(0, 40) + ")");
        }
    }
    int changes() const override { return sqlite3_changes(db_); }
    // IMMEDIATE takes the write lock at once, so read-then-write sequences cannot interleave.
    void begin() override { exec("BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }

private:
    sqlite3* db_ = nullptr;
    std::shared_ptr<sqlite::StatementCache> statements_;
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path) { return std::make_unique<SqliteConnection>(path); }

}  // namespace shop::db
