#pragma once
// Null-safe show and hide: some objects of the main scene belong to screens that may not
// carry them, and a missing object must never stop a tab change or the back key.
#include <initializer_list>

#include "platform/scene/node.h"

namespace shop {

inline void show(platform::Node* n) {
    if (n) n->setActive(true);
}

inline void hide(platform::Node* n) {
    if (n) n->setActive(false);
}

inline void hide(std::initializer_list<platform::Node*> nodes) {
    for (auto* n : nodes) hide(n);
}

// Shown with every parent shown.
inline bool shown(const platform::Node* n) { return n && n->shown(); }

inline platform::Node* element(platform::Node* n, std::size_t k) { return n ? n->child(k) : nullptr; }

}  // namespace shop
