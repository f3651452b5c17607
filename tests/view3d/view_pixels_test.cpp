// The 3D view drawn headless on the software renderer, read back as real pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/bundles/bundle.h"
#include "platform/scene/ui.h"
#include "tests/view3d/view_fixture.h"

using namespace view3d_test;

namespace {

// Straight down from 1.5 m onto the origin, where the scene's model stands once moved there.
void lookDown(ViewFixture& f) {
    f.tracking()->setPose({0, 1.5f, 0}, 0, -89);
    auto* model = f.node("world/model");
    model->get<platform::gfx::Spatial>()->position = {0, 0, 0};
}

}  // namespace

TEST(ViewPixels, FloorAroundTheModelAndItsSilhouetteInTheMiddle) {
    ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    f.frames(1);
    lookDown(f);
    f.frames(1);
    ASSERT_NE(f.composer(), nullptr) << "no headless GL";
    EXPECT_TRUE(blueish(f.at(270, 480))) << f.at(270, 480).r << "," << f.at(270, 480).g << "," << f.at(270, 480).b;
    // 0.3 m wide seen from 1.2 m: well inside 60 px of the centre, gone by 200 px.
    EXPECT_TRUE(blueish(f.at(270 + 50, 480)));
    EXPECT_TRUE(woodish(f.at(270 + 200, 480)));
    EXPECT_TRUE(woodish(f.at(270, 480 + 200)));

    f.node("world/model")->setActive(false);
    f.frames(1);
    EXPECT_TRUE(woodish(f.at(270, 480))) << "the floor shows where the model was";
}

TEST(ViewPixels, InterfaceIsComposedOverTheView) {
    ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    lookDown(f);
    f.frames(2);
    // The top bar is a dark, partly transparent panel with white text on the right.
    Px bar = f.at(40, 20);
    EXPECT_LT(bar.r + bar.g + bar.b, 3 * 110);
    EXPECT_GT(bar.r + bar.g + bar.b, 3 * 40) << "the view shows through the translucent bar";
    // The round capture button is near-white over the floor.
    Px button = f.at(270, 960 - 120 / 2 * 960 / 2560 - 60);
    EXPECT_GT(button.r + button.g + button.b, 3 * 220);

    f.node("canvas")->setActive(false);
    f.frames(1);
    // Without the interface the room alone fills the frame there (the rug, seen from above).
    Px room = f.at(40, 20);
    EXPECT_GT(room.r + room.g + room.b, bar.r + bar.g + bar.b + 60);
    EXPECT_GT(room.r, room.b + 30);
}

TEST(ViewPixels, TheInterfaceIsUploadedOnlyWhenItChanged) {
    ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    f.frames(2);
    ASSERT_NE(f.composer(), nullptr);
    auto before = f.composer()->counters();
    f.frames(5);  // nothing moves
    EXPECT_EQ(f.composer()->counters().interfaceUploads, before.interfaceUploads);
    EXPECT_EQ(f.composer()->counters().viewDraws, before.viewDraws);

    f.tracking()->setPose({0.2f, 1.4f, 0.5f}, 10, -30);  // the camera moves: the view only
    f.frames(1);
    EXPECT_EQ(f.composer()->counters().interfaceUploads, before.interfaceUploads);
    EXPECT_EQ(f.composer()->counters().viewDraws, before.viewDraws + 1);

    f.node("canvas/bar/title")->get<platform::Text>()->set("دیگر");  // the interface changes
    f.frames(1);
    EXPECT_EQ(f.composer()->counters().interfaceUploads, before.interfaceUploads + 1);
    EXPECT_EQ(f.composer()->counters().viewDraws, before.viewDraws + 1);
    // Only the rows of the title bar went up (75 of 960), and the frame shows the change.
    auto rows = f.composer()->counters().interfaceRowsUploaded - before.interfaceRowsUploaded;
    EXPECT_GT(rows, 0u);
    EXPECT_LE(rows, 80u);
}

TEST(ViewPixels, ScenesWithoutAViewNeverStartGl) {
    ViewFixture f;
    ASSERT_TRUE(f.open("scene2"));
    f.frames(2);
    EXPECT_EQ(f.composer(), nullptr);
    EXPECT_FALSE(f.front->frame().composed());
}

TEST(ViewPixels, ScreenshotHoldsTheComposedFrame) {
    ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    lookDown(f);
    f.frames(1);
    auto file = std::filesystem::temp_directory_path() / "view3d_screenshot.png";
    ASSERT_TRUE(f.front->writeScreenshot(file.string()));
    // Read the PNG back through the picture decoder used for scene pictures.
    auto pic = f.app->loadPicture(file.string());
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->width, 540);
    ASSERT_EQ(pic->height, 960);
    std::uint32_t centre = pic->pixels[480 * 540 + 270];
    EXPECT_TRUE(blueish({int((centre >> 16) & 0xff), int((centre >> 8) & 0xff), int(centre & 0xff)}));
    std::filesystem::remove(file);
}

TEST(ViewPixels, ASoftShadowDarkensTheFloorBesideTheModel) {
    ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    f.node("canvas")->setActive(false);
    lookDown(f);
    f.node("world/model")->get<platform::gfx::Spatial>()->rotation = glm::quat(1, 0, 0, 0);
    f.frames(1);
    auto row = [&](int x) {
        Px p = f.at(x, 480);
        return p.r + p.g + p.b;
    };
    // Just past the model's base, near the rim of the shadow, and well clear of it.
    int near = row(270 + 95), rim = row(270 + 118), clear = row(270 + 180);
    f.node("world/model")->get<platform::gfx::Model>()->castsShadow = false;
    f.frames(1);
    int nearLit = row(270 + 95), clearLit = row(270 + 180);
    EXPECT_LT(near, nearLit - 30) << "dark beside the model";
    EXPECT_LT(near, rim) << "darker towards the model: soft";
    EXPECT_LT(rim, clear + 25);
    EXPECT_NEAR(clear, clearLit, 3) << "no shadow farther out";
}

TEST(ViewPixels, APanelClosedOverTheViewLeavesTheViewNotWhite) {
    ViewFixture f;
    ASSERT_TRUE(f.open("arplace"));
    f.frames(2);
    // The settings panel lies over the lower part of the frame when it is open.
    Px before = f.at(270, 720);
    auto* panel = f.node("canvas/settingspanel");
    panel->setActive(true);
    f.frames(1);
    Px open = f.at(270, 720);
    EXPECT_FALSE(std::abs(open.r - before.r) < 4 && std::abs(open.g - before.g) < 4 && std::abs(open.b - before.b) < 4);
    panel->setActive(false);  // only the panel's area is painted again
    f.frames(1);
    Px after = f.at(270, 720);
    EXPECT_NEAR(after.r, before.r, 3);
    EXPECT_NEAR(after.g, before.g, 3);
    EXPECT_NEAR(after.b, before.b, 3);
}

TEST(ViewPixels, ObjectsMadeFromABundleModelAreDrawn) {
    ViewFixture f;
    ASSERT_TRUE(f.open("arview"));
    f.node("world/model")->setActive(false);
    lookDown(f);
    f.frames(1);
    EXPECT_TRUE(woodish(f.at(270, 480)));
    // What a bundle's instantiate makes: a node holding the .glb bytes and a pose, here
    // at the origin under the camera, placed at the scene's root.
    std::ifstream in(std::filesystem::path(SHOP_SOURCE_ASSETS) / "models/box_kit.gltf");
    std::string json((std::istreambuf_iterator<char>(in)), {});
    while (json.size() % 4) json += ' ';
    std::string glb;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) glb.push_back(char(v >> (8 * i)));
    };
    u32(0x46546C67), u32(2), u32(std::uint32_t(20 + json.size())), u32(std::uint32_t(json.size())), u32(0x4E4F534A);
    glb += json;
    auto asset = std::make_shared<platform::bundles::Asset>(
        platform::bundles::Asset{"models/kit.glb", platform::bundles::AssetKind::Model, glb});
    auto& node = f.app->scene()->root().addChild(std::make_unique<platform::Node>("kit"));
    node.add<platform::bundles::ModelInstance>().model = asset;
    f.frames(1);
    ASSERT_NE(node.get<platform::gfx::Model>(), nullptr);
    EXPECT_TRUE(blueish(f.at(270, 480))) << "the bundle's block under the camera";
}
