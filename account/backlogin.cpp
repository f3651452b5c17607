#include "account/backlogin.h"

#include "core/stand_in.h"

namespace shop {

void backlogin::bind(platform::Binder&) {
}

}  // namespace shop
