#pragma once
// The product tile shared by every product list: which child holds what, and the rules
// every tile follows for its price text, favourite marks, picture and picture size.
#include <functional>
#include <string>

#include "core/nodes.h"
#include "platform/net/records/data01.h"
#include "platform/scene/geometry.h"
#include "platform/scene/node.h"
#include "platform/pictures/picture.h"

namespace shop::card {

// Child positions of one kind of tile; -1 where the tile has no such element.
struct CardSlots {
    int picture;
    int name;
    int price;
    int addFavourite;
    int removeFavourite;
};
inline constexpr CardSlots kHomeCard{5, 2, 3, 1, 4};
inline constexpr CardSlots kGridCard{0, 2, 3, 1, 4};
inline constexpr CardSlots kListCard{1, 2, 3, 4, 7};
inline constexpr CardSlots kSearchCard{1, 2, 3, -1, -1};
inline constexpr int kListSubtitle = 5;
inline constexpr int kListCartButton = 6;

// The server's price text as it comes, then the currency word.
std::string priceText(const std::string& price);

struct FavouriteMarks {
    bool addShown;
    bool removeShown;
};
// From `is_fave`; a logged-out customer ("login" "false") always sees the add button.
FavouriteMarks favouriteMarks(bool isFave, const std::string& login);
void applyFavouriteMarks(platform::Node* add, platform::Node* remove, bool isFave, const std::string& login);
void applyFavouriteMarks(platform::Node& card, const CardSlots& slots, bool isFave, const std::string& login);
// The marks right after a tap, before the server has answered.
void showFavourite(platform::Node* add, platform::Node* remove, bool favourite);

// 376 x 188 for a wide picture ("1"), else 360 x 360.
platform::Vec2 pictureSize(const std::string& isBig);
// Covers both list picture shapes, for a picture whose card shape is not known yet.
inline constexpr platform::Vec2 kAnyListPicture{376, 360};
void sizePicture(platform::Node* pictureElement, const std::string& isBig);

// A downloaded picture made ready for an image: the whole picture, centred, 100 px a unit.
struct Sprite {
    platform::PicturePtr picture;
    platform::Rect rect;
    platform::Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
};
Sprite SpriteFromTexture2D(const platform::PicturePtr& picture);
// Puts the picture on the element's image; null leaves the element's placeholder look.
void putPicture(platform::Node* element, const platform::PicturePtr& picture);

platform::Node* slot(platform::Node& card, int position);
// The null-safe text setter of core/nodes.h, as tiles have long called it.
using shop::setText;
// Name and price of a record on a tile.
void fillNameAndPrice(platform::Node& card, const CardSlots& slots, const platform::Data01& record);
// Adds a run-time tap handler to the element's button (nothing when it has none).
void onTap(platform::Node* element, std::function<void()> handler);

// The login question panel with its message written into it.
void showLoginQuestion(platform::Node* panel, const std::string& message);

inline const char* const kLoginForFavourites =
    "برای افزودن محصول به علاقه مندی ها، ابتدا باید وارد حساب کاربری شوید.";
inline const char* const kLoginForCart = "برای افزودن محصول به سبد خرید، ابتدا باید وارد حساب کاربری شوید.";

}  // namespace shop::card
