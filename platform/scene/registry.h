#pragma once
// Behaviour classes by name, so scene files can name them. The app fills one registry
// at start; nothing is registered through statics.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/node.h"

namespace platform {

class Behaviour;
class Settings;

class BehaviourRegistry {
public:
    using Factory = std::function<Behaviour&(Node&)>;
    template <class T>
    void add(const std::string& className) {
        factories_[className] = [](Node& n) -> Behaviour& { return n.add<T>(); };
    }
    void add(const std::string& className, Factory f) { factories_[className] = std::move(f); }
    bool has(const std::string& className) const { return factories_.count(className) != 0; }
    // Adds the behaviour to the node; null when the class is unknown.
    Behaviour* create(const std::string& className, Node& node) const {
        auto it = factories_.find(className);
        return it == factories_.end() ? nullptr : &it->second(node);
    }

    // Extra node components a scene file may hold under their own key ("view3d": {...}):
    // the reader adds the component to the node and throws std::runtime_error on bad data.
    // Files the data names are found under `assets` (the folder the scene's pictures come from).
    using ComponentReader = std::function<void(Node&, const nlohmann::json&, const std::filesystem::path& assets)>;
    void addComponent(const std::string& key, ComponentReader r) { readers_[key] = std::move(r); }
    const std::map<std::string, ComponentReader>& componentReaders() const { return readers_; }

    // The players ("video", "audio"; platform/media/players.h): read right after the
    // loader's own kinds and before the components above, in the order they were added,
    // with the app's settings at hand (a clip may be named by a setting).
    using PlayerReader = std::function<void(Node&, const nlohmann::json&, const Settings&)>;
    void addPlayer(const std::string& key, PlayerReader r) { players_.emplace_back(key, std::move(r)); }
    const std::vector<std::pair<std::string, PlayerReader>>& playerReaders() const { return players_; }

private:
    std::map<std::string, Factory> factories_;
    std::map<std::string, ComponentReader> readers_;
    std::vector<std::pair<std::string, PlayerReader>> players_;
};

}  // namespace platform
