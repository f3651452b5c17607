#pragma once
// Null-safe showing and hiding for controllers: an object a screen file does not carry
// must never stop a tab change, a form or the back key.
#include <cstddef>
#include <initializer_list>

#include "platform/scene/node.h"

namespace shop {

inline void setShown(platform::Node* n, bool on) {
    if (n) n->setActive(on);
}
inline void show(platform::Node* n) { setShown(n, true); }
inline void hide(platform::Node* n) { setShown(n, false); }
inline void show(std::initializer_list<platform::Node*> nodes) {
    for (auto* n : nodes) setShown(n, true);
}
inline void hide(std::initializer_list<platform::Node*> nodes) {
    for (auto* n : nodes) setShown(n, false);
}

// Shown with every parent shown.
inline bool shown(const platform::Node* n) { return n && n->shown(); }

inline platform::Node* element(platform::Node* n, std::size_t k) { return n ? n->child(k) : nullptr; }

}  // namespace shop
