// Scene files: binding is checked at load, taps reach actions, templates and includes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/media/video_player.h"
#include "platform/scene/scene_loader.h"
#include "tests/engine/probe_behaviour.h"
#include "tests/support/app_fixture.h"

using namespace platform;
using testing_support::AppFixture;
using testing_support::Probe;

namespace {

// Each test gets an app of its own. Probe is registered by name before any scene is opened,
// because the scene files refer to it by that name. Its hooks and actions write to a log held in
// the app's state, which the tests compare in order.
struct SceneFiles : ::testing::Test {
    AppFixture f{TEST_FIXTURES};
    void SetUp() override { f.registry.add<Probe>("Probe"); }
    std::vector<std::string>& log() { return f.app->state().get<testing_support::ProbeLog>().events; }
};

TEST_F(SceneFiles, FieldsAreBoundAndHooksRunInOrder) {
    ASSERT_TRUE(f.open("probe")) << f.app->scenes().lastError();
    auto* p = f.app->scene()->find<Probe>();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->label, nullptr);
    EXPECT_EQ(p->label->text, "hello");
    EXPECT_EQ(p->panel, f.node("canvas/panel"));
    // The field itself holds the Text component; fieldNode gives the node it was found on.
    EXPECT_EQ(p->fieldNode("label"), f.node("canvas/panel/label"));
    f.frames(2);
    EXPECT_EQ(log(), (std::vector<std::string>{"awake", "start"}));
    // Updates are counted here and not logged, so after two frames the log still has just its two
    // entries.
    EXPECT_EQ(p->updates, 2);
}

// Adds components to its own node when it wakes, as a drawer adds its drag handler.
struct Grower : platform::Behaviour {
    void awake() override {
        // Eight additions from inside the hook make the node's component list grow while awakeAll
        // is still at work on that node. A walk holding iterators into a growing vector would
        // break here.
        for (int i = 0; i < 8; ++i) node().add<platform::OpacityGroup>();
        ++woken;
    }
    int woken = 0;
};

TEST_F(SceneFiles, ABehaviourMayAddComponentsToItsNodeWhenItWakes) {
    f.registry.add<Grower>("Grower");
    ASSERT_TRUE(f.open("probe")) << f.app->scenes().lastError();
    Node* panel = f.node("canvas/panel");
    // Several behaviours on one node, woken as the node is placed from a template.
    auto& tmp = panel->addChild(std::make_unique<Node>("host"));
    auto& first = tmp.add<Grower>();
    auto& second = tmp.add<Grower>();
    // The host is put together by hand, so nothing has woken it yet. Both behaviours must wake
    // exactly once, although the first adds components before the second has had its turn.
    platform::SceneLoader::awakeAll(tmp);
    EXPECT_EQ(first.woken, 1);
    EXPECT_EQ(second.woken, 1);
}

TEST_F(SceneFiles, BadBindingsFailTheLoadAndNameWhatIsWrong) {
    struct Case {
        const char* scene;
        const char* mustMention;
    } cases[] = {
        {"badpath", "canvas/nowhere"},
        {"badfield", "extra: no such field"},
        {"badtap", "Probe has no action nosuch"},
        {"nosuchscene", "no scene named"},
        {"bindtwice", "Probe.panel: already bound in"},
        {"bindnobody", "the scene has no behaviour Probe"},
    };
    // The same app tries every row, so a failed load must leave it able to try the next, with
    // lastError telling of the latest attempt.
    for (auto& c : cases) {
        EXPECT_FALSE(f.open(c.scene)) << c.scene;
        EXPECT_NE(f.app->scenes().lastError().find(c.mustMention), std::string::npos)
            << c.scene << ": " << f.app->scenes().lastError();
    }
}

TEST_F(SceneFiles, TapsCallTheBoundActionsWithTheirArgument) {
    ASSERT_TRUE(f.open("probe"));
    f.node("canvas/go")->get<Button>()->tap();
    // Entry 0 is "awake" from the load, and no frame has run, so there is no "start". One tap
    // calls two actions: the first with the argument "tap" (entry 1), the second with none (entry
    // 2).
    EXPECT_EQ(log().at(1), "ping:tap");
    EXPECT_EQ(log().at(2), "ping:");
    f.node("canvas/go")->get<Button>()->interactable = false;
    f.node("canvas/go")->get<Button>()->tap();
    // Still three entries: a button that is not interactable ignores the tap.
    EXPECT_EQ(log().size(), 3u);
}

TEST_F(SceneFiles, TemplatesAreCopiedIntoContainersWithTheirTaps) {
    ASSERT_TRUE(f.open("probe"));
    Node* list = f.node("canvas/list");
    Node* a = f.app->scene()->instantiate("row", *list);
    // Index 0 places b in front of a, so a becomes child 1. The path "1/0" below is then the first
    // child of a, since paths take positions as well as names.
    Node* b = f.app->scene()->instantiate("row", *list, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(list->child(0), b);
    EXPECT_EQ(list->at("1/0")->get<Text>()->text, "x");
    a->get<Button>()->tap();
    EXPECT_EQ(log().back(), "ping:from-row");
    // An unknown template gives null instead of an error, so callers have to check the result.
    EXPECT_EQ(f.app->scene()->instantiate("nosuch", *list), nullptr);
    list->destroyChildren();
    // The count falls to zero at once, without waiting for a frame. From here on a and b are no
    // longer in the tree.
    EXPECT_EQ(list->childCount(), 0u);
}

TEST_F(SceneFiles, IncludedFilesMergeWithTheIncludingNode) {
    ASSERT_TRUE(f.open("included")) << f.app->scenes().lastError();
    Node* card = f.node("canvas/card");
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->activeSelf());
    EXPECT_EQ(card->at("0")->get<Text>()->text, "از فایل دیگر");
}

// A template whose nodes include a file that registers a template of the same name: the
// one being placed is built whole, as it was when placing began; the next placement uses
// the newly registered one.
TEST_F(SceneFiles, ATemplateRegisteredAnewWhilePlacingDoesNotChangeThePlacementUnderWay) {
    ASSERT_TRUE(f.open("retemplated")) << f.app->scenes().lastError();
    Node* list = f.node("canvas/list");
    // The order of the two placements matters: it is during this first one that the name "tile"
    // gets its new template. All three children must still come from the old one.
    Node* tile = f.app->scene()->instantiate("tile", *list);
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->childCount(), 3u);
    EXPECT_EQ(tile->at("0")->get<Text>()->text, "رو");
    EXPECT_EQ(tile->at("1")->get<Text>()->text, "دوم");
    EXPECT_EQ(tile->at("2")->get<Text>()->text, "سوم");
    Node* next = f.app->scene()->instantiate("tile", *list);
    ASSERT_NE(next, nullptr);
    // The new template is a single node with the text on itself, so no children means that nothing
    // of the old one is left.
    EXPECT_EQ(next->childCount(), 0u);
    EXPECT_EQ(next->get<Text>()->text, "another tile");
}

// A controller on a carrier node is bound by the screen files: each names its own nodes
// from its root, and another screen's from the scene root ("/...").
TEST_F(SceneFiles, ScreenFilesBindTheCarriersControllerFromTheirOwnNode) {
    ASSERT_TRUE(f.open("screens")) << f.app->scenes().lastError();
    auto* p = f.app->scene()->find<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->panel, f.node("canvas/a"));
    ASSERT_NE(p->label, nullptr);
    EXPECT_EQ(p->label->text, "from a");
    EXPECT_EQ(p->list, f.node("canvas/a"));
    EXPECT_EQ(p->fieldNode("label"), f.node("canvas/a/label"));
}

TEST_F(SceneFiles, ABehaviourInAScreenFileNamesPathsFromTheScreensNode) {
    ASSERT_TRUE(f.open("ownpaths")) << f.app->scenes().lastError();
    auto* p = f.app->scene()->find<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->panel, f.node("canvas/own"));
    ASSERT_NE(p->label, nullptr);
    EXPECT_EQ(p->label->text, "inner");
    // This is the parent of the node bound to panel, so a path in a screen file can lead out of
    // that node.
    EXPECT_EQ(p->list, f.node("canvas"));
}

TEST_F(SceneFiles, PlayersMoveOnWhileShownAndStopCountingOnceRemoved) {
    ASSERT_TRUE(f.open("probe"));
    Node* panel = f.node("canvas/panel");
    auto& holder = panel->addChild(std::make_unique<Node>("player"));
    auto& video = holder.add<VideoPlayer>();
    video.clip = "clip.mp4";
    video.length = 1.0;
    video.Play();
    panel->setActive(false);
    // Two seconds is twice the clip's length, so a player that counted while hidden would have
    // finished by now.
    f.run(2.0, 0.1);
    EXPECT_TRUE(video.isPlaying()) << "a hidden player does not move on";
    panel->setActive(true);
    // The clip needs its full 1.0 s after being shown again; 1.2 s leaves two frames to spare.
    f.run(1.2, 0.1);
    EXPECT_FALSE(video.isPlaying());
    // A player that has finished is still in the timed list. It leaves when its node is freed.
    EXPECT_EQ(f.app->scene()->timed().size(), 1u);
    panel->destroyChild(holder);
    f.frames(1);  // a destroyed node is freed at the end of the frame
    EXPECT_TRUE(f.app->scene()->timed().empty());
    // More frames after the player is gone: a pointer to it kept by the frame loop would be used
    // here.
    f.frames(2);
}

TEST(AppScenes, EverySceneOfTheAppLoads) {
    AppFixture f;
    std::string error;
    auto index = readJsonFile(std::filesystem::path(SHOP_SOURCE_ASSETS) / "scenes/index.json", error);
    ASSERT_TRUE(error.empty()) << error;
    // Goes by the app's own index, so a scene added there is covered without a change here.
    // EXPECT, not ASSERT, lets one run name every scene that fails.
    for (auto& [name, file] : index.items()) EXPECT_TRUE(f.open(name)) << name << ": " << f.app->scenes().lastError();
}

}  // namespace
