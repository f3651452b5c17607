// A customer's favourite, the back key and logout, with the app and the shop as real
// processes on loopback. The customer is made at the shop first, as another phone would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/live_shop.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// Phone and password serve twice: to register the customer at the shop and to log in through the
// app, so both sides must keep using the same pair.
constexpr const char* kPhone = "09123334455";
constexpr const char* kPassword = "kit-lover-2024";
constexpr const char* kProduct = "148";

// Parent node of the favourite tiles. Its child count is the number of favourites on screen, "/0"
// is the first tile, and within a tile "/2" holds the name and "/3" the price.
constexpr const char* kTiles = "canvas/content/favourites/list/scroll/content";

// Starts a shop and an app for a test. The process id in the folder name keeps parallel test
// processes apart, and the optionals let the shop and app be built in SetUp, after the folder is
// cleared.
struct ShopWithFavourite : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("shop-cart-e2e-" + std::to_string(::getpid()));
    std::optional<LiveShop> shop;
    std::optional<LiveApp> app;
    std::string productName;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        shop.emplace(dir / "shop");
        ASSERT_TRUE(shop->start());
        const std::string user = shop->registerCustomer(kPhone, kPassword, "سارا");
        ASSERT_FALSE(user.empty());
        auto fave = shop->call("favourite", {{"user_id", user}, {"product_id", kProduct}});
        ASSERT_EQ(fave.value("status", ""), "200") << fave.dump();
        auto list = shop->call("get_favourites", {{"user_ID", user}, {"limit", ""}, {"offset ", ""}});
        ASSERT_EQ(list.value("status", ""), "200") << list.dump();
        // The expected name comes from the shop's own list, so the test holds whatever product 148
        // is called there.
        productName = list["data"][0].value("name", "");
        ASSERT_FALSE(productName.empty());

        app.emplace(*shop, dir / "data");
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(app->waitForScene("main"));
        ASSERT_TRUE(app->waitFor("canvas", "shown", true)) << "the home feed reveals the interface";
    }
    // GoogleTest also calls this when an assertion in SetUp fails, so either optional may still be
    // empty. The app quits before its log tail is printed and before the shop stops, and the
    // folder goes last.
    void TearDown() override {
        if (app) app->quit();
        if (HasFailure() && app) app->printLogTail();
        if (shop) shop->stop();
        std::filesystem::remove_all(dir);
    }

    json get(const std::string& target) { return app->send("get " + target); }
    // An answer without an "ok" value counts as a refusal. The ASSERT leaves this helper alone;
    // the calling test carries on unless it wraps the call in ASSERT_NO_FATAL_FAILURE.
    void ok(const std::string& command) {
        auto answer = app->send(command);
        ASSERT_TRUE(answer.value("ok", false)) << command << ": " << answer.dump();
    }
    void logIn() { ASSERT_TRUE(app->logIn(kPhone, kPassword)) << "the account menu after login"; }
};

TEST_F(ShopWithFavourite, TheFavouriteShowsTheBackKeyClosesItsProductAndLogoutEndsTheSession) {
    ASSERT_NO_FATAL_FAILURE(logIn());

    ok("tap canvas/tabbar/tabs/favourites");
    ASSERT_TRUE(app->waitFor(kTiles, "children", 1));
    ASSERT_TRUE(app->waitFor("canvas", "shown", true));
    EXPECT_EQ(get(std::string(kTiles) + "/0/2")["text"], productName);
    EXPECT_EQ(get(std::string(kTiles) + "/0/3")["text"].get<std::string>().find(" تومان") != std::string::npos, true);
    EXPECT_EQ(get("canvas/tabbar/tabs/favourites/icon")["color"], json({251, 102, 0, 255}));

    ok(std::string("tap ") + kTiles + "/0");
    ASSERT_TRUE(app->waitFor("canvas/content/information", "shown", true)) << "the product opens";
    ASSERT_TRUE(app->waitFor("canvas", "shown", true));
    ok("back");
    ok("frames 2");
    // The product has to be closed before the tiles are counted again, because the favourites list
    // is reloaded after the back key.
    ASSERT_TRUE(app->waitFor("canvas/content/information", "active", false)) << "the back key closes it";
    ASSERT_TRUE(app->waitFor("canvas", "shown", true)) << "the favourites reload behind the loading screen";
    ASSERT_TRUE(app->waitFor(kTiles, "children", 1));
    EXPECT_EQ(get("canvas/content/favourites")["shown"], true);

    // As the cart count would show it, then logout.
    ok("setactive canvas/tabbar/tabs/cart/badge true");
    // The badge was switched on by hand just before, so finding it hidden afterwards shows that
    // logout rebuilt the scene instead of keeping its old state.
    ok("press click.logout");
    ok("frames 2");
    ASSERT_EQ(app->send("scene").value("scene", ""), "main") << "main again, afresh";
    ASSERT_TRUE(app->waitFor("canvas", "shown", true));
    EXPECT_EQ(get("canvas/tabbar/tabs/cart/badge")["shown"], false);
    ok("tap canvas/tabbar/tabs/account");
    EXPECT_EQ(get("canvas/content/account/0")["shown"], true) << "the logged-out panels";
    EXPECT_EQ(get("canvas/content/account/1")["shown"], false);
    ok("tap canvas/tabbar/tabs/favourites");
    EXPECT_EQ(get("canvas/content/favourites/2")["shown"], true) << "the favourites ask for a login";
}

}  // namespace
