// SIGTERM as a service manager sends it: the shop stops taking connections, answers
// the requests under way, closes its idle connections and exits 0.
#include "shop_process.h"
#include "tests/support/raw_client.h"

#include "db/database.h"

#include <signal.h>

#include <thread>

namespace shop::test {
namespace {

using namespace std::chrono_literals;

TEST(Shutdown, SigtermAnswersTheRequestUnderWayOnceAndClosesTheIdle) {
    ScratchDir dir("drain");
    TestStore store(dir.path);
    ShopProcess shop(dir.path / "shop.log");
    ASSERT_TRUE(shop.start(shopArgs(store, {"--seed", "--threads", "4", "--drain-timeout-ms", "20000"})));
    store.exec("INSERT INTO customers (phone, pass_hash, created_at) VALUES ('09120000001', 'x', 0)");
    const std::string user = std::to_string(store.queryInt("SELECT id FROM customers WHERE phone = '09120000001'"));

    // A kept-alive connection that has had its reply and waits for the next request.
    testing_support::RawClient idle("127.0.0.1", shop.port());
    ASSERT_TRUE(idle.send("GET /no-such-page HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_NE(idle.readSome(5s).find("404"), std::string::npos);

    // The store's writers wait behind this transaction, so the add below is under way
    // when the signal comes.
    auto holder = db::open(store.address());
    holder->begin();
    if (holder->backend() == db::Backend::Postgres) holder->exec("LOCK TABLE cart_lines IN EXCLUSIVE MODE");
    Json reply;
    std::thread add([&] {
        httplib::Client cli("127.0.0.1", shop.port());
        cli.set_read_timeout(30, 0);
        auto res = cli.Post("/api/add_cart", clientForm({{"user_id", user}, {"product_id", "121"}, {"count", "1"}}),
                            "application/x-www-form-urlencoded");
        reply = res ? Json::parse(res->body, nullptr, false) : Json::object();
    });
    std::this_thread::sleep_for(700ms);
    ASSERT_EQ(::kill(shop.pid(), SIGTERM), 0);

    EXPECT_TRUE(idle.closedByPeer(3s)) << "the idle connection stayed open";
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(testing_support::RawClient("127.0.0.1", shop.port()).connected()) << "a new connection was taken";

    holder->commit();
    add.join();
    EXPECT_EQ(reply.value("status", "no reply"), "200");
    EXPECT_EQ(shop.waitForExit(10s), 0) << shop.log();
    EXPECT_EQ(store.queryInt("SELECT count FROM cart_lines WHERE product_id = 121"), 1);
    
}

}  // namespace
}  // namespace shop::test
