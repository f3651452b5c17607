// Back keys and exit questions outside "main", the delayed back and close buttons, the
// language reset, and the named animations of the camera screen.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "ar/backandbuttons.h"
#include "ar/bundle_registry.h"
#include "platform/loop/app_context.h"
#include "platform/scene/ui.h"
#include "shell/anim.h"
#include "shell/exit_panels.h"
#include "tests/support/app_fixture.h"

namespace fs = std::filesystem;

namespace {

// Opens a scene in an app fixture of its own, acts on it through the back key, button handlers or
// direct component calls, and checks which nodes, scene or animator states result. Effects that
// need the loop are given frames() for a count of frames or run() for a span of seconds before
// they are checked. Each Screen owns its fixture, so no scene, preference or registry carries over
// from one Screen to the next. The camera tests reach the anim component and its animators through
// a shared fixture built on Screen.
struct Screen {
    testing_support::AppFixture f;
    explicit Screen(const std::string& scene) {
        EXPECT_TRUE(f.open(scene)) << scene;
        f.frames();
    }
    platform::Node* node(const std::string& p) { return f.node(p); }
};

struct ExitCase {
    const char* scene;
    const char* quitPanel;
    const char* leave;       // the question's leave button
    bool quits;              // otherwise "fa" opens
};

// Leaving the camera goes back to the shop, while leaving the other two asks the app to quit; the
// quits column separates these two outcomes.
const ExitCase kExits[] = {
    {"info", "canvas/quit", "canvas/quit/card/leave", true},
    {"ardownloads", "canvas/quit", "canvas/quit/card/leave", true},
    {"camera", "canvas/quit", "canvas/quit/card/leave", false},
};

// Runs the bound handlers directly, with no pointer event or hit test, so a covered or hidden
// button would respond too. A failed ASSERT here returns only from this helper; the calling test
// goes on.
void tap(platform::Node* n) {
    ASSERT_NE(n, nullptr);
    auto* b = n->get<platform::Button>();
    ASSERT_NE(b, nullptr);
    for (auto& fn : b->boundTaps) fn();
}

TEST(ExitQuestion, TheBackKeyShowsItAndOnlyItsLeaveButtonLeaves) {
    for (const auto& c : kExits) {
        SCOPED_TRACE(c.scene);
        Screen s(c.scene);
        auto* panel = s.node(c.quitPanel);
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->activeSelf());
        // The press is acted on by the loop, so a frame has to run before the panel can be
        // checked.
        s.f.app->pressBack();
        s.f.frames();
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_FALSE(s.f.app->quitRequested());
        // Held down, the key adds nothing; a second press leaves it shown.
        s.f.frames(10);
        // The back key neither toggles the question away nor counts as a yes: the scene must be
        // the same after the second press.
        s.f.app->pressBack();
        s.f.frames();
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_EQ(s.f.sceneName(), c.scene);
        // Staying hides the question; the next frames do not bring it back.
        tap(s.node(std::string(c.quitPanel) + "/card/stay"));
        s.f.frames(3);
        EXPECT_FALSE(panel->activeSelf());

        // Having chosen to stay once must not use the question up; the key has to bring it back
        // before the leave button is tried.
        s.f.app->pressBack();
        s.f.frames();
        tap(s.node(c.leave));
        s.f.frames(2);
        // Checked both ways: for the camera quitRequested must stay false, since leaving it only
        // changes the scene.
        EXPECT_EQ(s.f.app->quitRequested(), c.quits);
        if (!c.quits) EXPECT_EQ(s.f.sceneName(), "main");  // "fa" leads on to the shop
    }
}

// The question says what its leave button does: the camera's returns to the shop.
TEST(ExitQuestion, TheCameraAsksAboutGoingBackToTheShop) {
    Screen s("camera");
    EXPECT_EQ(s.node("canvas/quit/card/text")->get<platform::Text>()->text, "آیا می‌خواهید به فروشگاه برگردید؟");
    EXPECT_EQ(s.node("canvas/quit/card/leave/label")->get<platform::Text>()->text, "بازگشت به فروشگاه");
}

// The two runs bracket the delay: nothing shows at 1.9 s and both buttons show by 2.1 s, so a
// change of the delay beyond that window fails here.
TEST(DelayedButtons, ShowOnlyAfterTheDelayAndStartAgainFromZero) {
    Screen s("camera");
    auto* scr = s.node("canvas")->get<shop::screen>();
    ASSERT_NE(scr, nullptr);
    auto* back = s.node("canvas/topbar/back");
    auto* close = s.node("canvas/topbar/close");
    // The screen starts the wait itself when it opens.
    s.f.run(1.9);
    EXPECT_FALSE(back->activeSelf());
    s.f.run(0.2);
    EXPECT_TRUE(back->activeSelf());
    EXPECT_TRUE(close->activeSelf());

    // The wait starts just before the loop. After 1.0 s nothing shows; then it is stopped, and the
    // 1.5 s that follow would have brought it to 2.5 s had it gone on. It is started afresh after
    // that check, so the last 2.5 s are enough to show the buttons.
    struct Step {
        double runFor;
        bool stopFirst;
        bool shown;
    } steps[] = {{1.0, false, false}, {1.5, true, false}, {2.5, false, true}};
    // The opening wait has already shown both buttons. Once hidden, they stay hidden for the first
    // 1.0 s only if setactiv also ends the earlier showing, which would otherwise put them back on
    // the next frame.
    back->setActive(false);
    close->setActive(false);
    scr->setactiv();
    for (const auto& st : steps) {
        if (st.stopFirst) scr->setfalse();
        s.f.run(st.runFor);
        EXPECT_EQ(back->activeSelf(), st.shown) << st.runFor;
        if (st.stopFirst) scr->setactiv();  // the wait starts again from zero
    }
    EXPECT_TRUE(close->activeSelf());
    // Shown, they stay shown every frame until setfalse.
    back->setActive(false);
    s.f.frames();
    EXPECT_TRUE(back->activeSelf());
    // setfalse has to come before the button is hidden, or the next frame would show it again. The
    // 3 s then outlast the full delay, proving that no wait is left running either.
    scr->setfalse();
    back->setActive(false);
    s.f.run(3);
    EXPECT_FALSE(back->activeSelf());
}

TEST(DelayedButtons, TheDownloadsScreenRevealsItsThirdButtonToo) {
    Screen s("ardownloads");
    auto* release = s.node("canvas/actions/release");
    EXPECT_FALSE(release->activeSelf());
    s.f.run(1);
    // Nothing else moves on this screen: the wait itself must keep the loop from sleeping.
    EXPECT_TRUE(s.f.app->frameWanted()) << "the loop would sleep through the wait";
    // Together with the first second this makes 2.1 s, just past the delay.
    s.f.run(1.1);
    EXPECT_TRUE(release->activeSelf());
    EXPECT_TRUE(s.node("canvas/topbar/back")->activeSelf());
    s.f.frames(2);
    EXPECT_FALSE(s.f.app->frameWanted()) << "once out, the buttons ask for no more frames";
}

TEST(LanguageReset, RemovesTheMarkerAndOpensTheLanguageScreenEitherWay) {
    // The second round has no marker file: finding nothing to remove must not keep the language
    // screen from opening.
    for (bool marker : {true, false}) {
        SCOPED_TRACE(marker);
        Screen s("ardownloads");
        fs::path dir = s.f.app->settings().get("dataDir");
        // Opening an ofstream does not create missing directories, so the folder must exist before
        // the marker is written.
        fs::create_directories(dir);
        // The stream is a temporary, closed at the end of this statement, so the marker is
        // complete on disk before the button is tapped.
        if (marker) std::ofstream(dir / "lang.vlka") << "fa";
        auto* b = s.node("canvas/content")->get<shop::backandbuttons>();
        ASSERT_NE(b, nullptr);
        tap(s.node("canvas/actions/language"));
        s.f.frames();
        EXPECT_FALSE(fs::exists(dir / "lang.vlka"));
        EXPECT_EQ(s.f.sceneName(), "SampleScene");
    }
}

TEST(DownloadsScreen, PanelsAndThePlacesOfTheContent) {
    Screen s("ardownloads");
    auto* b = s.node("canvas/content")->get<shop::backandbuttons>();
    auto& pos = s.node("canvas/content")->rect.anchoredPosition;
    // tran holds the place with y pointing up, hence the minus sign; the same place is +456.6915
    // in the table below.
    EXPECT_FLOAT_EQ(b->tran.y, -456.6915f);  // taken from where the scene put it

    struct Case {
        const char* button;
        float x, y;  // on screen, y down
    } cases[] = {{"canvas/tabs/search", 6.05f, 456.6915f},
                 {"canvas/tabs/mine", -4.39f, 456.6915f},
                 // The hint's step is a nudge from the content's place, not a place of
                 // its own: the content stays below the tabs (they end at 400).
                 {"canvas/content/hint", -4.39f, 456.6915f + 0.0002345027f}};
    // The taps build on each other: the hint keeps the x of -4.39 that the "mine" tab set. Its
    // tiny step is still really tested, because EXPECT_FLOAT_EQ allows 4 float steps, about
    // 0.00012 at this size, and the nudge is about 0.00023.
    for (const auto& c : cases) {
        tap(s.node(c.button));
        EXPECT_FLOAT_EQ(pos.x, c.x) << c.button;
        EXPECT_FLOAT_EQ(pos.y, c.y) << c.button;
        EXPECT_GE(pos.y, 400.0f) << c.button << " moved the content under the header";
    }
    EXPECT_TRUE(s.node("canvas/content/list")->activeSelf());  // "my downloads" shows the list

    EXPECT_TRUE(s.node("canvas/help")->activeSelf());
    tap(s.node("canvas/help/card/ok"));
    EXPECT_FALSE(s.node("canvas/help")->activeSelf());
    // Unlike the help panel, which is already up by now, the notice has to be shown by hand before
    // its button can be seen to hide it.
    s.node("canvas/notice")->setActive(true);
    tap(s.node("canvas/notice/card/ok"));
    EXPECT_FALSE(s.node("canvas/notice")->activeSelf());

    tap(s.node("canvas/topbar/back"));
    s.f.frames(2);
    EXPECT_EQ(s.f.sceneName(), "main");
}

TEST(DownloadsScreen, ReleasingDropsTheCurrentArBundleAtVersionOne) {
    Screen s("ardownloads");
    auto& registry = s.f.app->state().get<shop::AssetLoaderRegistry>();
    s.f.prefs.setString("arcoreurl", "https://shop.test/AR/a.bundle");
    // A registry key is the bundle's address with the version number joined on, so "a.bundle1" is
    // version 1 of "a.bundle". The other two entries differ from it in just one part each, version
    // or address, and both must survive.
    registry.add("https://shop.test/AR/a.bundle1", {});
    registry.add("https://shop.test/AR/a.bundle2", {});
    registry.add("https://shop.test/AR/b.bundle1", {});
    s.node("canvas/content")->get<shop::backandbuttons>()->unl();
    EXPECT_EQ(registry.dictAssetBundleRefs.count("https://shop.test/AR/a.bundle1"), 0u);
    EXPECT_EQ(registry.dictAssetBundleRefs.size(), 2u);
}

// The member s must stay declared before a, because members are initialised in that order and a is
// looked up through s. The helper on() expects an existing node: a wrong path would dereference
// null.
struct Camera : ::testing::Test {
    Screen s{"camera"};
    shop::anim* a = s.node("canvas")->get<shop::anim>();
    platform::Animator* on(const std::string& p) { return s.node(p)->get<platform::Animator>(); }
};

TEST_F(Camera, EveryOperationPlaysItsNamedStateOnARealAnimator) {
    ASSERT_NE(a, nullptr);
    // An operation that drives two animators has a row for each. State names must match the
    // scene's exactly, odd spellings and capitals included: "atashcli" and "Atashcli" are
    // different states on different animators.
    struct Case {
        std::function<void(shop::anim&)> op;
        const char* animator;
        const char* state;
    } cases[] = {
        {[](shop::anim& x) { x.an(); }, "canvas/hint", "go"},
        {[](shop::anim& x) { x.men(); }, "canvas/sidemenu", "menu"},
        {[](shop::anim& x) { x.gg(); }, "canvas/sidemenu", "menu2"},
        {[](shop::anim& x) { x.keshomenu(); }, "canvas/sidemenu", "roomenuanim"},
        {[](shop::anim& x) { x.settinganim(); }, "canvas/settings", "camerasetting"},
        {[](shop::anim& x) { x.settinganimback(); }, "canvas/settings", "camerasetting back"},
        {[](shop::anim& x) { x.settinganimback(); }, "canvas/settingsbar", "keshosettingback"},
        {[](shop::anim& x) { x.opengo(); }, "canvas/sidemenu/items/open", "open"},
        {[](shop::anim& x) { x.closeback(); }, "canvas/sidemenu/items/close", "cloaseback"},
        {[](shop::anim& x) { x.openimage(); }, "canvas/viewer", "imageopen"},
        {[](shop::anim& x) { x.closebackimage(); }, "canvas/viewer", "imageclose"},
        {[](shop::anim& x) { x.fullback(); }, "canvas/fullmenu", "full menu"},
        {[](shop::anim& x) { x.fullback(); }, "canvas/settings/full", "camere set"},
        {[](shop::anim& x) { x.backback(); }, "canvas/fullmenu", "back back"},
        {[](shop::anim& x) { x.backback(); }, "canvas/settings/full", "backback set"},
        {[](shop::anim& x) { x.atashk(); }, "canvas/atashkadeh/tour", "atashcli"},
        {[](shop::anim& x) { x.forw(); }, "canvas/atashkadeh/flame", "Atashcli"},
    };
    for (const auto& c : cases) {
        auto* anim = on(c.animator);
        ASSERT_NE(anim, nullptr) << c.animator;
        // Checked before the operation runs, so a state missing from the scene is reported as such
        // and not as an operation that played the wrong thing.
        ASSERT_TRUE(anim->states.count(c.state)) << c.animator << " has no state " << c.state;
        c.op(*a);
        EXPECT_EQ(anim->current, c.state) << c.animator;
        EXPECT_TRUE(anim->isPlaying()) << c.state;
        s.f.frames(2);
    }
}

TEST_F(Camera, TheMenuButtonsSwapAndTheTourShowsItsControls) {
    a->men();
    EXPECT_TRUE(s.node("canvas/sidemenu/items/settings")->activeSelf());
    EXPECT_FALSE(s.node("canvas/topbar/menu")->activeSelf());
    a->settinganim();
    EXPECT_TRUE(s.node("canvas/settings")->activeSelf());
    // gg has to undo settinganim as well as play its own state: the settings panel opened a line
    // earlier must be gone.
    a->gg();
    EXPECT_FALSE(s.node("canvas/settings")->activeSelf());

    a->atashk();
    EXPECT_TRUE(s.node("canvas/atashkadeh")->activeSelf());
    EXPECT_FALSE(s.node("canvas/ruru")->activeSelf());
    // activeSelf is the node's own flag and does not follow its parent, so this holds only if
    // atashk switches the child off as well as canvas/ruru.
    EXPECT_FALSE(s.node("canvas/ruru/saqa")->activeSelf());
    for (const char* c : {"reply", "back", "forward", "pause"})
        EXPECT_TRUE(s.node(std::string("canvas/atashkadeh/controls/") + c)->activeSelf()) << c;
    a->atashkclose();
    EXPECT_FALSE(s.node("canvas/atashkadeh")->activeSelf());
    EXPECT_TRUE(s.node("canvas/ruru")->activeSelf());
    EXPECT_TRUE(s.node("canvas/ruru/saqa")->activeSelf());
}

TEST_F(Camera, ReplayAndForwardRestartTheTourWhereAPlainPlayGoesOn) {
    auto* tour = on("canvas/atashkadeh/tour");
    a->atashk();
    s.f.run(1);
    const float into = tour->time;
    EXPECT_GT(into, 0.5f);
    // No frame runs between the two readings, so the time must be equal, not merely close; a
    // restart would have set it to 0.
    a->atashk();  // already playing: it goes on
    EXPECT_FLOAT_EQ(tour->time, into);
    const std::function<void(shop::anim&)> restart[] = {[](shop::anim& x) { x.replyanim(); },
                                                         [](shop::anim& x) { x.forwardb(); }};
    for (const auto& op : restart) {
        // Moves the tour away from its start first, since a time of 0 would prove nothing if it
        // were already there.
        s.f.run(1);
        op(*a);
        EXPECT_FLOAT_EQ(tour->time, 0);
        EXPECT_TRUE(tour->isPlaying());
    }
}

TEST_F(Camera, ClosingTheTourLeavesThePictureFastUntilItIsOpenedOrClosedAgain) {
    auto* viewer = on("canvas/viewer");
    auto* group = s.node("canvas/viewer")->get<platform::OpacityGroup>();
    ASSERT_NE(group, nullptr);
    a->openimage();
    s.f.run(1);
    EXPECT_FLOAT_EQ(group->alpha, 1);

    a->atashkclose();
    // At this speed one frame of 1/60 s advances the state by about 33 s, which is how closing
    // finishes within a single frame.
    EXPECT_FLOAT_EQ(viewer->speed, 2000);
    s.f.frames(1);
    EXPECT_FLOAT_EQ(group->alpha, 0);  // ended within the one frame
    EXPECT_FALSE(viewer->isPlaying());
    s.f.run(1);
    // The speed outlives the state that needed it; nothing resets it as time passes, so whatever
    // plays next on this animator has to set its own.
    EXPECT_FLOAT_EQ(viewer->speed, 2000);

    const std::function<void(shop::anim&)> reopen[] = {[](shop::anim& x) { x.openimage(); },
                                                        [](shop::anim& x) { x.closebackimage(); }};
    // Each round closes the tour again to bring the high speed back, so each operation is shown to
    // reset it by itself.
    for (const auto& op : reopen) {
        a->atashkclose();
        s.f.frames();
        op(*a);
        EXPECT_FLOAT_EQ(viewer->speed, 1);
        s.f.frames();
        EXPECT_TRUE(viewer->isPlaying());  // at speed 1 a state takes its time again
    }
}

}  // namespace
