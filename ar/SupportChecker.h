#pragma once
// A diagnostic: checks AR availability when its scene starts, installs the AR service
// if the device asks for it, and logs what it found. It writes and shows nothing.
#include "platform/scene/behaviour.h"

namespace shop {

class SupportChecker : public platform::Behaviour {
public:
    void start() override;
    platform::Task check();
};

}  // namespace shop
