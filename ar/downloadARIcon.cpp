#include "ar/downloadARIcon.h"

#include "core/stand_in.h"

namespace shop {

void downloadARIcon::bind(platform::Binder& b) {
    b.action("downlaod", [this] { downlaod(); });
}

void downloadARIcon::downlaod() { notBuiltYet("downloadARIcon", "downlaod"); }

}  // namespace shop
