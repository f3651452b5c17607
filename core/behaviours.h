#pragma once
#include "platform/scene/registry.h"

namespace shop {

// The app core's behaviours: start-up, language and hand-over scenes.
void registerCoreBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
