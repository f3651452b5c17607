#pragma once
// The main interface hidden behind the loading video while a screen loads.
#include "platform/media/video_player.h"
#include "platform/scene/node.h"

namespace shop {

struct LoadingScreen {
    platform::Node* canvas = nullptr;       // the main interface
    platform::Node* overlay = nullptr;      // the node that holds the video
    platform::VideoPlayer* video = nullptr;

    void begin() const {
        if (canvas) canvas->setActive(false);
        if (overlay) overlay->setActive(true);
        if (video) video->Play();
    }
    void end() const {
        if (video) video->Stop();
        if (overlay) overlay->setActive(false);
        if (canvas) canvas->setActive(true);
    }
    bool playing() const { return video && video->isPlaying(); }
    // Playing, or its panel still up: without a clip the player ends at once.
    bool up() const { return video && (video->isPlaying() || (overlay && overlay->shown())); }
};

}  // namespace shop
