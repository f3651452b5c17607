#pragma once
// One loaded scene: its node tree, its templates and its behaviours in scene order.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/node.h"

namespace platform {

class AppContext;
class Behaviour;
class SceneLoader;

class Scene {
public:
    Scene(std::string name, AppContext& app);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Node& root() { return *root_; }
    const Node& root() const { return *root_; }
    AppContext& app() const { return app_; }

    // Copies a template declared in the scene file into `parent` (at the end, or at
    // position `at`) and returns the copy. Behaviours inside it are bound and awoken.
    // Returns null, with a log line, for an unknown template.
    Node* instantiate(std::string_view templateName, Node& parent, int at = -1);
    bool hasTemplate(std::string_view templateName) const;

    // The scene's behaviours in scene order (tree order, then order on the node).
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }
    Behaviour* behaviourByClass(std::string_view className) const;
    template <class T>
    T* find() const {
        for (auto* b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b)) return t;
        return nullptr;
    }

    // Node addressed by names from the root ("canvas/tabs/home"), or null.
    Node* findNode(std::string_view path) const;

    // Components that move on with time (animators, video players), kept as they join and
    // leave the tree so the frame loop need not walk it.
    const std::vector<Component*>& timed() const { return timed_; }
    bool isTimed(const Component* c) const;

    // Frees the subtrees destroyed since the last call; the frame loop calls it where no
    // behaviour code is running (the end of a frame, after a step between frames).
    void freeDestroyed() { graveyard_.clear(); }

    // Changes to anything drawn bump the revision; the renderer compares it.
    std::uint64_t revision() const { return revision_; }
    void bump() { ++revision_; }

private:
    friend class SceneLoader;
    friend class Node;
    friend class Behaviour;
    void registerBehaviour(Behaviour* b);
    void unregisterBehaviour(Behaviour* b);
    void trackTimed(Component* c);
    void untrackTimed(Component* c);
    void bury(std::unique_ptr<Node> n) { graveyard_.push_back(std::move(n)); }

    std::string name_;
    AppContext& app_;
    std::unique_ptr<Node> root_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Component*> timed_;
    // Shared and immutable: an instantiation holds its template while a file it includes
    // may register a template of the same name anew.
    std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> templates_;
    std::string sourceFile_;
    // What a scene from a content bundle came from, kept while the scene is shown, so
    // its behaviours can still take the bundle's files when they wake.
    std::shared_ptr<const void> sourceHolder_;
    std::uint64_t revision_ = 1;
    std::vector<std::unique_ptr<Node>> graveyard_;
};

}  // namespace platform
