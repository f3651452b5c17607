// From the drawer: every web page and channel reaches the browser service in order, the
// information, downloads and camera screens ask before they are left, and the AR
// catalogue opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/live_shop.h"

using namespace testing_support;
using nlohmann::json;

namespace {

constexpr const char* kEntries = "canvas/navobj/panel/scroll/entries";

struct Shell : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("shop-shell-e2e-" + std::to_string(::getpid()));
    std::optional<LiveShop> shop;
    std::optional<LiveApp> app;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        shop.emplace(dir / "shop");
        ASSERT_TRUE(shop->start());
        app.emplace(*shop, dir / "data");
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(app->waitForScene("main"));
        ASSERT_TRUE(app->waitFor("canvas", "shown", true)) << "the home feed reveals the interface";
    }
    void TearDown() override {
        if (app) app->quit();
        if (HasFailure() && app) app->printLogTail();
        if (shop) shop->stop();
        std::filesystem::remove_all(dir);
    }
    void ok(const std::string& command) {
        auto answer = app->send(command);
        ASSERT_TRUE(answer.value("ok", false)) << command << ": " << answer.dump();
    }
    void openDrawer() {
        ok("tap canvas/topbar/menu");
        ok("wait 0.6");
    }
    // The drawer entry opens `scene`; its exit question shows on the back key and hides on "stay".
    void exitQuestionOf(const std::string& entry, const std::string& scene) {
        openDrawer();
        ok("tap " + std::string(kEntries) + "/" + entry);
        ASSERT_TRUE(app->waitForScene(scene)) << entry;
        ok("wait 0.2");
        EXPECT_EQ(app->send("get canvas/quit").value("shown", true), false) << scene;
        ok("back");
        ASSERT_TRUE(app->waitFor("canvas/quit", "shown", true)) << scene;
        ok("tap canvas/quit/card/stay");
        ASSERT_TRUE(app->waitFor("canvas/quit", "shown", false)) << scene;
    }
};

TEST_F(Shell, EveryLinkOfTheDrawerReachesTheBrowserInOrder) {
    const std::string web = shop->webRoot();  // ends with "/"
    struct Case {
        const char* entry;
        std::string address;
    } cases[] = {
        {"khajo", web + "SingleProduct/Index/2050"},
        {"alighapou", web + "SingleProduct/Index/2045"},
        {"tutorial", web + "app"},
        {"terms", web + "about_us/15"},
        {"about", web},
        {"website", web},
        {"update", web + "download/shopclient-latest.tar.gz"},
        {"channels/telegram", "https://t.me/kitshop_demo"},
        {"channels/insta", "https://www.instagram.com/kitshop_demo/"},
        {"channels/bale", "https://ble.ir/kitshop_demo"},
        {"channels/soroush", "https://splus.ir/kitshop_demo"},
        {"channels/aparat", "https://www.aparat.com/kitshop_demo"},
    };
    openDrawer();
    // With the categories unfolded the last entries lie below the screen: the menu
    // scrolls to them.
    ok("tap " + std::string(kEntries) + "/categorieshead");
    json expected = json::array();
    for (const auto& c : cases) {
        ok("scrollto " + std::string(kEntries) + "/" + c.entry);
        ok("tap " + std::string(kEntries) + "/" + c.entry);
        expected.push_back(c.address);
    }
    EXPECT_EQ(app->send("opened").value("opened", json::array()), expected);
}

TEST_F(Shell, TheOtherScreensAskBeforeTheyAreLeft) {
    ASSERT_NO_FATAL_FAILURE(exitQuestionOf("info", "info"));
    ok("tap canvas/topbar/back");
    ASSERT_TRUE(app->waitForScene("main"));
    ASSERT_TRUE(app->waitFor("canvas", "shown", true));

    ASSERT_NO_FATAL_FAILURE(exitQuestionOf("ardownloads", "ardownloads"));
    ok("tap canvas/help/card/ok");  // the help the screen opens with
    ASSERT_TRUE(app->waitFor("canvas/topbar/back", "shown", true)) << "the back button after its delay";
    ok("tap canvas/topbar/back");
    ASSERT_TRUE(app->waitForScene("main"));
    ASSERT_TRUE(app->waitFor("canvas", "shown", true));

    // The camera's leave button goes back to the shop rather than quitting.
    ASSERT_NO_FATAL_FAILURE(exitQuestionOf("camera", "camera"));
    ok("back");
    ASSERT_TRUE(app->waitFor("canvas/quit", "shown", true));
    ok("tap canvas/quit/card/leave");
    ASSERT_TRUE(app->waitForScene("main"));
}

TEST_F(Shell, TheArCatalogueOpensFromTheMenu) {
    openDrawer();
    ok("tap " + std::string(kEntries) + "/arcatalog");
    ASSERT_TRUE(app->waitForScene("asset"));
    EXPECT_EQ(app->send("opened").value("opened", json::array()), json::array());
}

}  // namespace
