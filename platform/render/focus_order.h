#pragma once
// The keyboard's way through a screen: which controls Tab reaches and in what order, and
// bringing the one it reached into view.
//
// A control is a shown, interactable button, input field, toggle or slider that a tap
// could reach: one under a panel covering the screen is left out. The order is the
// reading order of a right-to-left screen: rows from the top, right to left within a
// row; a scroll view's controls come together, where the view stands, including those
// scrolled out of sight.
#include <vector>

#include "platform/render/layout.h"

namespace platform {
class Node;
}

namespace platform::render {

// `shown` is the layout taps use (culled to what shows).
std::vector<const Node*> focusOrder(const Node& root, const LayoutResult& shown);

// Scrolls every scroll view around `target`, innermost first, until the target lies
// inside each viewport (or as far as the view goes).
void scrollIntoView(Node& root, const Node& target);

}  // namespace platform::render
