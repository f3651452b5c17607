#pragma once
// What the AR scene shows while the customer looks for a surface: a coaching hint until a
// plane is found, the found planes as a faint grid, and a reticle on the surface under the
// centre of the screen where a tap there would place the model. Once the model stands
// (its node is shown) the marks go, so they never cover the view of it.
#include <vector>

#include "platform/ar/tracking/tracking_session.h"
#include "platform/scene/behaviour.h"

namespace shop {

class ARCoaching : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;

    platform::Node* model = nullptr;
    platform::Node* hint = nullptr;  // the coaching hint, optional
    bool reticle = true;             // the indicator style has its own marker instead

private:
    const platform::ar::TrackingSession* tracking_ = nullptr;
    platform::gfx::View3D* view_ = nullptr;
    std::vector<platform::ar::PlaneHit> hits_;
};

}  // namespace shop
