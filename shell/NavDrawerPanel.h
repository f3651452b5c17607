#pragma once
// Stand-in until this controller is built: sibling calls are logged and do nothing.
#include <string>

#include "core/api/shell.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class NavDrawerPanel : public platform::Behaviour, public DrawerApi {
public:
    void bind(platform::Binder& b) override;
    void Close() override;
};

}  // namespace shop
