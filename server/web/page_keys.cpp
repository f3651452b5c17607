/*
 * Issues and checks the key of an invoice's page. The caller gets the key itself once, while the
 * table holds its hash; a check hashes the offered key again and compares the two hashes.
 */
#include "web/page_keys.h"

#include "util/secrets.h"

#include <sodium.h>

namespace shop::web {

namespace {

std::string keyHash(std::string_view key) {
    // The key is 128 random bits: a plain hash keeps it from being read out of the store.
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr, 0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

}  // namespace

std::string issuePageKey(db::Connection& conn, std::int64_t invoice) {
    std::string key = secrets::randomHex(kPageKeyLength / 2);
    // The upsert keeps one row for an invoice, so a new key overwrites the old hash and the old
    // key stops matching at once.
    conn.prepare("INSERT INTO invoice_page_keys (invoice_id, key_hash) VALUES (?, ?) "
                 "ON CONFLICT (invoice_id) DO UPDATE SET key_hash = excluded.key_hash")
        .bind(1, invoice).bind(2, keyHash(key)).run();
    return key;
}

bool pageKeyMatches(db::Connection& conn, std::int64_t invoice, std::string_view key) {
    // Turns away the empty key of an address without one before the database is asked.
    if (key.size() != kPageKeyLength) return false;
    auto q = conn.prepare("SELECT key_hash FROM invoice_page_keys WHERE invoice_id = ?");
    q.bind(1, invoice);
    return q.step() && secrets::equalSecrets(q.text(0), keyHash(key));
}

}  // namespace shop::web
