// The small widgets: the typewriter, the delayed fade, the dragging flag, pull to refresh
// and the slideshow's filling and choice.
#include <gtest/gtest.h>

#include "platform/loop/app_context.h"
#include "platform/render/app_binding.h"
#include "platform/render/input_router.h"
#include "platform/render/renderer.h"
#include "platform/scene/ui.h"
#include "platform/widgets/carousel.h"
#include "platform/widgets/pull_refresh.h"
#include "shell/small_widgets.h"
#include "tests/support/app_fixture.h"

namespace {

using platform::PointerEvent;

struct Info : ::testing::Test {
    testing_support::AppFixture f;
    void SetUp() override {
        platform::render::installPictureLoader(*f.app);
        ASSERT_TRUE(f.open("info"));
        f.frames();
    }
    platform::Node* node(const std::string& p) { return f.node(p); }
};

TEST_F(Info, TheTypewriterShowsEachPrefixOneDelayApart) {
    auto* typed = node("canvas/welcome/typed");
    auto* tw = typed->get<shop::TypeWriterEffect>();
    auto& source = node("canvas/welcome/source")->get<platform::Text>()->text;
    auto& shownText = typed->get<platform::Text>()->text;
    const std::string cube = "\xF0\x9F\xA7\x8A";
    struct Case {
        std::string text;
        std::vector<std::string> steps;  // what shows after each delay
    } cases[] = {
        {"abc", {"", "a", "ab", "abc"}},
        {"", {""}},
        {"x" + cube, {"", "x", "x", "x" + cube}},
    };
    tw->delay = 0.5f;
    for (const auto& c : cases) {
        source = c.text;
        typed->get<platform::Text>()->set("old");
        tw->panel();
        f.run(0.25);  // look half way between two steps
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(shownText, c.steps[i]) << c.text << " step " << i;
            EXPECT_EQ(tw->currentText, c.steps[i]);
            f.run(0.5);
        }
        EXPECT_FALSE(tw->isRunning("reveal")) << c.text;
        EXPECT_EQ(shownText, c.text);
    }
}

TEST_F(Info, TheFadeWaitsThenEndsJustAboveZero) {
    auto* fade = node("canvas")->get<shop::ImageFade>();
    auto* caption = node("canvas/gift/caption");
    auto* veil = node("canvas/gift/veil")->get<platform::Image>();
    for (double dt : {1.0 / 60, 0.07, 0.3}) {
        SCOPED_TRACE(dt);
        caption->setActive(false);
        veil->setColor({255, 255, 255, 255});
        fade->OnButtonClick();
        f.run(1.4, dt);
        EXPECT_FALSE(caption->activeSelf());
        f.run(0.2, dt);
        EXPECT_TRUE(caption->activeSelf());
        f.run(3, dt);
        EXPECT_FALSE(fade->isRunning("fade"));
        EXPECT_GE(fade->alpha, 0);
        EXPECT_LT(fade->alpha, dt + 1e-6);
        EXPECT_EQ(veil->color.a, static_cast<int>(std::lround(fade->alpha * 255)));
        EXPECT_EQ(veil->color.r, 255);
        EXPECT_TRUE(caption->activeSelf());
    }
}

TEST_F(Info, TheSlideshowIsFilledInOrderAndTurnsToAChosenSlide) {
    auto* panels = node("canvas/slides/panels");
    auto* show = node("canvas/slides")->get<platform::widgets::Carousel>();
    f.frames(2);
    ASSERT_EQ(panels->childCount(), 4u);
    EXPECT_TRUE(show->started());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NE(panels->child(i)->get<platform::Image>()->picture, nullptr) << i;
        EXPECT_EQ(panels->child(i)->rect.anchoredPosition, (platform::Vec2{0, 0}));
    }
    EXPECT_EQ(show->chosen(), -1);
    for (auto& fn : panels->child(2)->get<platform::Button>()->boundTaps) fn();
    EXPECT_EQ(show->chosen(), 2);
    EXPECT_EQ(show->current(), 2);
    // Once started, the show turns on by itself every interval.
    f.run(4.1);
    EXPECT_EQ(show->current(), 3);
    // Also when the loop slept through the interval (no frame, so no deltaTime, ran then):
    // the show tells the loop when its turn is due.
    f.frames();
    EXPECT_LE(f.app->secondsUntilDue(), 4.0);
    f.app->beginIdle();
    f.clock.advance(4.2);
    f.frames();
    EXPECT_EQ(show->current(), 0) << "the turn after the last page wraps to the first";
}

// A turn eases onto the next page in a fixed third of a second, never past it; a finger
// that catches the row mid-turn and lets go makes it settle from where it was let go.
TEST_F(Info, ATurnSettlesInAboutAThirdOfASecondAndAReleaseSettlesFromTheFinger) {
    auto* show = node("canvas/slides")->get<platform::widgets::Carousel>();
    auto* scroll = node("canvas/slides")->get<platform::ScrollView>();
    f.frames(2);
    ASSERT_GE(show->count(), 2);
    const float stride = show->pageStride();
    EXPECT_EQ(stride, node("canvas/slides/panels")->child(0)->rect.sizeDelta.x) << "a turn moves by one slide";
    show->goTo(0);
    scroll->offset.x = 0;
    show->goTo(1);
    std::vector<float> at;
    for (int i = 0; i < 40 && scroll->offset.x != stride; ++i) {
        f.frames();
        at.push_back(scroll->offset.x);
    }
    ASSERT_EQ(scroll->offset.x, stride);
    EXPECT_GE(at.size(), 18u) << "not a jump";
    EXPECT_LE(at.size(), 22u) << "0.35 s at 60 frames a second, no long tail";
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_GT(at[i], at[i - 1]) << "frame " << i;
        EXPECT_LE(at[i], stride) << "frame " << i;
    }

    // Mid-turn the finger takes the row past the page and lets go without speed.
    show->goTo(0);
    f.frames(6);
    scroll->dragging = true;
    f.frames();
    scroll->offset.x = 0.4f * stride;
    scroll->velocity = {};
    f.frames();
    scroll->dragging = false;
    f.frames();
    EXPECT_LT(scroll->offset.x, 0.4f * stride) << "settling towards page 0";
    EXPECT_GT(scroll->offset.x, 0.3f * stride) << "from where it was let go, no jump";
}

// The home list of "main" with its pull control.
struct Pull : ::testing::Test {
    testing_support::AppFixture f;
    platform::render::Renderer renderer{360, 640};
    platform::render::InputRouter router;
    platform::widgets::PullToRefresh* pull = nullptr;
    platform::Node* spinner = nullptr;
    int refreshes = 0;
    void SetUp() override {
        platform::render::attachToApp(*f.app, router, renderer);
        ASSERT_TRUE(f.open("main"));
        f.frames();
        // The home feed reveals the interface once its cards are in; here it is revealed.
        f.node("canvas")->setActive(true);
        f.node("loading")->setActive(false);
        f.frames();
        f.frames();
        auto* list = f.node("canvas/content/home/scroll");
        ASSERT_NE(list, nullptr);
        pull = list->get<platform::widgets::PullToRefresh>();
        ASSERT_NE(pull, nullptr);
        spinner = f.node("canvas/panels/refresh");
        pull->onRefresh.push_back([this] { ++refreshes; });
    }
    void drag(float fromY, float toY) {
        f.app->pushPointer({PointerEvent::Kind::Down, 0, {720, fromY}});
        f.frames();
        for (int i = 1; i <= 6; ++i) {
            f.app->pushPointer({PointerEvent::Kind::Move, 0, {720, fromY + (toY - fromY) * i / 6}});
            f.frames();
        }
        f.app->pushPointer({PointerEvent::Kind::Up, 0, {720, toY}});
        f.frames();
    }
};

TEST_F(Pull, PastTheThresholdRefreshesOnceUntilEnded) {
    struct Case {
        float down;
        int refreshes;
    } cases[] = {{pull->threshold - 40, 0}, {pull->threshold + 40, 1}, {pull->threshold + 400, 1}};
    for (const auto& c : cases) {
        drag(900, 900 + c.down);
        EXPECT_EQ(refreshes, c.refreshes) << c.down;
    }
    // One refresh at a time: the third pull came while the first was still running.
    EXPECT_TRUE(pull->refreshing());
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->activeSelf());
    const float turned = spinner->rect.rotation;
    f.frames(5);
    EXPECT_NE(spinner->rect.rotation, turned);  // it turns while the refresh runs
    pull->endRefreshing();
    EXPECT_FALSE(spinner->activeSelf());
    drag(900, 900 + pull->threshold + 40);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(Pull, TheNoticeHandlerChecksTheNetworkAndEndsTheRefresh) {
    for (bool online : {true, false}) {
        SCOPED_TRACE(online);
        f.network.setReachable(online);
        f.node("canvas/panels/notconnection")->setActive(false);
        drag(900, 900 + pull->threshold + 40);
        ASSERT_TRUE(pull->refreshing());
        EXPECT_EQ(f.node("canvas/panels/notconnection")->activeSelf(), !online);
        f.run(1.4);
        EXPECT_TRUE(spinner->activeSelf());
        f.run(0.2);
        EXPECT_FALSE(pull->refreshing());  // ended by the handler after its pause
        EXPECT_FALSE(spinner->activeSelf());
    }
}

TEST_F(Pull, WithoutAListenerAPullStartsNothing) {
    pull->onRefresh.clear();  // the notice handler's and the test's
    drag(900, 900 + pull->threshold + 100);
    EXPECT_FALSE(pull->refreshing());
    EXPECT_FALSE(spinner->activeSelf());  // a spinner no one would ever stop
}

TEST_F(Pull, AnUpwardDragOrAPullTakenBackDoesNotRefresh) {
    drag(1500, 1500 - pull->threshold - 200);
    drag(900, 900);  // down and back to where it started
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(spinner->activeSelf());
}

TEST_F(Pull, TheDraggingFlagFollowsTheFinger) {
    auto* flag = f.node("canvas/content/home/scroll")->get<shop::MyScrollView>();
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(flag->Dragging);
    f.app->pushPointer({PointerEvent::Kind::Down, 0, {720, 1500}});
    f.frames();
    EXPECT_FALSE(flag->Dragging);  // a press is not yet a drag
    bool seen = false;
    for (int i = 1; i <= 6; ++i) {
        f.app->pushPointer({PointerEvent::Kind::Move, 0, {720, 1500.0f - 60 * i}});
        f.frames();
        seen = seen || flag->Dragging;
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(flag->Dragging);
    f.app->pushPointer({PointerEvent::Kind::Up, 0, {720, 1100}});
    f.frames();
    EXPECT_FALSE(flag->Dragging);
}

}  // namespace
