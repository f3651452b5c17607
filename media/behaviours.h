/*
 * Declares the call that enters the media controllers in a behaviour registry.
 */
#pragma once
#include "platform/scene/registry.h"

namespace shop {

void registerMediaBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
