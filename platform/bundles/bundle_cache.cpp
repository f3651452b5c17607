/*
 * Keeps downloaded archives on disk as pairs of files named after a hash of their key: the archive
 * and a small JSON record with its last-use time. A download lands at incomingPath, and store
 * renames it into the first folder and writes the record. An entry counts as present only when
 * both files exist; use renews the time that clear later compares with its cutoff. Further folders
 * are searched, dropped from and cleared like the first, but receive no new archives.
 */
#include "platform/bundles/bundle_cache.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace platform::bundles {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {
constexpr const char* kArchiveExt = ".bundle";
constexpr const char* kRecordExt = ".entry";
constexpr const char* kIncoming = "incoming";
}  // namespace

// With neither mark in the address find_first_of gives npos, and substr keeps all of it.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

CacheKey CacheKey::ofVersion(const std::string& url, std::uint32_t version) {
    CacheKey k;
    k.url = withoutQuery(url);
    k.version = version;
    return k;
}

CacheKey CacheKey::ofHash(const std::string& url, const Hash128& hash) {
    CacheKey k;
    k.url = withoutQuery(url);
    k.byHash = true;
    k.hash = hash;
    return k;
}

std::string CacheKey::id() const {
    // The words "hash" and "version" keep the two sorts of key apart; version 7 hashes the
    // address, a line feed and "version 7". Changing this text changes the ids, and entries
    // already on disk would no longer be found.
    std::string text = url + (byHash ? "\nhash " + hash.hex() : "\nversion " + std::to_string(version));
    unsigned char out[16];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
    // 16 bytes make 32 digits, plus the closing zero.
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

BundleCache::BundleCache(fs::path folder, std::function<double()> now) : now_(std::move(now)) {
    // sodium_init returns 1 when it was already done, so only a negative result is a failure. In
    // that case folders_ stays empty, and incomingPath, which takes the first folder, must not be
    // called: ask ready() first.
    if (sodium_init() < 0) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Nothing inside the cache is followed: an "incoming" that is a link (or a file) is
    // removed itself, never emptied into whatever it points to.
    const fs::path incoming = folder / kIncoming;
    if (auto st = fs::symlink_status(incoming, ec); fs::exists(st) && !fs::is_directory(st)) {
        spdlog::warn("bundle cache: {} is not a folder; it is replaced by one", incoming.string());
        fs::remove(incoming, ec);
    }
    fs::create_directory(incoming, ec);
    // An existing folder is no error for create_directory. symlink_status looks at the name
    // itself, so a link still standing there does not pass for a folder.
    ready_ = !ec && fs::is_directory(fs::symlink_status(incoming, ec)) && fs::is_directory(folder, ec);
    if (!ready_) spdlog::error("bundle cache folder {} cannot be made", folder.string());
    folders_.push_back(std::move(folder));
    // Half-finished downloads of an earlier run are of no use (removing a link removes the link).
    if (ready_)
        for (const auto& e : fs::directory_iterator(incoming, ec)) fs::remove(e.path(), ec);
}

bool BundleCache::addFolder(const fs::path& folder) {
    for (const auto& f : folders_)
        if (fs::weakly_canonical(f) == fs::weakly_canonical(folder)) return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return false;
    folders_.push_back(folder);
    return true;
}

std::optional<BundleCache::Found> BundleCache::find(const CacheKey& key) const {
    const std::string id = key.id();
    for (const auto& f : folders_) {
        Found found{f / (id + kArchiveExt), f / (id + kRecordExt)};
        std::error_code ec;
        // A link is no entry, wherever it points.
        if (fs::is_regular_file(fs::symlink_status(found.archive, ec)) &&
            fs::is_regular_file(fs::symlink_status(found.record, ec)))
            return found;
    }
    return std::nullopt;
}

bool BundleCache::isCached(const CacheKey& key) const { return find(key).has_value(); }

bool BundleCache::writeRecord(const fs::path& record, const CacheKey& key, double lastUsed) {
    json j = {{"url", key.url}, {"lastUsed", lastUsed}};
    if (key.byHash)
        j["hash"] = key.hash.hex();
    else
        j["version"] = key.version;
    fs::path part = record;
    // The record is written under a side name and then renamed, so a failed write leaves the old
    // record whole. The side file's extension is ".part", so clear and entryCount pass over it.
    part += ".part";
    std::error_code gone;
    fs::remove(part, gone);  // never written through a link left at that name
    {
        // The block closes the stream before the rename; the flush inside it catches a full disk
        // while the old record is still in place.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << j.dump();
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(part, record, ec);
    return !ec;
}

std::optional<fs::path> BundleCache::use(const CacheKey& key) {
    auto found = find(key);
    if (!found) return std::nullopt;
    // The result is ignored on purpose of the lookup: if the time cannot be written the archive is
    // still good to use, and merely looks older to clear.
    writeRecord(found->record, key, now_());
    return found->archive;
}

fs::path BundleCache::incomingPath(const CacheKey& key) {
    // The counter gives two downloads of the same key different files. It may start again from
    // zero in each run because the constructor empties the folder.
    return folders_[0] / kIncoming / (key.id() + "-" + std::to_string(++incoming_));
}

bool BundleCache::store(const CacheKey& key, const fs::path& downloaded) {
    if (!ready_) return false;
    const std::string id = key.id();
    drop(key);  // an entry of the same key in another folder would shadow this one
    std::error_code ec;
    // The archive goes in before its record. If the run ends in between, find does not see the
    // entry, and clear removes the archive as one without a record.
    fs::rename(downloaded, folders_[0] / (id + kArchiveExt), ec);
    if (ec) return false;
    return writeRecord(folders_[0] / (id + kRecordExt), key, now_());
}

void BundleCache::drop(const CacheKey& key) {
    const std::string id = key.id();
    std::error_code ec;
    for (const auto& f : folders_) {
        // The record goes first, so an interrupted drop leaves no entry that find would accept.
        // Removing a file that is not there is no error.
        fs::remove(f / (id + kRecordExt), ec);
        fs::remove(f / (id + kArchiveExt), ec);
    }
}

bool BundleCache::clear(double expirationSeconds) {
    // With now at 1000 and 300 seconds allowed the cutoff is 700: an entry last used at 700 stays,
    // one at 699 goes.
    const double cutoff = now_() - expirationSeconds;
    bool ok = true;
    for (const auto& f : folders_) {
        std::error_code ec;
        // Names are gathered first and deleted afterwards, so the folder does not change under the
        // iterator.
        std::vector<fs::path> doomed;
        for (const auto& e : fs::directory_iterator(f, ec)) {
            const auto& p = e.path();
            if (p.extension() == kRecordExt) {
                std::ifstream in(p, std::ios::binary);
                std::stringstream ss;
                ss << in.rdbuf();
                json j = json::parse(ss.str(), nullptr, false);
                auto last = j.is_object() ? j.find("lastUsed") : j.end();
                // A record that is broken, or has no numeric time, counts as not fresh and goes
                // with its archive.
                bool fresh = j.is_object() && last != j.end() && last->is_number() && last->get<double>() >= cutoff;
                if (!fresh) doomed.push_back(p);
            } else if (p.extension() == kArchiveExt) {
                fs::path record = p;
                record.replace_extension(kRecordExt);
                if (!fs::exists(record, ec)) doomed.push_back(p);  // an archive without a record
            }
        }
        if (ec) ok = false;
        for (const auto& p : doomed) {
            // `p` may be a record or a lone archive. For an archive both paths are the same, and
            // the second removal finds nothing, which is no error.
            fs::path archive = p;
            archive.replace_extension(kArchiveExt);
            std::error_code rm;
            fs::remove(archive, rm);
            if (rm) ok = false;
            fs::remove(p, rm);
            if (rm) ok = false;
        }
    }
    return ok;
}

// Goes by extension and does not descend into subfolders, so downloads under way in "incoming" are
// left alone.
bool BundleCache::clearAll() {
    bool ok = true;
    for (const auto& f : folders_) {
        std::error_code ec;
        std::vector<fs::path> doomed;
        for (const auto& e : fs::directory_iterator(f, ec))
            if (e.path().extension() == kRecordExt || e.path().extension() == kArchiveExt) doomed.push_back(e.path());
        // A folder that no longer exists counts as cleared.
        if (ec && fs::exists(f)) ok = false;
        for (const auto& p : doomed) {
            fs::remove(p, ec);
            if (ec) ok = false;
        }
    }
    return ok;
}

std::size_t BundleCache::entryCount() const {
    std::size_t n = 0;
    for (const auto& f : folders_) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(f, ec))
            if (e.path().extension() == kRecordExt) ++n;
    }
    return n;
}

}  // namespace platform::bundles
