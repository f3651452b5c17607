/*
 * Prepares the data folder, then opens the credential store before the preference store, because
 * the second is handed a reference to the first. On failure the result is nullopt, and a store
 * already opened is released by its unique_ptr.
 */
#include "platform/store/open_stores.h"

#include <system_error>

#include <spdlog/spdlog.h>

#include "platform/store/sodium_credential_store.h"
#include "platform/store/sqlite_pref_store.h"

namespace platform {

std::optional<Stores> openStores(const std::filesystem::path& dataDir) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(dataDir, error)) {
        // create_directories also returns false, without an error, when the folder has appeared
        // meanwhile; only a real error stops the start.
        if (!fs::create_directories(dataDir, error) && error) {
            spdlog::error("cannot create data folder {}: {}", dataDir.string(), error.message());
            return std::nullopt;
        }
        fs::permissions(dataDir, fs::perms::owner_all, fs::perm_options::replace, error);
    }

    Stores stores;
    stores.credentials =
        SodiumCredentialStore::open(dataDir / kCredentialsFileName, dataDir / kCredentialKeyFileName);
    if (!stores.credentials) return std::nullopt;
    stores.prefs = SqlitePrefStore::open(dataDir / kPrefsFileName, *stores.credentials);
    if (!stores.prefs) return std::nullopt;
    return stores;
}

}  // namespace platform
