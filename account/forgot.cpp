#include "account/forgot.h"

#include "core/stand_in.h"

namespace shop {

void forgot::bind(platform::Binder&) {
}

}  // namespace shop
