/*
 * Declares the call that registers the catalog's behaviours by name.
 */
#pragma once
#include "platform/scene/registry.h"

namespace shop {

void registerCatalogBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
