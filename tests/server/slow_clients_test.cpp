// Slow and greedy clients against the shop as a process: clients that trickle
// their request a byte at a time must not stop it answering everyone else.
// The slow clients come from other loopback addresses (127.0.0.2 and up), as
// they would from other machines.
#include "server_fixture.h"
#include "tests/support/live_shop.h"
#include "tests/support/raw_client.h"

#include <poll.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace shop::test {
namespace {

using namespace std::chrono_literals;
using testing_support::RawClient;

// The request a slow client sends, one byte at a time.
const std::string kTrickled = "POST /api//get_state HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 40\r\n\r\n";

class SlowClients : public ::testing::Test {
protected:
    void TearDown() override {
        shop_.stop(std::chrono::milliseconds(0));
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // `launcher` goes before the program (such as prlimit and its limits).
    void startShop(std::vector<std::string> extra, std::vector<std::string> launcher = {}) {
        dir_ = std::filesystem::temp_directory_path() / ("shop-slow-" + std::to_string(::getpid()) + "-" + std::to_string(++runs_));
        std::filesystem::create_directories(dir_);
        std::vector<std::string> argv = launcher;
        for (const std::string& a : {testing_support::builtProgram("shopserver").string(), std::string("--db"),
                                     (dir_ / "shop.db").string(), std::string("--port"), std::string("0"),
                                     std::string("--api-key"), std::string(kApiKey), std::string("--seed")})
            argv.push_back(a);
        argv.insert(argv.end(), extra.begin(), extra.end());
        ASSERT_TRUE(shop_.start(argv, (dir_ / "shop.log").string()));
        auto line = shop_.readLine(60s);
        ASSERT_TRUE(line && line->rfind("listening on http://127.0.0.1:", 0) == 0) << line.value_or("no line");
        port_ = std::stoi(line->substr(line->rfind(':') + 1));
    }

    // A normal client: a fresh connection from 127.0.0.1 asking for the provinces.
    std::string normalRequest() const {
        httplib::Client cli("127.0.0.1", port_);
        cli.set_connection_timeout(10, 0);
        cli.set_read_timeout(10, 0);
        auto res = cli.Post("/api//get_state", clientForm({}), "application/x-www-form-urlencoded");
        if (!res) return "no answer: " + httplib::to_string(res.error());
        return Json::parse(res->body, nullptr, false).value("status", "unreadable");
    }

    // The shop's peak resident memory so far, in KiB (VmHWM of its /proc status).
    long peakMemoryKiB() const {
        std::ifstream status("/proc/" + std::to_string(shop_.pid()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }

    testing_support::ChildProcess shop_;
    std::filesystem::path dir_;
    int port_ = 0;
    int runs_ = 0;
};

TEST_F(SlowClients, ThreeHundredTricklingClientsDoNotStopTheShop) {
    // Few workers, as a small shop would have: slow sockets must not hold them.
    startShop({"--threads", "4"});
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 300; ++i) {
        slow.push_back(std::make_unique<RawClient>("127.0.0." + std::to_string(2 + i % 10), port_));
        ASSERT_TRUE(slow.back()->connected()) << i;
    }
    // Three rounds of one byte from every slow client, two seconds apart; the shop answers in between.
    for (std::size_t byte = 0; byte < 3; ++byte) {
        for (auto& c : slow) EXPECT_TRUE(c->send(kTrickled.substr(byte, 1)));
        EXPECT_EQ(normalRequest(), "200") << "round " << byte;
        std::this_thread::sleep_for(2s);
    }
    EXPECT_EQ(normalRequest(), "200");
}

TEST_F(SlowClients, ARequestMustArriveWholeWithinItsDeadline) {
    startShop({"--request-deadline-ms", "1000"});
    RawClient slow("127.0.0.2", port_);
    ASSERT_TRUE(slow.connected());
    // A byte every 200 ms keeps any per-read timeout from firing; the deadline counts from the first byte.
    bool closed = false;
    for (std::size_t i = 0; i < 50 && !closed; ++i) {
        if (!slow.send(kTrickled.substr(i, 1))) closed = true;
        else closed = slow.closedByPeer(200ms);
    }
    EXPECT_TRUE(closed) << "a request trickled over 10 s was still being read";
    // A whole request sent at once within the deadline is answered.
    RawClient quick("127.0.0.2", port_);
    std::string body = clientForm({});
    ASSERT_TRUE(quick.send("POST /api//get_state HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body));
    EXPECT_EQ(quick.readSome(10s).substr(0, 12), "HTTP/1.1 200");
}

TEST_F(SlowClients, OneAddressHoldsOnlySoManyConnections) {
    startShop({"--max-connections-per-address", "8"});
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(std::make_unique<RawClient>("127.0.0.3", port_));
        ASSERT_TRUE(held.back()->send("P"));
    }
    RawClient ninth("127.0.0.3", port_);
    EXPECT_TRUE(ninth.closedByPeer(5s)) << "a ninth connection from one address was kept";
    // Other addresses are not affected.
    RawClient other("127.0.0.4", port_);
    EXPECT_TRUE(other.send("P"));
    EXPECT_FALSE(other.closedByPeer(300ms));
    EXPECT_EQ(normalRequest(), "200");
    // A connection that ends frees its place.
    held.pop_back();
    bool admitted = false;
    for (int attempt = 0; attempt < 50 && !admitted; ++attempt) {
        RawClient again("127.0.0.3", port_);
        admitted = again.send("P") && !again.closedByPeer(100ms);
    }
    EXPECT_TRUE(admitted);
}

TEST_F(SlowClients, ANewConnectionMustSendItsFirstByteSoonerThanAWholeRequest) {
    startShop({"--request-deadline-ms", "4000", "--first-byte-deadline-ms", "500"});
    RawClient silent("127.0.0.2", port_);
    RawClient started("127.0.0.2", port_);
    ASSERT_TRUE(started.send("P"));
    EXPECT_TRUE(silent.closedByPeer(2500ms)) << "a connection that sent nothing was held past its first-byte deadline";
    // One that has begun its request has the whole request deadline.
    EXPECT_FALSE(started.closedByPeer(100ms));
    const std::string body = clientForm({});
    EXPECT_TRUE(started.send("OST /api//get_state HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n" + body));
    EXPECT_EQ(started.readSome(5s).substr(0, 12), "HTTP/1.1 200");
}

// Many idle connections from a few addresses, each address under its own bound: the
// shop stays open to a newcomer, under a descriptor limit below what they hold (raised
// to the hard limit at start), and under a hard limit below it (the shop holds fewer
// and lets the longest idle go).
TEST_F(SlowClients, IdleConnectionsFromAFewAddressesDoNotLockANewcomerOut) {
    struct Case {
        const char* name;
        std::string nofile;  // prlimit's --nofile=SOFT:HARD
        bool allHeld;        // every idle connection still open at the end
    };
    const Case cases[] = {
        {"a low soft limit", "--nofile=200:4096", true},
        {"a low hard limit", "--nofile=200:200", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shop_.stop(0ms);
        startShop({"--first-byte-deadline-ms", "60000", "--request-deadline-ms", "60000"}, {"/usr/bin/prlimit", c.nofile});
        // The oldest connection has begun a request: it is not idle, and keeps its place.
        RawClient busy("127.0.0.2", port_);
        ASSERT_TRUE(busy.send("P"));
        std::vector<std::unique_ptr<RawClient>> idle;
        for (int i = 0; i < 300; ++i) {
            idle.push_back(std::make_unique<RawClient>("127.0.0." + std::to_string(3 + i / 50), port_));
            ASSERT_TRUE(idle.back()->connected()) << i;
        }
        std::this_thread::sleep_for(500ms);  // accepted by now
        RawClient newcomer("127.0.0.20", port_);
        const std::string body = clientForm({});
        ASSERT_TRUE(newcomer.send("POST /api//get_state HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body));
        EXPECT_EQ(newcomer.readSome(10s).substr(0, 12), "HTTP/1.1 200");
        EXPECT_FALSE(busy.closedByPeer(100ms));
        if (c.allHeld) {
            EXPECT_FALSE(idle.front()->closedByPeer(100ms));
        } else {
            // The longest idle went first; the newest are held.
            EXPECT_TRUE(idle.front()->closedByPeer(2s));
            EXPECT_FALSE(idle.back()->closedByPeer(100ms));
        }
    }
}

TEST_F(SlowClients, AnEndlessChunkExtensionIsRefusedWithinTheRequestLimits) {
    startShop({});
    EXPECT_EQ(normalRequest(), "200");
    const long before = peakMemoryKiB();
    ASSERT_GT(before, 0);
    RawClient greedy("127.0.0.2", port_);
    ASSERT_TRUE(greedy.send("POST /api//get_state HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n5;x="));
    // 256 MiB of one chunk extension, or until the shop answers or hangs up.
    const std::string piece(64 * 1024, 'a');
    std::string reply;
    for (int i = 0; i < 4096 && reply.empty(); ++i) {
        if (!greedy.send(piece)) break;
        pollfd p{greedy.fd(), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) reply = greedy.readSome(1s);
    }
    if (reply.empty()) reply = greedy.readSome(5s);
    // The extension counts against the body's limit: the API answers its JSON "413".
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 200") << reply;
    EXPECT_NE(reply.find("\"status\":\"413\""), std::string::npos) << reply;
    // The bound is the request's own limits (about 1 MiB), not what the client sends.
    EXPECT_LT(peakMemoryKiB() - before, 48 * 1024) << "the shop's peak memory grew from " << before << " KiB";
    EXPECT_EQ(normalRequest(), "200");
}

}  // namespace
}  // namespace shop::test
