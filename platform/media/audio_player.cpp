/*
 * Keeps the play state of one clip and passes changes on to a sound voice that voice() makes on
 * first use. state_ holds what was last asked for: a clip that runs out leaves it at Playing, so
 * play(), pause() and isPlaying() also ask the voice whether it has finished. Without a voice the
 * states change just the same.
 */
#include "platform/media/audio_player.h"

#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace platform {

AudioPlayer::AudioPlayer() = default;
AudioPlayer::~AudioPlayer() = default;

AudioBackend* AudioPlayer::voice() {
    if (voice_ || noVoice_) return voice_.get();
    Scene* scene = node().scene();
    // A missing scene is not remembered, so a later call tries again; a missing device is, through
    // noVoice_.
    if (!scene) return nullptr;
    auto& out = scene->app().state().get<AudioOutput>();
    if (out.makeVoice) voice_ = out.makeVoice();
    noVoice_ = !voice_;
    if (voice_) voice_->setMuted(muted_);
    return voice_.get();
}

void AudioPlayer::setClip(const std::string& path) {
    if (path == clip_) return;
    if (voice_) voice_->stop();
    clip_ = path;
    loaded_ = false;
    state_ = State::Stopped;
}

void AudioPlayer::play() {
    if (clip_.empty()) return;
    auto* v = voice();
    // A paused clip resumes, unless its voice ran out meanwhile: then it starts again.
    if (state_ == State::Paused && !(v && v->finished())) {
        if (v) v->resume();
        state_ = State::Playing;
        return;
    }
    if (state_ == State::Playing && !(v && v->finished())) return;
    if (v && !loaded_) {
        std::string path = clip_;
        // With the folder "sounds", "builtin:click" becomes "sounds/click.ogg"; 8 is the length of
        // the prefix.
        if (path.rfind("builtin:", 0) == 0)
            path = node().scene()->app().state().get<AudioOutput>().builtinFolder + "/" + path.substr(8) + ".ogg";
        loaded_ = v->load(path);
        if (!loaded_) return;  // the voice logged why; nothing plays
    }
    if (v) v->play();
    state_ = State::Playing;
}

void AudioPlayer::pause() {
    if (state_ != State::Playing) return;
    if (voice_ && voice_->finished()) {  // a clip that ended has nothing left to hold
        state_ = State::Stopped;
        return;
    }
    if (voice_) voice_->pause();
    state_ = State::Paused;
}

void AudioPlayer::restart() {
    stop();
    play();
}

// loaded_ stays set, so restart() does not load the clip again.
void AudioPlayer::stop() {
    if (voice_) voice_->stop();
    state_ = State::Stopped;
}

bool AudioPlayer::isPlaying() const {
    return state_ == State::Playing && !(voice_ && voice_->finished());
}

void AudioPlayer::setMuted(bool on) {
    muted_ = on;
    if (voice_) voice_->setMuted(on);
}

}  // namespace platform
