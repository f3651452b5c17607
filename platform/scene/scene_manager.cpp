#include "platform/scene/scene_manager.h"

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"
#include "platform/scene/scene_loader.h"

namespace platform {

SceneManager::~SceneManager() { current_.reset(); }

void SceneManager::open(const std::string& name) { pending_ = name; }
void SceneManager::openInBackground(const std::string& name) { pending_ = name; }
void SceneManager::reload() {
    if (current_) pending_ = current_->name();
}

bool SceneManager::loadNow(const std::string& name) {
    SceneLoader loader(app_);
    auto result = loader.load(name);
    if (!result.scene) {
        lastError_ = result.error;
        spdlog::error("cannot open scene \"{}\": {}", name, result.error);
        return false;
    }
    // The old scene goes first, so its behaviours' last writes land before the new
    // scene's behaviours wake up and read.
    current_.reset();
    current_ = std::move(result.scene);
    lastError_.clear();
    spdlog::info("scene \"{}\" opened", name);
    SceneLoader::awakeAll(current_->root());
    return true;
}

void SceneManager::applyPending() {
    if (pending_.empty()) return;
    std::string name = std::move(pending_);
    pending_.clear();
    loadNow(name);
}

}  // namespace platform
