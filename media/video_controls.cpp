/*
 * Plays, pauses and seeks a video, hiding the play button on play and showing it on pause. The
 * shared controls work through `player_` and `button_`, which awake or takePlayer fills in;
 * without a player a press does nothing. The file-backed classes take their clip from the data
 * folder, and video1 and video2 also store its time in the preferences and seek back to it at the
 * next start.
 */
#include "media/video_controls.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/store/pref_store.h"

#include "media/media_files.h"
#include "platform/scene/node.h"

namespace shop {

void VideoControls::bindSeeks(platform::Binder& b) {
    b.action("min5", [this] { min5(); });
    b.action("forward", [this] { forward(); });
}

void VideoControls::playy() {
    if (!player_) return;
    player_->Play();
    if (button_) button_->setActive(false);
}

void VideoControls::pause() {
    if (!player_ || !player_->isPlaying()) return;
    player_->Pause();
    if (button_) button_->setActive(true);
}

// Back by ten seconds (the control's name is older than its step).
void VideoControls::min5() {
    if (player_) player_->setTime(player_->time() - 10.0);
}

void VideoControls::forward() {
    if (player_) player_->setTime(player_->time() + 10.0);
}

void video::bind(platform::Binder& b) {
    b.field("mvideo", mvideo);
    b.field("playbutton", playbutton);
    b.action("playy", [this] { playy(); });
    b.action("pause", [this] { pause(); });
    bindSeeks(b);
}

// Hands the bound fields to the shared controls, so the binding has to be done by now.
void video::awake() {
    player_ = mvideo;
    button_ = playbutton;
}

void FileVideo::takePlayer() {
    video = node().get<platform::VideoPlayer>();
    path = dataFile(app(), relative_).string();
    player_ = video;
    button_ = playbutton;
    if (video) video->setSource(path);
}

void FileVideo::start() { takePlayer(); }

namespace {
std::string timeKey(const std::string& relative) { return "cliptime:" + relative; }
}  // namespace

void FileVideo::resumeWhereLeft() {
    if (!video) return;
    // Set before the early return below, so a clip with no saved time is also forgotten at its
    // end.
    video->onEnded = [this] {
        prefs().setString(timeKey(relative_), "");
        // Without this mark the next keepTime would store the end position over the cleared entry.
        ended_ = true;
    };
    const std::string saved = prefs().getString(timeKey(relative_));
    char* end = nullptr;
    const double at = std::strtod(saved.c_str(), &end);
    // Covers an empty entry, text that is no number, zero, negatives and NaN; the clip then starts
    // as usual.
    if (saved.empty() || end == saved.c_str() || !(at > 0)) return;
    video->setTime(at);  // paused there: the play button goes on from it
    kept_ = at;
}

// Every half second of change is enough to come back to; a clip that ended is forgotten
// until it plays again.
void FileVideo::keepTime() {
    if (!video) return;
    if (video->isPlaying()) ended_ = false;
    if (ended_) return;
    const double at = video->time();
    // With 12.0 kept, 12.4 is passed over and 12.5 is stored as "12.50". The distance counts both
    // ways, so a seek back is stored too.
    if (std::abs(at - kept_) < 0.5) return;
    kept_ = at;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", at);
    // Back at the start, the entry is emptied, which resumeWhereLeft reads as nothing saved.
    prefs().setString(timeKey(relative_), at > 0 ? text : "");
}

void video1::start() {
    // Comes first: resumeWhereLeft needs the player, and the seek needs the clip's source.
    takePlayer();
    resumeWhereLeft();
}
void video1::update() { keepTime(); }
// A last look for a move since the latest update; less than half a second is still dropped.
void video1::onDestroy() { keepTime(); }

void video2::start() {
    takePlayer();
    resumeWhereLeft();
}
void video2::update() { keepTime(); }
void video2::onDestroy() { keepTime(); }

void video1::bind(platform::Binder& b) {
    b.field("playbutton", playbutton);
    b.action("playy", [this] { playy(); });
    b.action("pause", [this] { pause(); });
    bindSeeks(b);
}

void video2::bind(platform::Binder& b) {
    b.field("playbutton", playbutton);
    b.action("downloadandplay2", [this] { playy(); });
    b.action("pause2", [this] { pause(); });
    bindSeeks(b);
}

// Skips resumeWhereLeft, so no saved time is applied to this clip.
void videoon::start() {
    takePlayer();
    if (video) {
        video->loop = true;
        video->Play();
    }
}

void videoon::update() {
    // Set again at every update, so a change made elsewhere does not last.
    if (video) video->loop = true;
}

}  // namespace shop
