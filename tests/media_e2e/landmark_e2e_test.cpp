// The landmark pages end to end: the reference shop serves the demo media, the app fetches
// it into its data folder, plays the clip, the 360-degree view and the narration (heard
// through SDL's disk driver), and keeps its marks across a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/live_shop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::LiveApp;
using testing_support::LiveShop;

namespace {

// Loudest 16-bit sample in the file.
int loudest(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    int top = 0;
    std::int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) top = std::max(top, std::abs(int(s)));
    return top;
}

nlohmann::json video(LiveApp& app, const std::string& node) { return app.send("get " + node)["video"]; }

TEST(LandmarkLive, FetchesPlaysTurnsAndKeepsItsMarks) {
    const fs::path dir = fs::temp_directory_path() / ("landmark-e2e-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    // A second reference shop serving the demo media from its web root.
    ChildProcess media;
    ASSERT_TRUE(media.start({testing_support::builtProgram("shopserver").string(), "--db", (dir / "media.sqlite").string(),
                             "--port", "0", "--api-key", "media-e2e-key-000000000000000000000000000", "--static",
                             SHOP_DEMO_MEDIA "/web"},
                            (dir / "media.log").string()));
    auto line = media.readLine(60s);
    ASSERT_TRUE(line && line->rfind("listening on ", 0) == 0);
    std::string mediaRoot = line->substr(13);
    mediaRoot = mediaRoot.substr(0, mediaRoot.rfind("api/"));

    LiveShop shop(dir / "shop");
    ASSERT_TRUE(shop.start());
    const fs::path sound = dir / "sound.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sound.c_str(), 1);
    const std::vector<std::string> args{"--set", "mediaHost=" + mediaRoot, "--set", "mediaFolder=" SHOP_DEMO_MEDIA};
    const fs::path data = dir / "data";

    {
        auto first = args;
        first.insert(first.end(), {"--scene", "downloads"});
        LiveApp app(shop, data, first);
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForScene("downloads"));
        ASSERT_TRUE(app.send("tap canvas/list/ruru2")["ok"]);
        ASSERT_TRUE(app.send("tap canvas/list/vrvideo")["ok"]);
        for (int i = 0; i < 200 && !(fs::exists(data / "videos/2.mp4") && fs::exists(data / "videos/vrvideos.mp4")); ++i)
            app.send("wait 0.05");
        ASSERT_TRUE(fs::exists(data / "videos/2.mp4"));
        EXPECT_EQ(fs::file_size(data / "videos/2.mp4"), fs::file_size(fs::path(SHOP_DEMO_MEDIA) / "web/media/2.mp4"));
        EXPECT_TRUE(app.waitFor("canvas/footer/trace", "text", "123456"));

        ASSERT_TRUE(app.send("press te.lo landmark")["ok"]);
        ASSERT_TRUE(app.waitForScene("landmark"));

        // The clip: paused on its first frame until the play button.
        app.send("wait 0.5");
        EXPECT_FALSE(video(app, "canvas/clip")["playing"]);
        ASSERT_TRUE(app.send("tap canvas/clip/playbutton")["ok"]);
        app.send("wait 1");
        auto v = video(app, "canvas/clip");
        EXPECT_TRUE(v["playing"]);
        EXPECT_GT(v["time"].get<double>(), 0.5);
        const long framesBefore = v["frames"];
        app.send("wait 0.5");
        EXPECT_GT(video(app, "canvas/clip")["frames"].get<long>(), framesBefore);  // frames keep changing

        // Ten seconds on.
        const double t0 = video(app, "canvas/clip")["time"];
        ASSERT_TRUE(app.send("tap canvas/controls/forward10")["ok"]);
        app.send("wait 0.3");
        const double t1 = video(app, "canvas/clip")["time"];
        EXPECT_GE(t1, t0 + 10.0);  // without the seek it would be about t0 + 0.4
        EXPECT_LT(t1, t0 + 12.0);

        // The 360-degree view turns with a drag; the sphere video keeps playing.
        auto sphere = video(app, "canvas/vr");
        EXPECT_TRUE(sphere["playing"]);
        EXPECT_EQ(sphere["view"][0], 0.0);
        ASSERT_TRUE(app.send("drag canvas/vr -300 0")["ok"]);
        app.send("frames 2");
        sphere = video(app, "canvas/vr");
        EXPECT_NEAR(sphere["view"][0].get<double>(), 30.0, 0.01);
        EXPECT_TRUE(sphere["playing"]);

        // The narration is heard.
        ASSERT_TRUE(app.send("tap canvas/narration/main")["ok"]);
        app.send("wait 1.5");
        EXPECT_TRUE(app.send("get canvas/narration/voice")["audio"]["playing"]);
        EXPECT_GT(loudest(sound), 1000);

        ASSERT_TRUE(app.send("tap canvas/marks/favoritee")["ok"]);
        app.send("frames 2");
        app.send("screenshot " + (dir / "landmark.png").string());
        app.quit();
    }
    {
        auto again = args;
        again.insert(again.end(), {"--scene", "landmark"});
        LiveApp app(shop, data, again);
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForScene("landmark"));
        app.send("frames 2");
        EXPECT_TRUE(app.send("get canvas/marks/unfavorite")["shown"]);
        EXPECT_FALSE(app.send("get canvas/marks/favoritee")["shown"]);
        EXPECT_TRUE(app.send("get canvas/header/unfavoritesaqa")["shown"]);
        app.quit();
    }
    media.stop(1s);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A first start on a fresh data folder at a scene past the splash still finds the shop:
// the home feed fills, and the AR development screen lists the shop's AR products.
TEST(FirstStart, PastTheSplashFindsTheShop) {
    const fs::path dir = fs::temp_directory_path() / ("first-start-e2e-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    LiveShop shop(dir / "shop");
    ASSERT_TRUE(shop.start());
    for (const char* scene : {"main", "asset"}) {
        SCOPED_TRACE(scene);
        const fs::path data = dir / (std::string("data-") + scene);
        LiveApp app(shop, data, {"--scene", scene});
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForScene(scene));
        if (std::string(scene) == "main") {
            int cards = 0;
            for (int i = 0; i < 200 && cards < 2; ++i) {
                cards = app.send("get image.popularcontianer").value("children", 0);
                if (cards < 2) app.send("frames 3");
            }
            EXPECT_GE(cards, 2) << "the home feed came from the shop";
        } else {
            ASSERT_TRUE(app.send("press downloadasset.startproduct").value("ok", false));
            EXPECT_TRUE(app.waitFor("downloadasset.shopcontianer/0", "shown", true, 20s));
        }
        app.quit();
        EXPECT_EQ(slurp(app.logFile()).find("<invalid URL>"), std::string::npos);
    }
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
