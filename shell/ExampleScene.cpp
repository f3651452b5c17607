#include "shell/ExampleScene.h"

#include "core/stand_in.h"

namespace shop {

void ExampleScene::bind(platform::Binder& b) {
    b.action("OnRefreshCallback", [this] { OnRefreshCallback(); });
}

void ExampleScene::OnRefreshCallback() { notBuiltYet("ExampleScene", "OnRefreshCallback"); }

}  // namespace shop
