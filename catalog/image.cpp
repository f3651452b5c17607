#include "catalog/image.h"

#include "core/stand_in.h"

namespace shop {

void image::bind(platform::Binder& b) {
    b.action("startall", [this] { startall(); });
    b.action("showall", [this](const std::string& a) { showall(a); });
}

void image::startall() { notBuiltYet("image", "startall"); }

void image::showall(const std::string&) { notBuiltYet("image", "showall"); }

}  // namespace shop
