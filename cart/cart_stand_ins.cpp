// The cart panel and the checkout are not built yet: their operations answer the tabs,
// the back key and the sibling controllers by logging the call.
#include "cart/click.h"
#include "core/stand_in.h"

namespace shop {

void click::bagclick() { notBuiltYet("click", "bagclick"); }

void click::bagclose() { notBuiltYet("click", "bagclose"); }

void click::falseBag() { notBuiltYet("click", "falseBag"); }

void click::countbagvoid() { notBuiltYet("click", "countbagvoid"); }

void click::first_generate_factor() { notBuiltYet("click", "first_generate_factor"); }

}  // namespace shop
