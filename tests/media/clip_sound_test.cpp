// A clip's own sound on the landmark page, through the real decoder and the app's sound
// output into SDL's disk audio driver: heard while the clip plays, silent under the
// app-wide sound switch and while paused, heard again after.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/media/audio_player.h"
#include "platform/media/decoders/mpv_video.h"
#include "platform/media/decoders/sdl_audio.h"
#include "platform/media/video_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ui.h"
#include "tests/support/app_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct ClipSound : ::testing::Test {
    fs::path sound = fs::temp_directory_path() / ("clip-sound-" + std::to_string(::getpid()) + ".raw");
    std::unique_ptr<testing_support::AppFixture> f;

    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", sound.c_str(), 1);
        f = std::make_unique<testing_support::AppFixture>();
        const fs::path data = f->settings.get("dataDir");
        fs::create_directories(data / "videos");
        fs::copy_file(SHOP_TONE_CLIP, data / "videos/2.mp4");  // a steady tone under a test picture
        f->app->state().get<platform::MediaOutput>().makeVideo = [] { return platform::makeMpvVideo(); };
        platform::useSoundDevice(f->app->state().get<platform::AudioOutput>());
        ASSERT_TRUE(f->open("landmark"));
        f->frames(1);
    }
    void TearDown() override {
        f.reset();
        fs::remove(sound);
    }
    // Frames in real time, as the loop runs them while a clip plays.
    void run(std::chrono::milliseconds ms) {
        const auto until = std::chrono::steady_clock::now() + ms;
        while (std::chrono::steady_clock::now() < until) {
            f->frames(1);
            std::this_thread::sleep_for(10ms);
        }
    }
    // The loudest sample the device wrote while `ms` of frames ran.
    int loudestDuring(std::chrono::milliseconds ms) {
        std::error_code ec;
        const auto from = fs::file_size(sound, ec);
        run(ms);
        std::ifstream in(sound, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(ec ? 0 : from));
        int loudest = 0;
        std::int16_t s;
        while (in.read(reinterpret_cast<char*>(&s), sizeof s)) loudest = std::max(loudest, std::abs(int(s)));
        return loudest;
    }
    void tap(const char* path) { f->node(path)->get<platform::Button>()->tap(); }
};

TEST_F(ClipSound, HeardWhilePlayingAndSilencedByTheSwitch) {
    auto& clip = *f->node("canvas/clip")->get<platform::VideoPlayer>();
    EXPECT_EQ(loudestDuring(300ms), 0) << "nothing before play";
    tap("canvas/clip/playbutton");
    run(400ms);
    ASSERT_TRUE(clip.isPlaying());
    EXPECT_GT(loudestDuring(400ms), 3000) << "the clip's tone";

    tap("canvas/narration/sound");  // the app-wide switch
    ASSERT_TRUE(f->app->state().get<platform::AudioOutput>().globalPause());
    run(150ms);
    EXPECT_EQ(loudestDuring(400ms), 0);
    EXPECT_TRUE(clip.isPlaying()) << "the picture goes on";

    tap("canvas/narration/sound");
    run(300ms);
    EXPECT_GT(loudestDuring(400ms), 3000);

    tap("canvas/controls/pause");
    run(150ms);
    EXPECT_EQ(loudestDuring(400ms), 0);
    tap("canvas/controls/play");
    run(300ms);
    EXPECT_GT(loudestDuring(400ms), 3000);
}

}  // namespace
