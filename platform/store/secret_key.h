#pragma once
// The 32-byte key that encrypts the credentials, held in guarded memory that is wiped
// when it is freed, and the private key file it lives in.
#include <cstddef>
#include <filesystem>
#include <optional>

namespace platform {

class SecretKey {
public:
    static constexpr std::size_t kSize = 32;

    // Reads the key file, or creates it with a fresh random key when it does not exist.
    // Fails closed (nullopt, logged) when the file is not a regular file owned by this
    // user, can be read by anyone else, or does not hold exactly kSize bytes: such a key
    // may be known to others, and silently replacing it would hide the problem.
    static std::optional<SecretKey> loadOrCreate(const std::filesystem::path& file);

    SecretKey(SecretKey&& other) noexcept;
    SecretKey& operator=(SecretKey&& other) noexcept;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    ~SecretKey();

    const unsigned char* bytes() const { return bytes_; }
    // True when loadOrCreate made a new key, so any secret stored before is unreadable.
    bool isNew() const { return isNew_; }

private:
    SecretKey();

    unsigned char* bytes_ = nullptr;
    bool isNew_ = false;
};

// Starts libsodium once for the process; false when it cannot start.
bool sodiumReady();

}  // namespace platform
