#pragma once
// Opens scenes by name. A switch asked for during a frame happens at the end of that
// frame: the old scene is destroyed with its behaviours and their tasks, then the new one
// is bound and awoken.
#include <memory>
#include <string>

#include "platform/scene/scene.h"

namespace platform {

class AppContext;

class SceneManager {
public:
    explicit SceneManager(AppContext& app) : app_(app) {}
    ~SceneManager();

    void open(const std::string& name);              // at the end of this frame
    void openInBackground(const std::string& name);  // the same here: loading is quick
    void reload();                                   // the current scene, afresh
    // Loads the named scene now, replacing the current one. Returns false (with a log
    // line and the old scene kept) when the scene cannot be loaded.
    bool loadNow(const std::string& name);
    // Applies a requested switch; the frame loop calls it last in a frame.
    void applyPending();
    // Destroys the current scene (the app is shutting down).
    void close() {
        pending_.clear();
        current_.reset();
    }

    Scene* current() const { return current_.get(); }
    bool switchPending() const { return !pending_.empty(); }
    const std::string& pending() const { return pending_; }
    const std::string& lastError() const { return lastError_; }

private:
    AppContext& app_;
    std::unique_ptr<Scene> current_;
    std::string pending_;
    std::string lastError_;
};

}  // namespace platform
