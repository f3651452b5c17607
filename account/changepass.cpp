#include "account/changepass.h"

#include "core/stand_in.h"

namespace shop {

void changepass::bind(platform::Binder&) {
}

}  // namespace shop
