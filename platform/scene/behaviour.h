#pragma once
// A behaviour is a component with life-cycle hooks that owns coroutine tasks and
// declares, in bind(), the fields and actions its scene file wires up.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/task.h"
#include "platform/scene/component.h"

namespace platform {

class AppContext;
class Binder;
class Scene;
class PrefStore;

class Behaviour : public Component {
public:
    ~Behaviour() override;

    // Declares fields and actions; called once when the scene file is bound.
    virtual void bind(Binder&) {}
    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDestroy() {}

    const std::string& className() const { return className_; }
    Scene& scene() const;
    AppContext& app() const;
    PrefStore& prefs() const;

    // Starts a task: it runs at once up to its first wait, then the frame loop resumes it.
    TaskHandle startTask(std::string name, Task task);
    void stopTask(TaskHandle h);
    void stopTask(std::string_view name);  // every running task of that name
    void stopAllTasks();
    bool isRunning(TaskHandle h) const;
    bool isRunning(std::string_view name) const;

    // The node bound to a named field in the scene file, for tools (automation).
    Node* fieldNode(std::string_view field) const;
    // Takes over the bound fields of a behaviour that holds them on this one's behalf,
    // so tools find them under this behaviour's class too.
    void adoptFieldNodes(const Behaviour& holder) {
        boundNodes_.insert(boundNodes_.end(), holder.boundNodes_.begin(), holder.boundNodes_.end());
    }

    bool started() const { return started_; }

    // Runs an action declared in bind(); false when there is none of that name.
    bool invoke(const std::string& action, const std::string& arg = {});
    bool hasAction(const std::string& action) const { return actions_.count(action) != 0; }

private:
    friend class SceneLoader;
    friend class Scene;
    friend class AppContext;
    friend class Binder;
    friend class Node;
    std::string className_;
    Scene* scene_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    std::vector<std::pair<std::string, Node*>> boundNodes_;
    std::map<std::string, std::function<void(const std::string&)>> actions_;
};

}  // namespace platform
