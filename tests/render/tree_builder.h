#pragma once
// Small helpers to build test trees in code: nodes placed by their top-left corner.
#include <memory>
#include <string>

#include "platform/scene/node.h"

namespace platform::render::test {

// A child pinned to its parent's top-left corner at (x, y) with size (w, h).
inline Node& addBox(Node& parent, const std::string& name, Rect r) {
    auto n = std::make_unique<Node>(name);
    n->rect.anchorMin = {0, 0};
    n->rect.anchorMax = {0, 0};
    n->rect.pivot = {0, 0};
    n->rect.anchoredPosition = {r.x, r.y};
    n->rect.sizeDelta = {r.w, r.h};
    return parent.addChild(std::move(n));
}

// A child stretched over its whole parent.
inline Node& addFill(Node& parent, const std::string& name) {
    auto n = std::make_unique<Node>(name);
    n->rect.anchorMin = {0, 0};
    n->rect.anchorMax = {1, 1};
    n->rect.sizeDelta = {0, 0};
    return parent.addChild(std::move(n));
}

}  // namespace platform::render::test
