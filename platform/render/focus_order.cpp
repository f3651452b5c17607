#include "platform/render/focus_order.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/render/hit_test.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform::render {

namespace {

bool isControl(const Node& n) {
    if (auto* b = n.get<Button>()) return b->interactable;
    if (auto* f = n.get<InputField>()) return f->interactable;
    if (auto* t = n.get<Toggle>()) return t->interactable;
    if (auto* s = n.get<Slider>()) return s->interactable;
    return false;
}

bool within(const Node* n, const Node* ancestor) {
    for (; n; n = n->parent())
        if (n == ancestor) return true;
    return false;
}

// Rows of 40 canvas units: a label and a field beside it that are a little out of line
// still read as one row.
constexpr float kRow = 40;

// A place in reading order: row from the top, then from the right.
std::pair<long, float> readingKey(const PlacedNode& p) {
    return {static_cast<long>(std::floor(p.bounds.y / kRow)), -(p.bounds.x + p.bounds.w)};
}

// Whether a tap could reach `n` now: at its centre when that shows, else (scrolled out of
// sight) somewhere on the visible part of the innermost scroll view around it.
bool reachable(const Node& n, const LayoutResult& all, const LayoutResult& shown) {
    const PlacedNode* p = all.find(&n);
    if (!p || !p->interactable) return false;
    const Node* aim = &n;
    Vec2 at = p->center();
    if (!p->visibleAt(at)) {
        const Node* view = n.parent();
        while (view && !view->get<ScrollView>()) view = view->parent();
        const PlacedNode* v = view ? shown.find(view) : nullptr;
        if (!v) return false;
        aim = view;
        Rect r = v->clipped ? v->clip : kCanvas;
        // The view's own rect, inside what encloses it and the screen.
        float x0 = std::max({r.x, v->bounds.x, kCanvas.x}), y0 = std::max({r.y, v->bounds.y, kCanvas.y});
        float x1 = std::min({r.x + r.w, v->bounds.x + v->bounds.w, kCanvas.x + kCanvas.w});
        float y1 = std::min({r.y + r.h, v->bounds.y + v->bounds.h, kCanvas.y + kCanvas.h});
        if (x1 <= x0 || y1 <= y0) return false;
        at = {(x0 + x1) / 2, (y0 + y1) / 2};
    }
    // Off the screen (a closed drawer slid aside) is out of reach, whatever lies there.
    if (!kCanvas.contains(at)) return false;
    Hit hit = hitTest(shown, at);
    if (hit.caught < 0) return false;
    const Node* caught = shown.nodes[hit.caught].node;
    return aim == &n ? hit.targetNode(shown) == &n : within(caught, aim);
}

}  // namespace

std::vector<const Node*> focusOrder(const Node& root, const LayoutResult& shown) {
    LayoutOptions options;
    options.cullClipped = false;  // controls scrolled out of sight are on the way too
    LayoutResult all = computeLayout(root, kCanvas, options);
    struct Entry {
        const Node* node;
        std::vector<std::pair<long, float>> key;  // from the outermost scroll view in
    };
    std::vector<Entry> entries;
    for (const PlacedNode& p : all.nodes) {
        if (!isControl(*p.node) || !reachable(*p.node, all, shown)) continue;
        Entry e{p.node, {}};
        // A control inside another (a card's favourite mark) comes right after it.
        for (const Node* k = p.node; k; k = k->parent()) {
            if (k != p.node && !k->get<ScrollView>() && !isControl(*k)) continue;
            if (const PlacedNode* kp = all.find(k)) e.key.push_back(readingKey(*kp));
        }
        std::reverse(e.key.begin(), e.key.end());
        entries.push_back(std::move(e));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::vector<const Node*> out;
    out.reserve(entries.size());
    for (auto& e : entries) out.push_back(e.node);
    return out;
}

void scrollIntoView(Node& root, const Node& target) {
    LayoutOptions options;
    options.cullClipped = false;
    for (Node* view = target.parent(); view; view = view->parent()) {
        auto* sv = view->get<ScrollView>();
        if (!sv) continue;
        LayoutResult all = computeLayout(root, kCanvas, options);
        const PlacedNode* t = all.find(&target);
        const PlacedNode* v = all.find(view);
        if (!t || !v) return;
        // How far the content must move on screen for the target to lie inside the view.
        auto needed = [](float lo, float hi, float viewLo, float viewHi) -> float {
            if (hi - lo > viewHi - viewLo || lo < viewLo) return viewLo - lo;
            if (hi > viewHi) return viewHi - hi;
            return 0;
        };
        const Rect& tb = t->bounds;
        const Rect& vb = v->bounds;
        Vec2 move{sv->horizontal ? needed(tb.x, tb.x + tb.w, vb.x, vb.x + vb.w) : 0,
                  sv->vertical ? needed(tb.y, tb.y + tb.h, vb.y, vb.y + vb.h) : 0};
        if (move.x == 0 && move.y == 0) continue;
        // The content moves on screen by the offset's change times this sign, per axis.
        Vec2 sign = contentShift(*view, {1, 1});
        Vec2 next = clampOffset(scrollRangeOf(*view, v->local), sv->offset + Vec2{move.x * sign.x, move.y * sign.y});
        if (next == sv->offset) continue;
        sv->offset = next;
        sv->velocity = {};
        view->markScrolled();
    }
}

}  // namespace platform::render
