#pragma once
// What the request handlers share: the database, the SMS code book and the
// development outbox, plus the per-request view of the caller's form.
#include "api/customer_id_bound.h"
#include "db/database.h"
#include "http/form.h"

#include <cstdint>
#include <mutex>
#include <semaphore>
#include <string>

namespace shop::api {

struct Services {
    db::Pool& pool;
    std::string outboxPath;
    // Key of the keyed hash under which SMS codes are kept; made at start,
    // so codes pending across a restart are void (they last minutes anyway).
    unsigned char codeKey[32];
    std::mutex outboxMutex;
    // Argon2id takes 64 MiB per hash; bound how many run at once.
    std::counting_semaphore<64> hashSlots{4};
    // See ShopServerOptions.
    bool codeInReply = false;
    bool legacyPasswordChange = false;
    int codesPerAddress = 10;
    // Different customer ids one client address may name in ten minutes.
    CustomerIdBound customerIds;

    Services(db::Pool& p, std::string outbox, int customerIdsPerAddress = 20);
};

struct Call {
    const http::Form& form;
    // "http://host:port" of this server as the caller reached it; picture
    // URLs in replies are built on it.
    std::string origin;
    std::string client;  // the caller's address
    std::int64_t now;    // seconds since the epoch

    const std::string& field(const char* name) const { return form.get(name); }
};

}  // namespace shop::api
