#pragma once
// Builds scenes from scene files (JSON with comments): the node tree and its components,
// included files, templates, behaviours with their bound fields, and button taps bound
// to "Class.action" or "Class.action(argument)".
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/scene/scene.h"

namespace platform {

class AppContext;

struct SceneLoadResult {
    std::unique_ptr<Scene> scene;
    std::string error;  // names the file and the path or field at fault
};

class SceneLoader {
public:
    explicit SceneLoader(AppContext& app) : app_(app) {}

    // The scene file of a scene name, from assets/scenes/index.json.
    std::filesystem::path fileFor(const std::string& sceneName, std::string& error) const;
    // Reads, builds and binds a scene; behaviours are not awoken yet.
    SceneLoadResult load(const std::string& sceneName);
    SceneLoadResult loadFile(const std::string& sceneName, const std::filesystem::path& file);
    // A scene already read; `file` names where it came from, in errors.
    SceneLoadResult loadJson(const std::string& sceneName, const nlohmann::json& j, const std::filesystem::path& file);

    // Builds a template copy under `parent` and binds it (used by Scene::instantiate).
    Node* instantiate(Scene& scene, const nlohmann::json& node, Node& parent, int at, std::string& error);

    // Calls awake on every behaviour of a subtree that is shown.
    static void awakeAll(Node& root);

private:
    struct Pending;
    std::unique_ptr<Node> build(Scene& scene, const nlohmann::json& j, const std::filesystem::path& dir, Pending& p,
                                const std::string& where, int depth);
    bool bindAll(Scene& scene, Node& base, Pending& p, std::string& error);
    // `j` itself, or `j` merged over the file it includes, kept in `expanded`.
    const nlohmann::json& expandIncludes(const nlohmann::json& j, const std::filesystem::path& dir, Scene& scene,
                                         std::string& error, nlohmann::json& expanded, int depth);

    AppContext& app_;
};

// Reads a JSON file that may hold comments; on failure `error` says why.
nlohmann::json readJsonFile(const std::filesystem::path& file, std::string& error);

}  // namespace platform
