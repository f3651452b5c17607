/*
 * Runs play, pause and ten-second seeks against one player and one play button. VideoControls
 * works through player_ and button_, which the subclasses fill: video from its bound fields in
 * awake, the file-based ones in takePlayer at start. While player_ is null the controls do
 * nothing.
 */
#include "media/video_controls.h"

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
    // A video that is not playing is left alone, and so is its button.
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

void video1::bind(platform::Binder& b) {
    b.field("playbutton", playbutton);
    b.action("playy", [this] { playy(); });
    b.action("pause", [this] { pause(); });
    bindSeeks(b);
}

// The action names differ from those of video1, but they run the same shared steps.
void video2::bind(platform::Binder& b) {
    b.field("playbutton", playbutton);
    b.action("downloadandplay2", [this] { playy(); });
    b.action("pause2", [this] { pause(); });
    bindSeeks(b);
}

void videoon::start() {
    // This start replaces FileVideo's, so the player and its source have to be set here, before
    // Play.
    takePlayer();
    if (video) {
        video->loop = true;
        video->Play();
    }
}

void videoon::update() {
    // Set again each frame, so a change of the flag elsewhere does not last.
    if (video) video->loop = true;
}

}  // namespace shop
