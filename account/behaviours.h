/*
 * Declares the single call that adds the account behaviours to a registry.
 */
#pragma once
#include "platform/scene/registry.h"

namespace shop {

void registerAccountBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
