/*
 * Plays a node's clip through a decoder or, when the app has none, by counting time up to
 * `length`. backend() settles which on first use in a scene. With a decoder, advance() polls for a
 * frame, hands it to the node's Image, checks for the end and then brings the separately played
 * sound into step with the picture. Without one it only adds up dt. onEnded fires from advance(),
 * or straight from Play() when there is nothing to play.
 */
#include "platform/media/video_player.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/app_context.h"
#include "platform/media/panorama_view.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

namespace platform {

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

VideoBackend* VideoPlayer::backend() {
    if (backend_ || noBackend_) return backend_.get();
    Scene* scene = node().scene();
    if (!scene) return nullptr;  // not in a scene yet: decide once it is
    auto& out = scene->app().state().get<MediaOutput>();
    if (out.makeVideo) backend_ = out.makeVideo();
    // Remembers that there is no decoder, so makeVideo is not asked again on later calls.
    noBackend_ = !backend_;
    return backend_.get();
}

void VideoPlayer::setSource(const std::string& path) {
    stopSound();
    sound_.reset();
    // With the path forgotten, followSound() loads the next track afresh, even if its file name is
    // the same.
    soundPath_.clear();
    clip = path;
    playing_ = false;
    opened_ = false;
    position_ = 0;
    if (auto* b = backend(); b && !clip.empty()) {
        b->pause();
        auto& app = node().scene()->app();
        // `clip` keeps the name as given; only this local is resolved. "builtin:intro" becomes
        // builtinFolder + "/intro.mp4", and "data:a/b.mp4" becomes dataDir + "/a/b.mp4".
        std::string path = clip;
        if (clip.rfind("builtin:", 0) == 0)
            path = app.state().get<MediaOutput>().builtinFolder + "/" + clip.substr(8) + ".mp4";
        else if (clip.rfind("data:", 0) == 0)  // a file of the app's data folder
            path = app.settings().get("dataDir") + "/" + clip.substr(5);
        b->open(path);
        opened_ = true;
    }
}

void VideoPlayer::Play() {
    if (auto* b = backend()) {
        if (clip.empty()) {
            playing_ = false;
            if (onEnded) onEnded();
            return;
        }
        if (!opened_) setSource(clip);
        b->setLoop(loop);
        // A finished clip starts over; so does one sought to its end while paused, which
        // the decoder does not count as ended until it plays again.
        if ((b->atEnd() || soughtToEnd_) && !loop) b->seek(0);
        soughtToEnd_ = false;
        b->play();
        playing_ = true;
        return;
    }
    if (clip.empty() || length <= 0) {
        // Nothing to show: the clip ends at once.
        playing_ = false;
        position_ = 0;
        if (onEnded) onEnded();
        return;
    }
    playing_ = true;
    position_ = 0;
    node().markDirty();
}

void VideoPlayer::Stop() {
    stopSound();
    playing_ = false;
    position_ = 0;
    // Uses backend_ rather than backend(), so stopping a player that was never started does not
    // create a decoder.
    if (backend_ && opened_) {
        backend_->pause();
        backend_->seek(0);
    }
}

void VideoPlayer::Pause() {
    stopSound();
    playing_ = false;
    if (backend_) backend_->pause();
}

double VideoPlayer::time() const { return backend_ ? backend_->time() : position_; }

void VideoPlayer::setTime(double seconds) {
    if (auto* b = backend()) {
        if (!opened_ && !clip.empty()) setSource(clip);
        // A duration of 0 means not known yet, and then no seek counts as reaching the end. With 8
        // seconds known, setTime(8) sets the flag and the next Play() without loop starts from 0.
        const double d = b->duration();
        soughtToEnd_ = d > 0 && seconds >= d;
        b->seek(seconds);
        return;
    }
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    position_ = std::clamp(seconds, 0.0, std::max(0.0, length));
}

void VideoPlayer::stopSound() {
    if (sound_ && soundRunning_) sound_->pause();
    // Clearing the flag makes followSound() start the voice anew at the picture's time instead of
    // resuming it where it paused.
    soundRunning_ = false;
}

void VideoPlayer::followSound() {
    const std::string track = backend_->soundtrack();
    auto& out = node().scene()->app().state().get<AudioOutput>();
    if (track != soundPath_) {
        soundPath_ = track;
        sound_.reset();
        soundRunning_ = false;
        if (!track.empty() && out.makeVoice) sound_ = out.makeVoice();
        if (sound_ && !sound_->load(track)) sound_.reset();
    }
    if (!sound_ || !playing_) return;
    const bool held = out.globalPause();
    const auto now = std::chrono::steady_clock::now();
    const double t = backend_->time();
    // Where the sound should be by the clock, not as reported by the voice. Started at 2.0 and 3
    // seconds ago, it is at 5.0: a picture at 5.1 is left alone, one that looped to 0.1 is 4.9
    // away and restarts the sound. The clock also runs while the voice is held, so a release shows
    // no drift and needs its own test.
    const double heard = soundFrom_ + std::chrono::duration<double>(now - soundClock_).count();
    // A held voice stands still while the picture goes on: on release it starts again
    // where the picture is. A seek or a loop moves the picture away from the sound.
    if (!soundRunning_ || (soundHeld_ && !held) || std::abs(heard - t) > 0.25) {
        sound_->playFrom(t);
        soundFrom_ = t;
        soundClock_ = now;
        soundRunning_ = true;
    }
    soundHeld_ = held;
}

std::string VideoPlayer::error() const { return backend_ ? backend_->error() : std::string(); }

void VideoPlayer::setPanorama(std::shared_ptr<PanoramaView> view) {
    panorama_ = std::move(view);
    redraw();
}

void VideoPlayer::redraw() {
    if (frame_) show();
}

// Needs a non-null frame_: advance() calls it after poll() delivered one, redraw() checks first.
void VideoPlayer::show() {
    auto* img = node().get<Image>();
    if (!img) return;
    img->setPicture(panorama_ ? panorama_->project(*frame_) : frame_);
}

void VideoPlayer::advance(double dt) {
    if (backend_) {
        // `loop` is a public field that may change during playback, so it is passed on at each
        // step.
        backend_->setLoop(loop);
        if (backend_->poll(frame_)) {
            ++framesShown_;
            show();
        }
        if (double d = backend_->duration(); d > 0) length = d;
        // A decoder error ends the clip like its last frame does, even when looping, so code
        // waiting for onEnded still goes on.
        if (playing_ && ((!loop && backend_->atEnd()) || !backend_->error().empty())) {
            // Cleared before onEnded, so a callback that calls Play() again is not undone
            // afterwards.
            playing_ = false;
            stopSound();
            if (onEnded) onEnded();
        }
        followSound();
        if (playing_) node().markDirty();  // keeps frames coming while the clip runs
        return;
    }
    if (!playing_) return;
    position_ += dt;
    if (position_ < length) return;
    if (loop) {
        // The overshoot is dropped: with length 10, a step from 9.9 by 0.3 restarts at 0, not 0.2.
        position_ = 0;
        return;
    }
    playing_ = false;
    position_ = length;
    if (onEnded) onEnded();
}

}  // namespace platform
