#pragma once
// The shop's store behind one interface with two backends: an SQLite file
// (the embedded default) and a PostgreSQL database, chosen by the address:
// "postgresql://..." (or "postgres://...") names a database server, anything
// else a file. SQL is written once, in the dialect both understand; "?" and
// "?N" placeholders are bound, never spliced into the text.
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shop::db {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Backend { Sqlite, Postgres };

// What a backend's prepared statement does; Statement is the handle callers hold.
class StatementImpl {
public:
    virtual ~StatementImpl() = default;
    virtual void bindInteger(int index, std::int64_t v) = 0;
    virtual void bindText(int index, std::string_view v) = 0;
    virtual void bindBlob(int index, std::string_view bytes) = 0;
    virtual void bindNull(int index) = 0;
    virtual bool step() = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual bool isNull(int column) const = 0;
};

// One statement. Integers, texts and blobs read back as written on either backend;
// a truth value reads as 1 or 0.
class Statement {
public:
    explicit Statement(std::unique_ptr<StatementImpl> impl) : impl_(std::move(impl)) {}

    template <std::integral T>
    Statement& bind(int index, T v) {
        return bindInteger(index, static_cast<std::int64_t>(v));
    }
    Statement& bind(int index, std::string_view v) {
        impl_->bindText(index, v);
        return *this;
    }
    Statement& bind(int index, const char* v) { return bind(index, std::string_view(v)); }
    Statement& bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
    Statement& bindInteger(int index, std::int64_t v) {
        impl_->bindInteger(index, v);
        return *this;
    }
    Statement& bindBlob(int index, std::string_view bytes) {
        impl_->bindBlob(index, bytes);
        return *this;
    }
    Statement& bindNull(int index) {
        impl_->bindNull(index);
        return *this;
    }

    // Advances to the next row; false when done.
    bool step() { return impl_->step(); }
    // Runs a statement that returns no rows.
    void run() {
        while (step()) {
        }
    }

    std::int64_t integer(int column) const { return impl_->integer(column); }
    std::string text(int column) const { return impl_->text(column); }
    bool isNull(int column) const { return impl_->isNull(column); }

private:
    std::unique_ptr<StatementImpl> impl_;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual Backend backend() const = 0;
    virtual Statement prepare(std::string_view sql) = 0;
    // Runs SQL text without parameters, several statements allowed.
    virtual void exec(std::string_view sql) = 0;
    // Rows changed by the last statement that changed rows.
    virtual int changes() const = 0;
    // A write transaction: writers of the whole store (every process on it) take turns,
    // so a read followed by a write inside it cannot interleave with another writer.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

// Opens `address` (see above); throws DbError when it cannot.
std::unique_ptr<Connection> open(const std::string& address);
bool isPostgresAddress(std::string_view address);

// RAII transaction; rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.begin(); }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        c_.commit();
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

// A fixed pool of connections to one store.
class Pool {
public:
    Pool(std::string address, std::size_t size);

    class Lease {
    public:
        Lease(Pool& p, std::unique_ptr<Connection> c) : pool_(&p), conn_(std::move(c)) {}
        Lease(Lease&& o) noexcept = default;
        ~Lease();
        Connection& operator*() { return *conn_; }
        Connection* operator->() { return conn_.get(); }

    private:
        Pool* pool_;
        std::unique_ptr<Connection> conn_;
    };

    Lease acquire();

private:
    friend class Lease;
    void release(std::unique_ptr<Connection> c);

    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace shop::db
