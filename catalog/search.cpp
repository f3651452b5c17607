#include "catalog/search.h"

#include "core/stand_in.h"

namespace shop {

void search::bind(platform::Binder& b) {
    b.action("setbool", [this] { setbool(); });
}

void search::setbool() { notBuiltYet("search", "setbool"); }

}  // namespace shop
