/*
 * Finds the node under a point by searching the layout from its last node to its first, then
 * climbs the parents to the nearest node that reacts to input. The point is tested in each node's
 * own space, so rotated and scaled nodes are hit by their true shape.
 */
#include "platform/render/hit_test.h"

#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform::render {

bool isTarget(const Node& n) {
    return n.get<Button>() || n.get<InputField>() || n.get<Toggle>() || n.get<Slider>() || n.get<ScrollView>();
}

// A node with several of these components answers for the first in this order.
bool targetInteractable(const Node& n) {
    if (auto* b = n.get<Button>()) return b->interactable;
    if (auto* f = n.get<InputField>()) return f->interactable;
    if (auto* t = n.get<Toggle>()) return t->interactable;
    if (auto* s = n.get<Slider>()) return s->interactable;
    return n.get<ScrollView>() != nullptr;
}

bool toLocal(const PlacedNode& p, Vec2 canvasPoint, Vec2& local) {
    // A node scaled to zero has no inverse and can't be hit.
    if (!p.world.invertible()) return false;
    local = p.world.inverse().apply(canvasPoint);
    return true;
}

Hit hitTest(const LayoutResult& layout, Vec2 point) {
    Hit hit;
    for (int i = static_cast<int>(layout.nodes.size()) - 1; i >= 0; --i) {
        const PlacedNode& p = layout.nodes[i];
        if (!p.blocksTaps || !p.visibleAt(point)) continue;
        const Node& n = *p.node;
        if (!isTarget(n) && !n.get<Image>()) continue;
        Vec2 local;
        if (!toLocal(p, point, local) || !p.local.contains(local)) continue;
        hit.caught = i;
        break;
    }
    // Doesn't run when nothing was caught, since caught is then -1.
    for (int i = hit.caught; i >= 0; i = layout.nodes[i].parent) {
        if (isTarget(*layout.nodes[i].node)) {
            hit.target = i;
            hit.interactable = layout.nodes[i].interactable && targetInteractable(*layout.nodes[i].node);
            break;
        }
    }
    return hit;
}

}  // namespace platform::render
