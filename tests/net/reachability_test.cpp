#include "platform/net/reachability.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <deque>

#include "tests/support/fake_reachability.h"

namespace {

// A hand-made interface list in the shape getifaddrs() returns.
class InterfaceList {
public:
    // Returns the list itself so that calls chain. IPv4 is tried before IPv6, and the family is
    // set only when inet_pton returns 1, so text that is neither leaves the family at zero.
    InterfaceList& add(const char* name, unsigned flags, const char* address) {
        auto& node = nodes_.emplace_back();
        // The name is not copied, so the string must outlive the list; the cases pass literals.
        node.entry.ifa_name = const_cast<char*>(name);
        node.entry.ifa_flags = flags;
        if (address == nullptr) {
            // AF_PACKET is the Linux family of link-layer entries: the node has an address
            // pointer, but no IP address behind it.
            node.storage.ss_family = AF_PACKET;
        } else if (inet_pton(AF_INET, address, &reinterpret_cast<sockaddr_in&>(node.storage).sin_addr) == 1) {
            node.storage.ss_family = AF_INET;
        } else if (inet_pton(AF_INET6, address, &reinterpret_cast<sockaddr_in6&>(node.storage).sin6_addr) == 1) {
            node.storage.ss_family = AF_INET6;
        }
        return *this;
    }
    // Links the nodes where they are now (the list may have been copied).
    const ifaddrs* head() {
        // add() returns a reference, so the case table copies each chained list out of a temporary
        // that then dies. Pointers set in add() would still point into that temporary, which is
        // why they are written here on each call.
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            nodes_[i].entry.ifa_addr = reinterpret_cast<sockaddr*>(&nodes_[i].storage);
            nodes_[i].entry.ifa_next = i + 1 < nodes_.size() ? &nodes_[i + 1].entry : nullptr;
        }
        return nodes_.empty() ? nullptr : &nodes_.front().entry;
    }

private:
    struct Node {
        ifaddrs entry{};
        sockaddr_storage storage{};
    };
    std::deque<Node> nodes_;  // stable addresses
};

// IFF_UP says the interface is enabled, IFF_RUNNING that it is operational; the no-carrier row
// sets only the first.
constexpr unsigned kUpRunning = IFF_UP | IFF_RUNNING;

TEST(Reachability, NeedsAnAddressedNonLoopbackInterfaceThatIsUpAndRunning) {
    struct Case {
        const char* what;
        InterfaceList list;
        bool reachable;
    };
    Case cases[] = {
        {"nothing", InterfaceList{}, false},
        {"loopback only", InterfaceList{}.add("lo", kUpRunning | IFF_LOOPBACK, "127.0.0.1").add("lo", kUpRunning | IFF_LOOPBACK, "::1"), false},
        {"wifi with IPv4", InterfaceList{}.add("lo", kUpRunning | IFF_LOOPBACK, "127.0.0.1").add("wlan0", kUpRunning, "192.168.1.20"), true},
        {"wifi with a global IPv6 only", InterfaceList{}.add("wlan0", kUpRunning, "2001:db8::5"), true},
        {"up but no carrier", InterfaceList{}.add("eth0", IFF_UP, "192.168.1.20"), false},
        {"link without address", InterfaceList{}.add("eth0", kUpRunning, nullptr), false},
        {"link-local IPv6 only", InterfaceList{}.add("eth0", kUpRunning, "fe80::1"), false},
        {"self-assigned IPv4 only", InterfaceList{}.add("eth0", kUpRunning, "169.254.3.4"), false},
        {"one good among bad", InterfaceList{}.add("eth0", IFF_UP, "10.0.0.2").add("eth0", kUpRunning, nullptr).add("usb0", kUpRunning, "10.0.0.3"), true},
    };
    // Not a const reference, because head() rewrites the links inside the list.
    for (auto& c : cases) EXPECT_EQ(platform::hasExternalInterface(c.list.head()), c.reachable) << c.what;
}

TEST(Reachability, AsksTheSystemAtMostOncePerCachePeriod) {
    int probes = 0;
    bool network = true;
    auto now = std::chrono::steady_clock::time_point{};
    // The probe and the clock capture by reference, so the test can change the network and the
    // time between calls.
    platform::SystemReachability reachability(
        std::chrono::milliseconds(1000), [&] { ++probes; return network; }, [&] { return now; });

    EXPECT_TRUE(reachability.reachable());
    network = false;
    now += std::chrono::milliseconds(999);
    EXPECT_TRUE(reachability.reachable());  // still the cached answer
    EXPECT_EQ(probes, 1);
    // 999 ms is still inside the 1000 ms period. This step makes the age exactly 1000, which
    // already counts as expired, so the second probe runs and sees the lost network.
    now += std::chrono::milliseconds(1);
    EXPECT_FALSE(reachability.reachable());
    EXPECT_EQ(probes, 2);
}

TEST(Reachability, SettingForcesOrDefers) {
    EXPECT_EQ(platform::parseReachabilityMode("auto"), platform::ReachabilityMode::Auto);
    EXPECT_EQ(platform::parseReachabilityMode("on"), platform::ReachabilityMode::On);
    EXPECT_EQ(platform::parseReachabilityMode("off"), platform::ReachabilityMode::Off);
    // Text that is not a known mode falls back to Auto instead of failing.
    EXPECT_EQ(platform::parseReachabilityMode("ON!"), platform::ReachabilityMode::Auto);

    // Both inner answers are tried, so On and Off are each seen to override an inner answer that
    // disagrees.
    for (const bool inner : {false, true}) {
        auto fake = std::make_unique<testing_support::FakeReachability>(inner);
        // Taken before the move, since ownership then passes to the wrapper; the pointer is good
        // only while automatic lives.
        auto* seen = fake.get();
        platform::ForcedReachability automatic(std::move(fake), platform::ReachabilityMode::Auto);
        EXPECT_EQ(automatic.reachable(), inner);
        EXPECT_EQ(seen->queries(), 1);
        EXPECT_TRUE(platform::ForcedReachability(std::make_unique<testing_support::FakeReachability>(inner),
                                                 platform::ReachabilityMode::On).reachable());
        EXPECT_FALSE(platform::ForcedReachability(std::make_unique<testing_support::FakeReachability>(inner),
                                                  platform::ReachabilityMode::Off).reachable());
    }
    // These two give the same answer whatever network the test machine has; auto would depend on
    // it.
    EXPECT_TRUE(platform::makeReachability("on")->reachable());
    EXPECT_FALSE(platform::makeReachability("off")->reachable());
}

}  // namespace
