/*
 * Declares the one call that registers the shell's behaviour classes.
 */
#pragma once
#include "platform/scene/registry.h"

namespace shop {

void registerShellBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
