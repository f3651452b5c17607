/*
 * Keeps the pool by reference and fills codeKey with random bytes from libsodium.
 */
#include "api/services.h"

#include <sodium.h>

namespace shop::api {

Services::Services(db::Pool& p, std::string outbox) : pool(p), outboxPath(std::move(outbox)) {
    randombytes_buf(codeKey, sizeof codeKey);
}

}  // namespace shop::api
