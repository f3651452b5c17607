/*
 * Owns a scene's root node and keeps plain-pointer lists of its behaviours and timed components,
 * which nodes and the loader update through the private register and track calls. Templates are
 * copied into the tree by a SceneLoader.
 */
#include "platform/scene/scene.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_loader.h"

namespace platform {

Scene::Scene(std::string name, AppContext& app) : name_(std::move(name)), app_(app), root_(std::make_unique<Node>()) {
    // Anchors 0 to 1 with no extra size make the root fill its parent rect: in one 400 wide,
    // resolve() gives 400 - 0 + 0.
    root_->setSceneRecursive(this);
    root_->rect.anchorMin = {0, 0};
    root_->rect.anchorMax = {1, 1};
    root_->rect.sizeDelta = {0, 0};
}

Scene::~Scene() {
    // Behaviours stop their tasks and hear onDestroy while the tree is still whole. What
    // they destroy meanwhile only leaves the list when it is freed, below.
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (!b->destroyed_) {
            b->destroyed_ = true;
            b->stopAllTasks();
            b->onDestroy();
        }
    }
    // Done here and not left to the members: root_ is declared before the lists, so it would die
    // after them, while ~Node() still calls unregisterBehaviour() and untrackTimed().
    root_.reset();
    graveyard_.clear();
}

bool Scene::hasTemplate(std::string_view templateName) const { return templates_.find(templateName) != templates_.end(); }

Node* Scene::instantiate(std::string_view templateName, Node& parent, int at) {
    auto it = templates_.find(templateName);
    if (it == templates_.end()) {
        spdlog::error("scene {}: no template named {}", name_, templateName);
        return nullptr;
    }
    const std::shared_ptr<const nlohmann::json> held = it->second;
    SceneLoader loader(app_);
    std::string error;
    Node* n = loader.instantiate(*this, *held, parent, at, error);
    if (!n) spdlog::error("scene {}: template {}: {}", name_, templateName, error);
    return n;
}

Behaviour* Scene::behaviourByClass(std::string_view className) const {
    for (auto* b : behaviours_)
        if (b->className() == className) return b;
    return nullptr;
}

Node* Scene::findNode(std::string_view path) const { return root_->find(path); }

void Scene::registerBehaviour(Behaviour* b) {
    b->scene_ = this;
    behaviours_.push_back(b);
}

// A behaviour that was never registered is simply not found, which ~Node() relies on after a
// failed load.
void Scene::unregisterBehaviour(Behaviour* b) {
    behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), b), behaviours_.end());
}

bool Scene::isTimed(const Component* c) const { return std::find(timed_.begin(), timed_.end(), c) != timed_.end(); }

void Scene::trackTimed(Component* c) {
    // The check keeps a component from being listed twice.
    if (!isTimed(c)) timed_.push_back(c);
}

void Scene::untrackTimed(Component* c) { timed_.erase(std::remove(timed_.begin(), timed_.end(), c), timed_.end()); }

}  // namespace platform
