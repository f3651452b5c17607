#pragma once
// The AR scene's own controller: the help overlays on the first AR visit after a login,
// and the ways out (back to the product that was on show, or the scene afresh).
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class regienFoundation : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;

    void backToScene();
    void loadscene();

    platform::Node* help = nullptr;
    platform::Node* help1 = nullptr;
    platform::Node* back = nullptr;
    platform::Node* setting = nullptr;
};

}  // namespace shop
