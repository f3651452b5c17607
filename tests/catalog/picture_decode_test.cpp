// Downloaded picture files: real JPEG and PNG decode to the right pixels; cut, garbled
// and oversized files are refused with an error instead of crashing.
#include <gtest/gtest.h>

#include "platform/pictures/decode.h"
#include "tests/catalog/picture_files.h"

using namespace platform::pictures;
using namespace catalog_test;

namespace {

// Rows lie one after another without padding, so row y starts at y * width. Each pixel is one
// 32-bit value: alpha in the top byte, then red, green and blue.
std::uint32_t pixel(const platform::Picture& p, int x, int y) { return p.pixels[static_cast<std::size_t>(y) * p.width + x]; }

// Expected values follow from makePng's gradient. In the 64 x 32 picture, x = 63 gives red 63 *
// 255 / 63 = 255 and y = 0 gives green 0; the last row swaps the two.
TEST(PictureDecode, PngGivesItsPixelsPremultiplied) {
    auto r = decode(makePng(64, 32));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.picture->width, 64);
    EXPECT_EQ(r.picture->height, 32);
    EXPECT_EQ(pixel(*r.picture, 63, 0), 0xFFFF0040u);  // opaque: red full, green 0, blue 64
    EXPECT_EQ(pixel(*r.picture, 0, 31), 0xFF00FF40u);

    auto half = decode(makePng(4, 4, 128));
    ASSERT_TRUE(half) << half.error;
    // At the last column red is 255, so scaling by alpha gives 255 * 128 / 255 = 128. Blue is 64
    // in the file and comes out as 64 * 128 / 255, about 32.
    const std::uint32_t p = pixel(*half.picture, 3, 3);
    EXPECT_EQ(p >> 24, 128u);
    EXPECT_EQ((p >> 16) & 0xFF, 128u) << "colour is scaled by alpha";
    EXPECT_EQ(p & 0xFF, 32u);
}

TEST(PictureDecode, JpegGivesAnOpaquePictureOfItsSize) {
    auto r = decode(makeJpeg(48, 40));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.picture->width, 48);
    EXPECT_EQ(r.picture->height, 40);
    const std::uint32_t top = pixel(*r.picture, 10, 0), bottom = pixel(*r.picture, 10, 39);
    EXPECT_EQ(top >> 24, 255u);
    // JPEG is lossy, so the colours are compared with a margin. Green runs from 0 in row 0 to 39 *
    // 255 / 39 = 255 in row 39.
    EXPECT_NEAR(static_cast<int>((top >> 16) & 0xFF), 200, 8);
    EXPECT_LT((top >> 8) & 0xFF, 20u);
    EXPECT_GT((bottom >> 8) & 0xFF, 235u);
}

TEST(PictureDecode, BrokenAndHostileFilesAreRefused) {
    // The larger JPEG has much more scan data for about the same headers, so a cut at three fifths
    // falls in the scan data.
    const std::string png = makePng(40, 40), jpeg = makeJpeg(40, 40), bigJpeg = makeJpeg(240, 200);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not a picture", "<html>502 Bad Gateway</html>"},
        {"PNG signature only", png.substr(0, 8)},
        {"PNG cut in its data", png.substr(0, png.size() / 2)},
        {"PNG header, no data", pngHeaderOnly(40, 40)},
        {"PNG with zero width", pngHeaderOnly(0, 40)},
        {"JPEG start marker only", jpeg.substr(0, 3)},
        {"JPEG cut in its headers", jpeg.substr(0, jpeg.size() / 3)},
        {"JPEG cut in its scan data", bigJpeg.substr(0, bigJpeg.size() * 3 / 5)},
        {"JPEG with garbage after the header", jpeg.substr(0, 20) + std::string(4000, '\x55')},
    };
    for (const auto& c : cases) {
        auto r = decode(c.bytes);
        EXPECT_FALSE(r) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
}

TEST(PictureDecode, OversizedPicturesAreRefusedBeforeTheirPixelsAreTaken) {
    // Headers claiming huge pictures: refused on the header alone.
    EXPECT_FALSE(decode(pngHeaderOnly(100000, 100000)));
    // Only 90,000 pixels in all: here it is the side length that is excessive, not the area.
    EXPECT_FALSE(decode(pngHeaderOnly(9000, 10)));

    // The side limit is inclusive and holds for both directions: the PNG breaks it by width, the
    // JPEG by height, and exactly 32 passes.
    DecodeLimits small;
    small.maxSide = 32;
    EXPECT_FALSE(decode(makePng(33, 8), small));
    EXPECT_FALSE(decode(makeJpeg(8, 33), small));
    EXPECT_TRUE(decode(makePng(32, 32), small));

    // The pixel limit is inclusive too: 11 * 10 = 110 is over 100, while 10 * 10 just fits.
    DecodeLimits fewPixels;
    fewPixels.maxPixels = 100;
    EXPECT_FALSE(decode(makePng(11, 10), fewPixels));
    EXPECT_TRUE(decode(makePng(10, 10), fewPixels));

    DecodeLimits fewBytes;
    const std::string file = makePng(20, 20);
    fewBytes.maxBytes = file.size() - 1;
    EXPECT_FALSE(decode(file, fewBytes));
}

}  // namespace
