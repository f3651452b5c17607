#pragma once

namespace platform {

class Node;
struct ChangeDigest;

// The durations of one frame, in scaled seconds (the app's clock, which can be slowed or
// stopped) and in real seconds.
struct FrameStep {
    double scaled = 0;
    double real = 0;
};

// Data attached to a node. Interface components are plain data the renderer reads and
// controllers write; behaviours (behaviour.h) add hooks.
class Component {
public:
    virtual ~Component() = default;
    Node& node() const { return *node_; }

    // Per-frame processing is opt-in, so the frame loop walks only the components that
    // move with time (a tween, a clip) rather than every component of every node. One
    // that says processesFrames() is listed by its scene when it joins; the loop calls
    // advanceFrame() on it once a frame while its node is shown, after the behaviours'
    // updates, and keeps frames coming while any shown one is moving().
    virtual bool processesFrames() const { return false; }
    virtual void advanceFrame(const FrameStep&) {}
    virtual bool moving() const { return false; }

    // How it draws: whether it puts anything on screen itself (`leaf`: its node has no
    // children), and what its pixels depend on, for the renderer's change digest (which
    // repaints a node whose digest moved). A kind that draws nothing keeps both defaults.
    virtual bool drawsItself(bool /*leaf*/) const { return false; }
    virtual void digest(ChangeDigest&) const {}

private:
    friend class Node;
    Node* node_ = nullptr;
};

}  // namespace platform
