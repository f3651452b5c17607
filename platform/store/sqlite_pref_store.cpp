/*
 * Routes each access by its key: credential keys go to the CredentialStore, the others to values
 * loaded from the table once, at construction. An accepted write changes memory and puts its key
 * in pending_, which flush turns into a single batch for the table.
 */
#include "platform/store/sqlite_pref_store.h"

#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/store/credential_keys.h"

namespace platform {

// values_ loads through table_, which works only because the class declares table_ first; keep
// that order.
SqlitePrefStore::SqlitePrefStore(PrefTable table, CredentialStore& credentials)
    : table_(std::move(table)), credentials_(credentials), values_(table_.loadAll()) {}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::open(const std::filesystem::path& file,
                                                       CredentialStore& credentials) {
    auto table = PrefTable::open(file);
    if (!table) return nullptr;
    return std::make_unique<SqlitePrefStore>(std::move(*table), credentials);
}

// The last chance to save: writes that fail here are lost with the object.
SqlitePrefStore::~SqlitePrefStore() { flush(); }

std::string SqlitePrefStore::getString(std::string_view key) {
    if (isCredentialKey(key)) return credentials_.get(key);
    return values_.text(key);
}

void SqlitePrefStore::setString(std::string_view key, std::string_view value) {
    if (isCredentialKey(key)) {
        credentials_.set(key, value);
        return;
    }
    write(key, std::string(value));
}

std::int32_t SqlitePrefStore::getInt(std::string_view key) {
    // Credential keys hold text only, so their integer reading is the default.
    if (isCredentialKey(key)) return 0;
    return values_.integer(key);
}

void SqlitePrefStore::setInt(std::string_view key, std::int32_t value) {
    if (isCredentialKey(key)) {
        // Never let a secret key reach the plain file, whatever its kind.
        spdlog::warn("integer write to credential key '{}' ignored", key);
        return;
    }
    write(key, value);
}

// Only the key is queued, and only when values_.set returns true. Repeated writes to one key
// therefore leave a single row, carrying the value held at flush time.
void SqlitePrefStore::write(std::string_view key, PrefValue value) {
    if (values_.set(key, std::move(value))) pending_.emplace(key);
}

void SqlitePrefStore::flush() {
    if (pending_.empty()) return;
    // The rows borrow their names from pending_ and their values from values_, so neither may
    // change until writeBatch returns.
    std::vector<std::pair<std::string_view, const PrefValue*>> rows;
    rows.reserve(pending_.size());
    for (const auto& key : pending_) rows.emplace_back(key, values_.find(key));
    std::string why;
    if (!table_.writeBatch(rows, why)) {
        if (!failing_) spdlog::error("preferences not saved ({}); kept in memory and retried at every flush", why);
        failing_ = true;
        return;
    }
    if (failing_) spdlog::info("preferences saved again");
    failing_ = false;
    pending_.clear();
}

}  // namespace platform
