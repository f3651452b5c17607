/*
 * Shows the exit panel on a back press and hides it on `stay`; leaving is up to the derived class.
 */
#include "core/exit_question.h"

#include "core/nodes.h"
#include "platform/loop/app_context.h"

namespace shop {

void ExitQuestion::bind(platform::Binder& b) {
    b.field("panelquit", panelquit);
    b.action("outapp", [this] { outapp(); });
    b.action("stay", [this] { stay(); });
}

void ExitQuestion::update() {
    // show() and hide() accept null, so a scene without panelquit simply ignores the key.
    if (app().input().backPressed) show(panelquit);
}

void ExitQuestion::stay() { hide(panelquit); }

}  // namespace shop
