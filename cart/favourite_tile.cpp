#include "cart/favourite_tile.h"

namespace shop {

void fillFavouriteTile(platform::Node& tile, const platform::Data01& record) {
    catalog::fillNameAndPrice(tile, kFavouriteCard, record);
    // Every tile on this list is a favourite: only removal is offered.
    catalog::showFavourite(catalog::slot(tile, kFavouriteCard.addFavourite),
                           catalog::slot(tile, kFavouriteCard.removeFavourite), true);
}

void putFavouritePicture(platform::Node& tile, const platform::PicturePtr& picture, const std::string& isBig) {
    platform::Node* element = catalog::slot(tile, kFavouriteCard.picture);
    catalog::putPicture(element, picture);
    catalog::sizePicture(element, isBig);
}

}  // namespace shop
