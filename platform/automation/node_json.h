#pragma once
// Nodes described as JSON for the automation channel's get and dump.
#include <nlohmann/json.hpp>

namespace platform {
class Node;
}

namespace platform::automation {

// The answer members of "get": path, shown, active and, where they apply, text, color,
// interactable and children.
nlohmann::json describeNode(const Node& n);

// The subtree: names, active flags, texts and children, at most `maxNodes` nodes.
nlohmann::json dumpTree(const Node& n, int maxNodes = 20000);

}  // namespace platform::automation
