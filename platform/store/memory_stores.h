#pragma once
// In-memory stores for unit tests: the same kind rules as the real store, no files.
#include <map>
#include <string>

#include "platform/store/pref_store.h"
#include "platform/store/pref_values.h"

namespace platform {

class MemoryCredentialStore final : public CredentialStore {
public:
    std::string get(std::string_view key) override;
    void set(std::string_view key, std::string_view value) override;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

class MemoryPrefStore final : public PrefStore {
public:
    // Keeps the credential keys with the others.
    MemoryPrefStore() = default;
    // Routes "password" and "verifynumber" to `credentials` like the real store does;
    // `credentials` must outlive this store.
    explicit MemoryPrefStore(CredentialStore& credentials) : credentials_(&credentials) {}

    std::string getString(std::string_view key) override;
    void setString(std::string_view key, std::string_view value) override;
    std::int32_t getInt(std::string_view key) override;
    void setInt(std::string_view key, std::int32_t value) override;
    void flush() override {}

private:
    CredentialStore* credentials_ = nullptr;
    PrefValues values_;
};

}  // namespace platform
