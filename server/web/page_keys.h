#pragma once
// The key in a bank page's address. The invoice id alone is no secret: anyone who names
// a customer id to "/generate_factor" is told it. So every invoice reply issues a new
// key for the page and voids the one before, and the page shows the invoice only to the
// newest key: a caller's key opens the invoice as that caller last wrote it, and no
// longer once the customer writes it again. Only a hash of the key is kept.
#include "db/database.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace shop::web {

// 32 lower-case hex digits. The page's address is the invoice id followed by its key.
inline constexpr std::size_t kPageKeyLength = 32;

// A new key for the page of `invoice`, replacing any earlier one. Run it inside the
// transaction that writes the invoice.
std::string issuePageKey(db::Connection& conn, std::int64_t invoice);

// Whether `key` is the newest key of `invoice`'s page.
bool pageKeyMatches(db::Connection& conn, std::int64_t invoice, std::string_view key);

}  // namespace shop::web
