// The start-up gate and the language scene.
#include <gtest/gtest.h>

#include "core/app_flags.h"
#include "core/splash.h"
#include "platform/scene/ui.h"
#include "tests/support/app_fixture.h"

using namespace platform;
using testing_support::AppFixture;

namespace {

// The preferences and the full-screen flag start with the opposite of what the scene should write,
// so a reset that did not happen would show. All of it, the offline network included, is in place
// before the scene opens, because start-up reads and overwrites it.
struct Splash : ::testing::Test {
    AppFixture f;
    void SetUp() override {
        f.settings.set("introVideo", "intro.mp4");
        f.settings.set("introVideoSeconds", "2");
        f.prefs.setInt("arcoreint", 1);
        f.prefs.setString("login", "true");
        f.app->state().get<shop::DisplayFlags>().fullScreen = true;
        f.network.setReachable(false);
        ASSERT_TRUE(f.open("splash")) << f.app->scenes().lastError();
    }
    Node* panel() { return f.node("canvas/notconnection"); }
};

TEST_F(Splash, StartResetsTheSessionFlagsAndWritesTheServerUrl) {
    f.frames();
    EXPECT_EQ(f.prefs.getInt("arcoreint"), 0);
    EXPECT_EQ(f.prefs.getString("login"), "false");
    EXPECT_EQ(f.prefs.getString("url"), "https://shop.test/api/");
    EXPECT_FALSE(f.app->state().get<shop::DisplayFlags>().fullScreen) << "the status bar stays visible";
}

TEST_F(Splash, OfflineTheVideoPlaysOutThenThePanelShowsUntilTheNetworkReturns) {
    // The clip is set to 2 s: 1.9 s is still inside it, and the next 0.3 s carries on to 2.2 s,
    // just past its end.
    f.run(1.9);
    EXPECT_FALSE(panel()->activeSelf()) << "nothing happens while the intro plays";
    f.run(0.3);
    EXPECT_TRUE(panel()->shown());
    EXPECT_EQ(f.sceneName(), "splash");
    f.network.setReachable(true);
    f.frames();
    EXPECT_EQ(f.sceneName(), "main") << "the gate opens by itself, without the retry";
}

TEST_F(Splash, RetryWhileOfflineKeepsThePanelAndNoSceneOpens) {
    f.run(2.2);
    // The panel is checked right after the tap and again some frames later, so neither the retry
    // nor the gate that follows may hide it while offline.
    f.node("canvas/notconnection/card/retry")->get<Button>()->tap();
    EXPECT_TRUE(panel()->activeSelf());
    f.frames(3);
    EXPECT_TRUE(panel()->activeSelf());
    EXPECT_EQ(f.sceneName(), "splash");
}

TEST_F(Splash, RetryOnlineLeavesTheStartScene) {
    f.run(2.2);
    f.network.setReachable(true);
    f.app->scene()->find<shop::splash>()->callagain();
    EXPECT_FALSE(panel()->activeSelf());
    // The retry only queues a scene; the switch happens in the next frame, where a later request
    // can still replace it.
    EXPECT_EQ(f.app->scenes().pending(), "splash");
    f.frames();
    // The gate of the same frame sees the network back and asks for "main" last.
    EXPECT_EQ(f.sceneName(), "main");
}

// Uses a bare fixture because the other one sets an intro clip; without that setting there is no
// playing time to wait for.
TEST(SplashWithoutClip, EndsAtOnceAndOpensMainWhenOnline) {
    AppFixture f;
    ASSERT_TRUE(f.open("splash"));
    f.frames(2);
    EXPECT_EQ(f.sceneName(), "main");
}

TEST(Language, ThePersianChoiceIsRememberedAndReturnsWhereItCameFrom) {
    struct Case {
        std::string regienBefore;
        // The earlier value decides where the choice leads: empty goes to the login scene, "save"
        // back to the shop. Neither counts as a language already chosen, so the scene waits in
        // both cases.
        std::string sceneAfterChoice;
    } cases[] = {{"", "login && register"}, {"save", "main"}};
    for (auto& c : cases) {
        AppFixture f;
        f.prefs.setString("regien", c.regienBefore);
        ASSERT_TRUE(f.open("regioen"));
        f.frames(2);
        EXPECT_EQ(f.sceneName(), "regioen") << "no choice yet: the scene waits";
        EXPECT_EQ(f.prefs.getString("url"), "https://shop.test/api/");
        f.node("canvas/persian")->get<Button>()->tap();
        // The choice is stored during the tap itself, before the frame that changes the scene.
        EXPECT_EQ(f.prefs.getString("regien"), "fa");
        f.frames();
        EXPECT_EQ(f.sceneName(), c.sceneAfterChoice);
    }
}

TEST(Language, ASecondVisitSkipsStraightOn) {
    AppFixture f;
    f.prefs.setString("regien", "fa");
    ASSERT_TRUE(f.open("regioen"));
    // One round of frames per hop: the stored "fa" skips the language scene first, and the login
    // scene moves on in the next round.
    f.frames();
    EXPECT_EQ(f.sceneName(), "login && register");
    f.frames();
    EXPECT_EQ(f.sceneName(), "main") << "the hand-over scene leads on to the shop";
}

// Missing strings read as empty and missing integers as 0, so on a new install "login" equals
// neither "true" nor "false" until the start scene writes it.
TEST(FreshInstall, KeysNeverWrittenReadAsTheirDefaults) {
    AppFixture f;
    EXPECT_EQ(f.prefs.getString("login"), "");
    EXPECT_EQ(f.prefs.getString("firsttime"), "");
    EXPECT_EQ(f.prefs.getInt("sumcount"), 0);
    EXPECT_EQ(f.prefs.getInt("arcoreint"), 0);
}

}  // namespace
