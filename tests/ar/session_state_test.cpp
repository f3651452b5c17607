// The availability check against the simulated device: what lands in "unsupport", when,
// and that every way through ends with no handler and no session object left.
#include <gtest/gtest.h>

#include "ar/Supported.h"
#include "tests/ar/ar_test_support.h"

using namespace ar_test;
using platform::ar::SessionState;

namespace {

// Opens scenes with a simulated device chosen through settings, lets time pass and reads what the
// check left: the "unsupport" preference, the session state, the subscribers and the session
// object. Despite its name the preference holds 1 where AR can run and 0 where it cannot. No SetUp
// opens a scene, because profile, times and starting preference must be in place before open().
// The "made" and "assigned" scenes exercise Supported, while "host" runs a diagnostic checker that
// logs instead.
struct Availability : ArFixture, ::testing::Test {
    void device(const std::string& profile, double check = 1.0, double install = 2.0) {
        f.settings.set("arDevice", profile);
        f.settings.set("arCheckSeconds", std::to_string(check));
        f.settings.set("arInstallSeconds", std::to_string(install));
    }
    shop::Supported& supported() { return controller<shop::Supported>("Supported"); }
};

}  // namespace

// Where a write is due the starting value is the opposite of the expected one, so the change
// proves the write. "none" runs from both values to show that neither is touched.
TEST_F(Availability, EachDeviceEndsWithItsValueAndCleansUp) {
    struct Case {
        const char* profile;
        int before, after;
        SessionState state;
        bool cleaned;  // handler gone and session object destroyed
    } cases[] = {
        {"ready", 0, 1, SessionState::Ready, true},
        {"unsupported", 1, 0, SessionState::Unsupported, true},
        {"checking-ready", 0, 1, SessionState::Ready, true},
        {"checking-unsupported", 1, 0, SessionState::Unsupported, true},
        {"install", 0, 1, SessionState::Ready, true},
        {"none", 1, 1, SessionState::None, false},
        {"none", 0, 0, SessionState::None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " from " + std::to_string(c.before));
        ArFixture fx;
        fx.f.settings.set("arDevice", c.profile);
        fx.f.prefs.setInt("unsupport", c.before);
        ASSERT_TRUE(fx.f.open("made"));
        // Has to outlast the check plus an install at the default times, since this loop sets the
        // profile alone.
        fx.f.run(4);
        EXPECT_EQ(fx.f.prefs.getInt("unsupport"), c.after);
        EXPECT_EQ(fx.ar().state(), c.state);
        // Expected for "none" as well, which keeps its session object but no handler.
        EXPECT_EQ(fx.ar().subscriberCount(), 0u);
        EXPECT_EQ(fx.f.node("canvas/AR Session") == nullptr, c.cleaned);
    }
}

// 7 is neither of the values the check writes, so it marks an untouched preference. Four frames of
// 0.02 s make 0.08 s, short of the tenth; three more make 0.14 s, past it.
TEST_F(Availability, OnlyAMadeSessionObjectWaitsATenthOfASecond) {
    f.prefs.setInt("unsupport", 7);
    ASSERT_TRUE(f.open("made"));
    f.frames(4, 0.02);
    EXPECT_EQ(f.prefs.getInt("unsupport"), 7) << "still waiting";
    EXPECT_NE(f.node("canvas/AR Session"), nullptr);
    f.frames(3, 0.02);
    EXPECT_EQ(f.prefs.getInt("unsupport"), 1);
    EXPECT_EQ(f.node("canvas/AR Session"), nullptr);

    ArFixture assigned;
    assigned.f.prefs.setInt("unsupport", 7);
    ASSERT_TRUE(assigned.f.open("assigned"));
    assigned.f.frames(1, 0.01);
    EXPECT_EQ(assigned.f.prefs.getInt("unsupport"), 1) << "no wait";
    EXPECT_EQ(assigned.f.node("canvas/session"), nullptr) << "the scene's own object is destroyed when the check ends";
}

TEST_F(Availability, WhileCheckingNothingIsWrittenUntilANotification) {
    device("checking-unsupported", 2.0);
    f.prefs.setInt("unsupport", 7);
    ASSERT_TRUE(f.open("made"));
    f.run(0.5);
    EXPECT_TRUE(supported().listening());
    EXPECT_EQ(f.prefs.getInt("unsupport"), 7);
    // The device reports "none", then "checking" again: the second writes 1.
    ar().setState(SessionState::None);
    ar().setState(SessionState::CheckingAvailability);
    f.frames(1);
    EXPECT_EQ(f.prefs.getInt("unsupport"), 1);
    EXPECT_TRUE(supported().listening());
    // The device's own 2 s check goes on despite the states set by hand; the earlier 0.5 s and
    // these 2 s take it past its end.
    f.run(2);
    EXPECT_EQ(f.prefs.getInt("unsupport"), 0) << "unsupported after all";
    EXPECT_FALSE(supported().listening());
}

TEST_F(Availability, EveryInstallNoticeWhileListeningStartsAnotherInstall) {
    // A 30 s check cannot finish within the roughly 2 s this test runs, so the states set by hand
    // drive it.
    device("checking-ready", 30.0, 1.0);
    ASSERT_TRUE(f.open("made"));
    f.run(0.5);
    ASSERT_TRUE(supported().listening());
    ar().setState(SessionState::NeedsInstall);  // noticed next frame: an install starts, the state turns to installing
    f.frames(3);
    EXPECT_EQ(ar().state(), SessionState::Installing);
    EXPECT_EQ(ar().installsRequested(), 2u) << "one for 'needs install', one for 'installing'";
    EXPECT_EQ(f.prefs.getInt("unsupport"), 1);
    f.run(1.5);
    EXPECT_EQ(ar().state(), SessionState::Ready);
    EXPECT_FALSE(supported().listening());
    EXPECT_EQ(f.node("canvas/AR Session"), nullptr);
}

TEST_F(Availability, TheDiagnosticCheckerInstallsAndLogs) {
    device("install", 1.0, 1.0);
    LogCapture log;
    ASSERT_TRUE(f.open("host"));
    f.run(2);
    EXPECT_TRUE(log.has("Installing AR provider...")) << log.text();
    EXPECT_TRUE(log.has("AR supported: true")) << log.text();
    // Supported turns the same profile into a 1 (the "install" row above), so a 0 here tells that
    // nothing was stored.
    EXPECT_EQ(f.prefs.getInt("unsupport"), 0) << "it writes nothing";

    ArFixture other;
    other.f.settings.set("arDevice", "unsupported");
    LogCapture log2;
    ASSERT_TRUE(other.f.open("host"));
    other.f.run(0.5);
    EXPECT_TRUE(log2.has("AR supported: false")) << log2.text();
    EXPECT_FALSE(log2.has("Installing AR provider..."));
}
