/*
 * Fills one registry by calling the register function of seven folders in turn; a new folder's
 * classes stay unknown to it until its call is added here.
 */
#include "app/all_behaviours.h"

#include "account/behaviours.h"
#include "ar/behaviours.h"
#include "cart/behaviours.h"
#include "catalog/behaviours.h"
#include "core/behaviours.h"
#include "media/behaviours.h"
#include "shell/behaviours.h"

namespace shop {

void registerAllBehaviours(platform::BehaviourRegistry& r) {
    registerCoreBehaviours(r);
    registerAccountBehaviours(r);
    registerCatalogBehaviours(r);
    registerCartBehaviours(r);
    registerShellBehaviours(r);
    registerArBehaviours(r);
    registerMediaBehaviours(r);
}

}  // namespace shop
