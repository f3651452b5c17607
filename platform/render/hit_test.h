#pragma once
// Which node a finger lands on. Pictures and targets catch a finger; the catch goes to
// the nearest target at or above the caught node, so a tap on a button's icon taps it and
// a tap on a panel's backdrop taps nothing underneath.
#include "platform/render/layout.h"

namespace platform::render {

// Nodes that react to fingers: buttons, input fields, toggles, sliders, scroll views.
bool isTarget(const Node& n);
// Whether the node's own target component accepts input (scroll views always do).
bool targetInteractable(const Node& n);

struct Hit {
    int caught = -1;          // index in the layout of the topmost node under the point
    int target = -1;          // index of the target that receives it, or -1
    bool interactable = false;

    const Node* targetNode(const LayoutResult& l) const { return target >= 0 ? l.nodes[target].node : nullptr; }
};

// `point` in canvas coordinates. Opacity groups that let taps through hide their subtree
// from the search; groups that are not interactable keep catching taps but disable them.
Hit hitTest(const LayoutResult& layout, Vec2 point);

// The point inside a placed node's own rect space, or false when it cannot be mapped.
bool toLocal(const PlacedNode& p, Vec2 canvasPoint, Vec2& local);

}  // namespace platform::render
