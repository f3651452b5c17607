// Fingers per frame, and the gesture kit's pinch.
#include <gtest/gtest.h>

#include "platform/input/pinch_scale.h"
#include "platform/input/touches.h"
#include "tests/view3d/view_fixture.h"

using namespace platform;
using input::TouchPhase;
using input::Touches;
using Ev = Touches::Event;
using K = Touches::Event::Kind;

TEST(Touches, PhasesPositionsAndDeltasFrameByFrame) {
    Touches t;
    struct Frame {
        std::vector<Ev> events;
        int count;
        // touch 0 after the frame
        int finger;
        Vec2 position, delta;
        TouchPhase phase;
    } frames[] = {
        {{{K::Down, 3, {100, 200}}}, 1, 3, {100, 200}, {0, 0}, TouchPhase::Began},
        {{}, 1, 3, {100, 200}, {0, 0}, TouchPhase::Stationary},
        {{{K::Move, 3, {110, 190}}, {K::Move, 3, {130, 180}}}, 1, 3, {130, 180}, {30, -20}, TouchPhase::Moved},
        {{{K::Down, 5, {400, 600}}}, 2, 3, {130, 180}, {0, 0}, TouchPhase::Stationary},
        {{{K::Up, 3, {130, 180}}}, 2, 3, {130, 180}, {0, 0}, TouchPhase::Ended},
        // The lifted finger is gone; the second one is touch 0 now.
        {{}, 1, 5, {400, 600}, {0, 0}, TouchPhase::Stationary},
        {{{K::Up, 5, {390, 600}}}, 1, 5, {390, 600}, {-10, 0}, TouchPhase::Ended},
        {{}, 0, -1, {}, {}, TouchPhase::Began},
        // Down and up within one frame: seen as begun, then as ended the next frame.
        {{{K::Down, 1, {5, 5}}, {K::Up, 1, {5, 5}}}, 1, 1, {5, 5}, {0, 0}, TouchPhase::Began},
        {{}, 1, 1, {5, 5}, {0, 0}, TouchPhase::Ended},
        {{}, 0, -1, {}, {}, TouchPhase::Began},
        // Moves and lifts of a finger that is not down change nothing.
        {{{K::Move, 9, {1, 1}}, {K::Up, 9, {1, 1}}}, 0, -1, {}, {}, TouchPhase::Began},
    };
    int n = 0;
    for (auto& fr : frames) {
        t.advance(fr.events);
        SCOPED_TRACE("frame " + std::to_string(n++));
        ASSERT_EQ(t.count(), fr.count);
        if (!fr.count) continue;
        EXPECT_EQ(t.get(0).fingerId, fr.finger);
        EXPECT_EQ(t.get(0).position, fr.position);
        EXPECT_EQ(t.get(0).deltaPosition, fr.delta);
        EXPECT_EQ(t.get(0).phase, fr.phase);
    }
}

TEST(Touches, AppPointersArriveInFramePixelsAndTheAutomationCommandFeedsThem) {
    view3d_test::ViewFixture f;  // 540 x 960 frame pixels over the 1440 x 2560 canvas
    ASSERT_TRUE(f.open("arview"));
    f.frames(1);
    EXPECT_EQ(input::touchCommand(*f.app, "down 2 100 300")["ok"], true);
    f.frames(1);
    const auto& t = input::touches(*f.app);
    ASSERT_EQ(t.count(), 1);
    EXPECT_EQ(t.get(0).fingerId, 2);
    EXPECT_NEAR(t.get(0).position.x, 100, 1e-3);
    EXPECT_NEAR(t.get(0).position.y, 300, 1e-3);
    input::touchCommand(*f.app, "move 2 150 300");
    f.frames(1);
    EXPECT_NEAR(input::touches(*f.app).get(0).deltaPosition.x, 50, 1e-3);
    EXPECT_EQ(input::touches(*f.app).get(0).phase, TouchPhase::Moved);

    for (const char* bad : {"", "down", "press 1 2 3", "down x 1 2", "down 1 2", "down 1 2 3 4", "up -1 2 3", "up 10 1 1"})
        EXPECT_EQ(input::touchCommand(*f.app, bad)["ok"], false) << bad;
}

TEST(Touches, FingersLiftedWhileNobodyReadDoNotStayDown) {
    view3d_test::ViewFixture f;
    ASSERT_TRUE(f.open("scene2"));  // nothing in this scene reads touches
    f.frames(1);
    input::touchCommand(*f.app, "down 0 10 10");
    f.frames(1);
    ASSERT_EQ(input::touches(*f.app).count(), 1);
    input::touchCommand(*f.app, "up 0 10 10");
    f.frames(3);  // unread
    EXPECT_EQ(input::touches(*f.app).count(), 0);
}

TEST(PinchScale, TwoFingersScaleTheModelWithinTheSceneLimits) {
    view3d_test::ViewFixture f;
    ASSERT_TRUE(f.open("arview"));  // limits 0.5 to 3
    f.frames(1);
    auto* model = f.node("world/model")->get<gfx::Spatial>();
    auto touch = [&](const char* line) { ASSERT_EQ(input::touchCommand(*f.app, line)["ok"], true); };

    touch("down 0 200 480");
    f.frames(1);
    touch("move 0 100 480");  // one finger: no scaling
    f.frames(1);
    EXPECT_FLOAT_EQ(model->scale.x, 1);

    touch("down 1 300 480");  // 200 px apart
    f.frames(1);
    EXPECT_FLOAT_EQ(model->scale.x, 1);
    touch("move 1 400 480");  // 300 px apart: half as large again
    f.frames(1);
    EXPECT_FLOAT_EQ(model->scale.x, 1.5f);
    EXPECT_FLOAT_EQ(model->scale.y, 1.5f);
    EXPECT_FLOAT_EQ(model->scale.z, 1.5f);

    touch("move 1 2000 480");  // far apart: held at the upper limit
    f.frames(1);
    EXPECT_FLOAT_EQ(model->scale.x, 3);
    touch("move 1 101 480");  // nearly together: held at the lower limit
    f.frames(1);
    EXPECT_FLOAT_EQ(model->scale.x, 0.5f);

    touch("down 2 50 50");  // a third finger: no pinch
    f.frames(1);
    touch("move 1 900 480");
    f.frames(1);
    EXPECT_FLOAT_EQ(model->scale.x, 0.5f);
}
