#pragma once
// Moves between the landmark scenes, opens the landmark's map, sizes one image.
#include <map>
#include <memory>
#include <string>

#include "platform/media/panorama_view.h"
#include "platform/media/video_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/geometry.h"

namespace shop {

class te : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void update() override;
    void slid(const std::string& name);
    void sce();
    void lo(const std::string& namee);
    void location();
    void iam();
    // The way back: to the page this one was opened from, or "main".
    void back();

    platform::Node* image = nullptr;
    bool backKey = false;  // the phone's back key goes back (the landmark pages)

private:
    // Remembers where `name` is opened from, for its way back.
    void cameFromHere(const std::string& name);
};

// Where each landmark page was opened from, for the whole run.
struct LandmarkTrail {
    std::map<std::string, std::string> from;
};

// Turns the 360-degree video on its node with a drag (and the arrow keys).
class PanoramaDrag : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;

    int viewWidth = 540, viewHeight = 304;
    float degreesPerUnit = 0.1f;  // a drag across the canvas turns 144 degrees

private:
    platform::VideoPlayer* player_ = nullptr;
    std::shared_ptr<platform::PanoramaView> view_;
    bool dragging_ = false;
    platform::Vec2 lastPos_{};
};

}  // namespace shop
