#include "catalog/behaviours.h"

#include "catalog/getproduct.h"
#include "catalog/image.h"
#include "catalog/productinfo.h"
#include "catalog/search.h"
#include "platform/widgets/widgets.h"

namespace shop {

void registerCatalogBehaviours(platform::BehaviourRegistry& r) {
    r.add<image>("image");
    r.add<getproduct>("getproduct");
    r.add<search>("search");
    r.add<productinfo>("productinfo");
    // The carousel is a platform widget; the catalog's screens are its first users.
    platform::widgets::registerWidgets(r);
}

}  // namespace shop
