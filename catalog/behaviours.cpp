#include "catalog/behaviours.h"

#include "catalog/image.h"
#include "catalog/getproduct.h"
#include "catalog/search.h"
#include "catalog/productinfo.h"

namespace shop {

void registerCatalogBehaviours(platform::BehaviourRegistry& r) {
    r.add<image>("image");
    r.add<getproduct>("getproduct");
    r.add<search>("search");
    r.add<productinfo>("productinfo");
}

}  // namespace shop
