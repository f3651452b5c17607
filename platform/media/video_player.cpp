#include "platform/media/video_player.h"

#include "platform/scene/node.h"

namespace platform {

void VideoPlayer::Play() {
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
    playing_ = false;
    position_ = 0;
}

void VideoPlayer::Pause() { playing_ = false; }

void VideoPlayer::advance(double dt) {
    if (!playing_) return;
    position_ += dt;
    if (position_ < length) return;
    if (loop) {
        position_ = 0;
        return;
    }
    playing_ = false;
    position_ = length;
    if (onEnded) onEnded();
}

}  // namespace platform
