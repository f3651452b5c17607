#pragma once
// Password hashing (Argon2id) and the keyed hash under which SMS codes are kept.
#include <optional>
#include <string>
#include <string_view>

namespace shop::secrets {

// Call once before any other function here; false if libsodium cannot start.
bool init();

// crypto_pwhash_str with the interactive limits; nullopt when out of memory.
std::optional<std::string> hashPassword(std::string_view password);
bool verifyPassword(const std::string& storedHash, std::string_view password);

// 32-byte keyed BLAKE2b of a code, bound to the phone number it was sent to.
std::string codeDigest(const unsigned char (&key)[32], std::string_view phone, std::string_view code);

// Fills `key` from `path`, a file of 32 random bytes shared by every process of
// one shop; a missing file is made (mode 0600) with a new key. The first of
// several processes to make it wins, the others read its key. False (with the
// reason in `error`) when the file cannot be read or made.
bool loadOrMakeKeyFile(const std::string& path, unsigned char (&key)[32], std::string& error);

// Constant-time equality for secrets of possibly different lengths.
bool equalSecrets(std::string_view a, std::string_view b);

// A uniformly random decimal code of `digits` digits (leading zeros allowed).
std::string randomDigits(int digits);

// Random lower-case hex text of 2 * bytes characters.
std::string randomHex(std::size_t bytes);

}  // namespace shop::secrets
