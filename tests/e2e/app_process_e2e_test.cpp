// The app and the shop as real processes: start-up to "main" over real HTTP, driven and
// read through the automation channel.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/live_shop.h"

using namespace testing_support;

namespace {

TEST(AppProcess, StartsIntoMainAgainstTheShopAndAnswersAutomation) {
    auto dir = std::filesystem::temp_directory_path() / ("shop-proc-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    LiveShop shop(dir / "shop");
    ASSERT_TRUE(shop.start());
    LiveApp app(shop, dir / "data");
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForScene("main"));
    // The home feed hides the interface behind the loading video until its lists arrive.
    ASSERT_TRUE(app.waitFor("canvas", "shown", true));

    auto home = app.send("get canvas/tabbar/tabs/home/icon");
    ASSERT_TRUE(home.value("ok", false)) << home.dump();
    EXPECT_EQ(home["color"], nlohmann::json({251, 102, 0, 255}));
    EXPECT_EQ(home["shown"], true);

    auto bad = app.send("get canvas/no/such/node");
    EXPECT_FALSE(bad.value("ok", true));
    EXPECT_TRUE(bad.contains("error"));

    auto shot = dir / "main.png";
    auto answer = app.send("screenshot " + shot.string());
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);

    // Persisted by the start-up scene: the server address in the plain store.
    EXPECT_EQ(app.quit(), 0);
    EXPECT_FALSE(filesContaining(app.dataDir(), shop.baseUrl()).empty());
    shop.stop();
    std::filesystem::remove_all(dir);
}

// Given only the shop's API address, the app takes the fixed poster and grid pictures
// from that shop's root.
TEST(AppProcess, WithoutAWebHostTheFixedPicturesComeFromTheShopsRoot) {
    auto dir = std::filesystem::temp_directory_path() / ("shop-proc-web-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    LiveShop shop(dir / "shop");
    ASSERT_TRUE(shop.start());
    LiveApp app(shop, dir / "data");
    app.passWebHost = false;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForScene("main"));
    for (const char* target : {"image.postercontainer/0/0", "image.postercontainer/1/0", "image.threeghalebcontianer1/0/0/0"}) {
        SCOPED_TRACE(target);
        nlohmann::json got;
        for (int k = 0; k < 100 && !got.contains("picture"); ++k) {
            got = app.send(std::string("get ") + target);
            ASSERT_TRUE(got.value("ok", false)) << got.dump();
            if (!got.contains("picture")) app.send("wait 0.1");
        }
        ASSERT_TRUE(got.contains("picture")) << got.dump();
        EXPECT_GT(got["picture"][0].get<int>(), 0);
    }
    EXPECT_EQ(app.quit(), 0);
    shop.stop();
    std::filesystem::remove_all(dir);
}

}  // namespace
