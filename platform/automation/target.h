#pragma once
// Finds the node a command names: a path of names from the scene root
// ("canvas/tabs/home"), or a behaviour's field ("click.favoriteobj") optionally followed by
// child positions ("click.favoriteobj/2/0").
#include <string>
#include <string_view>

namespace platform {
class Node;
class Scene;
}  // namespace platform

namespace platform::automation {

// The node, or null with `error` saying what was missing.
Node* resolveTarget(Scene& scene, std::string_view target, std::string& error);

}  // namespace platform::automation
