// The front end the app runs on, headless here: it wires drawing and input into the
// app's frames, so taps land and frames are drawn without a window.
#include "platform/desktop/front_end.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/automation/demo_app.h"

namespace platform::desktop {
namespace {

TEST(FrontEnd, HeadlessRunsDrawAndRouteTaps) {
    automation::test::DemoApp demo("front_end");
    FrontEnd front(*demo.app, /*headless=*/true, 360, 640);
    EXPECT_FALSE(front.windowed());
    ASSERT_TRUE(demo.open());
    ASSERT_TRUE(front.beforeFrame());
    demo.frame();

    // The orange button at canvas (100..500, 300..500) is drawn at a quarter size.
    std::uint32_t px;
    std::memcpy(&px, front.renderer().pixels() + 100 * front.renderer().stride() + 50 * 4, 4);
    EXPECT_EQ(px, 0xfffb6600u);

    demo.app->pushPointer({PointerEvent::Kind::Down, 0, {300, 400}});
    demo.app->pushPointer({PointerEvent::Kind::Up, 0, {300, 400}});
    ASSERT_TRUE(front.beforeFrame());
    demo.frame();
    EXPECT_EQ(demo.app->scene()->find<automation::test::Recorder>()->pings, std::vector<std::string>{"go"});
}

}  // namespace
}  // namespace platform::desktop
