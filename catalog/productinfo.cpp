#include "catalog/productinfo.h"

#include "core/stand_in.h"

namespace shop {

void productinfo::bind(platform::Binder& b) {
    b.action("test", [this] { test(); });
    b.action("stopcortain", [this] { stopcortain(); });
}

void productinfo::test() { notBuiltYet("productinfo", "test"); }

void productinfo::stopcortain() { notBuiltYet("productinfo", "stopcortain"); }

}  // namespace shop
