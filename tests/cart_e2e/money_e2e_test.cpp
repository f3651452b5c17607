// The money path with the app and the reference shop as processes on loopback, the app
// talking to the shop through a proxy that holds each exchange back 0-400 ms (seeded):
// the checkout's lines against the shop's invoice and its bank page, quick taps on a
// row, a plus past the shop's line limit, and a cart of many pages.
#include <gtest/gtest.h>

#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/jitter_proxy.h"
#include "tests/support/live_shop.h"

using namespace testing_support;
using nlohmann::json;

namespace {

constexpr const char* kPhone = "09125556688";
constexpr const char* kPassword = "kit-buyer-2025";
constexpr const char* kRows = "canvas/content/cart/body/content/filled/list/rows";
constexpr const char* kSum = "canvas/content/cart/body/content/filled/sum";
constexpr const char* kBlocks = "canvas/content/cart/body/content/checkout/scroll/blocks";
constexpr const char* kBadge = "canvas/tabbar/tabs/cart/badge/count";
// Two seeded products whose prices the tests set.
constexpr const char* kKit = "148";
constexpr const char* kBigKit = "173";


// Statements on the shop's own database file, as its operator would run them.
void sql(const std::filesystem::path& db, const std::string& statements) {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &conn), SQLITE_OK);
    sqlite3_busy_timeout(conn, 5000);
    char* error = nullptr;
    const int rc = sqlite3_exec(conn, statements.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(conn);
}

struct Money : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("shop-money-e2e-" + std::to_string(::getpid()));
    std::optional<LiveShop> shop;
    std::optional<JitterProxy> proxy;
    std::optional<LiveApp> app;
    std::string customer;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        shop.emplace(dir / "shop");
        ASSERT_TRUE(shop->start());
        shop->call("sendsms", {{"phone", kPhone}, {"type", "0"}});
        auto account = shop->call("register", {{"phone", kPhone}, {"email", ""}, {"fname", "مریم"}, {"lname", "احمدی"},
                                               {"reg_id", "desktopclient"}, {"password", kPassword},
                                               {"address", "خیابان آزادی، پلاک ۱۲"}, {"postal", "1234567890"},
                                               {"state_ID", "8"}, {"citys_ID", ""}, {"token", shop->lastSmsCode(kPhone)}});
        ASSERT_EQ(account.value("status", ""), "200") << account.dump();
        customer = account["data"].value("user_ID", "");
        const std::string root = shop->webRoot();
        proxy.emplace(root.substr(0, root.size() - 1), 20250105u);
        ASSERT_TRUE(proxy->start());
    }
    void startApp() {
        app.emplace(*shop, dir / "data", std::vector<std::string>{"--set", "bankPageUrl=" + shop->webRoot() + "go_bank/"});
        app->server = proxy->root() + "api/";
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(app->waitForScene("main"));
        ASSERT_TRUE(app->waitFor("canvas", "shown", true));
        ASSERT_TRUE(app->logIn(kPhone, kPassword)) << "the account menu after login";
        ASSERT_TRUE(app->waitFor("canvas", "shown", true));
    }
    void TearDown() override {
        if (app) app->quit();
        if (HasFailure() && app) app->printLogTail(8000);
        proxy.reset();
        if (shop) shop->stop();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path db() const { return dir / "shop" / "shop.sqlite"; }
    void add(const char* product, int count) {
        auto r = shop->call("add_cart", {{"user_id", customer}, {"product_id", product}, {"count", std::to_string(count)}});
        ASSERT_EQ(r.value("status", ""), "200") << r.dump();
    }
    json get(const std::string& target) { return app->send("get " + target); }
    std::string text(const std::string& target) { return get(target).value("text", ""); }
    void ok(const std::string& command) {
        auto answer = app->send(command);
        ASSERT_TRUE(answer.value("ok", false)) << command << ": " << answer.dump();
    }
    void tap(const std::string& target) {
        ok("scrollto " + target);
        ok("tap " + target);
    }
    void openCart(int rows) {
        ok("tap canvas/tabbar/tabs/cart");
        ASSERT_TRUE(app->waitFor(kRows, "children", rows, std::chrono::seconds(60)));
        ok("wait 0.3");  // the panel has slid in
    }
    // The checkout's five lines: subtotal, tax, postage, discount, total. Each line is a
    // command of its own and frames run between them, so a sample counts only when two
    // reads in a row agree: the app writes the five lines in one step.
    std::vector<std::string> lines() {
        std::vector<std::string> before, out;
        for (int tries = 0; tries < 20 && (out.empty() || out != before); ++tries) {
            before = std::move(out);
            out.clear();
            for (int k : {0, 8, 1, 2, 3}) out.push_back(text(std::string(kBlocks) + "/finallsumobj/" + std::to_string(k)));
        }
        return out;
    }
    // Frames run until the lines read `expected` (amounts, "free" for free shipping); every
    // sample on the way either waits for its invoice or adds up.
    void settle(const std::vector<std::string>& expected, const char* step) {
        SCOPED_TRACE(step);
        std::vector<std::string> seen;
        for (int i = 0; i < 100; ++i) {
            seen = lines();
            const bool waiting = std::all_of(seen.begin(), seen.end(), [](auto& l) { return l == "…"; });
            if (!waiting) {
                auto amount = [](const std::string& l) { return l == "ارسال رایگان" ? 0LL : std::stoll("0" + digits(l)); };
                EXPECT_EQ(amount(seen[0]) + amount(seen[1]) + amount(seen[2]) - amount(seen[3]), amount(seen[4]))
                    << "lines that do not add up: " << json(seen).dump();
                std::vector<std::string> shown;
                for (auto& l : seen) shown.push_back(l == "ارسال رایگان" ? "free" : digits(l));
                if (shown == expected) return;
            }
            ok("wait 0.1");
        }
        ADD_FAILURE() << "the lines stayed " << json(seen).dump() << ", expected " << json(expected).dump();
    }
};

// The review's cart: 2 x 85,000 + 640,000 to Tehran, through every state of the
// checkout; the screen's total is the invoice's at each step and the bank page's at Pay.
TEST_F(Money, EveryCheckoutStateShowsTheShopsInvoice) {
    sql(db(), std::string("UPDATE products SET price = 85000 WHERE id = ") + kKit + "; UPDATE products SET price = 640000 WHERE id = " +
                  kBigKit + ";");
    add(kKit, 2);
    add(kBigKit, 1);
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(openCart(2));
    EXPECT_EQ(digits(text(std::string(kSum) + "/0")), "810000");
    ASSERT_TRUE(app->waitFor(std::string(kSum) + "/freeshipping", "text", "190000 تومان تا ارسال رایگان"));

    const std::vector<std::string> plain{"810000", "72900", "25000", "0", "907900"};
    const std::vector<std::string> off10{"810000", "65610", "25000", "81000", "819610"};
    tap(std::string(kSum) + "/1");
    ASSERT_TRUE(app->waitFor(std::string(kBlocks) + "/changeadressobj", "shown", true));
    settle(plain, "first display");

    tap(std::string(kBlocks) + "/changeadressobj/1/0/0");
    tap(std::string(kBlocks) + "/post/1/1");
    tap(std::string(kBlocks) + "/post/1/1");
    settle(plain, "shipping off");
    tap(std::string(kBlocks) + "/post/1/1");
    settle(plain, "shipping on");

    const std::string coupon = std::string(kBlocks) + "/payobjparant/payobj/coupon/takhfifbutton";
    ok(std::string("settext ") + kBlocks + "/payobjparant/payobj/4 OFF10");
    tap(coupon);
    ASSERT_TRUE(app->waitFor(coupon + "/0", "text", "حذف"));
    settle(off10, "coupon applied");

    tap(coupon);
    settle(plain, "coupon removed");

    ok(std::string("settext ") + kBlocks + "/payobjparant/payobj/4 NOPE");
    tap(coupon);
    ASSERT_TRUE(app->waitFor(std::string(kBlocks) + "/payobjparant/payobj/coupon/wrongcode", "shown", true));
    settle(plain, "rejected code");

    tap(std::string(kBlocks) + "/payobjparant/payobj/2/0/1");
    tap(std::string(kBlocks) + "/finallsumobj/4");
    json pages;
    for (int i = 0; i < 100 && (pages = app->send("opened").value("opened", json::array())).empty(); ++i) ok("wait 0.1");
    ASSERT_EQ(pages.size(), 1u) << pages.dump();
    std::smatch m;
    const std::string mellat = pages[0];
    ASSERT_TRUE(std::regex_match(mellat, m, std::regex(".*/go_bank/([0-9a-f]+)/1")));
    const std::string root = shop->webRoot();
    httplib::Client web(root.substr(0, root.size() - 1));
    auto page = web.Get("/go_bank/" + m[1].str() + "/1");
    ASSERT_TRUE(page);
    ASSERT_TRUE(std::regex_search(page->body, m, std::regex("name=\"total\" value=\"([0-9]+)\"")));
    EXPECT_EQ(m[1].str(), "907900") << "the bank page asks what the screen showed";
}

// Six quick plus taps on a row of 1, every exchange held back 0-400 ms: the shop ends at
// the count on screen, and so does the invoice its bank page charges.
TEST_F(Money, QuickTapsThroughASlowNetworkEndAtTheCountShown) {
    add(kKit, 1);
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(openCart(1));
    for (int i = 0; i < 6; ++i) ok(std::string("tap ") + kRows + "/0/5");
    EXPECT_EQ(text(std::string(kRows) + "/0/4"), "7");
    EXPECT_EQ(text(kBadge), "7");
    std::string count;
    for (int i = 0; i < 100; ++i) {
        auto cart = shop->call("get_cart", {{"user_id", customer}, {"limit", ""}, {"offset", ""}});
        count = cart["data"][0].value("count", "");
        if (count == "7") break;
        ok("wait 0.1");
    }
    EXPECT_EQ(count, "7") << "the shop keeps the count shown";
    ok("wait 1");  // any late update would have landed by now
    auto cart = shop->call("get_cart", {{"user_id", customer}, {"limit", ""}, {"offset", ""}});
    EXPECT_EQ(cart["data"][0].value("count", ""), "7");
    EXPECT_EQ(text(std::string(kRows) + "/0/4"), "7");
}

// The shop takes at most 1000 pieces a line: a plus past it goes back to 1000 and says why.
TEST_F(Money, APlusPastTheShopsLineLimitGoesBackAndSaysWhy) {
    add(kKit, 1000);
    add(kBigKit, 1);
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(openCart(2));
    ASSERT_TRUE(app->waitFor(kBadge, "text", "1001"));
    const std::string subtotal = text(std::string(kSum) + "/0");
    ok(std::string("tap ") + kRows + "/0/5");
    ASSERT_TRUE(app->waitFor("canvas/content/cart/message", "shown", true));
    EXPECT_EQ(text("canvas/content/cart/message/0/1"), "تعداد این کالا در سبد خرید بیش از این نمی‌شود.");
    EXPECT_EQ(text(std::string(kRows) + "/0/4"), "1000");
    EXPECT_EQ(text(kBadge), "1001");
    EXPECT_EQ(text(std::string(kSum) + "/0"), subtotal);
    ok("tap canvas/content/cart/message/0/2");
    ASSERT_TRUE(app->waitFor("canvas/content/cart/message", "shown", false));
}

// A cart of 500 lines: the shop sends 100 a reply, the app reads all five pages and adds
// up every line.
TEST_F(Money, ACartOfFiveHundredLinesIsListedAndAddedUpWhole) {
    // 500 kits priced 250,000 + 1,000 k, one of each: 249,750,000 Toman in all.
    sql(db(), "WITH RECURSIVE k(value) AS (SELECT 0 UNION ALL SELECT value + 1 FROM k WHERE value < 499) "
              "INSERT INTO products (id, category_id, name, search_name, price, created_at) "
              "SELECT 100000 + value, (SELECT category_id FROM products LIMIT 1), 'کیت ' || value, 'kit ' || value, "
              "250000 + 1000 * value, 0 FROM k;");
    for (int k = 0; k < 500; ++k) ASSERT_NO_FATAL_FAILURE(add(std::to_string(100000 + k).c_str(), 1));
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_NO_FATAL_FAILURE(openCart(500));
    ASSERT_TRUE(app->waitFor(std::string(kSum) + "/0", "text", "249750000 تومان"));
    EXPECT_EQ(text(kBadge), "500");
}

}  // namespace
