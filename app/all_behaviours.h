#pragma once
#include "platform/scene/registry.h"

namespace shop {

// Every behaviour class the app's scene files may name. The app is the one place that
// knows every controller folder; the folders themselves know only core/ and platform/.
void registerAllBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
