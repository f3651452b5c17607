// The AR scene's placement controllers against the simulated room and scripted fingers.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "ar/placement/placement.h"
#include "platform/input/touches.h"
#include "platform/scene/ui.h"
#include "tests/view3d/view_fixture.h"

using namespace platform;

namespace {

// The scene opened with the floor found: the phone 1.4 m up, looking ahead and down.
struct PlacementFixture : view3d_test::ViewFixture {
    explicit PlacementFixture(const char* scene) {
        EXPECT_TRUE(open(scene));
        frames(1);
        tracking()->setPose({0, 1.4f, 0.6f}, 0, -40);
        frames(40);
        EXPECT_TRUE(tracking()->planes()[ar::VirtualRoom::kFloor].detected);
    }
    void touch(const std::string& line) { ASSERT_EQ(input::touchCommand(*app, line)["ok"], true) << line; }
    // A tap that places the model (under the finger, or at the indicator), then lifted.
    void place() {
        touch("down 0 270 600");
        frames(1);
        touch("up 0 270 600");
        frames(2);
        ASSERT_TRUE(model()->activeSelf());
    }
    // Fingers 0 and 1 on a line through (cx, cy), `span` pixels apart, turned clockwise on
    // the screen by `degrees` from the horizontal; put down the first time, moved after.
    void twoFingers(float cx, float cy, float span, float degrees) {
        const float a = glm::radians(degrees), dx = std::cos(a) * span / 2, dy = std::sin(a) * span / 2;
        const char* verb = fingersDown_ ? "move" : "down";
        touch(std::string(verb) + " 0 " + std::to_string(cx - dx) + " " + std::to_string(cy - dy));
        touch(std::string(verb) + " 1 " + std::to_string(cx + dx) + " " + std::to_string(cy + dy));
        fingersDown_ = true;
        frames(1);
    }
    bool fingersDown_ = false;
    Node* model() { return node("world/model"); }
    gfx::Spatial& spatial() { return *model()->get<gfx::Spatial>(); }
    // Where the floor under a frame pixel is.
    glm::vec3 floorAt(Vec2 px) {
        std::vector<ar::PlaneHit> hits;
        EXPECT_TRUE(tracking()->raycast(px, hits, ar::kInsideOutline));
        return hits.empty() ? glm::vec3(0) : hits.front().pose.position;
    }
};

float distance(glm::vec3 a, glm::vec3 b) { return glm::length(a - b); }

}  // namespace

TEST(ARTapPlacer, FirstPlacementWithOneOrTwoFingersNeverThree) {
    struct Case {
        int fingers;
        bool placed;
    } cases[] = {{1, true}, {2, true}, {3, false}};
    for (auto c : cases) {
        // A new scene for each case, since a model placed once reacts differently to the next
        // touch.
        PlacementFixture f("arplace");
        ASSERT_FALSE(f.model()->activeSelf()) << "hidden until placed";
        // The fingers land at x = 200, 240 and 280 before a frame runs, so the placer sees the
        // full count at once and not one finger first.
        for (int i = 0; i < c.fingers; ++i) f.touch("down " + std::to_string(i) + " " + std::to_string(200 + 40 * i) + " 600");
        f.frames(1);
        EXPECT_EQ(f.model()->activeSelf(), c.placed) << c.fingers << " fingers";
        if (c.placed) {
            // The first finger decides the place, also when two are down.
            EXPECT_LT(distance(gfx::worldPose(*f.model()).position, f.floorAt({200, 600})), 1e-4f);
        }
    }
}

TEST(ARTapPlacer, OnceIsPlacedAFurtherTapOrTwoFingersDoNotMoveIt) {
    PlacementFixture f("arplace");
    f.place();
    glm::vec3 placed = gfx::worldPose(*f.model()).position;
    f.touch("down 0 150 500");  // a tap elsewhere: no new placement
    f.frames(1);
    f.touch("up 0 150 500");
    f.frames(2);
    f.touch("down 0 150 500");  // two fingers still: not brought under the first one
    f.touch("down 1 400 800");
    f.frames(1);
    EXPECT_LT(distance(gfx::worldPose(*f.model()).position, placed), 1e-5f);
    // Three fingers: nothing either.
    f.touch("down 2 300 300");
    f.touch("move 0 350 500");
    f.frames(1);
    EXPECT_LT(distance(gfx::worldPose(*f.model()).position, placed), 1e-5f);
}

TEST(Gestures, OneFingerDragsTheModelAlongItsPlane) {
    for (const char* scene : {"arplace", "arindicator"}) {
        PlacementFixture f(scene);
        f.place();
        glm::vec3 placed = gfx::worldPose(*f.model()).position;
        // Grabbed at (270, 650) and dragged 100 px right and 60 px up, in steps.
        f.touch("down 0 270 650");
        f.frames(1);
        for (int k = 1; k <= 4; ++k) {
            f.touch("move 0 " + std::to_string(270 + 25 * k) + " " + std::to_string(650 - 15 * k));
            f.frames(1);
        }
        glm::vec3 expected = placed + (f.floorAt({370, 590}) - f.floorAt({270, 650}));
        EXPECT_LT(distance(gfx::worldPose(*f.model()).position, expected), 1e-3f) << scene << ": the grabbed spot stays under the finger";
        EXPECT_NEAR(gfx::worldPose(*f.model()).position.y, placed.y, 1e-5f) << scene << ": on its plane";
        EXPECT_GT(distance(gfx::worldPose(*f.model()).position, placed), 0.1f) << scene;
        EXPECT_NEAR(f.spatial().eulerDegrees().y, 0, 1e-3) << scene << ": not turned";
    }
}

TEST(Gestures, TwoFingersTwistToTurnAndPinchToSizeWithASnapAtItsOwnSize) {
    PlacementFixture f("arplace");
    f.place();
    glm::vec3 placed = gfx::worldPose(*f.model()).position;
    // Two fingers 200 px apart around (270, 600), turned clockwise on the screen by 30
    // degrees in three steps, the span kept: the model turns clockwise seen from above.
    f.twoFingers(270, 600, 200, 0);
    for (int deg = 10; deg <= 30; deg += 10) f.twoFingers(270, 600, 200, deg);
    EXPECT_NEAR(f.spatial().eulerDegrees().y, -30, 0.05);
    EXPECT_NEAR(f.spatial().scale.x, 1, 1e-4) << "a twist alone does not size it";
    EXPECT_LT(distance(gfx::worldPose(*f.model()).position, placed), 1e-5f) << "nor move it";

    // Then a pinch, the fingers spread along the same line: sized, the turn kept.
    struct Step {
        float span;
        float scale;
        const char* label;
    } steps[] = {
        {208, 1.0f, "100%"},   // 4 % off its own size: held at 100 %
        {260, 1.3f, "130%"},   // out of the snap
        {205, 1.0f, "100%"},   // back into it
        {150, 0.75f, "75%"},
        {400, 2.0f, "200%"},
    };
    auto* label = f.node("canvas/percentage/text")->get<Text>();
    for (auto step : steps) {
        f.twoFingers(270, 600, step.span, 30);
        EXPECT_NEAR(f.spatial().scale.x, step.scale, 1e-3) << step.span;
        EXPECT_EQ(label->text, step.label) << step.span;
        EXPECT_NEAR(f.spatial().eulerDegrees().y, -30, 0.05) << "a pinch keeps the turn (" << step.span << ")";
        EXPECT_LT(distance(gfx::worldPose(*f.model()).position, placed), 1e-5f) << step.span;
    }
}

TEST(ARTapPlacer, NoPlaneUnderTheFingerChangesNothing) {
    PlacementFixture f("arplace");
    f.touch("down 0 270 20");  // the far wall, above the floor's horizon
    f.frames(1);
    EXPECT_FALSE(f.model()->activeSelf());
}

TEST(SizeLabel, HeightTimesAHundredHalvesToEven) {
    struct Case {
        float height;
        const char* text;
    } cases[] = {{0.125f, "12%"}, {0.375f, "38%"}, {0.625f, "62%"}, {0.875f, "88%"}, {1.0f, "100%"}, {0.3f, "30%"}, {0, "0%"}};
    for (auto c : cases) EXPECT_EQ(shop::size::label(c.height), c.text) << c.height;
    // The label leaves the thread's rounding mode alone and does not depend on it.
    for (int mode : {FE_UPWARD, FE_DOWNWARD}) {
        std::fesetround(mode);
        for (auto c : cases) EXPECT_EQ(shop::size::label(c.height), c.text) << c.height << " in mode " << mode;
        EXPECT_EQ(std::fegetround(), mode);
    }
    std::fesetround(FE_TONEAREST);
}

TEST(SizeLabel, ShownWithTwoFingersWithTheMeasuredHeightAndResetBack) {
    PlacementFixture f("arplace");
    f.touch("down 0 270 600");
    f.frames(1);
    f.touch("down 1 370 600");
    f.frames(1);
    auto* label = f.node("canvas/percentage");
    auto* text = f.node("canvas/percentage/text")->get<Text>();
    auto* size = f.node("canvas/percentage/size")->get<Text>();
    EXPECT_TRUE(label->activeSelf());
    EXPECT_EQ(text->text, "100%") << "the kit at its own size";
    // The demo kit is 31 cm wide and deep and 30 cm tall.
    EXPECT_EQ(size->text, "۳۱×۳۱×۳۰ سانتی‌متر");
    f.touch("move 1 470 600");  // 100 px apart to 200: twice the size
    f.frames(1);
    EXPECT_EQ(text->text, "200%");
    EXPECT_EQ(size->text, "۶۲×۶۲×۶۰ سانتی‌متر");
    f.touch("up 1 470 600");
    f.frames(2);
    EXPECT_FALSE(label->activeSelf()) << "hidden without two fingers";

    auto* s = f.app->scene()->find<shop::size>();
    s->rescale();
    EXPECT_FLOAT_EQ(f.spatial().scale.x, 1);
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(size->text, "");
    EXPECT_FLOAT_EQ(s->Newpos, 0);
    EXPECT_FLOAT_EQ(s->m_Collider->size.y, 1) << "the collider as the scene authored it, its measuring unit box";
    // Two fingers at the same spacing again: the kit at scale 1 reads 100 %, as before it
    // was pinched.
    f.touch("down 0 270 600");
    f.frames(1);
    f.touch("down 1 370 600");
    f.frames(1);
    EXPECT_EQ(text->text, "100%");
    EXPECT_EQ(size->text, "۳۱×۳۱×۳۰ سانتی‌متر");
    f.touch("up 1 370 600");
    f.touch("up 0 270 600");
    f.frames(2);

    auto* panel = f.node("canvas/settingspanel");
    s->setonoroff();
    EXPECT_TRUE(panel->activeSelf());
    s->setonoroff();
    EXPECT_FALSE(panel->activeSelf());

    s->startcort();
    EXPECT_FALSE(f.model()->activeSelf());
    f.run(4.9);
    EXPECT_FALSE(f.model()->activeSelf());
    f.run(0.2);
    EXPECT_TRUE(f.model()->activeSelf()) << "back after 5 seconds";
}

TEST(ObjectSpawner, FollowsTheIndicatorAndIgnoresTouchesUnderTheHelpOverlay) {
    PlacementFixture f("arindicator");
    auto* indicator = f.node("world/indicator");
    EXPECT_TRUE(f.node("world/indicator/visual")->activeSelf()) << "shown once a plane is under the centre";
    glm::vec3 centre = f.floorAt({270, 480});
    EXPECT_LT(distance(gfx::worldPose(*indicator).position, centre), 1e-4f);

    f.node("canvas/help")->setActive(true);
    f.touch("down 0 100 100");
    f.frames(1);
    EXPECT_FALSE(f.model()->activeSelf()) << "not even the first placement under the help";
    f.touch("up 0 100 100");
    f.frames(2);

    f.node("canvas/help")->setActive(false);
    f.touch("down 0 100 100");
    f.frames(1);
    ASSERT_TRUE(f.model()->activeSelf());
    EXPECT_LT(distance(gfx::worldPose(*f.model()).position, centre), 1e-4f) << "at the indicator, not the finger";
    f.touch("up 0 100 100");
    f.frames(2);

    // Placed: neither one finger nor two bring it to the indicator once it moved on.
    f.tracking()->setPose({0.5f, 1.4f, 0.6f}, 0, -40);
    f.frames(2);
    glm::vec3 moved = gfx::worldPose(*indicator).position;
    ASSERT_GT(distance(moved, centre), 0.3f);
    f.touch("down 0 100 100");
    f.frames(1);
    f.touch("down 1 200 100");
    f.frames(1);
    EXPECT_LT(distance(gfx::worldPose(*f.model()).position, centre), 1e-4f) << "it stays where it was placed";
}

TEST(Material, TextureSetsSwapTheColourTextures) {
    PlacementFixture f("arplace");
    auto* m = f.model()->get<gfx::Model>();
    auto* mat = f.app->scene()->find<shop::material>();
    mat->mat();
    // Keyed by names inside the model. at() throws when a key is missing, so a set that leaves one
    // out fails the test too.
    EXPECT_EQ(m->textures.at("gonbad"), "gonbadte");
    EXPECT_EQ(m->textures.at("gonbadkenar"), "chobtekenar");
    EXPECT_EQ(m->textures.at("divarkenar"), "divarte");
    EXPECT_EQ(m->textures.at("sotounkenar"), "sotounte");
    EXPECT_EQ(m->textures.size(), 10u);
    // Applied over the first set, so it has to replace the entries already there.
    mat->matnormal();
    EXPECT_EQ(m->textures.at("gonbad"), "chobte");
    EXPECT_EQ(m->textures.at("kafkenar"), "chobtekenar");
    EXPECT_EQ(m->textures.at("vasat"), "chobte");
}

TEST(ColourFlash, ShowsTheOverlayFadesOutAndBack) {
    PlacementFixture f("arplace");
    auto* c = f.app->scene()->find<shop::color>();
    auto* im = f.node("canvas/flash");
    c->change();
    EXPECT_TRUE(im->activeSelf());
    f.run(0.35);
    int half = im->get<Image>()->color.a;
    // 255 x (1 - 0.35 / 0.7) is about 128. The margin of 12 covers roughly two frames of the fade.
    EXPECT_NEAR(half, 128, 12) << "half way to transparent";
    f.run(0.4);
    EXPECT_FALSE(im->activeSelf()) << "hidden once 0.7 s have passed";
    EXPECT_FALSE(c->check);
    f.run(0.8);
    // 1.55 s in all, more than two fades of 0.7 s. The alpha returns while the overlay is hidden.
    EXPECT_EQ(im->get<Image>()->color.a, 255) << "faded back";
}
