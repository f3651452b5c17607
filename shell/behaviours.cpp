#include "shell/behaviours.h"

#include "shell/NavDrawerPanel.h"
#include "shell/menu.h"
#include "shell/ExampleScene.h"

namespace shop {

void registerShellBehaviours(platform::BehaviourRegistry& r) {
    r.add<NavDrawerPanel>("NavDrawerPanel");
    r.add<menu>("menu");
    r.add<ExampleScene>("ExampleScene");
}

}  // namespace shop
