#include "account/Register.h"

#include "core/stand_in.h"

namespace shop {

void Register::bind(platform::Binder&) {
}

}  // namespace shop
