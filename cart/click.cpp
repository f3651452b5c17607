/*
 * Registers three interface objects and six button actions with the binder. Each action leads to a
 * method whose whole body is a notBuiltYet call carrying the class and method name, so none of
 * them reads the bound objects.
 */
#include "cart/click.h"

#include "core/stand_in.h"

namespace shop {

void click::bind(platform::Binder& b) {
    b.field("changeadressobj", changeadressobj, platform::Binder::Optional);
    b.field("baganim", baganim, platform::Binder::Optional);
    b.field("bagimage", bagimage, platform::Binder::Optional);
    // The lambdas hold this, so the actions may run only while this click exists.
    b.action("homeclick1", [this] { homeclick1(); });
    b.action("bagclick", [this] { bagclick(); });
    b.action("bagclose", [this] { bagclose(); });
    b.action("falseBag", [this] { falseBag(); });
    b.action("countbagvoid", [this] { countbagvoid(); });
    b.action("first_generate_factor", [this] { first_generate_factor(); });
}

void click::homeclick1() { notBuiltYet("click", "homeclick1"); }

void click::bagclick() { notBuiltYet("click", "bagclick"); }

void click::bagclose() { notBuiltYet("click", "bagclose"); }

void click::falseBag() { notBuiltYet("click", "falseBag"); }

void click::countbagvoid() { notBuiltYet("click", "countbagvoid"); }

void click::first_generate_factor() { notBuiltYet("click", "first_generate_factor"); }

}  // namespace shop
