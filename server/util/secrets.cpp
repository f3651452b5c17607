/*
 * Wraps libsodium for password hashes, keyed digests of codes, the key file, and random text.
 * init() must succeed before the other functions run. loadOrMakeKeyFile() yields a 32-byte key of
 * the kind codeDigest() takes, and always ends by reading the file back, so the caller gets the
 * key on disk. The functions share no state; each works only on its arguments.
 */
#include "util/secrets.h"

#include <sodium.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
    // An empty stored hash matches no password, not even an empty one.
    if (storedHash.empty()) return false;
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

std::string codeDigest(const unsigned char (&key)[32], std::string_view phone, std::string_view code) {
    crypto_generichash_state st;
    crypto_generichash_init(&st, key, sizeof key, 32);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(phone.data()), phone.size());
    // The zero byte marks where the phone ends. Without it "12" + "3" and "1" + "23" would feed
    // the same bytes to the hash and give one digest.
    const unsigned char sep = 0;
    crypto_generichash_update(&st, &sep, 1);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(code.data()), code.size());
    unsigned char out[32];
    crypto_generichash_final(&st, out, sizeof out);
    // The digest is raw bytes and may contain zeros, so the string is built by length.
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

namespace {
bool readKey(const std::string& path, unsigned char (&key)[32], std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ssize_t n = ::read(fd, key, sizeof key);
    ::close(fd);
    // A shorter file is refused, though `key` may already hold the bytes that were read; use it
    // only after true.
    if (n != static_cast<ssize_t>(sizeof key)) {
        error = "not a key of 32 bytes";
        return false;
    }
    return true;
}
}  // namespace

bool loadOrMakeKeyFile(const std::string& path, unsigned char (&key)[32], std::string& error) {
    if (::access(path.c_str(), F_OK) == 0) return readKey(path, key, error);
    // Written whole under a temporary name, then linked into place: link() fails if
    // another process got there first, and nobody ever reads half a key.
    std::string temp = path + ".new" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    unsigned char fresh[32];
    randombytes_buf(fresh, sizeof fresh);
    // The key must be complete and flushed before link() makes it visible under `path`.
    bool written = ::write(fd, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) && ::fsync(fd) == 0;
    ::close(fd);
    int linked = written ? ::link(temp.c_str(), path.c_str()) : -1;
    // Saved now because close-up work such as unlink() can overwrite errno.
    int linkErrno = errno;
    ::unlink(temp.c_str());
    sodium_memzero(fresh, sizeof fresh);
    // EEXIST counts as success: another process made the file first, and the read below picks up
    // its key instead of `fresh`.
    if (!written || (linked != 0 && linkErrno != EEXIST)) {
        error = written ? std::strerror(linkErrno) : "cannot write the key";
        return false;
    }
    return readKey(path, key, error);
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
    // sodium_bin2hex() also writes a closing zero byte, hence the extra place that pop_back()
    // removes: 16 bytes need 33 places and give 32 characters.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), buf.data(), buf.size());
    hex.pop_back();
    return hex;
}

}  // namespace shop::secrets
