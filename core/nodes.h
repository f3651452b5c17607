#pragma once
// Null-safe showing, hiding and labelling for controllers: an object a screen file does
// not carry must never stop a tab change, a form or the back key.
#include <cstddef>
#include <initializer_list>
#include <string>

#include "platform/scene/node.h"
#include "platform/scene/ui.h"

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

// The node's text element, or null (no node, or no text on it).
inline platform::Text* textOf(platform::Node* n) { return n ? n->get<platform::Text>() : nullptr; }
// Sets the node's text; nothing without a node or a text on it.
inline void setText(platform::Node* n, const std::string& text) {
    if (auto* t = textOf(n)) t->set(text);
}

}  // namespace shop
