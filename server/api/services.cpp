/*
 * Sets up the state handlers share, filling the SMS code key with libsodium's random bytes.
 */
#include "api/services.h"

#include <sodium.h>

namespace shop::api {

Services::Services(db::Pool& p, std::string outbox, int customerIdsPerAddress)
    : pool(p), outboxPath(std::move(outbox)), customerIds(customerIdsPerAddress) {
    randombytes_buf(codeKey, sizeof codeKey);
}

}  // namespace shop::api
