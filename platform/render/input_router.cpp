#include "platform/render/input_router.h"

#include <algorithm>
#include <cmath>

#include "platform/render/focus_order.h"
#include "platform/scene/drag.h"
#include "platform/scene/keyboard_focus.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

namespace platform::render {

namespace {

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Offsets grow against the content's movement on screen; see contentShift.
Vec2 offsetSign(const Node& scrollNode) { return contentShift(scrollNode, {1, 1}); }

// The range a scroll view's offset may take, where the layout put the view.
ScrollRange rangeFor(const LayoutResult& layout, const Node& scrollNode) {
    const PlacedNode* sp = layout.find(&scrollNode);
    return sp ? scrollRangeOf(scrollNode, sp->local) : ScrollRange{};
}

// Text without a letter of either kind, including empty text, counts as left to right. Digits and
// spaces are passed over, so "12 سلام" is right to left and "12 OK" is not.
bool startsRightToLeft(const std::string& s) {
    // The first letter decides, as Pango's automatic direction does.
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Stays 0, which matches neither test below, for four-byte characters and for sequences
        // cut off by the end of the string. Two-byte example: D8 B3 gives (0x18 << 6) | 0x33 =
        // 0x633, an Arabic letter.
        char32_t cp = 0;
        int len = 1;
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6 && i + 1 < s.size()) cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F), len = 2;
        else if ((c >> 4) == 14 && i + 2 < s.size())
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F), len = 3;
        else len = (c >> 3) == 30 ? 4 : 1;
        i += len;
        if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) return false;
        // Both sets of digits inside the Arabic block are left out, so a number in front does not
        // settle the direction.
        if ((cp >= 0x0600 && cp <= 0x06FF && !(cp >= 0x06F0 && cp <= 0x06F9) && !(cp >= 0x0660 && cp <= 0x0669)) ||
            (cp >= 0xFB50 && cp <= 0xFEFF))
            return true;
    }
    return false;
}

}  // namespace

// Walks up to the topmost node and then reverses, so the third child of the root's first child is
// stored as {0, 2}. The root itself has an empty path; null gives an empty reference.
NodeRef NodeRef::of(const Node* n) {
    NodeRef r;
    r.ptr_ = n;
    for (const Node* k = n; k && k->parent(); k = k->parent()) r.path_.push_back(k->indexInParent());
    std::reverse(r.path_.begin(), r.path_.end());
    return r;
}

// ptr_ is compared but not dereferenced, so a reference to a node that has since been deleted can
// still be tried. `root` must be the top of the tree that of() climbed, or the path starts in the
// wrong place.
Node* NodeRef::resolve(Node& root) const {
    if (!ptr_) return nullptr;
    Node* n = &root;
    for (int k : path_) {
        // A negative index cast to size_t would become a huge one.
        n = k >= 0 ? n->child(static_cast<std::size_t>(k)) : nullptr;
        if (!n) return nullptr;
    }
    return n == ptr_ ? n : nullptr;
}

// Touch positions and the touch count stay, since a finger at rest is still down in a frame
// without events.
void InputRouter::beginFrame() {
    state_.backPressed = false;
    state_.pointers.clear();
}

// The reference is to layout_ itself: a later call after a change to the tree overwrites it, so
// PlacedNode pointers taken from it must not be kept across handlers. A root without a scene has
// no revision to compare and is laid out anew on each call.
const LayoutResult& InputRouter::layoutFor(Node& root) {
    Scene* scene = root.scene();
    if (scene && layoutValid_ && layoutRoot_ == &root && layoutRevision_ == scene->revision()) return layout_;
    layout_ = computeLayout(root);
    layoutRoot_ = &root;
    layoutRevision_ = scene ? scene->revision() : 0;
    layoutValid_ = scene != nullptr;
    return layout_;
}

// Depth first, a parent before its children. A hidden node ends the search of its branch, so a
// focused field inside it gets no keys.
InputField* InputRouter::focusedField(Node& root) {
    if (!root.activeSelf()) return nullptr;
    if (auto* f = root.get<InputField>(); f && f->focused()) return f;
    for (auto& c : root.children())
        if (auto* f = focusedField(*c)) return f;
    return nullptr;
}

void InputRouter::pointer(Node& root, const PointerEvent& e, double now) {
    state_.pointers.push_back(e);
    if (e.kind == PointerEvent::Kind::Wheel) {
        wheel(root, e.position, e.wheel);
        return;
    }
    if (e.finger < 0 || e.finger > 1) return;  // further fingers are gestures only
    int finger = e.finger;
    if (e.kind == PointerEvent::Kind::Down) fingerDown_[finger] = true;
    if (e.kind == PointerEvent::Kind::Up) fingerDown_[finger] = false;
    state_.touchPosition[finger] = e.position;
    state_.touchCount = int(fingerDown_[0]) + int(fingerDown_[1]);
    // A second finger is a gesture for the scene's behaviours, not for the interface.
    if (finger != 0) return;
    switch (e.kind) {
        case PointerEvent::Kind::Down: down(root, e.position, now); break;
        case PointerEvent::Kind::Move: move(root, e.position, now); break;
        case PointerEvent::Kind::Up: up(root, e.position, now); break;
        case PointerEvent::Kind::Wheel: break;  // taken above
    }
}

void InputRouter::down(Node& root, Vec2 pos, double now) {
    // The ring shows only while the keyboard leads; a finger takes over.
    setKeyboardFocus(root, nullptr);
    Hit hit = hitTest(layoutFor(root), pos);
    // Touching anything but the field being edited ends its editing, as on a phone. Its
    // end-of-edit handlers may change the tree, so the finger is looked up again after.
    if (InputField* f = focusedField(root); f && &f->node() != hit.targetNode(layoutFor(root))) {
        f->blur();
        hit = hitTest(layoutFor(root), pos);
    }
    const LayoutResult& layout = layoutFor(root);
    const Node* target = hit.targetNode(layout);

    pressing_ = true;
    scrolled_ = false;
    downPos_ = lastPos_ = pos;
    samples_.clear();
    samples_.push_back({pos, now});
    pressCaught_ = NodeRef::of(hit.caught >= 0 ? layout.nodes[hit.caught].node : nullptr);
    pressTarget_ = hit.interactable ? NodeRef::of(target) : NodeRef{};
    slider_ = {};
    scroll_ = {};
    drag_ = {};
    lastDragStep_ = {};
    // A flinging view stops under the finger.
    for (int i = hit.caught; i >= 0; i = layout.nodes[i].parent)
        if (auto* sv = layout.nodes[i].node->get<ScrollView>()) sv->velocity = {};
    if (hit.interactable && target && target->get<Slider>()) {
        slider_ = pressTarget_;
        dragSlider(root, pos);
    }
}

void InputRouter::move(Node& root, Vec2 pos, double now) {
    if (!pressing_) return;
    Vec2 from = lastPos_;
    lastPos_ = pos;
    // Old samples go from the front, but two are kept so that a speed can be worked out. With a
    // window of 0.1 and samples at 0.00, 0.05 and 0.12, the first is dropped at 0.12.
    samples_.push_back({pos, now});
    while (samples_.size() > 2 && now - samples_.front().time > tuning_.velocityWindow) samples_.pop_front();

    if (!slider_.empty()) {
        dragSlider(root, pos);
        return;
    }
    // Measured straight from the down point, not along the path. If nothing takes the drag,
    // scrolled_ stays false and the tap target is kept, so the next move tries again and a tap is
    // still possible.
    if (!scrolled_ && length(pos - downPos_) > tuning_.tapSlop) {
        beginScrollDrag(root, pos);
        from = downPos_;  // the slop already travelled counts, so the content does not jump
    }
    if (!drag_.empty()) dragHandler(root, from, pos);
    else if (scrolled_) dragScroll(root, from, pos);
}

void InputRouter::dragHandler(Node& root, Vec2 from, Vec2 to) {
    Node* n = drag_.resolve(root);
    auto* d = n ? n->get<DragHandler>() : nullptr;
    // A repeated position is not reported and leaves lastDragStep_ alone, so the end of the drag
    // is told the last real movement.
    if (!d || to == from) return;
    lastDragStep_ = to - from;
    auto handlers = d->onDrag;  // a handler may change the node's handlers
    for (auto& h : handlers) h({to, lastDragStep_});
}

void InputRouter::beginScrollDrag(Node& root, Vec2 pos) {
    Node* caught = pressCaught_.resolve(root);
    if (!caught) return;
    Vec2 d = pos - downPos_;
    bool sideways = std::abs(d.x) > std::abs(d.y);
    // The innermost view that scrolls along the finger's main direction takes the drag,
    // unless a node with drag handlers comes first.
    Node* chosen = nullptr;
    // Example: a sideways strip inside a vertical list, with the finger moved by (5, 50). The
    // strip is noted as a fallback, then the list matches and wins. With no match, the innermost
    // view takes the drag.
    for (Node* n = caught; n; n = n->parent()) {
        if (auto* dh = n->get<DragHandler>()) {
            const PlacedNode* p = layoutFor(root).find(n);
            if (!p || !p->interactable) return;
            // The drag's state is complete before the handlers run, as they may change the tree.
            // They get no step; the travel since the down point follows in move()'s call to
            // dragHandler().
            drag_ = NodeRef::of(n);
            scrolled_ = true;
            pressTarget_ = {};
            auto handlers = dh->onBeginDrag;
            for (auto& h : handlers) h({pos, {}});
            return;
        }
        auto* sv = n->get<ScrollView>();
        if (!sv) continue;
        if ((sideways && sv->horizontal) || (!sideways && sv->vertical)) {
            chosen = n;
            break;
        }
        if (!chosen) chosen = n;
    }
    if (!chosen) return;
    const PlacedNode* p = layoutFor(root).find(chosen);
    if (!p || !p->interactable) return;
    scroll_ = NodeRef::of(chosen);
    scrolled_ = true;
    pressTarget_ = {};  // a drag is not a tap
    // While this is set, update() drops the view from the flings; up() clears it.
    chosen->get<ScrollView>()->dragging = true;
}

void InputRouter::dragScroll(Node& root, Vec2 from, Vec2 to) {
    Node* n = scroll_.resolve(root);
    if (!n) return;
    const LayoutResult& layout = layoutFor(root);
    const PlacedNode* p = layout.find(n);
    auto* sv = n->get<ScrollView>();
    if (!p || !sv) return;
    Vec2 a, b;
    // Both points go into the view's own coordinates, so a scaled or rotated view follows the
    // finger: drawn at twice its size, 20 canvas pixels are 10 units of offset.
    if (!toLocal(*p, from, a) || !toLocal(*p, to, b)) return;
    Vec2 d = b - a;
    Vec2 sign = offsetSign(*n);
    Vec2 next = sv->offset;
    if (sv->horizontal) next.x += d.x * sign.x;
    // The vertical sign is -1: a finger moving up by 30 gives d.y = -30 and raises the offset by
    // 30.
    if (sv->vertical) next.y += d.y * sign.y;
    next = clampOffset(rangeFor(layout, *n), next);
    if (next != sv->offset) {
        sv->offset = next;
        n->markScrolled();
    }
}

void InputRouter::wheel(Node& root, Vec2 pos, Vec2 notches) {
    if (notches.x == 0 && notches.y == 0) return;
    const LayoutResult& layout = layoutFor(root);
    Hit hit = hitTest(layout, pos);
    if (hit.caught < 0) return;
    // As a drag would: the innermost view that scrolls along the wheel's axis, else the
    // innermost view of all (a vertical wheel then scrolls a row sideways).
    const bool sideways = std::abs(notches.x) > std::abs(notches.y);
    const Node* found = nullptr;
    for (int i = hit.caught; i >= 0; i = layout.nodes[i].parent) {
        const Node* n = layout.nodes[i].node;
        auto* sv = n->get<ScrollView>();
        if (!sv || !layout.nodes[i].interactable) continue;
        if ((sideways && sv->horizontal) || (!sideways && sv->vertical)) {
            found = n;
            break;
        }
        if (!found) found = n;
    }
    Node* chosen = NodeRef::of(found).resolve(root);
    if (!chosen) return;
    auto* sv = chosen->get<ScrollView>();
    if (sv->dragging) return;
    // The wheel turned away from the user moves the content down, as a finger pulling it
    // down would; each notch adds to the fling, which then slows as a drag's does.
    const float along = sideways ? -notches.x : notches.y;
    Vec2 sign = offsetSign(*chosen);
    Vec2 push{};
    if (sv->vertical && (!sideways || !sv->horizontal)) push.y = along * tuning_.wheelSpeed * sign.y;
    else push.x = along * tuning_.wheelSpeed * sign.x;
    // A turn against the running fling stops it first, so reversing answers at once.
    if (push.x * sv->velocity.x < 0) sv->velocity.x = 0;
    if (push.y * sv->velocity.y < 0) sv->velocity.y = 0;
    sv->velocity = sv->velocity + push;
    bool listed = std::any_of(flinging_.begin(), flinging_.end(), [chosen](const NodeRef& r) { return r.node() == chosen; });
    if (!listed) flinging_.push_back(NodeRef::of(chosen));
    chosen->markDirty();
}

void InputRouter::dragSlider(Node& root, Vec2 pos) {
    Node* n = slider_.resolve(root);
    if (!n) return;
    const PlacedNode* p = layoutFor(root).find(n);
    auto* s = n->get<Slider>();
    Vec2 local;
    if (!p || !s || !toLocal(*p, pos, local) || p->local.w <= 0) return;
    // With the rect at x = 100, 200 wide, and values 0 to 10, a finger at local x = 150 gives f =
    // 0.25 and the value 2.5. Past either end the clamp holds the end value; a width of zero has
    // already returned.
    float f = std::clamp((local.x - p->local.x) / p->local.w, 0.0f, 1.0f);
    float v = s->minValue + f * (s->maxValue - s->minValue);
    if (v != s->value) s->setValue(v);
}

void InputRouter::up(Node& root, Vec2 pos, double now) {
    if (!pressing_) return;
    pressing_ = false;
    if (!slider_.empty()) {
        slider_ = {};
        return;
    }
    if (scrolled_ && !drag_.empty()) {
        move(root, pos, now);
        Node* n = drag_.resolve(root);
        drag_ = {};
        auto* d = n ? n->get<DragHandler>() : nullptr;
        if (!d) return;
        auto handlers = d->onEndDrag;
        for (auto& h : handlers) h({pos, lastDragStep_});
        return;
    }
    if (scrolled_) {
        move(root, pos, now);
        Node* n = scroll_.resolve(root);
        scroll_ = {};
        if (!n) return;
        auto* sv = n->get<ScrollView>();
        sv->dragging = false;
        // Fling with the speed of the last moments of the drag; a finger that rested
        // before lifting leaves the content nearly where it is.
        Vec2 v{};
        if (samples_.size() >= 2) {
            const Sample& a = samples_.front();
            const Sample& b = samples_.back();
            double dt = b.time - a.time;
            // Samples with nearly the same time would give a huge speed. For example, 80 pixels
            // upwards in 0.1 s is v.y = -800, which the sign turns into an offset speed of 800.
            if (dt > 1e-4) v = (b.pos - a.pos) * static_cast<float>(1.0 / dt);
        }
        Vec2 sign = offsetSign(*n);
        sv->velocity = {sv->horizontal ? v.x * sign.x : 0, sv->vertical ? v.y * sign.y : 0};
        // down() stops a fling without unlisting it, so a quick second drag can find the view
        // still listed. Listed twice, it would move twice in each update.
        bool listed = std::any_of(flinging_.begin(), flinging_.end(), [n](const NodeRef& r) { return r.node() == n; });
        if (!listed && (sv->velocity.x != 0 || sv->velocity.y != 0)) flinging_.push_back(NodeRef::of(n));
        n->markDirty();
        return;
    }
    Node* target = pressTarget_.resolve(root);
    pressTarget_ = {};
    if (!target) return;
    // A tap counts when the finger lifts over the target it went down on.
    const LayoutResult& layout = layoutFor(root);
    Hit hit = hitTest(layout, pos);
    if (hit.targetNode(layout) != target || !hit.interactable) return;
    activate(root, NodeRef::of(target));
}

// A node may hold several of these parts, and each one present reacts. The toggle flips before the
// button's tap, so tap handlers see the new state.
void InputRouter::activate(Node& root, const NodeRef& ref) {
    // Each step may run handlers that change the tree; look the node up before each.
    if (Node* n = ref.resolve(root))
        if (auto* f = n->get<InputField>(); f && !f->focused()) f->focus();
    if (Node* n = ref.resolve(root))
        if (auto* t = n->get<Toggle>()) t->set(!t->isOn);
    if (Node* n = ref.resolve(root))
        if (auto* b = n->get<Button>()) b->tap();
}

Node* InputRouter::keyboardFocus(Node& root) const {
    Node* n = keyboard_.resolve(root);
    return n && n->shown() ? n : nullptr;
}

void InputRouter::setKeyboardFocus(Node& root, Node* n) {
    if (Node* old = keyboard_.resolve(root); old && old != n) {
        if (auto* ring = old->get<KeyboardFocus>(); ring && ring->on) {
            ring->on = false;
            old->markDirty();
        }
    }
    keyboard_ = NodeRef::of(n);
    if (!n) return;
    auto* ring = n->get<KeyboardFocus>();
    if (!ring) ring = &n->add<KeyboardFocus>();
    if (!ring->on) {
        ring->on = true;
        n->markDirty();
    }
}

void InputRouter::moveFocus(Node& root, int step) {
    std::vector<const Node*> order = focusOrder(root, layoutFor(root));
    if (order.empty()) {
        setKeyboardFocus(root, nullptr);
        return;
    }
    Node* current = keyboardFocus(root);
    if (!current)
        if (InputField* f = focusedField(root)) current = &f->node();  // a field tapped into
    auto at = std::find(order.begin(), order.end(), current);
    const int n = static_cast<int>(order.size());
    int next = at == order.end() ? (step > 0 ? 0 : n - 1) : ((static_cast<int>(at - order.begin()) + step) % n + n) % n;
    NodeRef target = NodeRef::of(order[static_cast<std::size_t>(next)]);
    // Leaving a field ends its editing, as a tap elsewhere does; its handlers may change the tree.
    if (InputField* f = focusedField(root); f && &f->node() != target.node()) f->blur();
    Node* chosen = target.resolve(root);
    if (!chosen) return;
    scrollIntoView(root, *chosen);
    setKeyboardFocus(root, chosen);
    // A field the keyboard lands on is ready for typing.
    if (auto* field = chosen->get<InputField>(); field && !field->focused()) field->focus();
}

void InputRouter::key(Node& root, const KeyEvent& e) {
    if (e.kind == KeyEvent::Kind::Back) {
        state_.backPressed = true;
        return;
    }
    if (e.kind == KeyEvent::Kind::Next || e.kind == KeyEvent::Kind::Previous) {
        moveFocus(root, e.kind == KeyEvent::Kind::Next ? 1 : -1);
        return;
    }
    InputField* f = focusedField(root);
    if (e.kind == KeyEvent::Kind::Activate || (e.kind == KeyEvent::Kind::Done && !f)) {
        // In a field Space is a character (it arrives as text); on any other control it
        // presses it, as Enter does.
        Node* n = keyboardFocus(root);
        if (!n || (f && &f->node() == n)) return;
        if (e.kind == KeyEvent::Kind::Activate && n->get<InputField>()) return;  // its space is typed next
        activate(root, NodeRef::of(n));
        return;
    }
    if (!f) return;
    switch (e.kind) {
        case KeyEvent::Kind::Text: f->insert(e.text); break;
        case KeyEvent::Kind::Backspace: f->backspace(); break;
        case KeyEvent::Kind::Done: f->submit(); break;
        case KeyEvent::Kind::Left:
        case KeyEvent::Kind::Right: {
            // Arrow keys move the caret on screen: towards the start of a Persian text
            // is to the right.
            bool forward = (e.kind == KeyEvent::Kind::Left) == startsRightToLeft(f->text);
            int count = 0;
            for (unsigned char c : f->text)
                if ((c & 0xC0) != 0x80) ++count;
            f->caret = std::clamp(f->caret + (forward ? 1 : -1), 0, count);
            f->selectionStart = -1;
            f->node().markDirty();
            break;
        }
        default: break;
    }
}

void InputRouter::update(Node& root, float dt) {
    if (dt <= 0 || flinging_.empty()) return;
    const LayoutResult& layout = layoutFor(root);
    // These pointers lead into the cached layout, so layoutFor() must not be called again until
    // the loop over `moving` is done.
    std::vector<std::pair<Node*, const PlacedNode*>> moving;
    std::vector<NodeRef> still;
    for (const NodeRef& ref : flinging_) {
        Node* n = ref.resolve(root);
        auto* sv = n ? n->get<ScrollView>() : nullptr;
        if (!sv || sv->dragging || (sv->velocity.x == 0 && sv->velocity.y == 0)) continue;
        const PlacedNode* p = layout.find(n);
        if (!p) {
            sv->velocity = {};  // scrolled out of sight with its parent: it rests
            continue;
        }
        moving.emplace_back(n, p);
        still.push_back(ref);
    }
    flinging_ = std::move(still);
    for (auto [n, p] : moving) {
        auto* sv = n->get<ScrollView>();
        ScrollRange range = scrollRangeOf(*n, p->local);
        Vec2 next = sv->offset + sv->velocity * dt;
        Vec2 clamped = clampOffset(range, next);
        // deceleration is the share of speed left after one second, so the frame rate does not
        // matter: at 0.25, two steps of half a second each halve the speed. The clamp keeps a
        // value above 1 from speeding the fling up.
        float decay = std::pow(std::clamp(sv->deceleration, 0.0f, 1.0f), dt);
        sv->velocity = sv->velocity * decay;
        // Hitting an end stops the fling along that axis.
        if (clamped.x != next.x) sv->velocity.x = 0;
        if (clamped.y != next.y) sv->velocity.y = 0;
        // Decay alone only approaches zero, and animating() would keep asking for frames.
        if (length(sv->velocity) < tuning_.stopVelocity) sv->velocity = {};
        sv->offset = clamped;
        n->markScrolled();
    }
    // Views that stopped in this step leave now, so animating() can turn false without another
    // update.
    std::erase_if(flinging_, [&root](const NodeRef& ref) {
        Node* n = ref.resolve(root);
        auto* sv = n ? n->get<ScrollView>() : nullptr;
        return !sv || (sv->velocity.x == 0 && sv->velocity.y == 0);
    });
}

}  // namespace platform::render
