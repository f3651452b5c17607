#pragma once
// Stand-in until this controller is built: sibling calls are logged and do nothing.
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class click : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void homeclick1();
    void bagclick();
    void bagclose();
    void falseBag();
    void countbagvoid();
    void first_generate_factor();
    platform::Node* changeadressobj = nullptr;
    platform::Node* baganim = nullptr;
    platform::Node* bagimage = nullptr;
};

}  // namespace shop
