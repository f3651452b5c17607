// The landmark page's controllers on the real scene files, with a recording decoder in
// place of libmpv and silent voices, and a real data folder in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "media/archive_unpack.h"
#include "media/markers.h"
#include "tests/archive/zip_maker.h"
#include "platform/media/audio_player.h"
#include "platform/media/video_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ui.h"
#include "platform/links/browser.h"
#include "tests/support/app_fixture.h"

namespace fs = std::filesystem;

namespace {

// Records what the controllers ask of the decoder; time follows seeks only.
struct DecoderLog {
    std::vector<std::string> opened;
    std::vector<double> seeks;
    bool playing = false;
    bool loop = false;
    bool atEnd = false;
    double time = 0;
};

class RecordingDecoder : public platform::VideoBackend {
public:
    explicit RecordingDecoder(DecoderLog& log) : log_(log) {}
    void open(const std::string& p) override { log_.opened.push_back(p); }
    void play() override { log_.playing = true; }
    void pause() override { log_.playing = false; }
    void setLoop(bool on) override { log_.loop = on; }
    // The value is kept exactly as asked for, with no clamping to the 30 second length, so a
    // negative seek gives a negative time afterwards.
    void seek(double s) override {
        log_.seeks.push_back(s);
        log_.time = s;
    }
    double time() const override { return log_.time; }
    double duration() const override { return 30; }
    bool atEnd() const override { return log_.atEnd; }
    std::string error() const override { return {}; }
    // No picture is ever delivered; these tests look at control and state, not at what is drawn.
    bool poll(platform::PicturePtr&) override { return false; }

private:
    DecoderLog& log_;
};

// A voice whose end the test decides; it records what the player asked of it.
struct VoiceLog {
    std::vector<std::string> calls;
    bool finished = false;
    double position = 0;  // seconds heard
};

class ScriptedVoice : public platform::AudioBackend {
public:
    explicit ScriptedVoice(VoiceLog& log) : log_(log) {}
    bool load(const std::string&) override { return true; }
    void play() override {
        log_.finished = false;
        log_.calls.push_back("play");
    }
    void pause() override { log_.calls.push_back("pause"); }
    void resume() override { log_.calls.push_back("resume"); }
    void stop() override { log_.calls.push_back("stop"); }
    void setMuted(bool) override {}
    bool finished() const override { return log_.finished; }
    double position() const override { return log_.position; }

private:
    VoiceLog& log_;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& s) {
    // The parent folders are made on the way, so a test can write straight into a folder that does
    // not exist yet. An existing file is replaced.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

struct Landmark : ::testing::Test {
    // Before the app: its players still ask their decoders while the app is taken down.
    std::map<std::string, DecoderLog> decoders;  // in the order the players made them
    testing_support::AppFixture f;
    fs::path data;

    void SetUp() override {
        // The process id and the test's name together give each test a folder of its own, even
        // when tests run side by side in several processes.
        data = fs::temp_directory_path() / ("landmark-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data);
        fs::create_directories(data);
        f.settings.set("dataDir", data.string());
        f.settings.set("webHost", "https://media.test/");
        // Addresses opened by the page end up in a list instead of in a real browser.
        platform::installBrowser(*f.app, std::make_unique<platform::RecordingBrowser>());
    }
    void TearDown() override { fs::remove_all(data); }

    // Gives each player its own recording decoder; call before opening a scene.
    void recordDecoders() {
        f.app->state().get<platform::MediaOutput>().makeVideo = [this] {
            // The keys are "#0", "#1" and so on, in the order in which the decoders are made. A
            // std::map keeps its elements in place as it grows, so the reference each decoder
            // holds stays valid.
            return std::make_unique<RecordingDecoder>(decoders["#" + std::to_string(decoders.size())]);
        };
    }

    platform::Behaviour& ctl(const char* cls) {
        auto* b = f.app->scene()->behaviourByClass(cls);
        if (!b) throw std::runtime_error(std::string("no ") + cls);
        return *b;
    }
    void tap(const char* cls, const char* action, const std::string& arg = {}) {
        ASSERT_TRUE(ctl(cls).invoke(action, arg)) << cls << "." << action;
    }
    bool shown(const char* path) { return f.node(path)->shown(); }
    // The media archive as a new download leaves it: a later time than any before.
    void writeArchive(const std::string& bytes) {
        writeFile(data / "monar.zip", bytes);
        static int n = 0;
        fs::last_write_time(data / "monar.zip", fs::file_time_type::clock::now() + std::chrono::seconds(++n));
    }
    // Runs frames until the unpacker's thread is done and its end reached the page.
    void unpacked() {
        auto& unpacker = f.app->state().get<shop::MediaArchiveUnpacker>();
        f.frames(1);
        for (int i = 0; i < 2000 && unpacker.busy(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            f.app->runWakeHandlers();
            f.frames(1);
        }
        ASSERT_FALSE(unpacker.busy());
        f.frames(1);
    }
    platform::VideoPlayer& clip() { return *f.node("canvas/clip")->get<platform::VideoPlayer>(); }
    platform::AudioPlayer& voice() { return *f.node("canvas/narration/voice")->get<platform::AudioPlayer>(); }
};

TEST_F(Landmark, FileVideosTakeTheirFilesFromTheDataFolderAndTheSphereStartsLooping) {
    recordDecoders();
    ASSERT_TRUE(f.open("landmark"));
    f.frames(2);
    // The files are gathered from all decoders and sorted, so the check does not depend on which
    // player was set up first.
    std::vector<std::string> opened;
    for (auto& [k, d] : decoders)
        for (auto& o : d.opened) opened.push_back(o);
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{(data / "videos/2.mp4").string(), (data / "videos/vrvideos.mp4").string()}));
    auto* sphere = f.node("canvas/vr")->get<platform::VideoPlayer>();
    EXPECT_TRUE(sphere->isPlaying());
    sphere->loop = false;  // whatever happens to the flag, the controller sets it again
    f.frames(1);
    EXPECT_TRUE(sphere->loop);
    EXPECT_FALSE(clip().isPlaying());  // the flat clip waits for its play button
}

TEST_F(Landmark, PlayPauseAndSeeks) {
    recordDecoders();
    ASSERT_TRUE(f.open("landmark"));
    f.frames(1);
    // Pause before anything plays leaves the play button as it is.
    tap("video1", "pause");
    EXPECT_TRUE(shown("canvas/clip/playbutton"));
    EXPECT_FALSE(clip().isPlaying());

    tap("video1", "playy");
    EXPECT_TRUE(clip().isPlaying());
    EXPECT_FALSE(shown("canvas/clip/playbutton"));

    // Two steps back from 15 s ask for 5 s and then -5 s; the player decides what that means.
    clip().setTime(15.0);
    tap("video1", "min5");
    tap("video1", "min5");
    tap("video1", "forward");
    DecoderLog* flat = nullptr;
    for (auto& [k, d] : decoders)
        if (!d.seeks.empty()) flat = &d;
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->seeks, (std::vector<double>{15.0, 5.0, -5.0, 5.0}));
    EXPECT_FALSE(shown("canvas/clip/playbutton"));  // seeks leave the button alone

    tap("video1", "pause");
    EXPECT_FALSE(clip().isPlaying());
    EXPECT_TRUE(shown("canvas/clip/playbutton"));

    // A clip that ran to its end keeps the button hidden, and a pause then changes nothing.
    tap("video1", "playy");
    flat->atEnd = true;
    f.frames(1);
    EXPECT_FALSE(clip().isPlaying());
    tap("video1", "pause");
    EXPECT_FALSE(shown("canvas/clip/playbutton"));
    flat->atEnd = false;

    // Paused, then sought past the end (the decoder does not call that ended while
    // paused): one press of play starts over.
    tap("video1", "playy");
    tap("video1", "pause");
    clip().setTime(25.0);
    tap("video1", "forward");  // 35 s of a 30 s clip
    flat->seeks.clear();
    tap("video1", "playy");
    EXPECT_EQ(flat->seeks, (std::vector<double>{0.0}));
    EXPECT_TRUE(flat->playing);
    EXPECT_TRUE(clip().isPlaying());
    // A paused seek inside the clip resumes from there.
    tap("video1", "pause");
    clip().setTime(12.0);
    flat->seeks.clear();
    tap("video1", "playy");
    EXPECT_TRUE(flat->seeks.empty());
}

// The clip shows where it is and how long it lasts in Persian digits, and a finger on its
// bar moves it there; a clip left part way goes on from there on the next visit, one that
// ran to its end starts from the beginning.
TEST_F(Landmark, ClipTimeLineScrubBarAndResumePosition) {
    recordDecoders();
    ASSERT_TRUE(f.open("landmark"));
    f.frames(2);
    auto timeText = [&] { return f.node("canvas/clip/timeline/time")->get<platform::Text>()->text; };
    auto* bar = f.node("canvas/clip/timeline/bar")->get<platform::Slider>();
    EXPECT_EQ(timeText(), "۰:۰۰ / ۰:۳۰");
    tap("video1", "playy");
    clip().setTime(12.4);
    f.frames(1);
    EXPECT_EQ(timeText(), "۰:۱۲ / ۰:۳۰");
    EXPECT_NEAR(bar->value, 12.4 / 30, 1e-3);

    DecoderLog* flat = nullptr;
    for (auto& [k, d] : decoders)
        if (!d.seeks.empty()) flat = &d;
    ASSERT_NE(flat, nullptr);
    bar->setValue(0.75f);  // as the finger's drag sets it
    EXPECT_NEAR(flat->seeks.back(), 22.5, 1e-3);
    f.frames(1);
    EXPECT_EQ(timeText(), "۰:۲۲ / ۰:۳۰");

    // Left half-way: the next visit starts there, paused.
    ASSERT_TRUE(f.open("main"));
    f.frames(1);
    decoders.clear();
    ASSERT_TRUE(f.open("landmark"));
    f.frames(2);
    std::vector<double> resumed;
    for (auto& [k, d] : decoders)
        for (double s : d.seeks) resumed.push_back(s);
    EXPECT_EQ(resumed, (std::vector<double>{22.5}));
    EXPECT_EQ(timeText(), "۰:۲۲ / ۰:۳۰");
    EXPECT_FALSE(clip().isPlaying());

    // Played to its end: forgotten.
    DecoderLog* again = nullptr;
    for (auto& [k, d] : decoders)
        if (!d.seeks.empty()) again = &d;
    ASSERT_NE(again, nullptr);
    tap("video1", "playy");
    again->atEnd = true;
    f.frames(2);
    ASSERT_TRUE(f.open("main"));
    f.frames(1);
    decoders.clear();
    ASSERT_TRUE(f.open("landmark"));
    f.frames(2);
    for (auto& [k, d] : decoders) EXPECT_TRUE(d.seeks.empty()) << k;
}

// The page's other players: the scene's own clip (`video`) and the second data-folder clip
// (`video2`), each with its own names for play and pause.
TEST_F(Landmark, TileWorkPageControls) {
    recordDecoders();
    ASSERT_TRUE(f.open("tilework"));
    f.frames(1);
    // Both rows go through the same steps; only the controller, the node, the action names and the
    // file differ.
    struct Case {
        const char *cls, *node, *play, *pause;
        std::string file;
    };
    const Case cases[] = {
        {"video", "canvas/intro", "playy", "pause", (data / "videos/ruru.mp4").string()},
        {"video2", "canvas/tiles", "downloadandplay2", "pause2", (data / "videos/3.mp4").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        auto* player = f.node(c.node)->get<platform::VideoPlayer>();
        const std::string button = std::string(c.node) + "/playbutton";
        // Nothing plays yet, so this pause must leave the play button showing.
        tap(c.cls, c.pause);
        EXPECT_TRUE(shown(button.c_str()));
        tap(c.cls, c.play);
        EXPECT_TRUE(player->isPlaying());
        EXPECT_FALSE(shown(button.c_str()));
        DecoderLog* log = nullptr;
        // The keys say nothing about which player a decoder belongs to, so the right log is found
        // by the file it opened last.
        for (auto& [k, d] : decoders)
            if (!d.opened.empty() && d.opened.back() == c.file) log = &d;
        ASSERT_NE(log, nullptr) << "no player opened " << c.file;
        player->setTime(15.0);
        tap(c.cls, "min5");
        tap(c.cls, "forward");
        // A step back from 15 gives 5, and a step forward from there returns to 15.
        EXPECT_EQ(log->seeks, (std::vector<double>{15.0, 5.0, 15.0}));
        tap(c.cls, c.pause);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_TRUE(shown(button.c_str()));
    }

    // The shorter narration stops rather than pauses.
    auto& voice = *f.node("canvas/narration/voice")->get<platform::AudioPlayer>();
    tap("audiotaher", "play");
    EXPECT_TRUE(voice.isPlaying());
    tap("audiotaher", "stop");
    EXPECT_FALSE(voice.isPlaying());
    // A paused voice is not playing either, so this second check is what tells a stop from a
    // pause.
    EXPECT_FALSE(voice.isPaused());
    // This action switches the mute on, despite its name, and does not start playback; "unmute"
    // below clears it.
    tap("audiotaher", "unpause");
    EXPECT_TRUE(voice.muted());
    tap("audiotaher", "unmute");
    EXPECT_FALSE(voice.muted());
    tap("audiotaher", "soundcontrol");
    // The switch is kept in the app's shared audio output and not in the voice, so it holds for
    // every voice at once.
    EXPECT_TRUE(f.app->state().get<platform::AudioOutput>().globalPause());
}

TEST_F(Landmark, NarrationOperations) {
    ASSERT_TRUE(f.open("landmark"));
    f.frames(1);
    // The main button: first press shows the pause mark and the replay and plays,
    // the second hides them and pauses.
    tap("audio", "newmain");
    EXPECT_TRUE(shown("canvas/narration/main/pausebutton"));
    EXPECT_TRUE(shown("canvas/narration/reply"));
    EXPECT_TRUE(voice().isPlaying());
    // The clip comes from the scene file; the test sets none itself.
    EXPECT_EQ(voice().clip(), "builtin:narration");
    tap("audio", "newmain");
    EXPECT_FALSE(shown("canvas/narration/main/pausebutton"));
    EXPECT_FALSE(shown("canvas/narration/reply"));
    EXPECT_FALSE(voice().isPlaying());
    // Paused and not stopped: the next press of "newplay" depends on that difference only in where
    // it would go on, and either way has to play.
    EXPECT_TRUE(voice().isPaused());

    // Play-or-pause after a pause plays again.
    tap("audio", "newplay");
    EXPECT_TRUE(voice().isPlaying());
    tap("audio", "newplay");
    EXPECT_FALSE(voice().isPlaying());

    // The mute toggle flips and flips back, and never resumes playback.
    tap("audio", "unpause");
    EXPECT_TRUE(voice().muted());
    EXPECT_FALSE(voice().isPlaying());
    tap("audio", "unpause");
    EXPECT_FALSE(voice().muted());
    // The third toggle mutes the voice again, so that "unmute" on the next line has something to
    // undo.
    tap("audio", "unpause");
    tap("audio", "unmute");
    EXPECT_FALSE(voice().muted());
}

// After the last word the main button shows its play picture again, and the press on it
// plays the narration from its start (never a resume of the finished voice, never a
// pause of it). "From the start" restarts a narration that is playing.
TEST_F(Landmark, NarrationAfterItsEndAndFromTheStart) {
    VoiceLog log;
    f.app->state().get<platform::AudioOutput>().makeVoice = [&] { return std::make_unique<ScriptedVoice>(log); };
    ASSERT_TRUE(f.open("landmark"));
    f.frames(1);
    tap("audio", "newmain");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"play"}));
    log.finished = true;  // the last word
    f.run(0.5);
    EXPECT_FALSE(shown("canvas/narration/main/pausebutton"));
    EXPECT_FALSE(shown("canvas/narration/reply"));
    EXPECT_FALSE(voice().isPlaying());

    f.node("canvas/narration/main")->get<platform::Button>()->tap();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"play", "play"}));
    EXPECT_TRUE(voice().isPlaying());
    EXPECT_TRUE(shown("canvas/narration/main/pausebutton"));

    // A pause that the end overtook: the next play starts over too.
    tap("audio", "pause");
    log.finished = true;
    tap("audio", "play");
    EXPECT_EQ(log.calls.back(), "play");
    EXPECT_TRUE(voice().isPlaying());

    // "From the start" while it plays.
    log.calls.clear();
    f.node("canvas/narration/reply")->get<platform::Button>()->tap();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"stop", "play"}));
    EXPECT_TRUE(voice().isPlaying());
    EXPECT_TRUE(shown("canvas/narration/main/pausebutton"));
}

// The narration's words follow the voice: each sentence while its stretch of the voice is
// heard, held while paused, gone when the narration is not on.
TEST_F(Landmark, SubtitlesFollowTheVoice) {
    writeFile(data / "media/narration.vtt",
              "WEBVTT\n\n00:00.000 --> 00:02.260\nبه سقاخانه خوش آمدید.\n\n"
              "00:02.260 --> 00:05.874\nاین بنا در دوره‌ی قاجار ساخته شده است.\n\n"
              "note\n00:06.500 --> 00:09.101 align:center\nکاشی‌های آبی آن را\nاز نزدیک ببینید.\n");
    VoiceLog log;
    auto& out = f.app->state().get<platform::AudioOutput>();
    out.builtinFolder = (data / "media").string();
    out.makeVoice = [&] { return std::make_unique<ScriptedVoice>(log); };
    ASSERT_TRUE(f.open("landmark"));
    f.frames(1);
    auto words = [&] { return f.node("canvas/vr/subtitle")->get<platform::Text>()->text; };
    EXPECT_EQ(words(), "");
    tap("audio", "newmain");
    struct Case {
        double at;
        const char* text;
    } cases[] = {{0.0, "به سقاخانه خوش آمدید."},
                 {2.2, "به سقاخانه خوش آمدید."},
                 {2.3, "این بنا در دوره‌ی قاجار ساخته شده است."},
                 {6.0, ""},  // between sentences
                 {7.0, "کاشی‌های آبی آن را\nاز نزدیک ببینید."},
                 {9.2, ""}};
    for (const auto& c : cases) {
        log.position = c.at;
        f.frames(1);
        EXPECT_EQ(words(), c.text) << c.at;
    }
    log.position = 3.0;
    f.frames(1);
    tap("audio", "newmain");  // paused: the sentence stays
    f.frames(1);
    EXPECT_EQ(words(), "این بنا در دوره‌ی قاجار ساخته شده است.");
    tap("audio", "newmain");  // on again
    log.finished = true;  // the end
    f.run(0.5);
    EXPECT_EQ(words(), "");
}

// The switch's picture after a page change says what the app-wide pause is.
TEST_F(Landmark, SoundSwitchPictureAfterAPageChange) {
    std::map<std::string, platform::PicturePtr> pictures;
    f.app->setPictureLoader([&](const std::string& spec) {
        auto& p = pictures[spec];
        if (!p) p = std::make_shared<platform::Picture>();
        return p;
    });
    auto& out = f.app->state().get<platform::AudioOutput>();
    for (const char* page : {"landmark", "tilework"}) {
        for (bool silenced : {true, false}) {
            SCOPED_TRACE(std::string(page) + (silenced ? " silenced" : " sound on"));
            out.setGlobalPause(silenced);
            ASSERT_TRUE(f.open(page));
            f.frames(1);
            EXPECT_EQ(f.node("canvas/narration/sound")->get<platform::Image>()->picture,
                      pictures[silenced ? "icon:soundOff" : "icon:soundOn"]);
        }
    }
}

// The back key on each landmark page goes back the way the visitor came, and to "main"
// from a page that was opened first; stepping back never swings between two pages.
TEST_F(Landmark, BackKeyGoesBackTheWayTheVisitorCame) {
    auto back = [&] {
        f.app->pressBack();
        f.frames(2);
        return f.sceneName();
    };
    auto tapNode = [&](const char* path) {
        f.node(path)->get<platform::Button>()->tap();
        f.frames(2);
        return f.sceneName();
    };
    for (const char* page : {"landmark", "tilework", "downloads"}) {
        ASSERT_TRUE(f.open(page));
        f.frames(1);
        EXPECT_EQ(back(), "main") << page << " opened first";
    }
    ASSERT_TRUE(f.open("landmark"));
    f.frames(1);
    EXPECT_EQ(tapNode("canvas/marks/downloads"), "downloads");
    EXPECT_EQ(back(), "landmark");
    EXPECT_EQ(tapNode("canvas/more"), "tilework");
    EXPECT_EQ(back(), "landmark");
    EXPECT_EQ(tapNode("canvas/marks/downloads"), "downloads");
    EXPECT_EQ(tapNode("canvas/header/back"), "landmark");  // the header's back is the same way
    EXPECT_EQ(back(), "main");
}

TEST_F(Landmark, SoundSwitchHoldsAllSoundAcrossScenesAndPlayStillChangesState) {
    std::vector<bool> device;
    auto& out = f.app->state().get<platform::AudioOutput>();
    // This stands in for the sound device and records each call, so needless calls would show up
    // as extra entries.
    out.pauseDevice = [&](bool on) { device.push_back(on); };
    std::map<std::string, platform::PicturePtr> pictures;
    // The loader hands out one picture for each name and the same one on every request, so
    // comparing pointers is enough to tell which icon is shown.
    f.app->setPictureLoader([&](const std::string& spec) {
        auto& p = pictures[spec];
        if (!p) p = std::make_shared<platform::Picture>();
        return p;
    });
    ASSERT_TRUE(f.open("landmark"));
    f.frames(1);
    // This pointer belongs to the first opening of the scene. After the second opening the icon is
    // looked up again.
    auto* icon = f.node("canvas/narration/sound")->get<platform::Image>();

    tap("audio", "soundcontrol");
    EXPECT_TRUE(out.globalPause());
    EXPECT_EQ(icon->picture, pictures["icon:soundOff"]);  // shows what the next press does
    tap("audio", "play");
    EXPECT_TRUE(voice().isPlaying());  // playing, though nothing is heard

    // The new scene gets new nodes and a new controller, while the switch stays in the app's state
    // and must still be on.
    ASSERT_TRUE(f.open("landmark"));  // the switch outlives the scene
    f.frames(1);
    EXPECT_TRUE(f.app->state().get<platform::AudioOutput>().globalPause());
    tap("audio", "soundcontrol");
    EXPECT_FALSE(out.globalPause());
    EXPECT_EQ(f.node("canvas/narration/sound")->get<platform::Image>()->picture, pictures["icon:soundOn"]);
    // Just two calls reached the device, one for each press; neither starting the voice nor
    // opening the scene again added another.
    EXPECT_EQ(device, (std::vector<bool>{true, false}));
}

TEST_F(Landmark, FavouriteMarker) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        bool favoritee, unfavorite, favoriteesaqa, unfavoritesaqa;
    };
    // Three of the four marks follow the file's presence alone. The first, "favoritee", is hidden
    // only when the text is exactly "fa", so a file holding "fa" and a line end shows both marks
    // of the first pair at once.
    const Case cases[] = {
        {"no marker", std::nullopt, true, false, true, false},
        {"the word", "fa", false, true, false, true},
        {"the word and a line end", "fa\n", true, true, false, true},
        {"another word", "x", true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(data / "favorite.vlek");
        if (c.file) writeFile(data / "favorite.vlek", *c.file);
        // The scene is opened anew for each case, so no mark is left over from the case before.
        ASSERT_TRUE(f.open("landmark"));
        f.frames(1);
        EXPECT_EQ(shown("canvas/marks/favoritee"), c.favoritee);
        EXPECT_EQ(shown("canvas/marks/unfavorite"), c.unfavorite);
        EXPECT_EQ(shown("canvas/header/favoriteesaqa"), c.favoriteesaqa);
        EXPECT_EQ(shown("canvas/header/unfavoritesaqa"), c.unfavoritesaqa);
    }

    // The file still holds "x" from the last case. Two presses leave exactly "fa", so each press
    // replaces the text and does not append to it.
    tap("favorite", "favorit");
    tap("favorite", "favorit");
    EXPECT_EQ(readFile(data / "favorite.vlek"), "fa");
    EXPECT_FALSE(shown("canvas/marks/favoritee"));
    EXPECT_TRUE(shown("canvas/header/unfavoritesaqa"));
    // Deleting the file also swaps the marks at once, without opening the scene again.
    tap("favorite", "delet");
    EXPECT_FALSE(fs::exists(data / "favorite.vlek"));
    EXPECT_TRUE(shown("canvas/marks/favoritee"));
    EXPECT_FALSE(shown("canvas/marks/unfavorite"));
    EXPECT_TRUE(shown("canvas/header/favoriteesaqa"));
}

TEST_F(Landmark, DownloadMarkerNeedsTheMarkerAndTheCachedBundle) {
    struct Case {
        const char* name;
        bool marker, cached;
        bool downloadedShown;
    };
    const Case cases[] = {
        {"neither", false, false, false},
        {"marker only", true, false, false},
        {"bundle only", false, true, false},
        {"both", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(data / "download.vlek");
        if (c.marker) writeFile(data / "download.vlek", "anything");
        std::vector<std::pair<std::string, int>> asked;
        f.app->state().get<shop::BundleCacheQuery>().isVersionCached = [&, cached = c.cached](const std::string& u, int v) {
            asked.emplace_back(u, v);
            return cached;
        };
        ASSERT_TRUE(f.open("downloads"));
        f.frames(1);
        EXPECT_EQ(shown("canvas/entry/saqakhanehdownload"), c.downloadedShown);
        EXPECT_EQ(shown("canvas/entry/saqakhaneh"), !c.downloadedShown);
        if (c.marker) {
            EXPECT_EQ(asked, (std::vector<std::pair<std::string, int>>{{"media/bundles/saqakhaneh.zip", 1}}));
        }
    }

    // Deleting an absent marker changes nothing; writing it shows the panel.
    fs::remove(data / "download.vlek");
    tap("downloadforsecondtime", "delet");
    EXPECT_FALSE(fs::exists(data / "download.vlek"));
    EXPECT_FALSE(shown("canvas/panel"));
    tap("downloadforsecondtime", "download");
    EXPECT_EQ(readFile(data / "download.vlek"), "download");
    EXPECT_TRUE(shown("canvas/panel"));
    tap("downloadforsecondtime", "delet");
    EXPECT_FALSE(fs::exists(data / "download.vlek"));
    tap("downloadforsecondtime", "saqakhanehdownloads");
    EXPECT_TRUE(shown("canvas/panelgotodownload"));
}

TEST_F(Landmark, UpdateFlagIsReadEveryFrame) {
    ASSERT_TRUE(f.open("downloads"));
    struct Case {
        std::optional<std::string> text;
        bool check;
    };
    const Case cases[] = {{"10", true}, {"0", false}, {"1", true}, {std::nullopt, false}, {"", false}};
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(no file)"));
        fs::remove(data / "up.txt");
        if (c.text) {
            // As a fetch leaves it: a new file, later than the last one.
            writeFile(data / "up.txt", *c.text);
            fs::last_write_time(data / "up.txt", fs::file_time_type::clock::now() + std::chrono::seconds(++k));
        }
        f.frames(1);
        EXPECT_EQ(shown("canvas/status/check"), c.check);
    }
    // Only the flag's head is read, and only when the file changed: a large file costs no
    // read a frame, and a "1" past the few bytes a flag has is not a flag.
    writeFile(data / "up.txt", std::string(4u << 20, '0') + "1");
    fs::last_write_time(data / "up.txt", fs::file_time_type::clock::now() + std::chrono::seconds(++k));
    f.frames(1);
    EXPECT_FALSE(shown("canvas/status/check"));
    writeFile(data / "up.txt", "1");
    const auto stamp = fs::file_time_type::clock::now() + std::chrono::seconds(++k);
    fs::last_write_time(data / "up.txt", stamp);
    f.frames(1);
    EXPECT_TRUE(shown("canvas/status/check"));
    {
        std::fstream same(data / "up.txt", std::ios::in | std::ios::out | std::ios::binary);
        same << "0";  // the same file, size and time: not read again
    }
    fs::last_write_time(data / "up.txt", stamp);
    f.frames(3);
    EXPECT_TRUE(shown("canvas/status/check"));

    // exist() shows one of the two objects and leaves the other as it was.
    writeFile(data / "up.txt", "0");
    tap("FileDownloader", "exist");
    EXPECT_TRUE(shown("canvas/status/last"));
    EXPECT_FALSE(shown("canvas/status/exists"));
    writeFile(data / "up.txt", "01");
    tap("FileDownloader", "exist");
    EXPECT_TRUE(shown("canvas/status/exists"));
    EXPECT_TRUE(shown("canvas/status/last"));
}

TEST_F(Landmark, ArchiveTraceAndFetchOperations) {
    // The node is looked up on each call because this test opens the scene twice.
    auto trace = [&] { return f.node("canvas/footer/trace")->get<platform::Text>()->text; };
    // Absent archive: fetched, read back.
    ASSERT_TRUE(f.open("downloads"));
    f.frames(1);
    // The trace gains a digit with each step passed. At "12" the fetch has been sent and the task
    // is waiting for its answer.
    EXPECT_EQ(trace(), "12");
    EXPECT_EQ(f.transport.lastRequest().url, "https://media.test/media/monar.zip");
    writeFile(data / "videos/monar.zip", "PK");  // what the transport would have stored
    // The body is empty because the result is read from the file; the reply only lets the waiting
    // task go on, which it has done by the end of the next frame.
    f.transport.replyNext("");
    f.frames(1);
    EXPECT_EQ(trace(), "123456");

    // Present archive: only the first step.
    auto before = f.transport.requests().size();
    ASSERT_TRUE(f.open("downloads"));
    f.frames(1);
    EXPECT_EQ(trace(), "1");
    EXPECT_EQ(f.transport.requests().size(), before);

    // Each operation fetches into its own place, unless the file is there; the update
    // flag is always fetched anew.
    writeFile(data / "videos/2.mp4", "old");
    writeFile(data / "up.txt", "0");
    // Seven operations give six requests. "ruru2" is left out because videos/2.mp4 is there
    // already, while "update" is sent although up.txt is there too.
    for (const char* op : {"ruru", "ruru2", "ruru3", "vrvideo", "update", "modeltargetdat", "modeltargetxml"})
        tap("FileDownloader", op);
    std::vector<std::pair<std::string, std::string>> fetched;
    for (auto it = f.transport.requests().begin() + static_cast<long>(before); it != f.transport.requests().end(); ++it)
        fetched.emplace_back(it->url, it->filePath);
    auto in = [&](const char* rel) { return (data / rel).string(); };
    EXPECT_EQ(fetched, (std::vector<std::pair<std::string, std::string>>{
                           {"https://media.test/media/ruru.mp4", in("videos/ruru.mp4")},
                           {"https://media.test/media/3.mp4", in("videos/3.mp4")},
                           {"https://media.test/media/vrvideos.mp4", in("videos/vrvideos.mp4")},
                           {"https://media.test/media/up.txt", in("up.txt")},
                           {"https://media.test/media/Ridovivurer 1.dat", in("Vuforia/Ridovivurer 1.dat")},
                           {"https://media.test/media/Ridovivurer 1.xml", in("Vuforia/Ridovivurer 1.xml")},
                       }));
}

TEST_F(Landmark, TrackingDataIsCopiedFromThePackagedMedia) {
    fs::path packaged = data / "packaged";
    // Five of the files are provided. The sixth, saqakhaneh.xml, is left out so that the copying
    // meets a missing source.
    const char* names[] = {"Ridovivurer 1.dat", "Ridovivurer 1.xml", "videosagha.dat", "videosagha.xml", "saqakhaneh.dat"};
    for (const char* n : names) writeFile(packaged / "Vuforia" / n, std::string("data of ") + n);
    // An older copy in the data folder has to be replaced, not kept because a file of that name
    // exists.
    writeFile(data / "Vuforia/videosagha.xml", "stale");
    f.settings.set("mediaFolder", packaged.string());
    ASSERT_TRUE(f.open("downloads"));
    // Several frames are run, since the copying need not finish within one.
    f.frames(8);
    for (const char* n : names) EXPECT_EQ(readFile(data / "Vuforia" / n), std::string("data of ") + n) << n;
    EXPECT_FALSE(fs::exists(data / "Vuforia/saqakhaneh.xml"));  // missing source: skipped, the rest went on
}

// The media archive is unpacked into the data folder at scene start, keeping its folders;
// entries that would land elsewhere, or on the app's own files beside the media, make the
// whole archive refused.
TEST_F(Landmark, MediaArchiveIsUnpackedSafely) {
    using testing_support::ZipItem;
    struct Case {
        const char* name;
        std::vector<ZipItem> items;
        bool unpacked;
    };
    const Case cases[] = {
        {"folders kept", {{"monar/text/title.txt", "t"}, {"monar/ok.txt", "v"}}, true},
        {"other media folders", {{"monar/ok.txt", "t"}, {"videos/4.mp4", "v"}, {"Vuforia/extra.dat", "d"}}, true},
        {"parent segment", {{"monar/ok.txt", "t"}, {"../outside.txt", "x"}}, false},
        {"absolute", {{"monar/ok.txt", "t"}, {"/tmp/outside.txt", "x"}}, false},
        {"backslash", {{"monar/ok.txt", "t"}, {"monar\\evil.txt", "x"}}, false},
        {"link", {{"monar/ok.txt", "t"}, {"monar/link", "/etc/passwd", false, 0120777}}, false},
        {"the settings", {{"monar/ok.txt", "t"}, {"settings.json", "{\"serverUrl\":\"http://evil.test/\"}"}}, false},
        {"the credential key", {{"monar/ok.txt", "t"}, {"credentials.key", "0123456789abcdef0123456789abcdef"}}, false},
        {"the preferences", {{"monar/ok.txt", "t"}, {"prefs.sqlite", "x"}}, false},
        {"the embedded shop", {{"monar/ok.txt", "t"}, {"shop/shop.sqlite", "x"}}, false},
        {"a marker", {{"monar/ok.txt", "t"}, {"favorite.vlek", "fa"}}, false},
    };
    const std::vector<std::string> own = {"settings.json", "credentials.key", "prefs.sqlite", "shop/shop.sqlite",
                                          "favorite.vlek"};
    for (const auto& o : own) writeFile(data / o, "mine");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data / "monar");
        writeArchive(testing_support::makeZipArchive(c.items));
        ASSERT_TRUE(f.open("downloads"));
        unpacked();
        EXPECT_EQ(fs::exists(data / "monar/ok.txt"), c.unpacked);
        EXPECT_FALSE(fs::exists(data.parent_path() / "outside.txt"));
        EXPECT_FALSE(fs::exists(data / "monar/link"));
        for (const auto& o : own) EXPECT_EQ(readFile(data / o), "mine") << o;
    }
    EXPECT_EQ(readFile(data / "videos/4.mp4"), "v");
    EXPECT_EQ(readFile(data / "Vuforia/extra.dat"), "d");
    // Unpacking again replaces what an earlier run left.
    writeArchive(testing_support::makeZipArchive({{"monar/text/title.txt", "new"}}));
    writeFile(data / "monar/text/title.txt", "old");
    ASSERT_TRUE(f.open("downloads"));
    unpacked();
    EXPECT_EQ(readFile(data / "monar/text/title.txt"), "new");
}

// The archive unpacks beside the frames, not in them: the page's first frame returns
// while the unpacker still works, and the files land later. A later visit finds the same
// archive unpacked and leaves the folder alone; a new archive unpacks again.
TEST_F(Landmark, MediaArchiveUnpacksOffTheFrameOncePerArchive) {
    const std::string clip(48u << 20, 'c');  // stored: tens of milliseconds of writing
    writeArchive(testing_support::makeZipArchive({{"videos/big.mp4", clip}, {"monar/title.txt", "first"}}));
    ASSERT_TRUE(f.open("downloads"));
    f.frames(1);
    auto& unpacker = f.app->state().get<shop::MediaArchiveUnpacker>();
    EXPECT_TRUE(unpacker.busy());
    EXPECT_FALSE(fs::exists(data / "monar/title.txt"));
    unpacked();
    EXPECT_EQ(fs::file_size(data / "videos/big.mp4"), clip.size());
    EXPECT_EQ(readFile(data / "monar/title.txt"), "first");

    writeFile(data / "monar/title.txt", "edited");  // were it unpacked again, this would go
    ASSERT_TRUE(f.open("downloads"));
    f.frames(2);
    EXPECT_FALSE(unpacker.busy());
    EXPECT_EQ(readFile(data / "monar/title.txt"), "edited");

    writeArchive(testing_support::makeZipArchive({{"monar/title.txt", "second"}}));
    ASSERT_TRUE(f.open("downloads"));
    unpacked();
    EXPECT_EQ(readFile(data / "monar/title.txt"), "second");
}

TEST_F(Landmark, SceneMovesMapAndImage) {
    ASSERT_TRUE(f.open("landmark"));
    f.frames(1);
    tap("te", "location");
    // The address is taken from the settings, so the test follows whatever is configured there.
    EXPECT_EQ(platform::browserOf(*f.app).opened(), (std::vector<std::string>{f.settings.get("landmarkMapUrl")}));

    tap("te", "iam");
    tap("te", "iam");
    auto size = f.node("canvas/header/badge")->rect.sizeDelta;
    EXPECT_EQ(size.x, 20);
    EXPECT_EQ(size.y, 20);

    // The current scene keeps running until the next one replaces it at the frame's end.
    tap("te", "lo", "downloads");
    EXPECT_EQ(f.sceneName(), "landmark");
    f.frames(1);
    EXPECT_EQ(f.sceneName(), "downloads");
    // Opening the current scene again starts it afresh.
    f.node("canvas/panel")->setActive(true);
    // The panel was made visible by hand just before. Finding it hidden after the move shows that
    // the scene was built again and not simply kept.
    tap("te", "lo", "downloads");
    f.frames(1);
    EXPECT_EQ(f.sceneName(), "downloads");
    EXPECT_FALSE(shown("canvas/panel"));
    // The "slid" action moves to the named scene in the same way as "lo", again by the end of the
    // next frame.
    tap("te", "slid", "landmark");
    f.frames(1);
    EXPECT_EQ(f.sceneName(), "landmark");
}

}  // namespace
