#pragma once
#include "platform/scene/registry.h"

namespace shop {

// The media controllers.
void registerMediaBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
