#pragma once
// The scene graph: a node has a name, an active flag, ordered children it owns, a rect
// transform and components. Everything outside the tree holds plain pointers that stay
// valid while the scene lives.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/geometry.h"

namespace platform {

class Scene;

class Node {
public:
    explicit Node(std::string name = {});
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    bool activeSelf() const { return active_; }
    void setActive(bool on);
    // Active with every parent active.
    bool shown() const;

    Node* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    Node* child(std::size_t k) const { return k < children_.size() ? children_[k].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    int indexInParent() const;

    Node& addChild(std::unique_ptr<Node> n, int at = -1);
    std::unique_ptr<Node> detach(Node& c);
    // Destroys a child with its components. It leaves the tree at once and its behaviours
    // stop their tasks and hear onDestroy() at once; the memory goes at the end of the
    // frame, so code still running in this frame may keep using what it points to.
    void destroyChild(Node& c);
    void destroyChildren();
    // Destroyed and waiting for the end of the frame.
    bool retired() const { return retired_; }

    // Element path by position, "1/0/2".
    Node* at(std::string_view positions) const;
    // Path by names from this node; a segment that names no child but is all digits is
    // taken as a position.
    Node* find(std::string_view path) const;
    // Names from the scene root down to this node, "canvas/tabs/home".
    std::string path() const;

    RectTransform rect;

    template <class T, class... A>
    T& add(A&&... a) {
        auto c = std::make_unique<T>(std::forward<A>(a)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* getInChildren() const {
        if (auto* t = get<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    Scene* scene() const { return scene_; }
    void setSceneRecursive(Scene* s);

    // Says that something visible in this subtree changed (this node's fields, its
    // components, or anything below it written directly): the scene's revision moves, and
    // the whole subtree is laid out and compared again. Call it on the node written or on
    // an ancestor of it.
    void markDirty();
    // Says that only the offset of this node's scroll view changed: what lies under its
    // content is laid out again only if the content lands somewhere else.
    void markScrolled();

    // Change stamps, from one counter for the whole process: `selfStamp` moves with
    // markDirty() on this node, `treeStamp` with any mark in its subtree. A layout taken at
    // stamp S may keep a subtree whose treeStamp is not above S.
    std::uint64_t selfStamp() const { return selfStamp_; }
    std::uint64_t treeStamp() const { return treeStamp_; }
    static std::uint64_t currentStamp();

private:
    void attach(std::unique_ptr<Component> c);
    // Marks the subtree destroyed (children first) and hands it to the scene to free.
    static void retire(std::unique_ptr<Node> n);
    void retireTree();
    void stampUp(std::uint64_t stamp);

    std::string name_;
    bool active_ = true;
    bool retired_ = false;
    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::uint64_t selfStamp_ = 0, treeStamp_ = 0;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace platform
