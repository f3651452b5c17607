// The AR path against the reference shop, as real processes over loopback: the product
// page offers its AR button only where the availability check allowed it, a press
// downloads the shop's bundle with its progress and opens the bundle's first scene, back
// leads to the same product, and the next press downloads again. The development screen
// fetches by content hash and finds the bundle cached on its second run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/store/memory_stores.h"
#include "platform/store/sqlite_pref_store.h"
#include "tests/support/live_shop.h"

using namespace testing_support;
using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kArProduct = "121";
constexpr const char* kArScene = "scenes/arview.json";

void writePrefs(const fs::path& dataDir, const LiveShop& shop, const std::string& product) {
    fs::create_directories(dataDir);
    platform::MemoryCredentialStore credentials;
    auto prefs = platform::SqlitePrefStore::open(dataDir / "prefs.sqlite", credentials);
    ASSERT_NE(prefs, nullptr);
    prefs->setString("url", shop.baseUrl());
    prefs->setString("login", "false");
    prefs->setString("productinformationtxt", product);
    prefs->flush();
}

std::size_t cachedBundles(const fs::path& dataDir) {
    std::size_t n = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dataDir / "cache/bundles", ec))
        if (e.path().extension() == ".bundle") ++n;
    return n;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct ArEndToEnd : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("shop-ar-e2e-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<LiveShop> shop;
    std::unique_ptr<LiveApp> app;

    void SetUp() override {
        fs::remove_all(dir);
        shop = std::make_unique<LiveShop>(dir / "shop");
        ASSERT_TRUE(shop->start());
        auto info = shop->call("/product_info", {{"id", kArProduct}, {"user_id", ""}});
        ASSERT_NE(info["data"].value("ar_link", ""), "") << "the demo shop's product " << kArProduct << " has AR content";
    }
    void TearDown() override {
        if (app) EXPECT_EQ(app->quit(), 0);
        if (shop) shop->stop();
        fs::remove_all(dir);
    }
    void launch(const std::string& scene, const std::string& device, const std::string& data = "data") {
        writePrefs(dir / data, *shop, kArProduct);
        app = std::make_unique<LiveApp>(*shop, dir / data,
                                        std::vector<std::string>{"--scene", scene, "--set", "arDevice=" + device});
        ASSERT_TRUE(app->start());
    }
    json get(const std::string& target) { return app->send("get " + target); }
    // Opens the stored product on the panel and waits for its name.
    std::string openProduct() {
        app->send("wait 0.5");  // the availability check has its tenth of a second
        EXPECT_TRUE(app->send("press productinfo.test").value("ok", false));
        std::string name;
        for (int i = 0; i < 200 && name.empty(); ++i) {
            name = get("productinfo.productname").value("text", "");
            if (name.empty()) app->send("frames 3");
        }
        app->send("frames 10");
        return name;
    }
};

}  // namespace

TEST_F(ArEndToEnd, TheArButtonShowsOnlyWhereTheDeviceCanRunAr) {
    for (const char* device : {"unsupported", "ready"}) {
        SCOPED_TRACE(device);
        launch("splash", device, std::string("data-") + device);
        ASSERT_TRUE(app->waitForScene("main", 30s));
        // "shown" counts the parents: wait until the feed has revealed the interface.
        ASSERT_TRUE(app->waitFor("canvas", "shown", true, 30s));
        ASSERT_FALSE(openProduct().empty());
        EXPECT_EQ(get("productinfo.arcoreobj").value("shown", true), std::string(device) == "ready");
        EXPECT_EQ(app->quit(), 0);
        app.reset();
    }
}

TEST_F(ArEndToEnd, APressDownloadsOpensTheBundleAndBackReturnsToTheProduct) {
    launch("splash", "ready");
    ASSERT_TRUE(app->waitForScene("main", 30s));
    const std::string name = openProduct();
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(app->waitFor("productinfo.arcoreobj", "shown", true));

    ASSERT_TRUE(app->send("tap productinfo.arcoreobj").value("ok", false));
    // The half second between the download's end and the scene switch shows the finished display.
    EXPECT_TRUE(app->waitFor("AssetLoader.textFinish", "shown", true, 10s));
    EXPECT_EQ(get("AssetLoader.khajo").value("value", 0.0), 100.0);
    EXPECT_FALSE(get("AssetLoader.textIndicator").value("shown", true));
    EXPECT_TRUE(app->send("screenshot " + (dir / "ar-progress.png").string()).value("ok", false));
    ASSERT_TRUE(app->waitForScene(kArScene, 10s));
    EXPECT_EQ(cachedBundles(dir / "data"), 1u);
    EXPECT_TRUE(get("regienFoundation.back").value("active", false) || get("regienFoundation.help").value("active", false));
    EXPECT_TRUE(app->send("screenshot " + (dir / "ar-scene.png").string()).value("ok", false));
    app->send("wait 1.5");

    ASSERT_TRUE(app->send("back").value("ok", false));
    ASSERT_TRUE(app->waitForScene("main", 10s));
    EXPECT_TRUE(app->waitFor("productinfo.productname", "text", name, 20s)) << "the same product again";
    EXPECT_TRUE(app->waitFor("productinfo.informationobjext", "shown", true));
    EXPECT_EQ(cachedBundles(dir / "data"), 0u) << "returning cleaned the cache";

    ASSERT_TRUE(app->waitFor("productinfo.arcoreobj", "shown", true));
    ASSERT_TRUE(app->send("tap productinfo.arcoreobj").value("ok", false));
    ASSERT_TRUE(app->waitForScene(kArScene, 10s));
    EXPECT_EQ(cachedBundles(dir / "data"), 1u) << "downloaded again";
}

TEST_F(ArEndToEnd, TheDevelopmentScreenFetchesByHashAndOpensTheFixedBundles) {
    launch("asset", "ready");
    ASSERT_TRUE(app->waitForScene("asset"));
    ASSERT_TRUE(app->send("press AssetBundleLoader.Download").value("ok", false));
    ASSERT_TRUE(app->waitFor("AssetBundleLoader.textFinish", "shown", true, 10s));
    ASSERT_TRUE(app->send("press AssetBundleLoader.Download").value("ok", false));
    app->send("wait 1");

    ASSERT_TRUE(app->send("press downloadasset.startproduct").value("ok", false));
    EXPECT_TRUE(app->waitFor("downloadasset.shopcontianer/0", "shown", true, 20s));
    EXPECT_FALSE(get("downloadasset.shopcontianer/0/1").value("text", "").empty());

    ASSERT_TRUE(app->send("press downloadasset.loadarcore").value("ok", false));
    ASSERT_TRUE(app->waitForScene(kArScene, 10s));
    EXPECT_EQ(app->quit(), 0);
    app.reset();
    const std::string log = slurp(dir / "data/shopclient.log");
    EXPECT_NE(log.find("No cached version founded for this hash.."), std::string::npos);
    EXPECT_NE(log.find("Bundle with this hash is already cached!"), std::string::npos);
    EXPECT_EQ(log.find("refused"), std::string::npos) << "no bundle of the shop's was refused";
}
