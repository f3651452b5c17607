#pragma once
// Turns pointer and key events into what the interface does with them: taps on buttons,
// focus and typing in input fields, toggles, slider drags, scroll drags and flings.
// Nodes are remembered between events by their position in the tree and checked again
// before use, so a press survives nothing that rebuilt the tree under it.
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/loop/input.h"
#include "platform/render/hit_test.h"
#include "platform/render/layout.h"

namespace platform {
class Node;
struct InputField;
}  // namespace platform

namespace platform::render {

// A node remembered by its child positions from the root and its address; it resolves
// only while both still agree.
class NodeRef {
public:
    NodeRef() = default;
    static NodeRef of(const Node* n);
    Node* resolve(Node& root) const;
    bool empty() const { return ptr_ == nullptr; }
    const Node* node() const { return ptr_; }

private:
    std::vector<int> path_;
    const Node* ptr_ = nullptr;
};

struct InputTuning {
    float tapSlop = 40;          // canvas pixels a finger may wander and still tap
    float stopVelocity = 10;     // flings slower than this (canvas px/s) stop
    double velocityWindow = 0.1; // seconds of drag samples that set the fling speed
    // Fling speed (canvas px/s) one wheel notch adds; the fling then carries the
    // content about half of this before it stops.
    float wheelSpeed = 600;
};

class InputRouter {
public:
    explicit InputRouter(InputTuning tuning = {}) : tuning_(tuning) {}

    // Clears what the previous frame's behaviours could poll (back key, this frame's
    // pointer list). Call at the start of each frame, before feeding its events.
    void beginFrame();

    // `now` is the real clock in seconds; it only measures fling speed.
    void pointer(Node& root, const PointerEvent& e, double now);
    void key(Node& root, const KeyEvent& e);
    // Moves flings on by dt seconds; call once per frame after the events. Only the views
    // this router set flinging are visited, never the whole tree.
    void update(Node& root, float dt);
    // A fling is under way: the loop must keep drawing frames.
    bool animating() const { return !flinging_.empty(); }

    const InputState& state() const { return state_; }

    // The focused, shown input field under `root`, if any.
    static InputField* focusedField(Node& root);
    // Presses `target` as a tap on it would (a screen reader's action).
    void press(Node& root, Node& target) { activate(root, NodeRef::of(&target)); }
    // The control the keyboard's focus is on (Tab moved it there), if it still shows.
    Node* keyboardFocus(Node& root) const;

private:
    struct Sample {
        Vec2 pos;
        double time;
    };
    const LayoutResult& layoutFor(Node& root);
    void down(Node& root, Vec2 pos, double now);
    void move(Node& root, Vec2 pos, double now);
    void up(Node& root, Vec2 pos, double now);
    void beginScrollDrag(Node& root, Vec2 pos);
    void dragScroll(Node& root, Vec2 from, Vec2 to);
    void dragSlider(Node& root, Vec2 pos);
    void wheel(Node& root, Vec2 pos, Vec2 notches);
    void dragHandler(Node& root, Vec2 from, Vec2 to);
    void activate(Node& root, const NodeRef& target);
    void moveFocus(Node& root, int step);
    void setKeyboardFocus(Node& root, Node* n);

    InputTuning tuning_;
    InputState state_;
    bool fingerDown_[2] = {false, false};

    // The current press of the first finger.
    bool pressing_ = false;
    NodeRef pressTarget_;   // what a tap would activate
    NodeRef pressCaught_;   // what the finger landed on, for finding scroll views
    NodeRef slider_;        // slider being dragged
    NodeRef scroll_;        // scroll view being dragged
    NodeRef drag_;          // node with drag handlers being dragged
    Vec2 lastDragStep_{};   // the drag's last movement, told again when the finger lifts
    bool scrolled_ = false; // the press became a drag
    Vec2 downPos_{};
    Vec2 lastPos_{};
    std::deque<Sample> samples_;
    std::vector<NodeRef> flinging_;  // scroll views left moving by a drag
    NodeRef keyboard_;               // the control Tab moved to; its ring shows

    // The layout last used, reused while the tree's revision stands.
    LayoutResult layout_;
    const Node* layoutRoot_ = nullptr;
    std::uint64_t layoutRevision_ = 0;
    bool layoutValid_ = false;
};

}  // namespace platform::render
