/*
 * Passes a behaviour's task calls to the app's scheduler with the behaviour itself as owner, and
 * looks up the nodes and actions that binding stored in it. While scene_ is null, starting a task
 * gives an empty handle, stopping does nothing and isRunning answers false. The accessors scene(),
 * app() and prefs() need scene_ to be set.
 */
#include "platform/scene/behaviour.h"

#include "platform/loop/app_context.h"
#include "platform/scene/scene.h"

namespace platform {

Behaviour::~Behaviour() = default;

Scene& Behaviour::scene() const { return *scene_; }
AppContext& Behaviour::app() const { return scene_->app(); }
PrefStore& Behaviour::prefs() const { return scene_->app().prefs(); }

TaskHandle Behaviour::startTask(std::string name, Task task) {
    // Once destroyed_ is set, no new task can begin on this behaviour.
    if (destroyed_ || !scene_) return {};
    return app().scheduler().start(this, std::move(name), std::move(task));
}

void Behaviour::stopTask(TaskHandle h) {
    if (scene_) app().scheduler().stop(h);
}

void Behaviour::stopTask(std::string_view name) {
    if (scene_) app().scheduler().stopNamed(this, name);
}

void Behaviour::stopAllTasks() {
    if (scene_) app().scheduler().stopOwned(this);
}

bool Behaviour::isRunning(TaskHandle h) const { return scene_ && scene_->app().scheduler().running(h); }

bool Behaviour::isRunning(std::string_view name) const {
    return scene_ && scene_->app().scheduler().runningNamed(this, name);
}

Node* Behaviour::fieldNode(std::string_view field) const {
    // The first match wins, so entries appended by adoptFieldNodes() don't hide this behaviour's
    // own.
    for (auto& [name, node] : boundNodes_)
        if (name == field) return node;
    return nullptr;
}

bool Behaviour::invoke(const std::string& action, const std::string& arg) {
    auto it = actions_.find(action);
    if (it == actions_.end()) return false;
    it->second(arg);  // a behaviour destroyed by its own action lives to the end of the frame
    return true;
}

}  // namespace platform
