/*
 * Picks the backend by address prefix and lends out a fixed set of connections: acquire() blocks
 * while none is idle, and a Lease's destructor returns its connection and wakes one waiter.
 */
#include "db/database.h"

#include "db/backends.h"

namespace shop::db {

bool isPostgresAddress(std::string_view address) {
    return address.starts_with("postgresql://") || address.starts_with("postgres://");
}

std::unique_ptr<Connection> open(const std::string& address) {
    return isPostgresAddress(address) ? openPostgres(address) : openSqlite(address);
}

// A destructor that throws during unwinding ends the program, so a failed rollback is swallowed.
Transaction::~Transaction() {
    if (!done_) {
        try {
            c_.rollback();
        } catch (...) {
        }
    }
}

Pool::Pool(std::string address, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) idle_.push_back(open(address));
}

Pool::Lease Pool::acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty(); });
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(c));
}

void Pool::release(std::unique_ptr<Connection> c) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(c));
    }
    available_.notify_one();
}

Pool::Lease::~Lease() {
    // A moved-from Lease holds null and returns nothing.
    if (conn_) pool_->release(std::move(conn_));
}

}  // namespace shop::db
