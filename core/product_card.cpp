/*
 * Applies the shared tile rules to scene nodes: price text, favourite marks, picture and tap
 * handlers. A CardSlots value says where each element sits, slot turns a position into a node or
 * null, and the setters here skip null nodes, so one set of functions serves tiles with different
 * layouts.
 */
#include "core/product_card.h"

#include "platform/scene/ui.h"

namespace shop::card {

using platform::Node;

std::string priceText(const std::string& price) { return price + " تومان"; }

FavouriteMarks favouriteMarks(bool isFave, const std::string& login) {
    FavouriteMarks m{!isFave, isFave};
    // Only the exact text "false" overrides isFave; any other value, an empty one included, leaves
    // the marks to the record.
    if (login == "false") m = {true, false};
    return m;
}

void applyFavouriteMarks(Node* add, Node* remove, bool isFave, const std::string& login) {
    FavouriteMarks m = favouriteMarks(isFave, login);
    if (add) add->setActive(m.addShown);
    if (remove) remove->setActive(m.removeShown);
}

void applyFavouriteMarks(Node& card, const CardSlots& slots, bool isFave, const std::string& login) {
    applyFavouriteMarks(slot(card, slots.addFavourite), slot(card, slots.removeFavourite), isFave, login);
}

void showFavourite(Node* add, Node* remove, bool favourite) {
    if (add) add->setActive(!favourite);
    if (remove) remove->setActive(favourite);
}

platform::Vec2 pictureSize(const std::string& isBig) {
    return isBig == "1" ? platform::Vec2{376, 188} : platform::Vec2{360, 360};
}

void sizePicture(Node* element, const std::string& isBig) {
    if (!element) return;
    element->rect.sizeDelta = pictureSize(isBig);
    element->markDirty();
}

Sprite SpriteFromTexture2D(const platform::PicturePtr& picture) {
    Sprite s;
    s.picture = picture;
    // Without a picture the rect keeps its default, as there are no dimensions to read.
    if (picture) s.rect = {0, 0, static_cast<float>(picture->width), static_cast<float>(picture->height)};
    return s;
}

void putPicture(Node* element, const platform::PicturePtr& picture) {
    if (!element || !picture) return;
    auto* img = element->get<platform::Image>();
    if (!img) return;
    Sprite s = SpriteFromTexture2D(picture);
    img->setPicture(s.picture);
    img->setColor({255, 255, 255, 255});  // the placeholder tint must not colour the picture
}

// The sign is tested before the cast, because -1 as a size_t would be a huge index. The -1 slots
// of kSearchCard therefore come out as null.
Node* slot(Node& card, int position) { return position < 0 ? nullptr : card.child(static_cast<std::size_t>(position)); }

void fillNameAndPrice(Node& card, const CardSlots& slots, const platform::Data01& record) {
    setText(slot(card, slots.name), record.name);
    setText(slot(card, slots.price), priceText(record.price));
}

void onTap(Node* element, std::function<void()> handler) {
    if (!element) return;
    // Handlers add up: a second call on the same element leaves the first handler in place, and a
    // tap has both to run.
    if (auto* b = element->get<platform::Button>()) b->onClick.push_back(std::move(handler));
}

void showLoginQuestion(Node* panel, const std::string& message) {
    if (!panel) return;
    panel->setActive(true);
    setText(panel->at("0/1"), message);
}

}  // namespace shop::card
