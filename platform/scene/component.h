#pragma once

namespace platform {

class Node;

// Data attached to a node. Interface components are plain data the renderer reads and
// controllers write; behaviours (behaviour.h) add hooks.
class Component {
public:
    virtual ~Component() = default;
    Node& node() const { return *node_; }

private:
    friend class Node;
    Node* node_ = nullptr;
};

}  // namespace platform
