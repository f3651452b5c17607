#pragma once
// The favourites tile: a product tile whose elements sit at their own positions and which
// offers removal in place of adding.
#include "core/product_card.h"
#include "platform/net/records/data01.h"
#include "platform/scene/node.h"
#include "platform/pictures/picture.h"

namespace shop {

// Picture, name, price, the template's add button (kept hidden), the remove button.
inline constexpr card::CardSlots kFavouriteCard{0, 2, 3, 1, 4};

void fillFavouriteTile(platform::Node& tile, const platform::Data01& record);
void putFavouritePicture(platform::Node& tile, const platform::PicturePtr& picture, const std::string& isBig);

}  // namespace shop
