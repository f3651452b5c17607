// Two shop processes on one store serve the same shop: started together on an
// empty store they seed it once, and cart changes from many clients spread
// over both lose nothing. On PostgreSQL when SHOP_TEST_POSTGRES names a
// server, else on one SQLite file.
#include "server_fixture.h"
#include "tests/support/live_shop.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

namespace shop::test {
namespace {

using namespace std::chrono_literals;

class TwoShops : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("shop-two-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        store_.emplace(dir_);
        // Both start at once on the empty store.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(shops_[i].start({testing_support::builtProgram("shopserver").string(), "--db", store_->address(), "--port",
                                         "0", "--api-key", kApiKey, "--seed", "--threads", "8", "--outbox",
                                         (dir_ / "outbox.txt").string(), "--code-key-file", (dir_ / "code.key").string()},
                                        (dir_ / ("shop" + std::to_string(i) + ".log")).string()));
        for (int i = 0; i < 2; ++i) {
            auto line = shops_[i].readLine(120s);
            ASSERT_TRUE(line && line->rfind("listening on http://127.0.0.1:", 0) == 0) << line.value_or("no line");
            ports_[i] = std::stoi(line->substr(line->rfind(':') + 1));
        }
    }
    void TearDown() override {
        for (auto& s : shops_) s.stop(0ms);
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    Json call(int shop, const std::string& path, const Fields& fields) const {
        httplib::Client cli("127.0.0.1", ports_[shop]);
        cli.set_read_timeout(30, 0);
        auto res = cli.Post("/api/" + path, clientForm(fields), "application/x-www-form-urlencoded");
        return res ? Json::parse(res->body, nullptr, false) : Json::object();
    }

    std::filesystem::path dir_;
    std::optional<TestStore> store_;
    testing_support::ChildProcess shops_[2];
    int ports_[2] = {0, 0};
};

TEST_F(TwoShops, SeedOnceAndLoseNoCartChanges) {
    EXPECT_EQ(store_->queryInt("SELECT COUNT(*) FROM products"), 58);  // 56 and the two the menu links to
    EXPECT_EQ(store_->queryInt("SELECT COUNT(*) FROM states"), 31);

    // A customer registered through one shop logs in through the other.
    ASSERT_EQ(call(0, "/sendsms", {{"phone", "09121234567"}, {"type", "0"}})["status"], "200");
    std::ifstream outbox(dir_ / "outbox.txt");
    std::string phone, code;
    outbox >> phone >> code;
    Json reg = call(1, "/register", {{"phone", "09121234567"}, {"email", ""}, {"fname", "مینا"}, {"lname", ""},
                                     {"reg_id", "placeholderid"}, {"password", "secret1"}, {"address", ""}, {"postal", ""},
                                     {"state_ID", ""}, {"citys_ID", ""}, {"token", code}});
    ASSERT_EQ(reg["status"], "200");
    const std::string user = reg["data"]["user_ID"];
    ASSERT_EQ(call(0, "/login", {{"phone", "09121234567"}, {"password", "secret1"}})["status"], "200");

    // Many clients, each request to the other shop than the one before.
    constexpr int kClients = 16, kAddsEach = 20;
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < kClients; ++t)
        clients.emplace_back([&, t] {
            httplib::Client shop[2] = {httplib::Client("127.0.0.1", ports_[0]), httplib::Client("127.0.0.1", ports_[1])};
            for (auto& c : shop) {
                c.set_keep_alive(true);
                c.set_read_timeout(30, 0);
            }
            for (int i = 0; i < kAddsEach; ++i) {
                // Half the clients add to one shared line, half to a line of their own product.
                std::string product = t % 2 ? "148" : std::to_string(121 + t);
                auto r = shop[(t + i) % 2].Post("/api//add_cart", clientForm({{"user_id", user}, {"product_id", product}, {"count", "1"}}),
                                               "application/x-www-form-urlencoded");
                if (!r || Json::parse(r->body, nullptr, false).value("status", "") != "200") ++failures;
            }
        });
    for (auto& c : clients) c.join();
    EXPECT_EQ(failures, 0);

    // Both shops show the same cart with every piece.
    for (int s = 0; s < 2; ++s) {
        Json cart = call(s, "/get_cart", {{"user_id", user}, {"limit", ""}, {"offset", ""}});
        ASSERT_EQ(cart["status"], "200") << s;
        ASSERT_EQ(cart["data"].size(), 1u + kClients / 2) << s;
        long long total = 0, shared = 0;
        for (const auto& line : cart["data"]) {
            long long n = std::stoll(line["count"].get<std::string>());
            total += n;
            if (line["id"] == "148") shared = n;
        }
        EXPECT_EQ(shared, kClients / 2 * kAddsEach) << s;
        EXPECT_EQ(total, kClients * kAddsEach) << s;
    }
}

}  // namespace
}  // namespace shop::test
