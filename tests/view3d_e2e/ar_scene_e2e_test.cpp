// The AR scene run as a process and driven through the automation channel: scan, place,
// drag, pinch, re-texture, capture. Each step leaves a screenshot next to the test's data.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/live_shop.h"

namespace fs = std::filesystem;
using testing_support::LiveApp;
using testing_support::LiveShop;

TEST(ARSceneE2E, ScanPlaceDragPinchRetextureCapture) {
    auto dir = fs::temp_directory_path() / ("ar_e2e_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    LiveShop shop(dir / "shop");
    ASSERT_TRUE(shop.start());
    LiveApp app(shop, dir / "data",
                {"--scene", "arplace", "--set", "picturesDir=" + (dir / "gallery").string(), "--set",
                 "appProductName=E2E Kit"});
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForScene("arplace"));
    auto ok = [&](const std::string& line) {
        auto j = app.send(line);
        EXPECT_EQ(j.value("ok", false), true) << line << " -> " << j.dump();
        return j;
    };
    auto shot = [&](const std::string& name) { ok("screenshot " + (dir / (name + ".png")).string()); };

    for (const char* bad : {"camera 1 2", "camera 0 1 0 0 x", "camera 0 1 0 0 0 9", "touch tap 0 1 1"})
        EXPECT_EQ(app.send(bad).value("ok", true), false) << bad;

    // Scan: the floor is found after a short look (the app runs in real time, so it may
    // have been found already from where the phone starts).
    ok("camera 0 1.4 0.6 0 -40");
    ok("frames 45");
    EXPECT_GE(ok("camera 0 1.4 0.6 0 -40")["planes"], 1);
    shot("1-scanned");
    EXPECT_EQ(ok("get world/model")["shown"], false);

    // Place with a tap.
    ok("touch down 0 270 620");
    ok("frames 1");
    ok("touch up 0 270 620");
    ok("frames 2");
    auto model = ok("get world/model");
    EXPECT_EQ(model["shown"], true);
    EXPECT_NEAR(model["position"][1].get<double>(), 0, 1e-4) << "on the floor";
    shot("2-placed");

    // Drag: 100 px to the right slides it to the right along the floor, unturned.
    const double placedX = model["position"][0].get<double>();
    ok("touch down 0 100 700");
    ok("frames 1");
    ok("touch move 0 200 700");
    ok("frames 1");
    ok("touch up 0 200 700");
    ok("frames 2");
    model = ok("get world/model");
    EXPECT_GT(model["position"][0].get<double>(), placedX + 0.1);
    EXPECT_NEAR(model["rotation"][1].get<double>(), 0, 1e-3);
    shot("3-dragged");

    // Pinch: fingers 100 px apart moving to 200 px make it twice as large, and the size
    // label shows it, and the demo kit's 31 x 31 x 30 cm doubled.
    ok("touch down 0 220 620");
    ok("touch down 1 320 620");
    ok("frames 1");
    ok("touch move 1 420 620");
    ok("frames 1");
    EXPECT_NEAR(ok("get world/model")["scale"][0].get<double>(), 2.0, 1e-4);
    EXPECT_EQ(ok("get canvas/percentage/text")["text"], "200%");
    EXPECT_EQ(ok("get canvas/percentage/size")["text"], "۶۲×۶۲×۶۰ سانتی‌متر");
    shot("4-pinched");
    ok("touch up 1 420 620");
    ok("touch up 0 220 620");
    ok("frames 2");
    EXPECT_EQ(ok("get canvas/percentage")["shown"], false);

    // Re-texture through the settings panel's buttons.
    ok("tap canvas/bar/settings");
    ok("frames 2");
    ok("tap canvas/settingspanel/themed");
    ok("frames 2");
    EXPECT_EQ(ok("get world/model")["textures"]["kaf"], "kafte");
    ok("wait 1");  // the colour flash covers the screen meanwhile
    shot("5-retextured");

    // Capture: the picture lands in the album named after the product.
    ok("tap canvas/capture");
    ok("frames 3");
    auto album = dir / "gallery" / "E2E Kit Captures";
    int pictures = 0;
    if (fs::exists(album))
        for (auto& e : fs::directory_iterator(album)) pictures += e.path().extension() == ".png";
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(ok("get canvas")["active"], false) << "the interface is hidden for a moment";
    EXPECT_EQ(app.quit(), 0);
    if (!HasFailure()) fs::remove_all(dir);  // kept with the step screenshots when it failed
}
