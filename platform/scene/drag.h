#pragma once
// Drag events for a node: a press that moves past the tap distance on this node (or a
// child that does not scroll itself) begins a drag; the handlers hear the finger's
// steps until it lifts. Positions and steps are in reference-canvas pixels.
#include <functional>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/geometry.h"

namespace platform {

struct DragEvent {
    Vec2 position;  // the finger now
    Vec2 delta;     // movement since the previous event of this drag
};

struct DragHandler : Component {
    std::vector<std::function<void(const DragEvent&)>> onBeginDrag, onDrag, onEndDrag;
};

}  // namespace platform
