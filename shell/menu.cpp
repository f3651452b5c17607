#include "shell/menu.h"

#include "core/stand_in.h"

namespace shop {

void menu::bind(platform::Binder&) {
}

}  // namespace shop
