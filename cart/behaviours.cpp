/*
 * Registers the cart's behaviour classes with the registry, each under a string spelled exactly
 * like its class.
 */
#include "cart/behaviours.h"

#include "cart/ProcessDeepLinkMngr.h"
#include "cart/ZarinpalExample.h"
#include "cart/click.h"

namespace shop {

void registerCartBehaviours(platform::BehaviourRegistry& r) {
    r.add<click>("click");
    r.add<ZarinpalExample>("ZarinpalExample");
    r.add<ProcessDeepLinkMngr>("ProcessDeepLinkMngr");
}

}  // namespace shop
