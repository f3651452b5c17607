#include "cart/behaviours.h"

#include "cart/click.h"

namespace shop {

void registerCartBehaviours(platform::BehaviourRegistry& r) {
    r.add<click>("click");
}

}  // namespace shop
