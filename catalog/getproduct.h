#pragma once
// Stand-in until this controller is built: sibling calls are logged and do nothing.
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class getproduct : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void startshowall();
    void deleteall();
    void start11();
};

}  // namespace shop
