/*
 * Keeps preferences and credentials in maps that live no longer than the objects. With a
 * credential store attached, text under a credential key goes to that store and the rest to the
 * PrefValues map; without one, everything lands in the map.
 */
#include "platform/store/memory_stores.h"

#include "platform/store/credential_keys.h"

namespace platform {

std::string MemoryCredentialStore::get(std::string_view key) {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

void MemoryCredentialStore::set(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
}

std::string MemoryPrefStore::getString(std::string_view key) {
    if (credentials_ && isCredentialKey(key)) return credentials_->get(key);
    return values_.text(key);
}

void MemoryPrefStore::setString(std::string_view key, std::string_view value) {
    if (credentials_ && isCredentialKey(key)) {
        credentials_->set(key, value);
        return;
    }
    values_.set(key, std::string(value));
}

std::int32_t MemoryPrefStore::getInt(std::string_view key) {
    // Credentials are text, so an integer read gives 0, as PrefValues does for a key of the other
    // kind.
    if (credentials_ && isCredentialKey(key)) return 0;
    return values_.integer(key);
}

void MemoryPrefStore::setInt(std::string_view key, std::int32_t value) {
    if (credentials_ && isCredentialKey(key)) return;
    values_.set(key, value);
}

}  // namespace platform
