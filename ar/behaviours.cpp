#include "ar/behaviours.h"

#include "ar/AssetLoader.h"
#include "ar/downloadARIcon.h"
#include "ar/placement/placement.h"

namespace shop {

void registerArBehaviours(platform::BehaviourRegistry& r) {
    r.add<AssetLoader>("AssetLoader");
    r.add<downloadARIcon>("downloadARIcon");
    registerPlacementBehaviours(r);
}

}  // namespace shop
