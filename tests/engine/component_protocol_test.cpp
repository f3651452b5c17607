// A component kind the engine has never heard of, defined here alone: the frame loop moves
// it on, keeps frames coming while it moves, and binding finds it, with no change to the
// loop, the tree or the binder.
#include <gtest/gtest.h>

#include <memory>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "tests/support/app_fixture.h"

using namespace platform;
using testing_support::AppFixture;

namespace {

struct Spinner : Component {
    static constexpr const char* kKindName = "spinner";
    bool running = true;
    int steps = 0;
    double scaled = 0, real = 0;
    bool processesFrames() const override { return true; }
    void advanceFrame(const FrameStep& s) override {
        ++steps;
        scaled += s.scaled;
        real += s.real;
    }
    bool moving() const override { return running; }
};

// A kind that keeps the default: no per-frame processing.
struct Still : Component {
    int steps = 0;
    void advanceFrame(const FrameStep&) override { ++steps; }
};

struct ComponentProtocol : ::testing::Test {
    AppFixture f{TEST_FIXTURES};
    Node* shown = nullptr;
    Node* hidden = nullptr;
    void SetUp() override {
        ASSERT_TRUE(f.open("other")) << f.app->scenes().lastError();
        Node& root = f.app->scene()->root();
        shown = &root.addChild(std::make_unique<Node>("shown"));
        hidden = &root.addChild(std::make_unique<Node>("hidden"));
        hidden->setActive(false);
        f.frames(1);  // the first frame has no frame before it and lasts no time
    }
};

TEST_F(ComponentProtocol, AKindThatOptsInIsMovedOnOnceAFrameWhileShown) {
    auto& spinner = shown->add<Spinner>();
    auto& still = shown->add<Still>();
    auto& away = hidden->add<Spinner>();
    f.app->time().timeScale = 0.5;
    f.frames(4, 0.1);
    EXPECT_EQ(spinner.steps, 4);
    EXPECT_NEAR(spinner.real, 0.4, 1e-9);
    EXPECT_NEAR(spinner.scaled, 0.2, 1e-9);
    EXPECT_EQ(still.steps, 0) << "no per-frame processing unless asked for";
    EXPECT_EQ(away.steps, 0) << "a hidden node's component waits";
    hidden->setActive(true);
    f.frames(1, 0.1);
    EXPECT_EQ(away.steps, 1);
}

TEST_F(ComponentProtocol, FramesKeepComingOnlyWhileAShownOneMoves) {
    auto& spinner = shown->add<Spinner>();
    spinner.running = false;
    f.frames(3);
    EXPECT_FALSE(f.app->frameWanted());
    spinner.running = true;
    EXPECT_TRUE(f.app->frameWanted());
    shown->setActive(false);
    f.frames(3);
    EXPECT_FALSE(f.app->frameWanted()) << "a hidden one does not count";
}

TEST_F(ComponentProtocol, BindingFindsTheKindByItsType) {
    shown->add<Spinner>();
    Scene& scene = *f.app->scene();
    struct Owner : Behaviour {};
    auto& owner = scene.root().add<Owner>();
    nlohmann::json fields = {{"spinner", "shown"}, {"missing", "hidden"}};
    Binder b(scene, scene.root(), owner, fields, "Owner");
    Spinner* found = nullptr;
    Spinner* none = nullptr;
    b.field("spinner", found);
    b.field("missing", none);
    EXPECT_EQ(found, shown->get<Spinner>());
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(b.errors().size(), 1u);
    EXPECT_EQ(b.errors()[0], "Owner.missing: node \"hidden\" has no spinner");
}

}  // namespace
