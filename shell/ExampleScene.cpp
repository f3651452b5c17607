#include "shell/ExampleScene.h"

#include "core/nodes.h"
#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/widgets/pull_refresh.h"

namespace shop {

void ExampleScene::bind(platform::Binder& b) {
    b.field("notconnection", notconnection);
    b.field("lists", lists, platform::Binder::Optional);
    b.action("RefreshItems", [this] { RefreshItems(); });
    b.action("OnRefreshCallback", [this] { OnRefreshCallback(); });
    b.action("callagain", [this] { callagain(); });
}

void ExampleScene::start() {
    for (auto* list : lists) {
        auto* pull = list ? list->get<platform::widgets::PullToRefresh>() : nullptr;
        if (!pull) continue;
        pull->onRefresh.push_back([this, pull] {
            // The list that was pulled is the one whose refreshing ends.
            refreshEnded = [pull] { pull->endRefreshing(); };
            RefreshItems();
        });
    }
}

void ExampleScene::RefreshItems() { startTask("RefreshItems", refreshItems()); }

platform::Task ExampleScene::refreshItems() {
    OnRefreshCallback();
    // The list's spinner stays up a moment so the pull reads as done.
    co_await platform::seconds(1.5);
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
