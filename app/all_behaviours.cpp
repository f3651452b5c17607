#include "app/all_behaviours.h"

#include "account/behaviours.h"
#include "ar/behaviours.h"
#include "cart/behaviours.h"
#include "catalog/behaviours.h"
#include "core/behaviours.h"
#include "media/behaviours.h"
#include "platform/ar/tracking/tracking_session.h"
#include "platform/gfx/spatial.h"
#include "platform/input/pinch_scale.h"
#include "platform/media/players.h"
#include "shell/behaviours.h"

namespace shop {

void registerAllBehaviours(platform::BehaviourRegistry& r) {
    platform::registerPlayers(r);
    registerCoreBehaviours(r);
    registerAccountBehaviours(r);
    registerCatalogBehaviours(r);
    registerCartBehaviours(r);
    registerShellBehaviours(r);
    registerArBehaviours(r);
    registerMediaBehaviours(r);
    // Engine components that scene files may hold: the players (above, first), 3D nodes,
    // the simulated AR tracking, the gesture kit.
    platform::gfx::registerSpatialComponents(r);
    platform::ar::registerTracking(r);
    platform::input::registerGestureKit(r);
}

}  // namespace shop
