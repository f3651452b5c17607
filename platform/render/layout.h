#pragma once
// The layout pass: where every shown node lands on the reference canvas. Pure (reads the
// tree, writes nothing) so drawing, hit testing and tools all share one answer.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/render/affine.h"
#include "platform/scene/geometry.h"

namespace platform {
class Node;
struct ScrollView;
}  // namespace platform

namespace platform::render {

// The portrait reference canvas every scene is authored for.
inline constexpr Rect kCanvas{0, 0, 1440, 2560};

struct PlacedNode {
    const Node* node = nullptr;
    int parent = -1;          // index into LayoutResult::nodes; -1 for the root
    const Node* before = nullptr;  // the shown sibling drawn just before, for stacking order
    Rect local;               // the node's rect in its own space (its parent's space before
                              // the node's scale and rotation); children resolve against it
    Affine world;             // own space -> canvas
    Rect bounds;              // canvas-space bounding box of `local`
    bool clipped = false;     // inside a scroll viewport
    Rect clip;                // canvas-space visible area when clipped
    float alpha = 1;          // product of the opacity groups on the way down
    bool interactable = true; // no opacity group above says otherwise
    bool blocksTaps = true;   // every opacity group above lets taps land here

    // The point where taps land when a tool aims at the node: its centre on the canvas.
    Vec2 center() const { return world.apply(local.center()); }
    bool visibleAt(Vec2 canvasPoint) const { return !clipped || clip.contains(canvasPoint); }
};

class LayoutBuilder;

class LayoutResult {
public:
    // Shown nodes in drawing order (parents before children, earlier siblings first).
    std::vector<PlacedNode> nodes;

    const PlacedNode* find(const Node* n) const {
        int i = indexOf(n);
        return i < 0 ? nullptr : &nodes[i];
    }
    void reindex();
    int indexOf(const Node* n) const;

    // Node::currentStamp() when the layout was taken.
    std::uint64_t stamp = 0;
    // Nodes placed afresh; the others were copied from the previous layout.
    int placed = 0;
    // For node i: its index in the layout given as `LayoutOptions::previous` when its
    // whole subtree was copied from there unchanged, else -1.
    int reusedFrom(std::size_t i) const { return i < memo_.size() ? memo_[i].from : -1; }
    // One past the last node of node i's subtree.
    int subtreeEnd(std::size_t i) const;
    // Every node sits where it sat in the previous layout, placed the same, and none was
    // marked changed since: nothing about the picture can differ.
    bool sameAsPrevious() const { return same_; }

private:
    friend class LayoutBuilder;
    // What a node was placed from, to tell whether it can be copied next time.
    struct Memo {
        Rect given;    // the rect its parent gave it
        Affine slide;  // a scroll view's offset applied to it
        int end = 0;   // one past its last descendant
        int from = -1;
    };
    std::vector<Memo> memo_;
    // Node addresses with their index, sorted by address: built once per layout without
    // an allocation per node.
    std::vector<std::pair<const Node*, int>> index_;
    bool same_ = false;
};

struct LayoutOptions {
    // Leave out whole subtrees that lie outside the scroll viewport holding them: a long
    // list then costs what shows. Tools that need the place of a hidden node turn it off.
    bool cullClipped = true;
    // Output pixels per canvas unit. When set, scroll offsets move content by whole
    // output pixels, so a scrolled frame can reuse what was drawn before.
    float pixelScale = 0;
    // The last layout of the same tree with the same options and canvas: subtrees nothing
    // marked since (Node::treeStamp) and placed as before are copied from it.
    const LayoutResult* previous = nullptr;
};

// Lays out the tree under `root`, which covers `canvas` whatever its own rect says.
LayoutResult computeLayout(const Node& root, const Rect& canvas = kCanvas, const LayoutOptions& options = {});

// Whether two canvas rects share any point (touching edges count, so empty rects on a
// boundary are kept).
inline bool touches(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

// The size a node takes when placed in `parentRect`, after layout groups that fit their
// content have grown it.
Vec2 measure(const Node& node, const Rect& parentRect);

// Allowed scroll offsets along each axis for a scroll view whose viewport is `viewport`
// and whose content, at rest, is `content` (both in the scroll view's own space).
struct ScrollRange {
    Vec2 min{}, max{};
};
ScrollRange scrollRange(const Node& scrollNode, const Rect& viewport, const Rect& content);
Vec2 clampOffset(const ScrollRange& range, Vec2 offset);
// The same for a scroll view laid out with `viewport` as its own rect: its first child,
// measured and placed at rest, is the content.
ScrollRange scrollRangeOf(const Node& scrollNode, const Rect& viewport);

// The displacement of a scroll view's content for a given offset. Vertical offsets move
// the content up; horizontal ones follow the reading direction of the content (right to
// left unless its layout is reversed), so offset 0 always shows the start of the row.
Vec2 contentShift(const Node& scrollNode, Vec2 offset);

}  // namespace platform::render
