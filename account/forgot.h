#pragma once
// Stand-in until this controller is built: sibling calls are logged and do nothing.
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class forgot : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    bool registercheck = false;
    bool forgotcheck = false;
};

}  // namespace shop
