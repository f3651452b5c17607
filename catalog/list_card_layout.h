#pragma once
// One card template serves both list layouts; only the grid's cell changes. A wide cell
// (big layout) puts the picture at the right with the texts beside it, a tall cell
// (small layout) puts it on top with the texts below. Children the card lacks are skipped.
#include "platform/scene/node.h"

namespace shop::catalog {

// The tile's element positions are those of the list card: 0 picture backdrop,
// 1 picture, 2 name, 3 price, 4 add favourite, 5 subtitle, 6 cart, 7 remove favourite.
void arrangeListCard(platform::Node& card, bool wideCell);

}  // namespace shop::catalog
