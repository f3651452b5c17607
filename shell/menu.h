#pragma once
// The drawer's categories entry: it opens and folds the category list.
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class menu : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void onclickmenu();

    platform::Node* categoty = nullptr;
};

}  // namespace shop
