#pragma once
// Whether a finger aimed at a node's centre would land on it, and scrolling a node into
// view, as a script needs before it taps.
#include <string>

#include "platform/scene/geometry.h"

namespace platform {
class Node;
}

namespace platform::automation {

struct Reach {
    bool ok = false;
    Vec2 at{};          // the node's centre on the canvas
    std::string error;  // why a tap there would miss, naming what is in the way
};

// Where a tap on `target` lands and whether it reaches it: it misses when the centre lies
// outside the canvas or outside an enclosing scroll view (below the fold), or when
// another node catches the finger there.
Reach tapReach(Node& root, Node& target, const std::string& name);

// Scrolls every scroll view around `target`, innermost first, so its centre shows.
Reach scrollIntoView(Node& root, Node& target, const std::string& name);

}  // namespace platform::automation
