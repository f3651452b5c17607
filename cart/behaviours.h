/*
 * Declares the call that adds the cart's behaviours to a given registry.
 */
#pragma once
#include "platform/scene/registry.h"

namespace shop {

void registerCartBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
