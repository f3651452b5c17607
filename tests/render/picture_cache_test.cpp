// The renderer's scaled copies of pictures: what nobody holds any more goes with the next
// copy made, so reopening a screen does not pile up the last one's copies.
#include "platform/render/picture_cache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::Picture;
using platform::PicturePtr;

PicturePtr solid(int w, int h) {
    auto p = std::make_shared<Picture>();
    p->width = w;
    p->height = h;
    p->pixels.assign(static_cast<std::size_t>(w) * h, 0xff336699u);
    return p;
}

TEST(PictureCache, CopiesOfPicturesNobodyHoldsGoWithTheNextCopyMade) {
    platform::render::PictureCache cache;  // a budget far above what this test makes
    const platform::Color white{255, 255, 255, 255};
    PicturePtr kept = solid(40, 40);
    ASSERT_NE(cache.scaled(kept, 100, 100, white), nullptr);
    for (int k = 0; k < 10; ++k) {
        PicturePtr gone = solid(40, 40);  // a screen's picture, freed when the screen goes
        ASSERT_NE(cache.scaled(gone, 100, 100, white), nullptr);
    }
    PicturePtr fresh = solid(40, 40);
    ASSERT_NE(cache.scaled(fresh, 100, 100, white), nullptr);
    // 100 x 100 ARGB copies of 40,000 bytes: the held picture's and the newest one's.
    EXPECT_EQ(cache.bytes(), 2u * 100 * 100 * 4);
    // The held picture is still served from the cache.
    const auto misses = cache.misses();
    cache.scaled(kept, 100, 100, white);
    EXPECT_EQ(cache.misses(), misses);
}

}  // namespace
