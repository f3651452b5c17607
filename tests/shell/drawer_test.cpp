// The navigation drawer: easing in real time, the clamp, dragging and where a release
// leaves it, and the cart panel it closes.
#include "shell/NavDrawerPanel.h"
#include "shell/menu.h"
#include "platform/loop/app_context.h"
#include "tests/cart/main_scene.h"

using namespace cart_testing;
using shop::ENavigation;
using shop::NavDrawerPanel;

namespace {

// Drives the drawer inside the loaded "main" scene, by direct calls or by taps, then steps frames
// and compares its position, background opacity and state. In _animState 1 means opening, 2
// closing and 0 at rest, while kill is 1 once the drawer is told to open and 0 once it is told to
// close. Expected values half way through an animation come from this constant, so they hold only
// for the quintic easing and a duration of half a second.
constexpr float kDone = 0.96875f;  // 1 - 0.5^5: the way covered at half the duration

TEST(QuintOut, EasesOutAndClampsTime) {
    struct Case {
        // A time outside the duration gives the nearer end: -1 gives the start, 9 the end. Half
        // way from 500 to -500 is 500 - 1000 * 0.96875 = -468.75.
        float start, end, time, duration, value;
    } cases[] = {
        {0, 1, 0, 0.5f, 0},      {0, 1, 0.25f, 0.5f, kDone}, {0, 1, 0.5f, 0.5f, 1},  {0, 1, -1, 0.5f, 0},
        {0, 1, 9, 0.5f, 1},      {10, 20, 0.25f, 0.5f, 19.6875f}, {500, -500, 0.25f, 0.5f, -468.75f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(NavDrawerPanel::QuintOut(c.start, c.end, c.time, c.duration), c.value) << c.time;
    auto v = NavDrawerPanel::QuintOut(platform::Vec2{0, 100}, platform::Vec2{100, 0}, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(v.x, 100 * kDone);
    EXPECT_FLOAT_EQ(v.y, 100 * (1 - kDone));
}

struct Drawer : MainScene {
    NavDrawerPanel* d = nullptr;
    void SetUp() override {
        MainScene::SetUp();
        d = node("canvas/navobj")->get<NavDrawerPanel>();
        ASSERT_NE(d, nullptr);
        f.frames();
    }
    float x() { return node("canvas/navobj")->rect.anchoredPosition.x; }
    float alpha() { return d->_backgroundGroup->alpha; }
    platform::Node* background() { return node("canvas/navobj/background"); }
    void setX(float v) { node("canvas/navobj")->rect.anchoredPosition.x = v; }
    // The second pair is the finger's last step, the same value OnDrag moves the drawer by; only
    // its x is set here.
    void release(float lastStep) { d->OnEndDrag({{0, 0}, {lastStep, 0}}); }
};

TEST_F(Drawer, ClosedAtTheRightEdgeWhenTheSceneStarts) {
    // _maxPosition is the open place and _minPosition the closed one, so on the right edge the
    // "max" is the smaller number.
    EXPECT_FLOAT_EQ(d->_maxPosition, -500);
    EXPECT_FLOAT_EQ(d->_minPosition, 500);
    EXPECT_FLOAT_EQ(x(), 500);
    EXPECT_FALSE(background()->activeSelf());
    EXPECT_EQ(d->kill, 0);
}

TEST_F(Drawer, OpensAlongTheEasingInRealTimeWhateverTheTimeScale) {
    f.app->time().timeScale = 0;  // the app's clock stands still; the drawer's does not
    d->menuopcl();
    EXPECT_EQ(d->_animState, 1);
    EXPECT_EQ(d->kill, 1);
    EXPECT_TRUE(background()->activeSelf());
    // Half the duration has passed, so x should be 500 - 968.75 = -468.75.
    f.frames(15);  // 0.25 s
    EXPECT_NEAR(x(), 500 - 1000 * kDone, 0.01);
    EXPECT_NEAR(alpha(), kDone, 1e-4);
    // 31 frames in all, about 0.517 s, are just past the 0.5 s duration, so the end values must be
    // exact.
    f.frames(16);
    EXPECT_FLOAT_EQ(x(), -500);
    EXPECT_FLOAT_EQ(alpha(), 1);
    EXPECT_EQ(d->_animState, 0);

    d->menuopcl();  // open: the button closes it
    EXPECT_EQ(d->kill, 0);
    f.frames(31);
    EXPECT_FLOAT_EQ(x(), 500);
    EXPECT_FLOAT_EQ(alpha(), 0);
    EXPECT_FALSE(background()->activeSelf());
}

TEST_F(Drawer, ReleaseRulesForBothEdges) {
    // A last step of 0.5 or more either way decides by itself, and a smaller one leaves it to the
    // side of zero the drawer is on. For Left, 0.5 at 400 closes although the position alone would
    // open it: the step is no longer small, yet does not exceed 0.5 either.
    struct Case {
        ENavigation side;
        float lastStep, x;
        bool opens;
    } cases[] = {
        {ENavigation::Left, 0.5f, 400, false},  {ENavigation::Left, 0.6f, -400, true},
        {ENavigation::Left, -0.6f, 400, false}, {ENavigation::Left, 0, 1, true},
        {ENavigation::Left, 0, -1, false},      {ENavigation::Left, 0.49f, 1, true},
        {ENavigation::Right, -0.6f, 400, true}, {ENavigation::Right, 0.5f, -400, false},
        {ENavigation::Right, 0.6f, -400, false}, {ENavigation::Right, 0, -1, true},
        {ENavigation::Right, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.side == ENavigation::Left ? "left " : "right ") << c.lastStep << " at " << c.x);
        d->NavigationType = c.side;
        d->start();  // positions for this edge
        // Stops the animation the previous case's release started. No frame runs inside the loop,
        // so x stays exactly where setX puts it.
        d->OnBeginDrag({});
        setX(c.x);
        release(c.lastStep);
        EXPECT_EQ(d->_animState, c.opens ? 1 : 2);
        EXPECT_EQ(d->kill, c.opens ? 1 : 0);
    }
}

TEST_F(Drawer, ADragFreezesARunningAnimationAndTheNextEasesFromTheDraggedOpacity) {
    d->Open();
    f.frames(3);
    const float frozen = x();
    d->OnBeginDrag({});
    EXPECT_EQ(d->_animState, 0);
    f.frames(10);
    EXPECT_FLOAT_EQ(x(), frozen) << "stays where it was caught";
    d->OnDrag({{0, 0}, {-30, 0}});
    EXPECT_FLOAT_EQ(x(), frozen - 30);
    // With the open place at -500 and the closed one at 500 this is 1 - (500 + x) / 1000: 0 when
    // closed, 0.5 at x = 0 and 1 when open.
    const float openness = 1 - (d->_maxPosition - x()) / (d->_maxPosition - d->_minPosition);
    EXPECT_FLOAT_EQ(alpha(), openness);
    release(0);
    EXPECT_FLOAT_EQ(d->_currentBackgroundAlpha, openness);
    f.frames(15);
    // A release without speed goes to the nearer end, moving away from zero, so the sign of x
    // still tells the direction after 15 frames.
    const float target = x() < 0 ? 1.0f : 0.0f;
    // The opacity eases from the dragged value, not from 0 or 1: from 0.44 towards 0 it would be
    // 0.44 * 0.03125, about 0.014, by now.
    EXPECT_NEAR(alpha(), openness + (target - openness) * kDone, 1e-3);
}

TEST_F(Drawer, WithoutDarkeningTheBackgroundNeverChanges) {
    d->DarkenBackground = false;
    const float before = alpha();
    d->Open();
    f.frames(40);
    d->OnBeginDrag({});
    d->OnDrag({{0, 0}, {200, 0}});
    release(3);
    f.frames(40);
    EXPECT_FLOAT_EQ(alpha(), before);
}

TEST_F(Drawer, TheClampHoldsTheDrawerBetweenClosedAndOpenEveryFrame) {
    setX(-900);
    f.frames();
    EXPECT_FLOAT_EQ(x(), -500);
    d->OnBeginDrag({});
    // Starting from -500 this step would reach 1500, far past the closed place, and the next frame
    // must bring it back to 500.
    d->OnDrag({{0, 0}, {2000, 0}});
    f.frames();
    EXPECT_FLOAT_EQ(x(), 500);
}

TEST_F(Drawer, TheMenuButtonClosesAnOpenCartFirst) {
    openCart();
    f.prefs.setString("resumbuy", "true");
    // One tap does both jobs: it puts the cart panel away, resetting its icon and the stored
    // "resumbuy", and starts the drawer opening.
    tap("canvas/topbar/menu");
    EXPECT_EQ(colour(kCartIcon), shop::kTabGrey);
    EXPECT_EQ(f.prefs.getString("resumbuy"), "false");
    EXPECT_EQ(c->baganim->get<platform::Animator>()->current, "upmenuback");
    EXPECT_EQ(d->_animState, 1);
}

TEST_F(Drawer, TappingTheBackgroundClosesOnlyWhenAllowed) {
    d->Open();
    f.frames(40);
    d->TapBackgroundToClose = false;
    tap("canvas/navobj/background");
    // The refused tap must leave the drawer open, or the second tap would have nothing to close.
    EXPECT_EQ(d->kill, 1);
    d->TapBackgroundToClose = true;
    tap("canvas/navobj/background");
    EXPECT_EQ(d->_animState, 2);
}

TEST_F(Drawer, TheCategoriesEntryFoldsTheListOpenAndShut) {
    auto* list = node("canvas/navobj/panel/scroll/entries/categories");
    EXPECT_FALSE(list->activeSelf());
    tap("canvas/navobj/panel/scroll/entries/categorieshead");
    EXPECT_TRUE(list->activeSelf());
    tap("canvas/navobj/panel/scroll/entries/categorieshead");
    EXPECT_FALSE(list->activeSelf());
}

}  // namespace
