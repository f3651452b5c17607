/*
 * Declares the single call that registers the AR behaviours.
 */
#pragma once
#include "platform/scene/registry.h"

namespace shop {

void registerArBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
