/*
 * Builds, changes and takes apart the node tree that a Scene owns. Adding, detaching or destroying
 * children calls markDirty(), which stamps the node and its ancestors and bumps the scene's
 * revision, so layout can keep subtrees whose stamps are old. Destruction has two steps:
 * retireTree() runs the behaviours' destroy hooks at once, then the scene's graveyard holds the
 * memory until the end of the frame.
 */
#include "platform/scene/node.h"

#include <atomic>
#include <charconv>

#include "platform/scene/behaviour.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

namespace platform {

namespace {
// Relaxed is enough: a tree is only changed and laid out on one thread at a time; the
// counter is shared so that stamps of different trees never need comparing.
std::atomic<std::uint64_t> stampCounter{0};
// Stamps start at 1: fetch_add returns the old count, so the first call gives 0 + 1.
std::uint64_t nextStamp() { return stampCounter.fetch_add(1, std::memory_order_relaxed) + 1; }
}  // namespace

// A new node counts as changed, so a layout that held a freed node at the same address
// never mistakes it for the old one.
Node::Node(std::string name) : name_(std::move(name)), selfStamp_(nextStamp()), treeStamp_(selfStamp_) {}

// The last stamp handed out. A layout that notes 7 here must redo a subtree once its treeStamp
// reads 8.
std::uint64_t Node::currentStamp() { return stampCounter.load(std::memory_order_relaxed); }

Node::~Node() {
    // Children first, then this node's behaviours hear destroy before their data goes.
    children_.clear();
    for (auto& c : components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
            // retireTree() or ~Scene() may have run the hook already; the flag keeps onDestroy()
            // to one call.
            if (!b->destroyed_) {
                b->destroyed_ = true;
                b->stopAllTasks();
                b->onDestroy();
            }
            if (scene_) scene_->unregisterBehaviour(b);
        }
    // The scene's timed list holds plain pointers, so they must leave it before
    // components_.clear() frees their targets.
    if (scene_)
        for (auto& c : components_)
            if (c->processesFrames()) scene_->untrackTimed(c.get());
    components_.clear();
}

void Node::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    markDirty();
}

bool Node::shown() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active_) return false;
    return true;
}

int Node::indexInParent() const {
    if (!parent_) return -1;
    for (std::size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return static_cast<int>(i);
    return -1;
}

// A negative `at`, or one at or past the end, appends.
Node& Node::addChild(std::unique_ptr<Node> n, int at) {
    Node& ref = *n;
    n->parent_ = this;
    n->setSceneRecursive(scene_);
    if (at < 0 || static_cast<std::size_t>(at) >= children_.size())
        children_.push_back(std::move(n));
    else
        children_.insert(children_.begin() + at, std::move(n));
    markDirty();
    return ref;
}

// Hands ownership to the caller, or returns null when `c` is not a direct child. The subtree keeps
// its scene_ pointer, which retire() needs to reach the graveyard.
std::unique_ptr<Node> Node::detach(Node& c) {
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == &c) {
            auto out = std::move(*it);
            children_.erase(it);
            out->parent_ = nullptr;
            markDirty();
            return out;
        }
    return nullptr;
}

void Node::destroyChild(Node& c) { retire(detach(c)); }

void Node::destroyChildren() {
    // Detach first so that code run by destroy hooks never sees half-removed siblings.
    auto old = std::move(children_);
    children_.clear();
    markDirty();
    for (auto& child : old) {
        child->parent_ = nullptr;
        retire(std::move(child));
    }
}

void Node::retire(std::unique_ptr<Node> n) {
    if (!n) return;
    n->retireTree();
    Scene* scene = n->scene_;
    if (scene) scene->bury(std::move(n));  // freed at the end of the frame
}

// Hooks run from the leaves up: a parent's onDestroy() comes after those of its children.
void Node::retireTree() {
    retired_ = true;
    for (auto& child : children_) child->retireTree();
    for (auto& c : components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->destroyed_) {
            b->destroyed_ = true;
            b->stopAllTasks();
            b->onDestroy();
        }
}

static bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

static std::size_t toIndex(std::string_view s) {
    std::size_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

Node* Node::at(std::string_view positions) const {
    const Node* n = this;
    while (!positions.empty()) {
        auto slash = positions.find('/');
        auto seg = positions.substr(0, slash);
        if (!allDigits(seg)) return nullptr;
        n = n->child(toIndex(seg));
        if (!n) return nullptr;
        if (slash == std::string_view::npos) break;
        positions.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(n);
}

Node* Node::find(std::string_view path) const {
    const Node* n = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto seg = path.substr(0, slash);
        const Node* next = nullptr;
        // The first child of that name wins, and a name beats a position: "2" finds a child named
        // 2 before it can mean the third child.
        for (auto& c : n->children_)
            if (c->name_ == seg) {
                next = c.get();
                break;
            }
        if (!next && allDigits(seg)) next = n->child(toIndex(seg));
        if (!next) return nullptr;
        n = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(n);
}

std::string Node::path() const {
    std::string out;
    for (const Node* n = this; n && n->parent_; n = n->parent_)
        out = out.empty() ? n->name_ : n->name_ + "/" + out;
    return out;
}

// Components attached while the node had no scene get listed here, when the subtree joins one.
// With an unchanged scene the timed list is left alone.
void Node::setSceneRecursive(Scene* s) {
    if (s != scene_)
        for (auto& c : components_)
            if (c->processesFrames()) {
                if (scene_) scene_->untrackTimed(c.get());
                if (s) s->trackTimed(c.get());
            }
    scene_ = s;
    for (auto& c : children_) c->setSceneRecursive(s);
}

void Node::stampUp(std::uint64_t stamp) {
    for (Node* n = this; n; n = n->parent_) n->treeStamp_ = stamp;
}

void Node::markDirty() {
    selfStamp_ = nextStamp();
    stampUp(selfStamp_);
    if (scene_) scene_->bump();
}

// selfStamp_ stays as it was; only the treeStamp_ of this node and its ancestors moves, which is
// how a scroll differs from markDirty().
void Node::markScrolled() {
    stampUp(nextStamp());
    if (scene_) scene_->bump();
}

void Node::attach(std::unique_ptr<Component> c) {
    c->node_ = this;
    if (scene_ && c->processesFrames()) scene_->trackTimed(c.get());
    components_.push_back(std::move(c));
    markDirty();
}

}  // namespace platform
