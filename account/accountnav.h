#pragma once
// Moves between the account tab's panels for the taps of the scene file: the scene's
// buttons can only call actions, so showing a form is an action too.
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class accountnav : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;

    // Shows logged-out sub-panel k (1 to 6) and hides the other five.
    void panel(const std::string& k);
    // Shows or hides the node at a path under the account page.
    void show(const std::string& path);
    void hide(const std::string& path);

    platform::Node* panels = nullptr;  // sub-panel k is its element k
    platform::Node* page = nullptr;    // the account page

private:
    platform::Node* at(const std::string& path);
};

}  // namespace shop
