// Real pixels from the renderer: pictures, corners, tints, opacity and clipping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "pixels.h"
#include "platform/render/png_picture.h"
#include "platform/render/renderer.h"
#include "platform/scene/ui.h"
#include "tree_builder.h"

namespace platform::render {
namespace {

using test::addBox;
using test::near;
using test::pixelAt;
using test::Px;
using test::solidPicture;

// The colour of canvas that nothing has painted, so a white pixel below means left untouched.
constexpr Px kWhite{255, 255, 255, 255};
constexpr Px kRed{255, 0, 0, 255};

// 360 x 640 output: exactly a quarter of the canvas, so canvas / 4 = output pixels.
struct Quarter : ::testing::Test {
    Node root{"root"};
    Renderer r{360, 640};
    // Raised before each draw, so no draw repeats a revision and gets skipped as already shown.
    std::uint64_t rev = 1;
    // The cases write fields directly: the root is marked as holding changes anywhere.
    void draw() {
        root.markDirty();
        // render returns false when nothing visible changed, so this also requires each draw to
        // alter the picture. A failed ASSERT leaves only draw(), and the case carries on.
        ASSERT_TRUE(r.render(root, ++rev));
    }
};

// The return value tells whether a frame was drawn. The same revision and size draw nothing; a new
// size, invalidate() or another root each force a frame even though the revision stays at 8.
TEST_F(Quarter, RedrawsOnlyWhenTheSceneOrTheSizeChanged) {
    addBox(root, "box", {0, 0, 400, 400}).add<Image>().color = {255, 0, 0, 255};
    EXPECT_TRUE(r.render(root, 7));
    EXPECT_FALSE(r.render(root, 7));
    // The setter is enough here, while cases that write fields directly rely on draw() to mark the
    // root.
    root.child(0)->get<Image>()->setColor({0, 0, 255, 255});
    EXPECT_TRUE(r.render(root, 8));
    // Setting the size it already has must not count as a change.
    r.setOutputSize(360, 640);
    EXPECT_FALSE(r.render(root, 8));
    r.setOutputSize(180, 320);
    EXPECT_TRUE(r.render(root, 8));
    r.invalidate();
    EXPECT_TRUE(r.render(root, 8));
    Node other("other");
    EXPECT_TRUE(r.render(other, 8));
}

TEST_F(Quarter, PreserveAspectLetterboxesThePicture) {
    Node& n = addBox(root, "pic", {0, 0, 400, 400});
    auto& img = n.add<Image>();
    img.picture = solidPicture(200, 100, 0xffff0000);
    img.preserveAspect = true;
    draw();
    // 400 x 200 centred in the 400 x 400 box: canvas rows 100..300, output rows 25..75.
    EXPECT_EQ(pixelAt(r, 50, 15), kWhite);
    EXPECT_EQ(pixelAt(r, 50, 50), kRed);
    EXPECT_EQ(pixelAt(r, 50, 85), kWhite);

    // Stretched to fill the box, the picture now covers the bands that were white.
    img.preserveAspect = false;
    draw();
    EXPECT_EQ(pixelAt(r, 50, 15), kRed);
    EXPECT_EQ(pixelAt(r, 50, 85), kRed);
}

TEST_F(Quarter, RoundedCornersLeaveTheCornersUnpainted) {
    auto& plain = addBox(root, "plain", {0, 0, 800, 800}).add<Image>();
    plain.color = {0, 0, 255, 255};
    plain.cornerRadius = 100;
    auto& pic = addBox(root, "pic", {0, 1000, 800, 800}).add<Image>();
    pic.picture = solidPicture(64, 64, 0xff00ff00);
    pic.cornerRadius = 100;
    draw();
    // Output boxes: (0,0)-(200,200) and (0,250)-(200,450), corner radius 25.
    EXPECT_EQ(pixelAt(r, 1, 1), kWhite);
    EXPECT_EQ(pixelAt(r, 198, 198), kWhite);
    EXPECT_EQ(pixelAt(r, 100, 100), (Px{0, 0, 255, 255}));
    // On the straight part of the left edge, so painted, whereas (1, 1) is about 33 pixels from
    // the corner's centre at (25, 25), beyond the radius of 25.
    EXPECT_EQ(pixelAt(r, 1, 100), (Px{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(r, 1, 251), kWhite);
    EXPECT_EQ(pixelAt(r, 198, 448), kWhite);
    EXPECT_EQ(pixelAt(r, 100, 350), (Px{0, 255, 0, 255}));
}

TEST_F(Quarter, ImageColourTintsPicturesAndOpacityGroupsFade) {
    auto& icon = addBox(root, "icon", {0, 0, 400, 400}).add<Image>();
    icon.picture = solidPicture(16, 16, 0xffffffff);
    icon.color = {251, 102, 0, 255};
    Node& faded = addBox(root, "faded", {800, 0, 400, 400});
    faded.add<OpacityGroup>().alpha = 0.5f;
    addBox(faded, "red", {0, 0, 400, 400}).add<Image>().color = {255, 0, 0, 255};
    auto& half = addBox(root, "half", {0, 800, 400, 400}).add<Image>();
    half.picture = solidPicture(16, 16, 0xffffffff);
    half.color = {0, 0, 0, 128};
    draw();
    // White times the tint gives the tint itself. Red at 0.5 over white leaves green and blue at
    // 255 x 0.5 = 127.5, and black at alpha 128 leaves 255 - 128 = 127, hence near rather than
    // exact equality.
    EXPECT_TRUE(near(pixelAt(r, 50, 50), {251, 102, 0, 255})) << pixelAt(r, 50, 50);
    EXPECT_TRUE(near(pixelAt(r, 250, 50), {255, 127, 127, 255})) << pixelAt(r, 250, 50);
    EXPECT_TRUE(near(pixelAt(r, 50, 250), {127, 127, 127, 255})) << pixelAt(r, 50, 250);

    // A group at zero draws nothing at all.
    faded.get<OpacityGroup>()->alpha = 0;
    draw();
    EXPECT_EQ(pixelAt(r, 250, 50), kWhite);
}

TEST_F(Quarter, AButtonThatCannotBePressedLooksFaded) {
    Node& send = addBox(root, "send", {0, 0, 400, 400});
    send.add<Image>().color = {255, 0, 0, 255};
    auto& button = send.add<Button>();
    draw();
    EXPECT_EQ(pixelAt(r, 50, 50), kRed);
    button.interactable = false;
    draw();
    // The button fades the image on its own node to half strength, the same result as a group at
    // alpha 0.5.
    EXPECT_TRUE(near(pixelAt(r, 50, 50), {255, 127, 127, 255})) << pixelAt(r, 50, 50);
}

TEST_F(Quarter, ScrollViewportsClipTheirContent) {
    Node& view = addBox(root, "view", {0, 400, 1440, 400});
    view.add<ScrollView>();
    // The content runs from canvas y 400 to 2400, output rows 100 to 600, so row 250 is white only
    // because the viewport ends at row 200.
    addBox(view, "content", {0, 0, 1440, 2000}).add<Image>().color = {255, 0, 0, 255};
    draw();
    EXPECT_EQ(pixelAt(r, 100, 150), kRed);    // canvas y 600: inside
    EXPECT_EQ(pixelAt(r, 100, 250), kWhite);  // canvas y 1000: below the viewport
    EXPECT_EQ(pixelAt(r, 100, 50), kWhite);
}

TEST(Renderer, LetterboxesTheCanvasInOtherAspects) {
    Node root("root");
    addBox(root, "all", {0, 0, 1440, 2560}).add<Image>().color = {0, 0, 255, 255};
    Renderer r(400, 400);
    ASSERT_TRUE(r.render(root, 1));
    // Height limits the fit: 400 / 2560 = 0.15625, and 1440 x 0.15625 = 225, which leaves 175
    // columns for the bars.
    Rect v = r.viewport();
    EXPECT_FLOAT_EQ(v.h, 400);
    EXPECT_FLOAT_EQ(v.w, 225);
    EXPECT_EQ(pixelAt(r, 10, 200), (Px{0, 0, 0, 255}));  // bar
    EXPECT_EQ(pixelAt(r, 200, 200), (Px{0, 0, 255, 255}));
    Vec2 c = r.toCanvas(r.toOutput({300, 2000}));
    EXPECT_NEAR(c.x, 300, 0.01);
    EXPECT_NEAR(c.y, 2000, 0.01);
    // A shift shared by both conversions would cancel in the round trip, so the viewport's left
    // edge is also checked against canvas x 0.
    EXPECT_NEAR(r.toCanvas({v.x, 0}).x, 0, 0.01);
}

TEST(Renderer, ScreenshotsRoundTripAndBadFilesAreRefused) {
    // The process id keeps runs at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("render_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Node root("root");
    addBox(root, "box", {0, 0, 720, 1280}).add<Image>().color = {10, 200, 30, 255};
    Renderer r(180, 320);
    ASSERT_TRUE(r.render(root, 1));
    ASSERT_TRUE(r.writePng((dir / "shot.png").string()));

    PicturePtr back = loadPng(dir / "shot.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 180);
    EXPECT_EQ(back->height, 320);
    // Rows are packed, so the index is y x width + x. The box covers 90 x 160 output pixels: (10,
    // 10) is inside it, with 0x0a, 0xc8, 0x1e for 10, 200, 30, and (170, 300) is bare canvas.
    EXPECT_EQ(back->pixels[10 * 180 + 10], 0xff0ac81eu);
    EXPECT_EQ(back->pixels[300 * 180 + 170], 0xffffffffu);

    {
        // The block closes the stream, so the bytes are written out before loadPng reads them.
        // They start with the PNG signature, which a check of those bytes alone would accept.
        std::ofstream junk(dir / "junk.png", std::ios::binary);
        junk << "\x89PNG\r\n\x1a\n not really";
    }
    EXPECT_EQ(loadPng(dir / "junk.png"), nullptr);
    auto size = std::filesystem::file_size(dir / "shot.png");
    std::filesystem::copy_file(dir / "shot.png", dir / "cut.png");
    // The start of the file is intact but the rest is cut off: the loader must return null, not a
    // partly filled picture.
    std::filesystem::resize_file(dir / "cut.png", size / 2);
    EXPECT_EQ(loadPng(dir / "cut.png"), nullptr);
    EXPECT_EQ(loadPng(dir / "missing.png"), nullptr);
    // A missing directory is reported by returning false.
    EXPECT_FALSE(r.writePng((dir / "no/such/dir/x.png").string()));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform::render
