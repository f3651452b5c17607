#pragma once
// A behaviour whose class is named `update` cannot declare the engine's update() hook:
// C++ reserves a class's own name for its constructors. This base takes the hook and
// hands it on under another name.
#include "platform/scene/behaviour.h"

namespace shop::account {

class EveryFrame : public platform::Behaviour {
public:
    void update() final { everyFrame(); }

protected:
    virtual void everyFrame() = 0;
};

}  // namespace shop::account
