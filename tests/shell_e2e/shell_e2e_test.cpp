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
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/live_shop.h"

using namespace testing_support;
using nlohmann::json;

namespace {

constexpr const char* kEntries = "canvas/navobj/panel/scroll/entries";

// Runs a live shop and a live app against it for each test and drives the app by text commands
// that are answered in JSON. The optionals let SetUp build both after the old folder is cleared,
// and let TearDown cope with a start that failed half way.
struct Shell : ::testing::Test {
    // The process id keeps test runs going on at the same time out of each other's folders.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("shop-shell-e2e-" + std::to_string(::getpid()));
    std::optional<LiveShop> shop;
    std::optional<LiveApp> app;

    void SetUp() override {
        std::filesystem::remove_all(dir);
        shop.emplace(dir / "shop");
        ASSERT_TRUE(shop->start());
        app.emplace(*shop, dir / "data");
        ASSERT_TRUE(app->start());
        // The scene name alone is not enough: taps need the interface, which appears later, so the
        // canvas is awaited as well.
        ASSERT_TRUE(app->waitForScene("main"));
        ASSERT_TRUE(app->waitFor("canvas", "shown", true)) << "the home feed reveals the interface";
    }
    void TearDown() override {
        // The app quits before its shop stops. The log tail is printed after the quit and before
        // the folder is removed.
        if (app) app->quit();
        if (HasFailure() && app) app->printLogTail();
        if (shop) shop->stop();
        std::filesystem::remove_all(dir);
    }
    void ok(const std::string& command) {
        // An answer without an "ok" field counts as a failure. The ASSERT returns from this helper
        // alone, so the calling test carries on after a failed command.
        auto answer = app->send(command);
        ASSERT_TRUE(answer.value("ok", false)) << command << ": " << answer.dump();
    }
    void openDrawer() {
        ok("tap canvas/topbar/menu");
        // Gives the drawer time to open before an entry is tapped.
        ok("wait 0.6");
    }
    // The drawer entry opens `scene`; its exit question shows on the back key and hides on "stay".
    void exitQuestionOf(const std::string& entry, const std::string& scene) {
        openDrawer();
        ok("tap " + std::string(kEntries) + "/" + entry);
        ASSERT_TRUE(app->waitForScene(scene)) << entry;
        ok("wait 0.2");
        // The default of true makes an answer without "shown" fail instead of passing as hidden.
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

// Every address of the shop that the menu opens answers on the reference shop, as a
// visitor's browser would load it: each page with its pictures and the links it offers
// (the AR content, the app download), and the download itself. Each page is also drawn
// by headless Chromium into a screenshot, kept in SHOP_E2E_STEPS when that is set.
TEST_F(Shell, EveryShopAddressTheMenuOpensAnswers) {
    openDrawer();
    ok("tap " + std::string(kEntries) + "/categorieshead");
    for (const char* entry : {"khajo", "alighapou", "tutorial", "terms", "about", "website", "update"}) {
        ok("scrollto " + std::string(kEntries) + "/" + entry);
        ok("tap " + std::string(kEntries) + "/" + entry);
    }
    const std::string web = shop->webRoot();
    const auto opened = app->send("opened").value("opened", json::array());
    ASSERT_EQ(opened.size(), 7u);
    httplib::Client client(web.substr(0, web.size() - 1));
    auto pathOf = [&](const std::string& address) { return address.substr(web.size() - 1); };
    // Addresses on the page (src or href attributes) that lie on the shop.
    auto attributes = [&](const std::string& html, const std::string& name) {
        std::vector<std::string> out;
        const std::string key = name + "=\"";
        for (auto at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
            const auto from = at + key.size();
            std::string value = html.substr(from, html.find('"', from) - from);
            if (value.rfind(web, 0) == 0) value = value.substr(web.size() - 1);
            if (!value.empty() && value[0] == '/') out.push_back(value);
        }
        return out;
    };
    const char* steps = std::getenv("SHOP_E2E_STEPS");
    const std::filesystem::path shots = steps ? std::filesystem::path(steps) : dir / "pages";
    std::filesystem::create_directories(shots);
    int page = 0;
    for (const auto& address : opened) {
        const std::string path = pathOf(address.get<std::string>());
        SCOPED_TRACE(path);
        ASSERT_EQ(address.get<std::string>().rfind(web, 0), 0u);
        auto res = client.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        if (path.find("/download/") == 0) {
            ASSERT_GE(res->body.size(), 100u);
            EXPECT_EQ(res->body.substr(0, 2), "\x1f\x8b") << "a gzipped archive";
            continue;
        }
        EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
        EXPECT_NE(res->body.find("dir=\"rtl\""), std::string::npos);
        for (const auto& src : attributes(res->body, "src")) {
            auto pic = client.Get(src);
            ASSERT_TRUE(pic) << src;
            EXPECT_EQ(pic->status, 200) << src;
            EXPECT_EQ(pic->get_header_value("Content-Type").rfind("image/", 0), 0u) << src;
        }
        for (const auto& href : attributes(res->body, "href")) {
            auto linked = client.Get(href);
            ASSERT_TRUE(linked) << href;
            EXPECT_EQ(linked->status, 200) << href;
        }
        if (path.find("/SingleProduct/") == 0) {
            EXPECT_EQ(attributes(res->body, "src").size(), 1u) << "the product's picture";
            EXPECT_NE(res->body.find(" تومان"), std::string::npos) << "its price";
            EXPECT_NE(res->body.find("/AR/bundles/"), std::string::npos) << "its AR link";
        }
        // As a visitor sees it.
        const auto shot = shots / ("page" + std::to_string(page++) + ".png");
        const std::string chromium = "chromium --headless --disable-gpu --no-first-run --disable-background-networking "
                                     "--disable-component-update --disable-sync --hide-scrollbars " +
                                     std::string(::getuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir=" +
                                     (dir / "chromium-profile").string() + " --window-size=540,960 --screenshot=" +
                                     shot.string() + " '" + address.get<std::string>() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(chromium.c_str()), 0);
        EXPECT_GT(std::filesystem::exists(shot) ? std::filesystem::file_size(shot) : 0, 2000u);
    }
}

TEST_F(Shell, TheOtherScreensAskBeforeTheyAreLeft) {
    // The wrapper stops the test if the helper failed fatally; a plain call would go on in the
    // wrong scene.
    ASSERT_NO_FATAL_FAILURE(exitQuestionOf("info", "info"));
    // The button on the screen leaves without asking; the question belongs to the back key.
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
    // The helper ended with "stay", so the question has to be raised again before its leave button
    // is tapped.
    ok("back");
    ASSERT_TRUE(app->waitFor("canvas/quit", "shown", true));
    ok("tap canvas/quit/card/leave");
    ASSERT_TRUE(app->waitForScene("main"));
}

TEST_F(Shell, TheArCatalogueOpensFromTheMenu) {
    openDrawer();
    ok("tap " + std::string(kEntries) + "/arcatalog");
    ASSERT_TRUE(app->waitForScene("asset"));
    // The catalogue is a scene of the app, so no address may have gone to the browser.
    EXPECT_EQ(app->send("opened").value("opened", json::array()), json::array());
}

}  // namespace
