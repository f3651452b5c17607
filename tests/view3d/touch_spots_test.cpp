// Touch spots of the 3D view: the narration spots and the web spot, by scripted fingers.
#include <gtest/gtest.h>

#include "ar/placement/hit.h"
#include "platform/input/touches.h"
#include "platform/links/browser.h"
#include "platform/media/audio_player.h"
#include "tests/view3d/view_fixture.h"

using namespace platform;

namespace {

// A voice that only counts what it was asked to do.
struct Log {
    std::vector<std::string> loaded;
    int plays = 0, stops = 0;
};
struct CountingVoice : AudioBackend {
    Log* log;
    explicit CountingVoice(Log* l) : log(l) {}
    bool load(const std::string& path) override {
        log->loaded.push_back(path);
        return true;
    }
    void play() override { ++log->plays; }
    void pause() override {}
    void resume() override {}
    void stop() override { ++log->stops; }
    void setMuted(bool) override {}
    bool finished() const override { return false; }
};

// The arview scene with the phone 1.6 m up looking straight ahead: the sound spot lies
// near x = 62 and the web spot near x = 478 on the middle row of a 540 x 960 frame.
struct SpotsFixture : view3d_test::ViewFixture {
    Log log;
    SpotsFixture() {
        settings.set("webHost", "https://kit.example");
        settings.set("linkWebsite", "/home");
        app->state().get<AudioOutput>().makeVoice = [this] { return std::make_unique<CountingVoice>(&log); };
        EXPECT_TRUE(open("arview"));
        frames(1);
        tracking()->setPose({0, 1.6f, 0}, 0, 0);
        frames(1);
    }
    void tap(int x, int y) {
        ASSERT_EQ(input::touchCommand(*app, "down 0 " + std::to_string(x) + " " + std::to_string(y))["ok"], true);
        frames(1);
        ASSERT_EQ(input::touchCommand(*app, "up 0 " + std::to_string(x) + " " + std::to_string(y))["ok"], true);
        frames(2);
    }
    shop::hit& spots() { return *app->scene()->find<shop::hit>(); }
    AudioPlayer& voice() { return *node("world/narration")->get<AudioPlayer>(); }
    bool on() { return node("world/Sphere")->activeSelf(); }
    bool off() { return node("world/Sphereoff")->activeSelf(); }
    std::size_t opened() { return browserOf(*app).opened().size(); }
};

}  // namespace

TEST(TouchSpots, EachSpotByName) {
    // Taps in order on one scene; what each leaves behind.
    struct Step {
        int x;
        const char* btn;  // the spot recorded
        int plays;        // narration starts so far
        bool on, off;     // which sound spot is shown
        std::size_t opened;
    } steps[] = {
        {270, "", 0, true, false, 0},           // nothing there: no spot, nothing changes
        {62, "Sphere", 1, false, true, 0},      // the narration starts, the spots swap
        {62, "Sphereoff", 2, true, false, 0},   // the other spot plays it again from the top
        {62, "Sphere", 3, false, true, 0},
        {478, "web", 3, false, true, 1},        // the web page, the sound spots untouched
        {270, "web", 3, false, true, 1},        // a miss keeps the last spot's name
    };
    SpotsFixture f;
    for (const auto& s : steps) {
        f.tap(s.x, 480);
        SCOPED_TRACE(s.x);
        EXPECT_EQ(f.spots().btn, s.btn);
        EXPECT_EQ(f.log.plays, s.plays);
        EXPECT_EQ(f.on(), s.on);
        EXPECT_EQ(f.off(), s.off);
        EXPECT_EQ(f.opened(), s.opened);
    }
    EXPECT_TRUE(f.voice().isPlaying());
    EXPECT_EQ(f.voice().clip(), "builtin:narration");
    EXPECT_EQ(browserOf(*f.app).opened().front(), "https://kit.example/home");
}

TEST(TouchSpots, OnlyAFingerThatHasJustComeDownCounts) {
    SpotsFixture f;
    // Down off the spots, then slid onto the sound spot and held there: never a new touch.
    ASSERT_EQ(input::touchCommand(*f.app, "down 0 270 480")["ok"], true);
    f.frames(1);
    ASSERT_EQ(input::touchCommand(*f.app, "move 0 62 480")["ok"], true);
    f.frames(3);
    EXPECT_EQ(f.log.plays, 0);
    EXPECT_TRUE(f.on());
    // A second finger coming down on the spot is not touch 0 either.
    ASSERT_EQ(input::touchCommand(*f.app, "down 1 62 480")["ok"], true);
    f.frames(2);
    EXPECT_EQ(f.log.plays, 0);
    EXPECT_EQ(f.spots().btn, "");
}
