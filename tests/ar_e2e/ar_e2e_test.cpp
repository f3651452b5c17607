// The AR path against the reference shop, as real processes over loopback: the product
// page offers its AR button only where the availability check allowed it, a press
// downloads the shop's bundle with its progress and opens the bundle's first scene, back
// leads to the same product, and the next press downloads again. The development screen
// fetches by content hash and finds the bundle cached on its second run.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <cairo.h>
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

struct Rgb {
    int r, g, b;
};
// One pixel of a PNG file, or -1s when it cannot be read.
Rgb pixelOf(const fs::path& png, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.string().c_str());
    Rgb out{-1, -1, -1};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
        y < cairo_image_surface_get_height(s)) {
        cairo_surface_flush(s);
        const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
        out = {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
    }
    cairo_surface_destroy(s);
    return out;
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
    void launch(const std::string& scene, const std::string& device, const std::string& data = "data",
                std::vector<std::string> more = {}) {
        writePrefs(dir / data, *shop, kArProduct);
        std::vector<std::string> args{"--scene", scene, "--set", "arDevice=" + device};
        args.insert(args.end(), more.begin(), more.end());
        app = std::make_unique<LiveApp>(*shop, dir / data, args);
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

// A size text of the product page ("۴۰×۳۰×۱۵ سانتی‌متر") with every number doubled: what
// the label shows at 200 %.
std::string twice(const std::string& text) {
    static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out, number;
    auto flush = [&] {
        if (number.empty()) return;
        for (char c : std::to_string(std::stol(number) * 2)) out += digits[c - '0'];
        number.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        int digit = -1;
        for (int d = 0; d < 10; ++d)
            if (text.compare(i, std::strlen(digits[d]), digits[d]) == 0) digit = d;
        if (digit >= 0) {
            number += char('0' + digit);
            i += std::strlen(digits[digit]);
            continue;
        }
        flush();
        out += text[i++];
    }
    flush();
    return out;
}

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

TEST_F(ArEndToEnd, ADownloadThatFailsSaysSoAndTheCustomerMayGiveUp) {
    launch("splash", "ready");
    ASSERT_TRUE(app->waitForScene("main", 30s));
    ASSERT_FALSE(openProduct().empty());
    ASSERT_TRUE(app->waitFor("productinfo.arcoreobj", "shown", true));
    shop->stop();  // the host is gone when the customer presses
    shop.reset();
    ASSERT_TRUE(app->send("tap productinfo.arcoreobj").value("ok", false));
    EXPECT_TRUE(app->waitFor("AssetLoader.textFailed", "shown", true, 10s));
    EXPECT_FALSE(get("AssetLoader.textIndicator").value("shown", true)) << "no percentage left standing";
    const char* steps = std::getenv("SHOP_E2E_STEPS");
    if (steps) app->send(std::string("screenshot ") + steps + "/ar-download-failed.png");
    ASSERT_TRUE(app->send("tap AssetLoader.progressPanel/5").value("ok", false)) << "the cancel control";
    EXPECT_TRUE(app->waitFor("AssetLoader.progressPanel", "shown", false, 5s));
    EXPECT_TRUE(get("AssetLoader.arIcon").value("shown", false));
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

// The customer's whole visit: from the product panel into the bundle's AR scene over the
// simulated room, scan, place, drag, pinch, re-texture, capture, and back to the product.
// Each step leaves a screenshot, kept with the data when the test fails.
TEST_F(ArEndToEnd, FromTheProductIntoTheArSceneAndBack) {
    launch("splash", "ready", "data",
           {"--set", "picturesDir=" + (dir / "gallery").string(), "--set", "appProductName=Kit Shop Demo"});
    ASSERT_TRUE(app->waitForScene("main", 30s));
    const std::string name = openProduct();
    ASSERT_FALSE(name.empty());
    // "ابعاد: ۴۰×۳۰×۱۵ سانتی‌متر": what the product's page says of its size.
    const std::string sizeLine = get("productinfo.mainbg/2").value("text", "");
    ASSERT_EQ(sizeLine.rfind("ابعاد: ", 0), 0u) << get("productinfo.mainbg/2").dump();
    const std::string pageSize = sizeLine.substr(std::string("ابعاد: ").size());
    ASSERT_TRUE(app->waitFor("productinfo.arcoreobj", "shown", true));
    ASSERT_TRUE(app->send("tap productinfo.arcoreobj").value("ok", false));
    ASSERT_TRUE(app->waitForScene(kArScene, 10s));
    auto ok = [&](const std::string& line) {
        auto j = app->send(line);
        EXPECT_EQ(j.value("ok", false), true) << line << " -> " << j.dump();
        return j;
    };
    auto shot = [&](const std::string& step) {
        auto file = dir / "steps" / (step + ".png");
        fs::create_directories(file.parent_path());
        ok("screenshot " + file.string());
        return file;
    };
    auto finger = [&](const std::string& what) {
        ok("touch " + what);
        ok("frames 1");
    };
    EXPECT_EQ(get("canvas/bar/title").value("text", ""), name) << "the bundle's scene names its product";

    // Scan: the phone looks down at the floor until a plane is found.
    ok("camera 0 1.4 0.6 0 -40");
    ok("frames 45");
    EXPECT_GE(ok("camera 0 1.4 0.6 0 -40")["planes"].get<int>(), 1);
    EXPECT_EQ(get("world/model").value("shown", true), false) << "hidden until placed";
    shot("1-scanned");

    // Place: a tap on the floor puts the kit there, standing on it.
    finger("down 0 270 620");
    finger("up 0 270 620");
    ok("frames 2");
    auto model = get("world/model");
    ASSERT_EQ(model.value("shown", false), true);
    EXPECT_NEAR(model["position"][1].get<double>(), 0, 1e-4) << "on the floor";
    shot("2-placed");

    // Drag: one finger 100 px to the right slides it to the right along the floor, unturned.
    const double placedX = model["position"][0].get<double>();
    finger("down 0 100 700");
    finger("move 0 200 700");
    finger("up 0 200 700");
    ok("frames 2");
    model = get("world/model");
    EXPECT_GT(model["position"][0].get<double>(), placedX + 0.1);
    EXPECT_NEAR(model["position"][1].get<double>(), 0, 1e-4) << "still on the floor";
    EXPECT_NEAR(model["rotation"][1].get<double>(), 0, 1e-3);
    shot("3-dragged");

    // Pinch: fingers 100 px apart moving to 200 px make it twice as large; the label shows
    // 200 % and, beside it, the product's own size (its page's) doubled.
    finger("down 0 220 620");
    ok("touch down 1 320 620");
    ok("frames 1");
    finger("move 1 420 620");
    EXPECT_NEAR(get("world/model")["scale"][0].get<double>(), 2.0, 1e-4);
    EXPECT_EQ(get("canvas/percentage/text").value("text", ""), "200%");
    EXPECT_EQ(get("canvas/percentage/size").value("text", ""), twice(pageSize)) << pageSize;
    shot("4-pinched");
    ok("touch up 1 420 620");
    finger("up 0 220 620");
    ok("frames 2");
    EXPECT_EQ(get("canvas/percentage").value("shown", true), false);

    // Re-texture: the settings panel's two texture buttons switch the kit's sets.
    ok("tap canvas/bar/settings");
    ok("frames 2");
    ASSERT_EQ(get("canvas/settingspanel").value("shown", false), true);
    ok("tap canvas/settingspanel/plain");
    ok("frames 2");
    EXPECT_EQ(get("world/model")["textures"].value("kaf", ""), "chobte");
    EXPECT_EQ(get("world/model")["textures"].value("gonbadkenar", ""), "chobtekenar");
    ok("wait 1");  // the colour flash covers the screen meanwhile
    shot("5-wooden");
    ok("tap canvas/settingspanel/themed");
    ok("frames 2");
    EXPECT_EQ(get("world/model")["textures"].value("kaf", ""), "kafte");
    ok("wait 1");
    ok("tap canvas/bar/settings");
    ok("frames 2");
    const auto withInterface = shot("6-retextured");

    // Capture: the picture lands in the album named after the app, without the interface.
    ok("tap canvas/capture");
    ok("frames 3");
    EXPECT_EQ(get("canvas").value("active", true), false) << "the interface is hidden for a moment";
    const auto album = dir / "gallery" / "Kit Shop Demo Captures";
    std::vector<fs::path> pictures;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(album, ec))
        if (e.path().extension() == ".png") pictures.push_back(e.path());
    ASSERT_EQ(pictures.size(), 1u);
    fs::copy_file(pictures[0], dir / "steps" / "7-the-picture.png", ec);
    EXPECT_EQ(pictures[0].filename().string().rfind("Kit Shop Demo_Capture1_", 0), 0u) << pictures[0];
    // Inside the round capture button, above its label: white on the screen, the room in the picture.
    const Rgb button = pixelOf(withInterface, 270, 845), captured = pixelOf(pictures[0], 270, 845);
    EXPECT_GT(std::min({button.r, button.g, button.b}), 200) << "the button is where the check looks";
    EXPECT_LT(std::min({captured.r, captured.g, captured.b}), 200) << "no button on the picture";
    ok("wait 1.6");
    EXPECT_EQ(get("canvas").value("active", false), true) << "and back after a moment and a half";
    shot("7-interface-back");

    // Back: the same product again.
    ok("tap canvas/bar/back");
    ASSERT_TRUE(app->waitForScene("main", 10s));
    EXPECT_TRUE(app->waitFor("productinfo.productname", "text", name, 20s)) << "the same product again";
    EXPECT_TRUE(app->waitFor("productinfo.informationobjext", "shown", true));
    shot("8-back");
    // The step pictures are kept when it fails, or in the folder SHOP_E2E_STEPS names.
    const char* keep = std::getenv("SHOP_E2E_STEPS");
    if (HasFailure()) app->printLogTail();
    if (HasFailure() || keep) {
        fs::path to = keep ? fs::path(keep) : fs::temp_directory_path() / ("ar-e2e-steps-" + std::to_string(::getpid()));
        fs::create_directories(to, ec);
        fs::copy(dir / "steps", to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        std::cerr << "step pictures in " << to << "\n";
    }
}
