#pragma once
// Ready-made interface widgets that scene files can place by class name.
#include "platform/scene/registry.h"

namespace platform::widgets {

void registerWidgets(BehaviourRegistry& r);

}  // namespace platform::widgets
