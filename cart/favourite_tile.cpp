#include "cart/favourite_tile.h"

namespace shop {

void fillFavouriteTile(platform::Node& tile, const platform::Data01& record) {
    card::fillNameAndPrice(tile, kFavouriteCard, record);
    // Every tile on this list is a favourite: only removal is offered.
    card::showFavourite(card::slot(tile, kFavouriteCard.addFavourite),
                           card::slot(tile, kFavouriteCard.removeFavourite), true);
}

void putFavouritePicture(platform::Node& tile, const platform::PicturePtr& picture, const std::string& isBig) {
    platform::Node* element = card::slot(tile, kFavouriteCard.picture);
    card::putPicture(element, picture);
    card::sizePicture(element, isBig);
}

}  // namespace shop
