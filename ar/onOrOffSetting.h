#pragma once
// The AR scene's settings button: shows its panel when hidden, hides it when shown.
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class onOrOffSetting : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void settingArCoreBtn();

    platform::Node* settingArCore = nullptr;
};

}  // namespace shop
