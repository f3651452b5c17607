/*
 * Ties a network check to one notice node: a list refresh can only raise the notice, while the
 * notice's retry hides it again and opens "main" if the network is reachable.
 */
#include "shell/ExampleScene.h"

#include "core/nodes.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"

namespace shop {

void ExampleScene::bind(platform::Binder& b) {
    b.field("notconnection", notconnection);
    b.action("RefreshItems", [this] { RefreshItems(); });
    b.action("OnRefreshCallback", [this] { OnRefreshCallback(); });
    b.action("callagain", [this] { callagain(); });
}

void ExampleScene::RefreshItems() { startTask("RefreshItems", refreshItems()); }

platform::Task ExampleScene::refreshItems() {
    OnRefreshCallback();
    // The list's spinner stays up a moment so the pull reads as done.
    co_await platform::seconds(1.5);
    // An empty std::function throws when called, so a refresh raised without the control's hook
    // ends quietly here.
    if (refreshEnded) refreshEnded();
}

void ExampleScene::OnRefreshCallback() {
    if (!app().network().reachable()) setShown(notconnection, true);
}

void ExampleScene::callagain() {
    setShown(notconnection, false);
    if (app().network().reachable())
        app().scenes().open("main");
    else
        setShown(notconnection, true);
}

}  // namespace shop
