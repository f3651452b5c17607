// Behind a reverse proxy every connection comes from the proxy: the per-address bounds
// then count the client the proxy forwards, for proxies the shop trusts and no others.
#include "http/http_server.h"
#include "server_fixture.h"
#include "tests/support/raw_client.h"

namespace shop::test {
namespace {

using namespace std::chrono_literals;

TEST(ForwardedFor, TheClientIsTheRightmostAddressNoTrustedProxyAppended) {
    const std::vector<std::string> trusted{"10.0.0.1", "10.0.0.2", "::1"};
    struct Case {
        const char* header;
        const char* client;
    };
    const Case cases[] = {
        {"", "10.0.0.1"},                                  // none: the proxy itself
        {"203.0.113.7", "203.0.113.7"},
        {"198.51.100.1, 203.0.113.7", "203.0.113.7"},      // what the client wrote itself is not believed
        {"198.51.100.1,203.0.113.7, 10.0.0.2", "203.0.113.7"},  // through two trusted proxies
        {"10.0.0.2, 10.0.0.1", "10.0.0.2"},                // all trusted: the leftmost
        {" 2001:db8::5 ", "2001:db8::5"},
        {"[2001:db8::5]", "2001:db8::5"},
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"203.0.113.7, ::1", "203.0.113.7"},
        {"203.0.113.7, unknown", "10.0.0.1"},              // not an address: nothing to the left is believed
        {"203.0.113.7, ", "10.0.0.1"},
        {"203.0.113.7:4711", "10.0.0.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(http::forwardedClient(c.header, "10.0.0.1", trusted), c.client) << c.header;
}

class BehindAProxy : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        options_.trusted_proxies = {"127.0.0.2"};
        options_.customer_ids_per_address = 2;
        options_.max_connections_per_address = 2;
        restart();
    }
    // "/get_cart" naming customer `id`, from `peer` with `forwardedFor` (none when empty); its status.
    std::string cartFrom(const std::string& peer, const std::string& forwardedFor, int id) {
        httplib::Client cli("127.0.0.1", server_->port());
        cli.set_interface(peer);
        httplib::Headers headers;
        if (!forwardedFor.empty()) headers.emplace("X-Forwarded-For", forwardedFor);
        auto res = cli.Post("/api/get_cart", headers, clientForm({{"user_id", std::to_string(id)}, {"limit", ""}, {"offset", ""}}),
                            "application/x-www-form-urlencoded");
        return res ? Json::parse(res->body, nullptr, false).value("status", "unreadable") : "no answer";
    }
};

TEST_F(BehindAProxy, BoundsCountTheForwardedClientOfATrustedProxyOnly) {
    // Through the trusted proxy: two clients, each with its own bound of two customer ids.
    EXPECT_EQ(cartFrom("127.0.0.2", "203.0.113.7", 1001), "403");
    EXPECT_EQ(cartFrom("127.0.0.2", "203.0.113.7", 1002), "403");
    EXPECT_EQ(cartFrom("127.0.0.2", "203.0.113.7", 1003), "429");
    EXPECT_EQ(cartFrom("127.0.0.2", "203.0.113.8", 1003), "403");
    // A client that writes another address before its own is still itself.
    EXPECT_EQ(cartFrom("127.0.0.2", "198.51.100.1, 203.0.113.7", 1004), "429");

    // An untrusted peer's header is not believed: all its calls count as its own.
    EXPECT_EQ(cartFrom("127.0.0.3", "203.0.113.20", 1001), "403");
    EXPECT_EQ(cartFrom("127.0.0.3", "203.0.113.21", 1002), "403");
    EXPECT_EQ(cartFrom("127.0.0.3", "203.0.113.22", 1003), "429");

    // The proxy holds more connections than one address may; another peer does not.
    std::vector<std::unique_ptr<testing_support::RawClient>> proxy, other;
    for (int i = 0; i < 4; ++i) {
        proxy.push_back(std::make_unique<testing_support::RawClient>("127.0.0.2", server_->port()));
        other.push_back(std::make_unique<testing_support::RawClient>("127.0.0.4", server_->port()));
        ASSERT_TRUE(proxy.back()->send("P") && other.back()->send("P"));
    }
    EXPECT_FALSE(proxy.back()->closedByPeer(300ms));
    EXPECT_TRUE(other.back()->closedByPeer(2s));
}

}  // namespace
}  // namespace shop::test
