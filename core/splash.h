#pragma once
// The start-up scene: resets the session flags, plays the intro and opens "main" as soon
// as the intro is over and the network is there.
#include "platform/media/video_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class splash : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;
    void callagain();

    platform::VideoPlayer* video = nullptr;
    platform::Node* notconnection = nullptr;

private:
    bool opening_ = false;
};

}  // namespace shop
