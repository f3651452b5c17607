#pragma once
// Opens the app's preference and credential stores in its data folder.
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/store/pref_store.h"

namespace platform {

// File names inside the data folder.
inline constexpr const char* kPrefsFileName = "prefs.sqlite";
inline constexpr const char* kCredentialsFileName = "credentials.sqlite";
inline constexpr const char* kCredentialKeyFileName = "credentials.key";

struct Stores {
    // Declared first so it is destroyed last: `prefs` hands credential keys to it.
    std::unique_ptr<CredentialStore> credentials;
    std::unique_ptr<PrefStore> prefs;
};

// Creates the folder (owner-only) when missing. nullopt, with the reason logged, when
// a store cannot be opened; the app should not start without its stores rather than
// lose the session or secrets silently.
std::optional<Stores> openStores(const std::filesystem::path& dataDir);

}  // namespace platform
