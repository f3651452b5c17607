// The catalog against the reference shop, as real processes over loopback: the home feed
// with its pictures, a category in both layouts, a search suggestion that opens its
// product, and a favourite set on the product panel that shows on the home card.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/store/memory_stores.h"
#include "platform/store/sqlite_pref_store.h"
#include "platform/util/utf8.h"
#include "tests/support/live_shop.h"

using namespace testing_support;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const json kPictureShown = {255, 255, 255, 255};  // a placed picture is drawn untinted

// The app's store as a finished login leaves it, so "main" opens for this customer.
void writeLoggedInPrefs(const std::filesystem::path& dataDir, const LiveShop& shop, const std::string& userId) {
    std::filesystem::create_directories(dataDir);
    platform::MemoryCredentialStore credentials;
    auto prefs = platform::SqlitePrefStore::open(dataDir / "prefs.sqlite", credentials);
    ASSERT_NE(prefs, nullptr);
    prefs->setString("url", shop.baseUrl());
    prefs->setString("login", "true");
    prefs->setString("userid", userId);
    prefs->flush();
}

struct CatalogEndToEnd : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("shop-catalog-e2e-" + std::to_string(::getpid()));
    std::unique_ptr<LiveShop> shop;
    std::unique_ptr<LiveApp> app;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        shop = std::make_unique<LiveShop>(dir / "shop");
        ASSERT_TRUE(shop->start());
        const std::string user = shop->registerCustomer("09121112233", "kit-pass-2468");
        ASSERT_FALSE(user.empty());
        writeLoggedInPrefs(dir / "data", *shop, user);
        app = std::make_unique<LiveApp>(*shop, dir / "data", std::vector<std::string>{"--scene", "main"});
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(app->waitForScene("main"));
    }
    void TearDown() override {
        if (app) {
            EXPECT_EQ(app->quit(), 0);
        }
        if (shop) shop->stop();
        std::filesystem::remove_all(dir);
    }
    json get(const std::string& target) { return app->send("get " + target); }
    // Frames until the target has at least `n` children.
    int waitChildren(const std::string& target, int n, std::chrono::seconds timeout = 30s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        int have = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            have = get(target).value("children", 0);
            if (have >= n) return have;
            app->send("frames 3");
        }
        return have;
    }
};

TEST_F(CatalogEndToEnd, HomeFeedCategorySearchAndFavourite) {
    // Home feed: slides, three sections of six (after each fixed element), the grid of six.
    EXPECT_EQ(waitChildren("image.slideshow/0", 4), 4);
    for (const char* section : {"popularcontianer", "mostsellingcontianer", "lastproductcontianer"})
        EXPECT_EQ(waitChildren(std::string("image.") + section, 7), 7) << section;
    EXPECT_TRUE(app->waitFor("canvas", "active", true));
    for (int k = 1; k <= 6; ++k)
        EXPECT_TRUE(app->waitFor("image.popularcontianer/" + std::to_string(k) + "/5", "color", kPictureShown)) << k;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const std::string card = "image.threeghalebcontianer1/" + std::to_string(r) + "/" + std::to_string(c);
            EXPECT_TRUE(app->waitFor(card + "/0", "color", kPictureShown)) << card;
            EXPECT_FALSE(get(card + "/2").value("text", "").empty()) << card;
        }
    EXPECT_TRUE(app->waitFor("image.postercontainer/0/0", "color", kPictureShown));
    auto shot = dir / "home.png";
    EXPECT_TRUE(app->send("screenshot " + shot.string()).value("ok", false));

    // A search suggestion opens its product.
    const std::string name = get("image.popularcontianer/1/2").value("text", "");
    ASSERT_FALSE(name.empty());
    std::u32string cps = platform::utf8::decode(name);
    cps.resize(std::min<std::size_t>(cps.size(), 11));
    if (cps.size() % 2 == 0) cps.pop_back();  // an odd length sends the search at once
    ASSERT_TRUE(app->send("press search.searchbtn").value("ok", false));
    ASSERT_TRUE(app->send("settext search.mainsearchinput " + platform::utf8::encode(cps)).value("ok", false));
    const int found = waitChildren("search.shopcontianer", 1);
    ASSERT_GE(found, 1);
    int pick = -1;
    for (int k = 0; k < found && pick < 0; ++k)
        if (get("search.shopcontianer/" + std::to_string(k) + "/0").value("text", "") == name) pick = k;
    ASSERT_GE(pick, 0) << "the product is among the suggestions";
    ASSERT_TRUE(app->send("tap search.shopcontianer/" + std::to_string(pick)).value("ok", false));
    EXPECT_TRUE(app->waitFor("productinfo.productname", "text", name));
    EXPECT_TRUE(app->waitFor("productinfo.informationobjext", "shown", true));

    // A favourite set on the panel shows on the home card once the marks are re-read.
    EXPECT_TRUE(app->waitFor("image.popularcontianer/1/1", "active", true)) << "not a favourite yet";
    ASSERT_TRUE(app->waitFor("productinfo.sss/5", "shown", true));
    ASSERT_TRUE(app->send("tap productinfo.sss/5").value("ok", false));
    EXPECT_TRUE(app->waitFor("productinfo.sss/6", "active", true));
    EXPECT_TRUE(app->waitFor("image.popularcontianer/1/4", "active", true));
    EXPECT_TRUE(app->waitFor("image.popularcontianer/1/1", "active", false));

    // A category in the big layout, then the small one.
    for (const char* layout : {"", "changedesignsmall"}) {
        if (*layout) app->send(std::string("press getproduct.") + layout);
        else app->send("press getproduct.productclick 1");
        const int cards = waitChildren("getproduct.shopcontianer", 1);
        ASSERT_GE(cards, 1) << layout;
        EXPECT_FALSE(get("getproduct.shopcontianer/0/2").value("text", "").empty());
        EXPECT_TRUE(app->waitFor("getproduct.shopcontianer/0/1", "color", kPictureShown)) << layout;
        EXPECT_TRUE(app->waitFor("canvas/content/products", "shown", true));
    }
}

}  // namespace
