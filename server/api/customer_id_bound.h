#pragma once
// Most endpoints act on the customer whose id the form names, with no other proof, so
// whoever tries ids in turn reaches every customer. This bounds how many different
// customer ids one client address may name within a window; a phone names its own
// customer, and a few more after logins on it. Kept in memory, per process: the
// window is short and the bound is a brake on probing, not a record.
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace shop::api {

class CustomerIdBound {
public:
    // `perAddress` different ids per `windowSeconds`; at most `maxAddresses` addresses
    // are followed, the longest quiet forgotten first, so the memory stays bounded.
    CustomerIdBound(int perAddress, std::int64_t windowSeconds = 600, std::size_t maxAddresses = 100'000);

    // Whether `client` may name `id` at `now` (seconds); a yes is remembered. An id the
    // address named within the window is always allowed again.
    bool admit(const std::string& client, const std::string& id, std::int64_t now);

private:
    struct Named {
        std::vector<std::pair<std::size_t, std::int64_t>> ids;  // hash of the id (ids may be long), last named
        std::list<std::string>::iterator recency;
    };

    std::mutex mutex_;
    int perAddress_;
    std::int64_t window_;
    std::size_t maxAddresses_;
    std::unordered_map<std::string, Named> byAddress_;
    std::list<std::string> recency_;  // addresses, the most recently active first
};

}  // namespace shop::api
