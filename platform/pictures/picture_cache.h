#pragma once
// Downloaded picture files kept on disk between runs, so a start after the first shows its
// pictures from the disk and asks the shop only whether they changed (If-None-Match),
// once their age passes the max-age the shop gave.
//
// One file per address in one folder, least recently used out beyond a byte bound. The
// folder is opened without following a link, and every entry is opened, replaced and
// removed through that folder's descriptor without following links: whatever a link in
// the folder points at is never read, written or removed. Entries carry their address, a
// length and a checksum, so a cut or damaged file reads as absent and is dropped.
//
// Not thread-safe: the picture fetcher's thread is its only user.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/net/transport.h"

namespace platform::pictures {

class PictureCache {
public:
    struct Entry {
        std::string body;
        std::string etag;
        std::string lastModified;
        double storedAt = 0;  // seconds of `now`: when it was fetched or last confirmed
        double maxAge = 0;    // seconds it may be shown without asking
        bool fresh(double now) const { return now >= storedAt && now - storedAt < maxAge; }
    };
    using Now = std::function<double()>;  // wall-clock seconds; tests pass their own

    // The folder is made (mode 0700) when missing. A folder that cannot be opened, or is a
    // link, leaves the cache off: every lookup misses and nothing is stored.
    PictureCache(std::filesystem::path folder, std::uint64_t maxBytes, Now now = {});
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    bool usable() const { return dir_ >= 0; }
    // The entry for `url`, marked as just used; nothing when absent or damaged.
    std::optional<Entry> find(const std::string& url);
    // Keeps a 2xx reply (unless it says no-store), then removes the least recently used
    // entries beyond the bound. A file larger than the bound is not kept.
    void store(const std::string& url, const HttpResult& reply);
    // A 304 for `url` asked with the validators of `asked`: the kept file's age starts
    // again, with the max-age the reply gives, if any.
    void confirmed(const std::string& url, const Entry& asked, const HttpResult& reply);
    // The request lines that ask whether `entry` changed.
    static void addValidators(HttpRequest& request, const Entry& entry);

    std::uint64_t bytes() const { return total_; }
    double now() const;

private:
    struct Known {
        std::uint64_t size = 0;
        std::int64_t usedNs = 0;  // the file's modification time, moved on each use
    };
    void scan();
    void write(const std::string& name, const std::string& url, const Entry& entry);
    void evict(const std::string& keep);
    void forget(const std::string& name);  // removes a regular file of that name
    std::int64_t nextUse();

    int dir_ = -1;
    std::uint64_t maxBytes_;
    Now now_;
    std::unordered_map<std::string, Known> known_;  // file name -> size, last use
    std::uint64_t total_ = 0;
    std::uint64_t tmpSerial_ = 0;
    std::int64_t lastUseNs_ = 0;
};

// The max-age a reply gives ("Cache-Control: max-age=N"), 0 for none or no-cache.
double maxAgeOf(const HttpResult& reply);

}  // namespace platform::pictures
