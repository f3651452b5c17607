#include "util/secrets.h"

#include <sodium.h>

#include <vector>

namespace shop::secrets {

bool init() { return sodium_init() >= 0; }

std::optional<std::string> hashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out);
}

bool verifyPassword(const std::string& storedHash, std::string_view password) {
    if (storedHash.empty()) return false;
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

std::string codeDigest(const unsigned char (&key)[32], std::string_view phone, std::string_view code) {
    crypto_generichash_state st;
    crypto_generichash_init(&st, key, sizeof key, 32);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(phone.data()), phone.size());
    const unsigned char sep = 0;
    crypto_generichash_update(&st, &sep, 1);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(code.data()), code.size());
    unsigned char out[32];
    crypto_generichash_final(&st, out, sizeof out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

bool equalSecrets(std::string_view a, std::string_view b) {
    // Compare fixed-size digests so neither the content nor the length leaks through timing.
    unsigned char da[32], db[32];
    crypto_generichash(da, sizeof da, reinterpret_cast<const unsigned char*>(a.data()), a.size(), nullptr, 0);
    crypto_generichash(db, sizeof db, reinterpret_cast<const unsigned char*>(b.data()), b.size(), nullptr, 0);
    return sodium_memcmp(da, db, sizeof da) == 0;
}

std::string randomDigits(int digits) {
    std::string s;
    for (int i = 0; i < digits; ++i) s += static_cast<char>('0' + randombytes_uniform(10));
    return s;
}

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    randombytes_buf(buf.data(), buf.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), buf.data(), buf.size());
    hex.pop_back();
    return hex;
}

}  // namespace shop::secrets
