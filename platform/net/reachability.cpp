/*
 * Decides whether the device has a usable network by walking the interface list, without
 * contacting a server. SystemReachability repeats that walk only when its last answer has grown
 * too old, and ForcedReachability stands in front of it so that a setting can answer without a
 * probe. makeReachability() stacks the two. The cached answer has no lock, so calls from several
 * threads need one outside.
 */
#include "platform/net/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <cstring>

namespace platform {
namespace {

bool usableAddress(const sockaddr* address) {
    if (address == nullptr) return false;
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        // Copied rather than cast, so the alignment of the generic sockaddr does not matter.
        std::memcpy(&v4, address, sizeof v4);
        return (ntohl(v4.sin_addr.s_addr) >> 16) != 0xA9FE;  // 169.254/16: no DHCP answer yet
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        return !IN6_IS_ADDR_LINKLOCAL(&v6.sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
    }
    return false;  // AF_PACKET and friends: a link without an address
}

bool probeInterfaces() {
    ifaddrs* list = nullptr;
    // A failed query counts as unreachable, and there is no list to free.
    if (getifaddrs(&list) != 0) return false;
    const bool answer = hasExternalInterface(list);
    freeifaddrs(list);
    return answer;
}

}  // namespace

bool hasExternalInterface(const ifaddrs* interfaces) {
    // Both bits must be set: an interface can be switched up while its link is not running.
    constexpr unsigned wanted = IFF_UP | IFF_RUNNING;
    for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
        if ((i->ifa_flags & wanted) != wanted || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
        if (usableAddress(i->ifa_addr)) return true;
    }
    return false;
}

SystemReachability::SystemReachability(std::chrono::milliseconds cacheFor, Probe probe, Now now)
    : cacheFor_(cacheFor),
      probe_(probe ? std::move(probe) : Probe(probeInterfaces)),
      now_(now ? std::move(now) : Now(std::chrono::steady_clock::now)) {}

bool SystemReachability::reachable() {
    const auto now = now_();
    // With the default of 1000 ms, a probe at t = 0 serves the calls before t = 1000 ms; the call
    // at 1000 ms probes again.
    if (!checkedAt_ || now - *checkedAt_ >= cacheFor_) {
        const bool answer = probe_();
        // The first answer has no predecessor to differ from, so it is not logged.
        if (checkedAt_ && answer != answer_) spdlog::info("network {}", answer ? "reachable" : "unreachable");
        answer_ = answer;
        checkedAt_ = now;
    }
    return answer_;
}

ReachabilityMode parseReachabilityMode(std::string_view setting) {
    if (setting == "on") return ReachabilityMode::On;
    if (setting == "off") return ReachabilityMode::Off;
    if (setting != "auto" && !setting.empty()) {
        spdlog::warn("unknown reachability setting \"{}\", using auto", setting);
    }
    return ReachabilityMode::Auto;
}

ForcedReachability::ForcedReachability(std::unique_ptr<Reachability> inner, ReachabilityMode mode)
    : inner_(std::move(inner)), mode_(mode) {}

bool ForcedReachability::reachable() {
    switch (mode_) {
        case ReachabilityMode::On: return true;
        case ReachabilityMode::Off: return false;
        case ReachabilityMode::Auto: break;
    }
    // Without an inner object, Auto reads as unreachable.
    return inner_ && inner_->reachable();
}

std::unique_ptr<Reachability> makeReachability(std::string_view setting) {
    return std::make_unique<ForcedReachability>(std::make_unique<SystemReachability>(),
                                                parseReachabilityMode(setting));
}

}  // namespace platform
