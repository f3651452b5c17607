#pragma once
// A scene's exit question: a press of the back key (never a held key) shows it, `stay`
// hides it, `outapp` (its leave button) is the scene's own.
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class ExitQuestion : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void update() override;
    virtual void outapp() = 0;
    void stay();

    platform::Node* panelquit = nullptr;
};

}  // namespace shop
