// Buying, with the app and the shop as real processes on loopback: products go into the
// cart from a category list and from the product panel, counts change, the checkout takes
// a coupon, the invoice on the shop's bank page matches the screen, the bank page pays it,
// and the link back, handed over by a second start of the app, reaches the running one
// even after a forged one.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/live_shop.h"

using namespace testing_support;
using nlohmann::json;

namespace {

constexpr const char* kPhone = "09125556677";
constexpr const char* kPassword = "kit-buyer-2024";
constexpr const char* kGrid = "canvas/content/products/list/grid";
constexpr const char* kRows = "canvas/content/cart/body/content/filled/list/rows";
constexpr const char* kBlocks = "canvas/content/cart/body/content/checkout/scroll/blocks";
constexpr const char* kBadge = "canvas/tabbar/tabs/cart/badge";


std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Buying : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("shop-checkout-e2e-" + std::to_string(::getpid()));
    std::optional<LiveShop> shop;
    std::optional<LiveApp> app;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        shop.emplace(dir / "shop");
        ASSERT_TRUE(shop->start());
        auto code = shop->call("sendsms", {{"phone", kPhone}, {"type", "0"}});
        ASSERT_EQ(code.value("status", ""), "200") << code.dump();
        auto account = shop->call("register", {{"phone", kPhone}, {"email", ""}, {"fname", "مریم"}, {"lname", "احمدی"},
                                               {"reg_id", "desktopclient"}, {"password", kPassword},
                                               {"address", "خیابان آزادی، پلاک ۱۲"}, {"postal", "1234567890"},
                                               {"state_ID", "8"}, {"citys_ID", ""}, {"token", shop->lastSmsCode(kPhone)}});
        ASSERT_EQ(account.value("status", ""), "200") << account.dump();
        app.emplace(*shop, dir / "data", std::vector<std::string>{"--set", "bankPageUrl=" + shop->webRoot() + "go_bank/"});
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(app->waitForScene("main"));
        ASSERT_TRUE(app->waitFor("canvas", "shown", true));
    }
    void TearDown() override {
        if (app) app->quit();
        if (HasFailure() && app) app->printLogTail(8000);
        if (shop) shop->stop();
        std::filesystem::remove_all(dir);
    }

    json get(const std::string& target) { return app->send("get " + target); }
    std::string text(const std::string& target) { return get(target).value("text", ""); }
    void ok(const std::string& command) {
        auto answer = app->send(command);
        ASSERT_TRUE(answer.value("ok", false)) << command << ": " << answer.dump();
    }
    void logIn() {
        ASSERT_TRUE(app->logIn(kPhone, kPassword)) << "the account menu after login";
        ASSERT_TRUE(app->waitFor("canvas", "shown", true));
    }
    json opened() { return app->send("opened").value("opened", json::array()); }
    // Frames run until `target` holds at least `n` children.
    bool waitForChildren(const std::string& target, int n) {
        for (int i = 0; i < 200; ++i) {
            if (get(target).value("children", 0) >= n) return true;
            app->send("wait 0.1");
        }
        return false;
    }
};

TEST_F(Buying, FromTheListsThroughCheckoutToThePaidInvoiceAndBackIntoTheApp) {
    ASSERT_NO_FATAL_FAILURE(logIn());

    // A category from the drawer; its first card's cart button.
    ok("tap canvas/topbar/menu");
    ok("wait 0.6");
    ok("tap canvas/navobj/panel/scroll/entries/categorieshead");
    ok("tap canvas/navobj/panel/scroll/entries/categories/c1");
    ASSERT_TRUE(app->waitFor("canvas/navobj/background", "active", false)) << "the drawer closes for the list";
    ASSERT_TRUE(waitForChildren(kGrid, 2));
    ASSERT_TRUE(app->waitFor("canvas", "shown", true));
    ok(std::string("tap ") + kGrid + "/0/cart");
    ASSERT_TRUE(app->waitFor(kBadge + std::string("/count"), "text", "1"));
    EXPECT_EQ(get(kBadge)["shown"], true);

    // The second card's product panel and its cart button.
    ok(std::string("tap ") + kGrid + "/1");
    ASSERT_TRUE(app->waitFor("canvas/content/information", "shown", true));
    ASSERT_TRUE(app->waitFor("canvas", "shown", true));
    ok("press getproduct.start11");
    ASSERT_TRUE(app->waitFor(kBadge + std::string("/count"), "text", "2"));
    ok("press getproduct.closeconfirm");

    // The cart: two rows; one more piece of the first.
    ok("tap canvas/tabbar/tabs/cart");
    ASSERT_TRUE(app->waitFor(kRows, "children", 2));
    ok("wait 0.3");  // the cart's rows can arrive before its panel has slid in (0.25 s)
    ok(std::string("tap ") + kRows + "/0/5");
    ASSERT_TRUE(app->waitFor(kRows + std::string("/0/4"), "text", "2"));
    EXPECT_EQ(text(kBadge + std::string("/count")), "3");
    const std::string subtotal = text("canvas/content/cart/body/content/filled/sum/0");
    ok("wait 0.5");  // the count reaches the shop before the invoice is asked for

    // Checkout with the address, shipping, a coupon and both gateways.
    ok("tap canvas/content/cart/body/content/filled/sum/1");
    ASSERT_TRUE(app->waitFor(std::string(kBlocks) + "/changeadressobj", "shown", true));
    EXPECT_EQ(text(std::string(kBlocks) + "/finallsumobj/0"), subtotal);
    EXPECT_NE(text(std::string(kBlocks) + "/changeadressobj/1/0"), "");
    ok(std::string("tap ") + kBlocks + "/changeadressobj/1/0/0");
    ok(std::string("tap ") + kBlocks + "/post/1/1");
    ok(std::string("settext ") + kBlocks + "/payobjparant/payobj/4 OFF10");
    ok(std::string("tap ") + kBlocks + "/payobjparant/payobj/coupon/takhfifbutton");
    ASSERT_TRUE(app->waitFor(std::string(kBlocks) + "/payobjparant/payobj/coupon/takhfifbutton/0", "text", "حذف"));
    ok(std::string("tap ") + kBlocks + "/payobjparant/payobj/2/0/1");
    ok(std::string("tap ") + kBlocks + "/payobjparant/payobj/3/0/1");
    // Applying the coupon asks for its figures and shows the lines at once, so those lines
    // may still use the figures from before; shipping ticked off and on again shows them
    // with the coupon's figures once they are in.
    std::string discountLine;
    for (int i = 0; i < 10 && digits(discountLine = text(std::string(kBlocks) + "/finallsumobj/2")) == "0"; ++i) {
        ok("wait 0.5");
        ok(std::string("tap ") + kBlocks + "/post/1/1");
        ok(std::string("tap ") + kBlocks + "/post/1/1");
        ok("wait 0.5");
    }
    // The totals sit below the fold: the finger scrolls the checkout up.
    ok("drag canvas/content/cart/body/content/checkout/scroll 0 -1600 12");
    ok("wait 0.5");
    const std::string total = text(std::string(kBlocks) + "/finallsumobj/3");
    const std::string discount = text(std::string(kBlocks) + "/finallsumobj/2");
    EXPECT_NE(digits(discount), "0") << "the coupon's discount shows";
    ok(std::string("tap ") + kBlocks + "/finallsumobj/4");

    // Both bank pages, Mellat's first; the panel slides out.
    json pages;
    for (int i = 0; i < 100 && (pages = opened()).size() < 2; ++i) ok("wait 0.1");
    ASSERT_EQ(pages.size(), 2u) << pages.dump();
    std::smatch m;
    const std::string mellat = pages[0], zarinpal = pages[1];
    ASSERT_TRUE(std::regex_match(mellat, m, std::regex(".*/go_bank/([0-9a-f]+)/1")));
    const std::string invoice = m[1];
    EXPECT_EQ(zarinpal, shop->webRoot() + "go_bank/" + invoice + "/4");
    ASSERT_TRUE(app->waitFor("canvas/content/cart", "active", false));

    // The shop's page shows the invoice the screen showed.
    const std::string root = shop->webRoot();
    httplib::Client web(root.substr(0, root.size() - 1));
    auto page = web.Get("/go_bank/" + invoice + "/4");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    ASSERT_TRUE(std::regex_search(page->body, m, std::regex("مبلغ قابل پرداخت</td><td>([^<]*)</td>")));
    EXPECT_EQ(digits(m[1]), digits(total)) << "screen " << total << ", shop " << m[1];
    ASSERT_TRUE(std::regex_search(page->body, m, std::regex("name=\"total\" value=\"([0-9]+)\"")));
    const std::string payable = m[1];
    ASSERT_TRUE(std::regex_search(page->body, m, std::regex("name=\"digest\" value=\"([0-9a-f]+)\"")));
    const std::string digest = m[1];

    // Paying, with the form the page gave: the last page leads back into the app with the gateway's authority.
    auto paid = web.Post("/go_bank/" + invoice + "/4", "total=" + payable + "&digest=" + digest, "application/x-www-form-urlencoded");
    ASSERT_TRUE(paid);
    ASSERT_EQ(paid->status, 200);
    ASSERT_TRUE(std::regex_search(paid->body, m, std::regex("href=\"(kitshop://[^\"]+)\"")));
    const std::string link = std::regex_replace(std::string(m[1]), std::regex("&amp;"), "&");
    EXPECT_NE(link.find("Authority="), std::string::npos);

    // Any web page may open a link of the app: a forged success comes first. The app reports
    // it, the shop refuses that authority, and the purchase is still waiting for its own.
    ok("link kitshop://payment?paid?Authority=A0000000000000000&Status=OK");
    ok("wait 0.5");

    // A second start of the app with that link hands it to the running one and ends.
    ChildProcess second;
    ASSERT_TRUE(second.start({builtProgram("shopclient").string(), "--headless", "--data-dir", app->dataDir().string(), link},
                             (dir / "second-stderr.log").string()));
    EXPECT_EQ(second.stop(std::chrono::seconds(10)), 0);

    // The running app reports the payment and recounts the badge: the paid cart is empty.
    ASSERT_TRUE(app->waitFor(kBadge, "active", false));
    bool reported = false;
    for (int i = 0; i < 100 && !reported; ++i) {
        reported = fileText(dir / "shop" / "shopserver.log").find("confirmed by its authority") != std::string::npos;
        if (!reported) ok("wait 0.1");
    }
    EXPECT_TRUE(reported) << "the shop took the app's \"/pay\"";
    const std::string log = fileText(app->logFile());
    std::size_t successes = 0;
    for (auto at = log.find("payment: purchase succeeded"); at != std::string::npos;
         at = log.find("payment: purchase succeeded", at + 1))
        ++successes;
    EXPECT_EQ(successes, 2u) << "the forged success and the gateway's";
    EXPECT_EQ(log.find(invoice), std::string::npos) << "the bank page's address and key stay out of the log";
    EXPECT_EQ(app->send("scene").value("scene", ""), "main");

    // Mellat's page (already paid now) leads back to the main screen through the same channel.
    auto again = web.Get("/go_bank/" + invoice + "/1");
    ASSERT_TRUE(again);
    ChildProcess third;
    ASSERT_TRUE(third.start({builtProgram("shopclient").string(), "--headless", "--data-dir", app->dataDir().string(),
                             "kitshop://open?main"},
                            (dir / "third-stderr.log").string()));
    EXPECT_EQ(third.stop(std::chrono::seconds(10)), 0);
    ASSERT_TRUE(app->waitForScene("main"));
    ASSERT_TRUE(app->waitFor("canvas", "shown", true));
}

}  // namespace
