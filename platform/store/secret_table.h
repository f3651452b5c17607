#pragma once
// The credentials file: one row per key with the nonce and the sealed value. It never
// holds a value in the clear.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/sqlite_handle.h"

namespace platform {

struct SealedSecret {
    std::string nonce;
    std::string box;  // ciphertext followed by its authentication tag
};

class SecretTable {
public:
    static std::optional<SecretTable> open(const std::filesystem::path& file);

    std::optional<SealedSecret> read(std::string_view key);
    // Each write is its own transaction: there is no flush for credentials.
    bool write(std::string_view key, const SealedSecret& secret);
    bool clear();

private:
    SecretTable() = default;

    sqlite::Database db_;  // declared first: the statements must be finalised before it closes
    sqlite::Statement select_;
    sqlite::Statement upsert_;
    sqlite::Statement clear_;
};

}  // namespace platform
