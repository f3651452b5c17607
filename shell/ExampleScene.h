#pragma once
// Stand-in until this controller is built: sibling calls are logged and do nothing.
#include <string>

#include "core/api/shell.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class ExampleScene : public platform::Behaviour, public NoConnectionApi {
public:
    void bind(platform::Binder& b) override;
    void OnRefreshCallback() override;
};

}  // namespace shop
