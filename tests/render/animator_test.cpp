/*
 * Checks how named tween states move a node's position, size, opacity and colour over time. Each
 * test stores a Tween in the animator's states, starts it by name and then passes time by hand
 * through advance, so no clock is involved and the expected values are exact fractions of the way.
 * Starting and advancing write straight into the panel's rect and components, which is where the
 * results are read.
 */
#include <gtest/gtest.h>

#include "platform/scene/ui.h"
#include "tree_builder.h"

namespace platform {
namespace {

// The members depend on their order: the panel is built inside root, and the animator inside the
// panel.
struct AnimatorTest : ::testing::Test {
    Node root{"root"};
    Node& panel = render::test::addBox(root, "panel", {0, 0, 100, 100});
    Animator& anim = panel.add<Animator>();
};

TEST_F(AnimatorTest, TweensMoveFromWhereTheNodeIs) {
    Tween go;
    go.duration = 1;
    go.easing = Easing::Linear;
    go.hasPosition = true;
    // With no start given, the tween runs from the position at the time of Play: from -100 to 100,
    // a way of 200.
    go.toPosition = {100, 0};
    anim.states["go"] = go;
    panel.rect.anchoredPosition = {-100, 0};

    anim.Play("go");
    EXPECT_TRUE(anim.isPlaying());
    anim.advance(0.25f);
    // A quarter of the way: -100 + 200 * 0.25.
    EXPECT_FLOAT_EQ(panel.rect.anchoredPosition.x, -50);
    anim.speed = 2;  // speed scales time
    anim.advance(0.25f);
    // At double speed 0.25 s counts as 0.5, so the tween stands at 0.75: -100 + 200 * 0.75.
    EXPECT_FLOAT_EQ(panel.rect.anchoredPosition.x, 50);
    // Far more time than is left: the value must stop at the target and not run past it.
    anim.advance(10);
    EXPECT_FLOAT_EQ(panel.rect.anchoredPosition.x, 100);
    EXPECT_FALSE(anim.isPlaying());
}

TEST_F(AnimatorTest, EasingShapesTheCurve) {
    struct Case {
        Easing e;
        float atQuarter;
    };
    // The values are those of quadratic curves at t = 0.25: t * t, 1 - 0.75 * 0.75 and 2 * t * t.
    for (Case c : {Case{Easing::EaseIn, 0.0625f}, Case{Easing::EaseOut, 0.4375f}, Case{Easing::EaseInOut, 0.125f}}) {
        Tween t;
        t.duration = 1;
        t.easing = c.e;
        t.hasSize = true;
        t.sizeFromCurrent = false;
        t.fromSize = {0, 0};
        t.toSize = {100, 100};
        anim.states["s"] = t;
        // The state name is reused while the previous case is still at a quarter, so a plain Play
        // would carry on with that run.
        anim.PlayFromStart("s");
        anim.advance(0.25f);
        EXPECT_NEAR(panel.rect.sizeDelta.x, 100 * c.atQuarter, 1e-3) << static_cast<int>(c.e);
    }
}

TEST_F(AnimatorTest, FadesAddAnOpacityGroupAndColoursTint) {
    Tween fade;
    fade.duration = 0.5f;
    fade.easing = Easing::Linear;
    fade.hasAlpha = true;
    fade.toAlpha = 0;
    fade.hasColor = true;
    fade.colorFromCurrent = false;
    fade.fromColor = {0, 0, 0, 255};
    fade.toColor = {200, 100, 50, 255};
    anim.states["fade"] = fade;
    auto& img = panel.add<Image>();
    ASSERT_EQ(panel.get<OpacityGroup>(), nullptr);

    anim.Play("fade");
    ASSERT_NE(panel.get<OpacityGroup>(), nullptr);
    EXPECT_EQ(img.color, (Color{0, 0, 0, 255}));  // an explicit start shows at once
    anim.advance(0.25f);
    // 0.25 s of 0.5 s is half way, so the opacity has gone from 1 to 0.5 and each colour channel
    // is at half its target.
    EXPECT_FLOAT_EQ(panel.get<OpacityGroup>()->alpha, 0.5f);
    EXPECT_EQ(img.color, (Color{100, 50, 25, 255}));
}

TEST_F(AnimatorTest, PlayGoesOnWhilePlayFromStartRestarts) {
    Tween go;
    go.duration = 1;
    go.easing = Easing::Linear;
    go.hasPosition = true;
    go.positionFromCurrent = false;
    go.fromPosition = {0, 0};
    go.toPosition = {100, 0};
    anim.states["go"] = go;

    anim.Play("go");
    anim.advance(0.5f);
    anim.Play("go");  // already playing: no restart
    EXPECT_FLOAT_EQ(panel.rect.anchoredPosition.x, 50);
    anim.PlayFromStart("go");
    EXPECT_FLOAT_EQ(panel.rect.anchoredPosition.x, 0);
    EXPECT_FLOAT_EQ(anim.time, 0);
    anim.advance(1);
    EXPECT_FALSE(anim.isPlaying());
    anim.Play("go");  // ended: a plain play starts it again
    EXPECT_TRUE(anim.isPlaying());
    EXPECT_FLOAT_EQ(panel.rect.anchoredPosition.x, 0);

    anim.speed = 2000;  // a huge speed reaches the end within one short frame
    // One frame counts as 2000 / 60, about 33 s, against a duration of 1 s.
    anim.advance(1.0f / 60);
    EXPECT_FLOAT_EQ(panel.rect.anchoredPosition.x, 100);
    EXPECT_FALSE(anim.isPlaying());
}

TEST_F(AnimatorTest, UnknownStatesAreIgnored) {
    anim.Play("nowhere");
    EXPECT_FALSE(anim.isPlaying());
    anim.advance(1);
    EXPECT_EQ(panel.rect.anchoredPosition, (Vec2{0, 0}));
}

}  // namespace
}  // namespace platform
