#pragma once
// A clip's time line: where it is and how long it lasts ("۰:۱۲ / ۰:۳۰", Persian digits)
// and a bar to scrub along. Sits on the clip's node, beside its player.
#include "platform/media/video_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/ui.h"

namespace shop {

class ClipTimeline : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;

    platform::Text* time = nullptr;
    platform::Slider* bar = nullptr;

private:
    platform::VideoPlayer* player_ = nullptr;
    bool following_ = false;  // the bar is being moved to the clip's time, not by a finger
};

}  // namespace shop
