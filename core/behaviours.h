#pragma once
#include "platform/scene/registry.h"

namespace shop {

// The app core's behaviours: start-up, language and hand-over scenes.
void registerCoreBehaviours(platform::BehaviourRegistry& r);
// Every behaviour class the app's scene files may name.
void registerAllBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
