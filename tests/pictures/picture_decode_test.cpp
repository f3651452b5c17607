// Downloaded picture files: real JPEG and PNG decode to the right pixels, at the size
// they are shown at; cut, garbled, oversized and costly files are refused with an error
// instead of crashing or taking the memory they claim.
#include <gtest/gtest.h>

#include "platform/pictures/budget.h"
#include "platform/pictures/decode.h"
#include "tests/support/picture_files.h"

using namespace platform::pictures;
using namespace test_pictures;

namespace {

// Builds small PNG and JPEG files in memory, passes them to decode, and checks pixels, sizes,
// limits, budget use and cancelling. A result converts to true when it holds a picture and
// otherwise carries an error text, so accepted cases print that text if they fail. Pixels are
// 32-bit values with alpha in the top byte, then red, green and blue, stored row by row, which is
// why this helper indexes by y * width + x. Tests that need a shown size go through decodeShown,
// which fills in the decode options.
std::uint32_t pixel(const platform::Picture& p, int x, int y) { return p.pixels[static_cast<std::size_t>(y) * p.width + x]; }

// In the generated picture red rises from left to right, green from top to bottom, and blue stays
// at 64, so the two opposite corners would expose swapped axes or swapped channels.
TEST(PictureDecode, PngGivesItsPixelsPremultiplied) {
    auto r = decode(makePng(64, 32));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.picture->width, 64);
    EXPECT_EQ(r.picture->height, 32);
    EXPECT_EQ(pixel(*r.picture, 63, 0), 0xFFFF0040u);  // opaque: red full, green 0, blue 64
    EXPECT_EQ(pixel(*r.picture, 0, 31), 0xFF00FF40u);

    // With alpha 128 the last pixel's full red becomes 255 * 128 / 255 = 128, and its blue 64 *
    // 128 / 255 = 32.1, stored as 32.
    auto half = decode(makePng(4, 4, 128));
    ASSERT_TRUE(half) << half.error;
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
    // JPEG is lossy, so colours are compared within a margin. Green runs down the 40 rows from
    // about 255 * 1 / 80 = 3 to 255 * 79 / 80 = 251, which the bounds 20 and 235 leave room for.
    const std::uint32_t top = pixel(*r.picture, 10, 0), bottom = pixel(*r.picture, 10, 39);
    EXPECT_EQ(top >> 24, 255u);
    EXPECT_NEAR(static_cast<int>((top >> 16) & 0xFF), 200, 8);
    EXPECT_LT((top >> 8) & 0xFF, 20u);
    EXPECT_GT((bottom >> 8) & 0xFF, 235u);
}

TEST(PictureDecode, BrokenAndHostileFilesAreRefused) {
    // The larger JPEG is there for the scan data cut: headers take up a smaller share of it, so
    // three fifths of the file reaches well past them.
    const std::string png = makePng(40, 40), jpeg = makeJpeg(40, 40), bigJpeg = makeJpeg(240, 200);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A PNG signature is eight bytes long. A JPEG starts with the two bytes FF D8, and the third
    // is the FF that opens its next marker.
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
        // A refusal must also say why, so a result without a picture and without an error text
        // fails here.
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
}

TEST(PictureDecode, OversizedPicturesAreRefusedBeforeTheirPixelsAreTaken) {
    // Headers claiming huge pictures: refused on the header alone.
    EXPECT_FALSE(decode(pngHeaderOnly(100000, 100000)));
    // This is 90000 pixels in all, a modest area, so the case is about the long side and not the
    // pixel count.
    EXPECT_FALSE(decode(pngHeaderOnly(9000, 10)));

    // Each side is tried one past the limit, width with a PNG and height with a JPEG. The 32 x 32
    // file shows that the limit itself is still allowed.
    DecodeLimits small;
    small.maxSide = 32;
    EXPECT_FALSE(decode(makePng(33, 8), small));
    EXPECT_FALSE(decode(makeJpeg(8, 33), small));
    EXPECT_TRUE(decode(makePng(32, 32), small));

    // 11 x 10 is 110 pixels and is refused; 10 x 10 is exactly 100 and passes, so this limit is
    // inclusive too.
    DecodeLimits fewPixels;
    fewPixels.maxPixels = 100;
    EXPECT_FALSE(decode(makePng(11, 10), fewPixels));
    EXPECT_TRUE(decode(makePng(10, 10), fewPixels));

    // This limit counts the bytes of the encoded file, not of the decoded pixels; it is set one
    // byte short of the file.
    DecodeLimits fewBytes;
    const std::string file = makePng(20, 20);
    fewBytes.maxBytes = file.size() - 1;
    EXPECT_FALSE(decode(file, fewBytes));
}

// Leaving out the limits keeps the defaults, and an empty Size asks for the full size.
DecodeResult decodeShown(const std::string& bytes, Size shown, DecodeLimits limits = {}) {
    DecodeOptions o;
    o.shown = shown;
    o.limits = limits;
    return decode(bytes, o);
}

TEST(PictureDecode, ShownSizeCoversThePlaceWithoutEnlarging) {
    struct Case {
        Size source, shown, expected;
    };
    // The larger of the two side ratios sets the scale, and a scale above one is not applied. For
    // 8192 x 2929 in 360 x 360 the height decides: 8192 * 360 / 2929 = 1006.9, giving 1007. For
    // 1000 x 10 in 376 x 188 the height would have to grow 18.8 times, so the picture keeps its
    // size although it is wider than its place.
    const Case cases[] = {
        {{4896, 4896}, {360, 360}, {360, 360}},
        {{8192, 2929}, {360, 360}, {1007, 360}},   // the short side covers, proportions kept
        {{2929, 8192}, {376, 188}, {376, 1052}},
        {{100, 50}, {360, 360}, {100, 50}},        // smaller than its place: as it is
        {{1000, 10}, {376, 188}, {1000, 10}},
        {{400, 400}, {0, 0}, {400, 400}},          // no place given: full size
        {{3, 8192}, {1, 1}, {1, 2731}},
    };
    for (const auto& c : cases) {
        // This is arithmetic on sizes alone, so the huge sources need no file and no pixel memory.
        const Size got = decodedSize(c.source, c.shown);
        EXPECT_EQ(got.width, c.expected.width) << c.source.width << "x" << c.source.height;
        EXPECT_EQ(got.height, c.expected.height) << c.source.width << "x" << c.source.height;
    }
}

TEST(PictureDecode, ShrinkingAveragesEveryPixelOfPlainAndInterlacedPng) {
    // One-pixel black and white squares: averaged, each output pixel is mid grey; a
    // decoder that picked one pixel in four would give black or white.
    for (bool interlaced : {false, true}) {
        PngSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.fill = Fill::Checker;
        spec.interlaced = interlaced;
        // Each output pixel covers a 4 x 4 block with eight white and eight black pixels: 8 * 255
        // / 16 = 127.5, which rounds to 128, or 0x80.
        auto r = decodeShown(makePng(spec), {16, 12});
        ASSERT_TRUE(r) << r.error;
        ASSERT_EQ(r.picture->width, 16);
        ASSERT_EQ(r.picture->height, 12);
        for (std::uint32_t p : r.picture->pixels) ASSERT_EQ(p, 0xFF808080u) << "interlaced " << interlaced;
    }
}

TEST(PictureDecode, InterlacedPngGivesTheSamePixelsAsPlain) {
    // Odd sizes leave some of the seven passes short or empty.
    for (Size size : {Size{37, 23}, Size{1, 1}, Size{2, 1}, Size{1, 5}, Size{9, 3}}) {
        PngSpec spec;
        spec.width = size.width;
        spec.height = size.height;
        // Partly transparent pixels make the comparison cover alpha scaling as well as pixel
        // positions.
        spec.alpha = 200;
        const std::string plain = makePng(spec);
        spec.interlaced = true;
        const std::string interlaced = makePng(spec);
        // The first size decodes in full; the second is half of each side rounded up, so 37 x 23
        // becomes 19 x 12 and a side of 1 never becomes 0.
        for (Size shown : {Size{}, Size{(size.width + 1) / 2, (size.height + 1) / 2}}) {
            auto a = decodeShown(plain, shown), b = decodeShown(interlaced, shown);
            ASSERT_TRUE(a && b) << a.error << b.error;
            EXPECT_EQ(a.picture->width, b.picture->width);
            EXPECT_EQ(a.picture->pixels, b.picture->pixels) << size.width << "x" << size.height;
        }
    }
}

TEST(PictureDecode, JpegDecodesScaledToItsPlace) {
    const std::string file = makeJpeg(800, 600);
    struct Case {
        Size shown, expected;
    };
    // 100 x 75 is exactly an eighth of the source. For 90 x 90 the height decides, 600 to 90,
    // which makes the width 120. A place 2000 wide would need enlarging, so the file stays at 800
    // x 600.
    const Case cases[] = {{{100, 75}, {100, 75}}, {{300, 200}, {300, 225}}, {{90, 90}, {120, 90}}, {{2000, 10}, {800, 600}}};
    for (const auto& c : cases) {
        auto r = decodeShown(file, c.shown);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.picture->width, c.expected.width);
        EXPECT_EQ(r.picture->height, c.expected.height);
        // Green is left out of the checks below because it changes from row to row; red and blue
        // are constant.
        const std::uint32_t mid = pixel(*r.picture, r.picture->width / 2, r.picture->height / 2);
        EXPECT_EQ(mid >> 24, 255u);
        EXPECT_NEAR(static_cast<int>((mid >> 16) & 0xFF), 200, 8) << "red stays red when scaled";
        EXPECT_NEAR(static_cast<int>(mid & 0xFF), 30, 8);
    }
}

TEST(PictureDecode, JpegShownSmallerKeepsEveryRowAndColumn) {
    // Decoded at a power-of-two fraction, then shrunk the rest of the way: green rises
    // from the first row to the last, red and blue stay put, right up to the edges.
    struct Case {
        Size source, shown;
    };
    // 2000 x 100 is shrunk from its full size, its rows the widest the decoder keeps.
    const Case cases[] = {
        {{600, 300}, {376, 188}}, {{1000, 500}, {130, 65}}, {{4800, 2400}, {376, 188}}, {{2000, 100}, {1100, 55}}};
    for (const auto& c : cases) {
        JpegSpec spec;
        spec.width = c.source.width;
        spec.height = c.source.height;
        auto r = decodeShown(makeJpeg(spec), c.shown);
        ASSERT_TRUE(r) << r.error;
        // Each place has the same proportions as its source, so the result matches it on both
        // sides with no overshoot.
        ASSERT_EQ(r.picture->width, c.shown.width);
        ASSERT_EQ(r.picture->height, c.shown.height);
        const int h = c.shown.height;
        for (int y : {0, h / 2, h - 1})
            for (int x : {0, c.shown.width / 2, c.shown.width - 1}) {
                const std::uint32_t p = pixel(*r.picture, x, y);
                const std::string at = std::to_string(c.source.width) + " at " + std::to_string(x) + "," + std::to_string(y);
                EXPECT_EQ(p >> 24, 255u) << at;
                EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 8) << at;
                // The expected green is taken at the middle of the output row, (y + 0.5) / h of
                // the way down. With h = 188, row 0 gives 0, row 94 gives 128 and row 187 gives
                // 254.
                EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 255 * (2 * y + 1) / (2 * h), 8) << at;
                EXPECT_NEAR(static_cast<int>(p & 0xFF), 30, 8) << at;
            }
    }
}

TEST(PictureDecode, ThePictureHoldsItsShareOfTheBudgetUntilItIsDropped) {
    const std::string file = makePng(100, 100);
    // One decoded picture takes 100 * 100 * 4 = 40000 bytes, so a budget of 79999 is a single byte
    // short of two. It is declared before the results so that it outlives the pictures that give
    // their share back to it.
    PictureBudget budget(2 * 100 * 100 * 4 - 1);  // room for one picture, not two
    DecodeOptions o;
    o.budget = &budget;
    auto first = decode(file, o);
    ASSERT_TRUE(first) << first.error;
    EXPECT_EQ(budget.used(), 100u * 100 * 4);
    auto second = decode(makeJpeg(100, 100), o);
    EXPECT_FALSE(second);
    // The file itself is valid, so the text has to show that the budget was the reason.
    EXPECT_NE(second.error.find("budget"), std::string::npos) << second.error;
    EXPECT_EQ(budget.used(), 100u * 100 * 4) << "a refused decode keeps nothing";
    first = {};
    EXPECT_EQ(budget.used(), 0u);
    // A full-size decode would fit the empty budget as well, so it is the 10000 bytes in use, not
    // the success, that show what was reserved.
    o.shown = {50, 50};
    auto small = decode(file, o);
    ASSERT_TRUE(small);
    EXPECT_EQ(budget.used(), 50u * 50 * 4) << "what is reserved is the decoded size";
}

TEST(PictureDecode, CostlyJpegsAreRefusedBeforeTheyTakeTheirMemory) {
    DecodeLimits tight;
    tight.maxWorkingBytes = 8u << 20;  // a progressive 2000 x 2000 4:4:4 file needs 24 MB of tables
    JpegSpec spec;
    spec.width = spec.height = 2000;
    // Without chroma subsampling all three components have 2000 x 2000 coefficients of two bytes
    // each, which is where the 24 MB comes from.
    spec.fullChroma = true;
    EXPECT_TRUE(decodeShown(makeJpeg(spec), {100, 100}, tight)) << "a baseline file streams";
    spec.progressive = true;
    const std::string progressive = makeJpeg(spec);
    auto refused = decodeShown(progressive, {100, 100}, tight);
    EXPECT_FALSE(refused);
    // The same file passes under the default limits, so the refusal above came from the tight
    // working memory and not from the file.
    EXPECT_TRUE(decodeShown(progressive, {100, 100}));

    JpegSpec scans;
    scans.width = scans.height = 64;
    // A block has 64 coefficients, so sending them in separate scans goes far past the 20 allowed
    // below, while a 64 x 64 picture keeps memory out of the question.
    scans.oneScanPerCoefficient = true;
    const std::string manyScans = makeJpeg(scans);
    DecodeLimits fewScans;
    fewScans.maxJpegScans = 20;
    EXPECT_FALSE(decode(manyScans, fewScans));
    EXPECT_TRUE(decode(manyScans));
}

TEST(PictureDecode, ACancelledDecodeStops) {
    // Set before decode is called, so the outcome does not depend on timing between threads. The
    // options hold only a pointer to the flag, which must outlive the call.
    std::atomic<bool> cancelled{true};
    DecodeOptions o;
    o.cancelled = &cancelled;
    for (const std::string& file : {makePng(64, 64), makeJpeg(64, 64)}) {
        auto r = decode(file, o);
        EXPECT_FALSE(r);
        EXPECT_NE(r.error.find("cancelled"), std::string::npos) << r.error;
    }
}

}  // namespace
