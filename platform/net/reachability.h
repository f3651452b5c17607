#pragma once
// Network reachability: the real answer from the interface list, and a setting that
// can force it on or off (useful on desktops whose interfaces say little).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/net/transport.h"

struct ifaddrs;

namespace platform {

// True when some interface other than loopback is up and running and carries an
// IPv4 address or a routable IPv6 address (link-local addresses alone reach nothing).
bool hasExternalInterface(const ifaddrs* interfaces);

class SystemReachability final : public Reachability {
public:
    using Probe = std::function<bool()>;
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    // The answer is cached for cacheFor so asking every frame stays cheap.
    explicit SystemReachability(std::chrono::milliseconds cacheFor = std::chrono::milliseconds(1000),
                                Probe probe = {}, Now now = {});
    bool reachable() override;

private:
    std::chrono::milliseconds cacheFor_;
    Probe probe_;
    Now now_;
    std::optional<std::chrono::steady_clock::time_point> checkedAt_;
    bool answer_ = false;
};

enum class ReachabilityMode { Auto, On, Off };

// "auto", "on" or "off"; anything else reads as "auto" (and is logged).
ReachabilityMode parseReachabilityMode(std::string_view setting);

class ForcedReachability final : public Reachability {
public:
    ForcedReachability(std::unique_ptr<Reachability> inner, ReachabilityMode mode);
    bool reachable() override;

private:
    std::unique_ptr<Reachability> inner_;
    ReachabilityMode mode_;
};

// The app's reachability for a setting value: the system's, possibly forced.
std::unique_ptr<Reachability> makeReachability(std::string_view setting);

}  // namespace platform
