#pragma once
// Opens the scene its control names (a way back to a list, or the AR scene afresh).
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class reScanARCore : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void loadscene(const std::string& name);
};

}  // namespace shop
