/*
 * Toggles one bound node: each tap sets it to the opposite of its own active flag.
 */
#include "shell/menu.h"

#include "platform/scene/node.h"

namespace shop {

void menu::bind(platform::Binder& b) {
    b.field("categoty", categoty);
    b.action("onclickmenu", [this] { onclickmenu(); });
}

void menu::onclickmenu() { categoty->setActive(!categoty->activeSelf()); }

}  // namespace shop
