/*
 * Bounds how many ids each address may name within a window, under one mutex. The map and the
 * recency list hold the same addresses and must change together.
 */
#include "api/customer_id_bound.h"

#include <algorithm>
#include <functional>

namespace shop::api {

CustomerIdBound::CustomerIdBound(int perAddress, std::int64_t windowSeconds, std::size_t maxAddresses)
    : perAddress_(std::max(1, perAddress)), window_(windowSeconds), maxAddresses_(std::max<std::size_t>(1, maxAddresses)) {}

bool CustomerIdBound::admit(const std::string& client, const std::string& id, std::int64_t now) {
    std::lock_guard lock(mutex_);
    auto it = byAddress_.find(client);
    if (it == byAddress_.end()) {
        // maxAddresses_ is at least 1, so a full map guarantees that back() exists; its key is
        // used before the node goes.
        if (byAddress_.size() >= maxAddresses_) {
            byAddress_.erase(recency_.back());
            recency_.pop_back();
        }
        recency_.push_front(client);
        it = byAddress_.emplace(client, Named{{}, recency_.begin()}).first;
    } else {
        // Splicing moves the node without invalidating the stored iterator.
        recency_.splice(recency_.begin(), recency_, it->second.recency);
    }
    auto& ids = it->second.ids;
    std::erase_if(ids, [&](const auto& named) { return named.second <= now - window_; });
    const std::size_t key = std::hash<std::string>{}(id);
    auto known = std::find_if(ids.begin(), ids.end(), [&](const auto& named) { return named.first == key; });
    // Naming a known id restarts its window.
    if (known != ids.end()) {
        known->second = now;
        return true;
    }
    if (static_cast<int>(ids.size()) >= perAddress_) return false;
    ids.emplace_back(key, now);
    return true;
}

}  // namespace shop::api
