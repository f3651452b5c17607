// The real decoders: libmpv on the demo clips, SDL2_mixer into SDL's disk audio driver.
#include <csignal>
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/media/decoders/mpv_video.h"
#include "platform/media/decoders/sdl_audio.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kMedia = SHOP_DEMO_MEDIA;

// Polls the decoder until `done` holds or the deadline passes; keeps the last frame.
template <class Pred>
bool pollUntil(platform::VideoBackend& v, platform::PicturePtr& frame, Pred done, double seconds = 5) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        v.poll(frame);
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(MpvVideo, PlaysFramesThatChangeAndSeeksExactly) {
    auto v = platform::makeMpvVideo();
    v->open((kMedia / "web/media/2.mp4").string());
    platform::PicturePtr frame;
    ASSERT_TRUE(pollUntil(*v, frame, [&] { return frame != nullptr; })) << v->error();
    EXPECT_EQ(frame->width, 540);
    EXPECT_EQ(frame->height, 304);
    EXPECT_EQ(frame->pixels[0] >> 24, 0xFFu);  // opaque
    auto first = frame;

    v->play();
    ASSERT_TRUE(pollUntil(*v, frame, [&] { return v->time() > 0.5; }));
    EXPECT_NE(frame->pixels, first->pixels);
    EXPECT_NEAR(v->duration(), 30.0, 0.1);

    // Exact: the frame at 10 s, not the keyframe before it.
    v->pause();
    v->seek(10.0);
    ASSERT_TRUE(pollUntil(*v, frame, [&] { return std::abs(v->time() - 10.0) < 0.05; })) << v->time();
    // Before the start means the start.
    v->seek(-5.0);
    ASSERT_TRUE(pollUntil(*v, frame, [&] { return v->time() < 0.05; })) << v->time();
}

TEST(MpvVideo, LoopingClipStartsOverAfterItsLastFrame) {
    struct Case {
        bool loop;
        bool endsAtEnd;
    };
    for (Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.loop ? "looping" : "once");
        auto v = platform::makeMpvVideo();
        v->open((kMedia / "web/media/vrvideos.mp4").string());
        v->setLoop(c.loop);
        platform::PicturePtr frame;
        ASSERT_TRUE(pollUntil(*v, frame, [&] { return v->duration() > 0; }));
        v->seek(v->duration() - 0.5);
        v->play();
        if (c.loop) {
            // Past the end and back near the start, still playing.
            ASSERT_TRUE(pollUntil(*v, frame, [&] { return v->time() > 0.1 && v->time() < 2.0; })) << v->time();
            EXPECT_FALSE(v->atEnd());
        } else {
            ASSERT_TRUE(pollUntil(*v, frame, [&] { return v->atEnd(); }));
            EXPECT_GT(v->time(), 5.0);
        }
    }
}

TEST(MpvVideo, MissingFileReportsAnError) {
    auto v = platform::makeMpvVideo();
    v->open("/nonexistent/clip.mp4");
    v->play();
    platform::PicturePtr frame;
    ASSERT_TRUE(pollUntil(*v, frame, [&] { return !v->error().empty(); }));
    EXPECT_EQ(frame, nullptr);
}

// The disk driver writes what would be heard to a file, at the pace of a real device.
struct DiskAudio : ::testing::Test {
    fs::path out = fs::temp_directory_path() / ("disk-audio-" + std::to_string(::getpid()) + ".raw");
    std::shared_ptr<platform::SdlMixer> mixer;
    platform::AudioOutput output;

    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        mixer = platform::openSdlMixer();
        ASSERT_NE(mixer, nullptr);
        platform::useMixer(output, mixer);
    }
    void TearDown() override {
        mixer.reset();
        fs::remove(out);
    }
    // Loudest sample written during the next `ms` milliseconds.
    int loudestDuring(std::chrono::milliseconds ms) {
        auto from = fs::file_size(out);
        std::this_thread::sleep_for(ms);
        std::ifstream in(out, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        int loudest = 0;
        std::int16_t s;
        while (in.read(reinterpret_cast<char*>(&s), sizeof s)) loudest = std::max(loudest, std::abs(int(s)));
        return loudest;
    }
    // A clip just started under the global pause: silent until the pause is released.
    void expectHeldUntilReleased(platform::AudioOutput& out) {
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(loudestDuring(300ms), 0);
        out.setGlobalPause(false);
        std::this_thread::sleep_for(200ms);
        EXPECT_GT(loudestDuring(400ms), 1000);
    }
};

// Headless, the sound device must leave SIGTERM to the system: nobody reads SDL's quit event.
TEST_F(DiskAudio, LeavesTerminationSignalsAlone) {
    for (int sig : {SIGTERM, SIGINT}) {
        struct sigaction now {};
        ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << sig;
    }
}

TEST_F(DiskAudio, NarrationIsHeardUnlessMutedOrHeldByTheGlobalPause) {
    auto voice = output.makeVoice();
    ASSERT_TRUE(voice->load((kMedia / "narration.ogg").string()));
    voice->play();
    std::this_thread::sleep_for(200ms);  // past the first silent moment of the voice
    EXPECT_GT(loudestDuring(400ms), 1000);

    voice->setMuted(true);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(loudestDuring(300ms), 0);
    voice->setMuted(false);

    output.setGlobalPause(true);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(loudestDuring(300ms), 0);
    EXPECT_FALSE(voice->finished());  // held, not ended
    output.setGlobalPause(false);
    EXPECT_GT(loudestDuring(400ms), 1000);

    voice->pause();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(loudestDuring(300ms), 0);
    // The global pause does not undo the voice's own pause when it is released...
    output.setGlobalPause(true);
    output.setGlobalPause(false);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(loudestDuring(300ms), 0);
    voice->stop();
    EXPECT_TRUE(voice->finished());

    // ...and a clip started under it waits for its release.
    output.setGlobalPause(true);
    voice->play();
    expectHeldUntilReleased(output);
}

// SDL's mixing threads of this process: one runs while a sound device is open.
int mixingThreads() {
    int n = 0;
    for (const auto& t : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(t.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name.rfind("SDLAudio", 0) == 0;
    }
    return n;
}

// A thread names itself once it runs, and ends a moment after it is told to: wait a little.
int mixingThreadsSettle(int expected) {
    for (int i = 0; i < 100 && mixingThreads() != expected; ++i) std::this_thread::sleep_for(10ms);
    return mixingThreads();
}

// The app's output opens the device for its first voice and closes it with its last, so
// a screen without sound runs no mixing thread; a pause asked for meanwhile still holds.
TEST_F(DiskAudio, AppOutputOpensTheDeviceOnlyWhileVoicesLive) {
    ASSERT_EQ(mixingThreadsSettle(1), 1);
    mixer.reset();
    output = {};  // its voice maker held the fixture's device too
    ASSERT_EQ(mixingThreadsSettle(0), 0);
    platform::AudioOutput app;
    platform::useSoundDevice(app);
    app.setGlobalPause(true);
    EXPECT_EQ(mixingThreadsSettle(0), 0);

    auto voice = app.makeVoice();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(mixingThreadsSettle(1), 1);
    ASSERT_TRUE(voice->load((kMedia / "narration.ogg").string()));
    voice->play();
    expectHeldUntilReleased(app);

    auto second = app.makeVoice();
    voice.reset();
    EXPECT_EQ(mixingThreadsSettle(1), 1);  // still in use
    second.reset();
    EXPECT_EQ(mixingThreadsSettle(0), 0);
    voice = app.makeVoice();  // opens again
    EXPECT_EQ(mixingThreadsSettle(1), 1);
}

// The voice's time is what has been heard: it moves with the device, stands still while
// held, and ends where the narration's cues (made with it from the same sentences) end.
TEST_F(DiskAudio, TheVoicesTimeIsWhatWasHeardAndMeetsTheCues) {
    auto voice = output.makeVoice();
    ASSERT_TRUE(voice->load((kMedia / "narration.ogg").string()));
    voice->play();
    std::this_thread::sleep_for(800ms);
    EXPECT_NEAR(voice->position(), 0.8, 0.2);
    output.setGlobalPause(true);
    std::this_thread::sleep_for(100ms);
    const double held = voice->position();
    std::this_thread::sleep_for(400ms);
    EXPECT_NEAR(voice->position(), held, 0.03) << "held: nothing heard";
    output.setGlobalPause(false);

    std::ifstream vtt(kMedia / "narration.vtt");
    std::string line, last;
    int cues = 0;
    while (std::getline(vtt, line))
        if (line.find(" --> ") != std::string::npos) {
            last = line.substr(line.find(" --> ") + 5);
            ++cues;
        }
    ASSERT_EQ(cues, 3) << "one cue a sentence";
    const double lastEnd = std::stod(last.substr(0, 2)) * 60 + std::stod(last.substr(3));
    voice->playFrom(lastEnd - 0.6);
    for (int i = 0; i < 300 && !voice->finished(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(voice->finished());
    EXPECT_NEAR(voice->position(), lastEnd, 0.1) << "the cues end with the voice";
}

TEST_F(DiskAudio, UnreadableClipIsRefused) {
    auto voice = output.makeVoice();
    EXPECT_FALSE(voice->load("/nonexistent/narration.ogg"));
    EXPECT_TRUE(voice->finished());
}

}  // namespace
