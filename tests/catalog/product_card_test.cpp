// The rules every product tile follows.
#include <gtest/gtest.h>

#include "core/product_card.h"

using namespace shop::card;

namespace {

// The add and remove marks are always opposite. Only the login text "false" overrides the record
// and forces the add mark; the empty text does not count as logged out.
TEST(ProductCard, FavouriteMarksFollowTheRecordUnlessLoggedOut) {
    struct Case {
        bool isFave;
        const char* login;
        bool addShown, removeShown;
    };
    const Case cases[] = {
        {true, "true", false, true},  {false, "true", true, false},
        {true, "false", true, false}, {false, "false", true, false},
        // Neither logged in nor out (a fresh install): the record alone decides.
        {true, "", false, true},      {false, "", true, false},
    };
    for (const auto& c : cases) {
        auto m = favouriteMarks(c.isFave, c.login);
        EXPECT_EQ(m.addShown, c.addShown) << c.isFave << " / '" << c.login << "'";
        EXPECT_EQ(m.removeShown, c.removeShown) << c.isFave << " / '" << c.login << "'";
    }
}

TEST(ProductCard, PriceTextIsTheServerTextAndTheCurrencyWord) {
    EXPECT_EQ(priceText("120,000"), "120,000 تومان");
    EXPECT_EQ(priceText("0"), "0 تومان");
    EXPECT_EQ(priceText("۱۲۰٬۰۰۰"), "۱۲۰٬۰۰۰ تومان") << "no number formatting";
    // An empty price is not special: the space and the currency word are still appended.
    EXPECT_EQ(priceText(""), " تومان");
}

TEST(ProductCard, PictureSizeDependsOnIsBigOnly) {
    EXPECT_EQ(pictureSize("1"), (platform::Vec2{376, 188}));
    // Only the exact text "1" gives the wide size. Near misses such as " 1" and "11" get the
    // square, so the text is neither trimmed nor read as a number or a truth value.
    for (const char* other : {"0", "", "true", "11", " 1"}) EXPECT_EQ(pictureSize(other), (platform::Vec2{360, 360})) << other;
}

TEST(ProductCard, SpriteCoversTheWholePictureAroundItsCentre) {
    auto pic = std::make_shared<platform::Picture>();
    pic->width = 30;
    pic->height = 20;
    Sprite s = SpriteFromTexture2D(pic);
    // Compares pointers: the sprite shares the picture it was given and does not copy it.
    EXPECT_EQ(s.picture, pic);
    EXPECT_EQ(s.rect, (platform::Rect{0, 0, 30, 20}));
    // The pivot is a fraction of the rect, so one half each way is the point (15, 10) of this 30 x
    // 20 picture.
    EXPECT_EQ(s.pivot, (platform::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(s.pixelsPerUnit, 100);
}

}  // namespace
