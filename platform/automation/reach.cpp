#include "platform/automation/reach.h"

#include "platform/render/hit_test.h"
#include "platform/render/layout.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform::automation {

namespace {

using render::LayoutResult;
using render::PlacedNode;

// Every shown node with its place, those scrolled out of sight included.
LayoutResult fullLayout(const Node& root) {
    render::LayoutOptions o;
    o.cullClipped = false;
    return render::computeLayout(root, render::kCanvas, o);
}

bool within(const Node* n, const Node* ancestor) {
    for (; n; n = n->parent())
        if (n == ancestor) return true;
    return false;
}

// The innermost scroll view around `p` whose viewport leaves `point` out.
const PlacedNode* clippingView(const LayoutResult& l, const PlacedNode& p, Vec2 point) {
    for (int i = p.parent; i >= 0; i = l.nodes[i].parent) {
        const PlacedNode& up = l.nodes[i];
        if (up.node->get<ScrollView>() && !up.bounds.contains(point)) return &up;
    }
    return nullptr;
}

const Node* nearestTarget(const Node* n) {
    for (; n; n = n->parent())
        if (render::isTarget(*n)) return n;
    return nullptr;
}

// Where the target's centre lands, and the scroll view that hides it, if one does.
struct Placement {
    LayoutResult layout;
    const PlacedNode* placed = nullptr;
    const PlacedNode* hiddenBy = nullptr;
};

Placement placementOf(const Node& root, const Node& target) {
    Placement out{fullLayout(root)};
    out.placed = out.layout.find(&target);
    if (out.placed) out.hiddenBy = clippingView(out.layout, *out.placed, out.placed->center());
    return out;
}

}  // namespace

Reach tapReach(Node& root, Node& target, const std::string& name) {
    Reach r;
    Placement where = placementOf(root, target);
    const LayoutResult& l = where.layout;
    if (!where.placed) {
        r.error = name + " is not shown";
        return r;
    }
    r.at = where.placed->center();
    if (where.hiddenBy) {
        r.error = name + " is outside the visible part of " + where.hiddenBy->node->path() + "; scrollto it first";
        return r;
    }
    if (!render::kCanvas.contains(r.at)) {
        r.error = name + " has its centre off the screen";
        return r;
    }
    render::Hit hit = render::hitTest(l, r.at);
    const Node* caught = hit.caught >= 0 ? l.nodes[hit.caught].node : nullptr;
    // The finger reaches the node when it lands on it or inside it, or on the control the
    // node belongs to (a button's label).
    bool reaches = !caught || within(caught, &target) ||
                   (hit.target >= 0 && hit.targetNode(l) == nearestTarget(&target));
    if (!reaches) {
        r.error = name + " is covered by " + caught->path() + " at its centre";
        return r;
    }
    r.ok = true;
    return r;
}

Reach scrollIntoView(Node& root, Node& target, const std::string& name) {
    // Innermost first: moving an outer view carries the inner ones along.
    std::vector<Node*> views;
    for (Node* n = target.parent(); n; n = n->parent())
        if (n->get<ScrollView>()) views.push_back(n);
    for (Node* view : views) {
        LayoutResult l = fullLayout(root);
        const PlacedNode* p = l.find(&target);
        const PlacedNode* v = l.find(view);
        if (!p || !v) break;
        Vec2 c, mid;
        if (!render::toLocal(*v, p->center(), c)) continue;
        mid = v->local.center();
        auto* sv = view->get<ScrollView>();
        Vec2 sign = render::contentShift(*view, {1, 1});
        Vec2 next = sv->offset;
        // Offsets move the content against the sign of contentShift; bring the centre to
        // the middle of the viewport, as far as the content allows.
        if (sv->vertical) next.y += (c.y - mid.y) * -sign.y;
        if (sv->horizontal) next.x += (c.x - mid.x) * -sign.x;
        next = render::clampOffset(render::scrollRangeOf(*view, v->local), next);
        sv->velocity = {};
        if (next != sv->offset) {
            sv->offset = next;
            view->markDirty();
        }
    }
    Reach r;
    Placement where = placementOf(root, target);
    if (!where.placed) {
        r.error = name + " is not shown";
        return r;
    }
    r.at = where.placed->center();
    if (where.hiddenBy) {
        r.error = name + " cannot be scrolled into " + where.hiddenBy->node->path();
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace platform::automation
