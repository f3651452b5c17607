#pragma once
// The bundles kept on disk between runs. An entry is one downloaded archive, known by
// the address it came from (without its query part) and either a version number or a
// content hash, with the time it was last used. Every folder holds one archive file and
// one small record per entry; a record that cannot be read drops its entry.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/bundle_format/manifest.h"

namespace platform::bundles {

struct CacheKey {
    std::string url;  // the query part is dropped on construction
    bool byHash = false;
    std::uint32_t version = 0;
    Hash128 hash;

    static CacheKey ofVersion(const std::string& url, std::uint32_t version);
    static CacheKey ofHash(const std::string& url, const Hash128& hash);
    // A file-name-safe id of the whole key.
    std::string id() const;
};

// The address up to its first "?" or "#".
std::string withoutQuery(const std::string& url);

class BundleCache {
public:
    // `now` gives wall-clock seconds; tests move it by hand.
    BundleCache(std::filesystem::path folder, std::function<double()> now);

    // The primary folder exists and can be written.
    bool ready() const { return ready_; }
    // One more folder to look in and to clear; new entries still go to the first one.
    bool addFolder(const std::filesystem::path& folder);
    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    bool isCached(const CacheKey& key) const;
    // The archive of an entry, marking it used now.
    std::optional<std::filesystem::path> use(const CacheKey& key);
    // Where a download for `key` may land before it is stored (inside the primary folder).
    std::filesystem::path incomingPath(const CacheKey& key);
    // Moves a downloaded archive into the cache as the entry for `key`.
    bool store(const CacheKey& key, const std::filesystem::path& downloaded);
    void drop(const CacheKey& key);
    // Deletes every entry not used within the last `expirationSeconds`, in every folder.
    bool clear(double expirationSeconds);
    bool clearAll();
    std::size_t entryCount() const;

private:
    struct Found {
        std::filesystem::path archive, record;
    };
    std::optional<Found> find(const CacheKey& key) const;
    bool writeRecord(const std::filesystem::path& record, const CacheKey& key, double lastUsed);
    std::vector<std::filesystem::path> folders_;
    std::function<double()> now_;
    bool ready_ = false;
    std::uint64_t incoming_ = 0;
};

}  // namespace platform::bundles
