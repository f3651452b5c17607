#pragma once
// Credentials encrypted at rest: each value is sealed with XChaCha20-Poly1305 under a
// fresh random nonce, bound to its key name, and stored in its own SQLite file. The
// encryption key lives in a separate file that only its owner can read.
#include <filesystem>
#include <memory>

#include "platform/store/pref_store.h"
#include "platform/store/secret_key.h"
#include "platform/store/secret_table.h"

namespace platform {

class SodiumCredentialStore final : public CredentialStore {
public:
    SodiumCredentialStore(SecretKey key, SecretTable table);
    // Null (logged) when libsodium cannot start, the key file is refused (see
    // SecretKey::loadOrCreate) or the secrets file cannot be opened.
    static std::unique_ptr<SodiumCredentialStore> open(const std::filesystem::path& secretsFile,
                                                       const std::filesystem::path& keyFile);

    // "" for a key never written and for a value that fails authentication (logged).
    std::string get(std::string_view key) override;
    // A value that cannot be stored is logged by key name and dropped.
    void set(std::string_view key, std::string_view value) override;

private:
    SecretKey key_;
    SecretTable table_;
};

}  // namespace platform
