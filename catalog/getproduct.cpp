#include "catalog/getproduct.h"

#include "core/stand_in.h"

namespace shop {

void getproduct::bind(platform::Binder& b) {
    b.action("startshowall", [this] { startshowall(); });
    b.action("deleteall", [this] { deleteall(); });
    b.action("start11", [this] { start11(); });
}

void getproduct::startshowall() { notBuiltYet("getproduct", "startshowall"); }

void getproduct::deleteall() { notBuiltYet("getproduct", "deleteall"); }

void getproduct::start11() { notBuiltYet("getproduct", "start11"); }

}  // namespace shop
