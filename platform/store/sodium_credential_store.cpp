/*
 * Seals credentials with XChaCha20-Poly1305 before they reach the table and opens them on the way
 * back. The key is loaded before the table is opened, because a newly made key means the rows
 * already there have to be dropped. set stores a nonce and box for each value; get checks their
 * sizes, then decrypts, and gives an empty string for whatever is missing, damaged or not
 * authentic.
 */
#include "platform/store/sodium_credential_store.h"

#include <utility>

#include <sodium.h>
#include <spdlog/spdlog.h>

namespace platform {
namespace {

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}
unsigned char* bytesOf(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

}  // namespace

SodiumCredentialStore::SodiumCredentialStore(SecretKey key, SecretTable table)
    : key_(std::move(key)), table_(std::move(table)) {}

std::unique_ptr<SodiumCredentialStore> SodiumCredentialStore::open(
    const std::filesystem::path& secretsFile, const std::filesystem::path& keyFile) {
    auto key = SecretKey::loadOrCreate(keyFile);
    if (!key) return nullptr;
    auto table = SecretTable::open(secretsFile);
    if (!table) return nullptr;
    // The order of the test matters: with an existing key, clear is not called and the stored
    // secrets stay.
    if (key->isNew() && !table->clear()) {
        // Values sealed under a lost key can never be read; keep the file from growing
        // stale rows, but a failure here is harmless: they read as "".
        spdlog::warn("could not drop credentials sealed under a previous key");
    }
    return std::make_unique<SodiumCredentialStore>(std::move(*key), std::move(*table));
}

std::string SodiumCredentialStore::get(std::string_view key) {
    auto sealed = table_.read(key);
    if (!sealed) return {};
    constexpr auto tagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
    // The size check also protects the subtraction below: a box shorter than the tag would wrap
    // around to a huge unsigned length.
    if (sealed->nonce.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES ||
        sealed->box.size() < tagSize) {
        spdlog::error("credential '{}' is damaged; reading it as empty", key);
        return {};
    }
    std::string value(sealed->box.size() - tagSize, '\0');
    unsigned long long valueSize = 0;
    // The key name must be the same associated data as in set, or authentication fails even with
    // the right key and nonce.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            bytesOf(value), &valueSize, nullptr, bytesOf(sealed->box), sealed->box.size(),
            bytesOf(key), key.size(), bytesOf(sealed->nonce), key_.bytes()) != 0) {
        sodium_memzero(value.data(), value.size());
        spdlog::error("credential '{}' failed authentication; reading it as empty", key);
        return {};
    }
    value.resize(static_cast<std::size_t>(valueSize));
    return value;
}

void SodiumCredentialStore::set(std::string_view key, std::string_view value) {
    SealedSecret sealed;
    sealed.nonce.resize(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    // Each write draws a fresh nonce, since reusing one under the same key would break the
    // cipher's secrecy. At 24 bytes, random choice makes a repeat negligible.
    randombytes_buf(sealed.nonce.data(), sealed.nonce.size());
    // Room for the ciphertext, as long as the value, plus the 16-byte tag: a 5-byte value needs 21
    // bytes, and get takes 16 off again to reach 5. An empty value still gives a box of 16.
    sealed.box.resize(value.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    unsigned long long boxSize = 0;
    // The key name is the associated data, so a sealed value moved to another key fails.
    crypto_aead_xchacha20poly1305_ietf_encrypt(bytesOf(sealed.box), &boxSize, bytesOf(value),
                                               value.size(), bytesOf(key), key.size(), nullptr,
                                               bytesOf(sealed.nonce), key_.bytes());
    sealed.box.resize(static_cast<std::size_t>(boxSize));
    table_.write(key, sealed);
}

}  // namespace platform
