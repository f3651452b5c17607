#include "cart/behaviours.h"

#include "cart/ProcessDeepLinkMngr.h"
#include "cart/ZarinpalExample.h"
#include "cart/click.h"
#include "catalog/scene_fields.h"

namespace shop {

void registerCartBehaviours(platform::BehaviourRegistry& r) {
    r.add<click>("click");
    r.add<catalog::FieldsOf<CartFields>>("clickCartFields");
    r.add<ZarinpalExample>("ZarinpalExample");
    r.add<ProcessDeepLinkMngr>("ProcessDeepLinkMngr");
}

}  // namespace shop
