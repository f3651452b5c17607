// The embedded demo shop starts while the first frames run: requests to it made before
// it serves wait and then go out, and the app on a fresh data folder reaches a filled
// home feed.
#include "app/embedded_shop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/net/curl_transport.h"
#include "tests/app/foreign_listener.h"
#include "tests/net/test_server.h"

#include "platform/util/settings.h"
#include "tests/support/live_shop.h"
#include "tests/support/scripted_transport.h"

namespace shop {
namespace {

using State = EmbeddedShop::State;

platform::HttpRequest post(const std::string& url) {
    platform::HttpRequest r;
    r.method = platform::HttpRequest::Method::Post;
    r.url = url;
    return r;
}

TEST(HeldTransport, HoldsRequestsToTheStartingShopAndSendsThemOnceItServes) {
    testing_support::ScriptedTransport inner;
    State state = State::Starting;
    HeldTransport held(inner, "http://127.0.0.1:5000", [&state] { return state; });

    auto toShop = held.start(post("http://127.0.0.1:5000/api//products"));
    auto picture = held.start(post("http://127.0.0.1:5000/pics/1.jpg"));
    auto elsewhere = held.start(post("https://cdn.test/a.png"));
    auto cancelled = held.start(post("http://127.0.0.1:5000/api//get_cart"));
    // A look-alike host is not the shop's.
    auto lookalike = held.start(post("http://127.0.0.1:50001/x"));
    held.cancel(cancelled);
    ASSERT_EQ(inner.requests().size(), 2u);
    EXPECT_EQ(inner.requests()[0].url, "https://cdn.test/a.png");
    EXPECT_EQ(held.inFlight(), 4u);
    ASSERT_TRUE(held.progress(toShop).has_value());
    held.poll();
    EXPECT_EQ(inner.requests().size(), 2u);  // still starting

    state = State::Serving;
    held.poll();
    ASSERT_EQ(inner.requests().size(), 4u);
    EXPECT_EQ(inner.requests()[2].url, "http://127.0.0.1:5000/api//products");
    EXPECT_EQ(inner.requests()[3].url, "http://127.0.0.1:5000/pics/1.jpg");

    // Replies come back under the ids the callers hold, in the order they finished.
    auto ids = inner.pending();
    ASSERT_EQ(ids.size(), 4u);
    inner.reply(ids[3], 200, "picture");
    inner.reply(ids[2], 200, "{\"status\":\"200\"}");
    inner.reply(ids[0], 404, "");
    auto done = held.takeFinished();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].first, picture);
    EXPECT_EQ(done[0].second.body, "picture");
    EXPECT_EQ(done[1].first, toShop);
    EXPECT_EQ(done[2].first, elsewhere);
    EXPECT_NE(lookalike, elsewhere);

    // Once the shop serves nothing is held any more.
    auto later = held.start(post("http://127.0.0.1:5000/api//login"));
    EXPECT_EQ(inner.requests().size(), 5u);
    held.cancel(later);
    EXPECT_TRUE(inner.pending().size() == 1u);  // only the look-alike is left
}

TEST(HeldTransport, RequestsHeldForAShopThatNeverStartedEndAsFailedTransfers) {
    testing_support::ScriptedTransport inner;
    State state = State::Starting;
    HeldTransport held(inner, "http://127.0.0.1:5000", [&state] { return state; });
    auto id = held.start(post("http://127.0.0.1:5000/api//products"));
    state = State::Failed;
    held.poll();
    auto done = held.takeFinished();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].first, id);
    EXPECT_FALSE(done[0].second.completed);
    EXPECT_FALSE(done[0].second.error.empty());

    // Its port may be anyone's now: later requests to it fail too, and none goes out.
    auto later = held.start(post("http://127.0.0.1:5000/api//login"));
    auto elsewhere = held.start(post("https://cdn.test/a.png"));
    held.poll();
    done = held.takeFinished();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].first, later);
    EXPECT_FALSE(done[0].second.completed);
    ASSERT_EQ(inner.requests().size(), 1u);
    EXPECT_EQ(inner.requests()[0].url, "https://cdn.test/a.png");
    EXPECT_NE(elsewhere, later);
}

// The loop sleeps in the transport's wait: over the real transport, a reply wakes it at
// once, and a request held for the starting shop goes out soon after the shop serves,
// with no frame or timer due to wake the loop.
TEST(HeldTransport, AWaitEndsWhenAReplyComesOrTheShopBeginsToServe) {
    net_test::LoopbackServer server;
    server.server().Get("/hi", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server.start();
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    platform::CurlTransport curl;
    std::atomic<State> state{State::Starting};
    HeldTransport held(curl, origin, [&state] { return state.load(); });

    platform::HttpRequest r;
    r.url = origin + "/hi";
    const auto id = held.start(r);
    std::thread opens([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state = State::Serving;
    });
    std::vector<std::pair<platform::TransferId, platform::HttpResult>> done;
    int longWaits = 0;
    const auto began = std::chrono::steady_clock::now();
    while (done.empty() && std::chrono::steady_clock::now() - began < std::chrono::seconds(20)) {
        std::vector<platform::WaitFd> none;
        const auto t0 = std::chrono::steady_clock::now();
        held.wait(none, std::chrono::seconds(5));
        if (std::chrono::steady_clock::now() - t0 >= std::chrono::seconds(5)) ++longWaits;
        held.poll();
        done = held.takeFinished();
    }
    opens.join();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].first, id);
    EXPECT_EQ(done[0].second.body, "hello");
    EXPECT_EQ(longWaits, 0) << "a wait slept through the shop's start or the reply";
}

// The picture decoder's own transport is a sibling of the app's: it holds the starting
// shop's requests the same way, or a poster asked for during the shop's start would fail.
TEST(HeldTransport, ItsSiblingsHoldTheStartingShopsRequestsToo) {
    net_test::LoopbackServer server;
    std::atomic<int> served{0};
    server.server().Get("/p.jpg", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("jpeg", "image/jpeg");
    });
    server.start();
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    platform::CurlTransport curl;
    std::atomic<State> state{State::Starting};
    HeldTransport held(curl, origin, [&state] { return state.load(); });
    const platform::HttpTransport::Maker make = held.siblings();
    ASSERT_TRUE(make);
    const std::unique_ptr<platform::HttpTransport> sibling = make();
    ASSERT_TRUE(sibling);

    platform::HttpRequest r;
    r.url = origin + "/p.jpg";
    const auto id = sibling->start(r);
    // Long enough for a request that went out to be answered.
    std::vector<platform::WaitFd> none;
    std::vector<std::pair<platform::TransferId, platform::HttpResult>> early;
    for (int turn = 0; turn < 20 && early.empty(); ++turn) {
        sibling->wait(none, std::chrono::milliseconds(10));
        sibling->poll();
        early = sibling->takeFinished();
    }
    EXPECT_TRUE(early.empty());
    EXPECT_EQ(served.load(), 0) << "sent to a shop that does not serve yet";

    state = State::Serving;
    std::vector<std::pair<platform::TransferId, platform::HttpResult>> done;
    for (int turn = 0; turn < 200 && done.empty(); ++turn) {
        sibling->wait(none, std::chrono::milliseconds(50));
        sibling->poll();
        done = sibling->takeFinished();
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].first, id);
    EXPECT_EQ(done[0].second.body, "jpeg");
    testing_support::ScriptedTransport scripted;
    EXPECT_FALSE(HeldTransport(scripted, origin, [] { return State::Serving; }).siblings())
        << "nothing to copy: the loop downloads the pictures";
}

// The real app on an empty data folder: its shop seeds while the splash and "main" start,
// and the home feed fills from it all the same.
// A later run on the same data folder serves at the same address (the splash of the last
// run stored it), unless something else took the port meanwhile.
TEST(EmbeddedShop, KeepsItsPortAcrossRunsUnlessItWasTaken) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("embedded_shop_port_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    auto originOfARun = [&dir] {
        platform::Settings s;
        auto shop = EmbeddedShop::begin(dir, s);
        if (!shop) return std::string();
        shop->stop();
        EXPECT_EQ(shop->state(), State::Serving);
        EXPECT_EQ(s.get("serverUrl"), shop->origin() + "/api/");
        return shop->origin();
    };
    const std::string first = originOfARun();
    ASSERT_EQ(first.rfind("http://127.0.0.1:", 0), 0u) << first;
    EXPECT_EQ(originOfARun(), first);

    // Another program now listens on that port.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(first.substr(first.rfind(':') + 1))));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    const std::string moved = originOfARun();
    ::close(fd);
    EXPECT_NE(moved, first);
    EXPECT_EQ(moved.rfind("http://127.0.0.1:", 0), 0u) << moved;
    EXPECT_EQ(originOfARun(), moved) << "the new port is the one kept";
    fs::remove_all(dir);
}

int portOfOrigin(const std::string& origin) { return std::stoi(origin.substr(origin.rfind(':') + 1)); }

// The port the last run kept is a preference: another local user listening on it gets
// nothing, and the port the shop chose instead is held from the moment it was chosen, so
// that user cannot take it while a fresh data folder is still being seeded.
TEST(EmbeddedShop, ServesOnTheSocketItChoseAndNoOtherUserGetsItsPort) {
    namespace fs = std::filesystem;
    local_users::ForeignListener onTheOldPort;
    if (onTheOldPort.port() == 0) GTEST_SKIP() << "listening as another user needs root";
    ASSERT_TRUE(onTheOldPort.ok()) << onTheOldPort.port();
    const fs::path dir = fs::temp_directory_path() / ("embedded_shop_uid_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "shop");
    std::ofstream(dir / "shop" / "port") << onTheOldPort.port() << '\n';

    platform::Settings s;
    auto shop = EmbeddedShop::begin(dir, s);
    ASSERT_TRUE(shop);
    const int port = portOfOrigin(shop->origin());
    EXPECT_NE(port, onTheOldPort.port());
    {
        local_users::ForeignListener meanwhile(port);
        EXPECT_EQ(meanwhile.port(), -EADDRINUSE) << "another user took the shop's port while it started";
    }
    shop->stop();
    EXPECT_EQ(shop->state(), State::Serving);
    int kept = 0;
    std::ifstream(dir / "shop" / "port") >> kept;
    EXPECT_EQ(kept, port);
    EXPECT_EQ(onTheOldPort.connections(), 0);
    fs::remove_all(dir);
}

// A port the settings force that another user holds: the shop does not start, the app
// says it has no connection, and not one request goes to that port (the login would
// hand over the password, every request the API key).
TEST(EmbeddedShopApp, AForcedPortHeldByAnotherUserGetsNothingAndTheAppSaysItIsOffline) {
    namespace fs = std::filesystem;
    local_users::ForeignListener taken;
    if (taken.port() == 0) GTEST_SKIP() << "listening as another user needs root";
    ASSERT_TRUE(taken.ok()) << taken.port();
    fs::path dir = fs::temp_directory_path() / ("embedded_shop_forced_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    testing_support::ChildProcess app;
    ASSERT_TRUE(app.start({testing_support::builtProgram("shopclient").string(), "--headless", "--automation", "--size",
                           "360x640", "--data-dir", dir.string(), "--set",
                           "embeddedPort=" + std::to_string(taken.port())},
                          (dir.string() + ".log")));
    auto ask = [&app](const std::string& line) {
        app.writeLine(line);
        auto answer = app.readLine(std::chrono::seconds(20));
        return answer ? nlohmann::json::parse(*answer) : nlohmann::json();
    };
    bool offline = false;
    for (int i = 0; i < 200 && !offline; ++i) {
        ask("frames 5");
        offline = ask("get canvas/notconnection")["shown"] == true;
    }
    EXPECT_TRUE(offline) << "the splash never said there is no connection";
    EXPECT_EQ(ask("scene")["scene"], "splash");
    // Retrying changes nothing.
    ask("press splash.callagain");
    ask("frames 30");
    EXPECT_EQ(taken.connections(), 0) << "requests went to another user's port";
    app.writeLine("quit");
    EXPECT_EQ(app.stop(), 0);
    fs::remove_all(dir);
    fs::remove(dir.string() + ".log");
}

TEST(EmbeddedShopApp, AFreshDataFolderReachesAFilledHomeFeed) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("embedded_shop_app_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    testing_support::ChildProcess app;
    ASSERT_TRUE(app.start({testing_support::builtProgram("shopclient").string(), "--headless", "--automation", "--size",
                           "360x640", "--data-dir", dir.string()},
                          (dir.string() + ".log")));
    auto ask = [&app](const std::string& line) {
        app.writeLine(line);
        auto answer = app.readLine(std::chrono::seconds(20));
        return answer ? nlohmann::json::parse(*answer) : nlohmann::json();
    };
    EXPECT_EQ(ask("frames 1")["ok"], true);
    const std::string cards = "canvas/content/home/scroll/feed/popular/scroll/cards";
    bool filled = false;
    for (int i = 0; i < 200 && !filled; ++i) {
        ask("frames 5");
        auto scene = ask("scene");
        if (scene["scene"] != "main") continue;
        auto row = ask("get " + cards);
        filled = row["ok"] == true && row["children"].get<int>() > 1;
    }
    EXPECT_TRUE(filled) << "the home feed never filled from the embedded shop";
    app.writeLine("quit");
    EXPECT_EQ(app.stop(), 0);
    fs::remove_all(dir);
    fs::remove(dir.string() + ".log");
}

}  // namespace
}  // namespace shop
