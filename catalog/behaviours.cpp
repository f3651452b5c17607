#include "catalog/behaviours.h"

#include "catalog/getproduct.h"
#include "catalog/image.h"
#include "catalog/productinfo.h"
#include "core/screen_fields.h"
#include "catalog/search.h"
#include "platform/widgets/widgets.h"

namespace shop {

void registerCatalogBehaviours(platform::BehaviourRegistry& r) {
    r.add<image>("image");
    r.add<getproduct>("getproduct");
    r.add<search>("search");
    r.add<productinfo>("productinfo");
    // The screens' field holders (see scene_fields.h).
    r.add<FieldsOf<imageFields>>("imageFields");
    r.add<FieldsOf<getproductFields>>("getproductFields");
    r.add<FieldsOf<searchFields>>("searchFields");
    r.add<FieldsOf<productinfoFields>>("productinfoFields");
    // The carousel is a platform widget; the catalog's screens are its first users.
    platform::widgets::registerWidgets(r);
}

}  // namespace shop
