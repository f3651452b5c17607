#pragma once
// A video player component. The playback backend decodes and reports the clip's length;
// without one the clip "plays" for the length the scene or settings give it, so that code
// waiting for the end of a video behaves as it will with real playback.
#include <functional>
#include <string>

#include "platform/scene/component.h"

namespace platform {

class VideoPlayer : public Component {
public:
    std::string clip;          // file path or URL; empty: nothing to play
    double length = 0;         // seconds; known once loaded
    bool playOnAwake = false;
    bool loop = false;

    void Play();
    void Stop();
    void Pause();
    bool isPlaying() const { return playing_; }
    double time() const { return position_; }
    // Moves playback on by real seconds; reaching the end stops it unless it loops.
    void advance(double dt);
    std::function<void()> onEnded;

private:
    bool playing_ = false;
    double position_ = 0;
};

}  // namespace platform
