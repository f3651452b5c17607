#pragma once
// Real JPEG and PNG files made in the test, small ones and hostile ones. Rows are made
// and written one at a time, so a file of many pixels costs little memory to make.
#include <cstdint>
#include <string>
#include <vector>

namespace test_pictures {

// Gradient: red rises along x, green along y, blue is 64. Zeros: every sample 0.
// Checker: pixels alternate black and white (alpha as given), starting white at (0, 0).
enum class Fill { Gradient, Zeros, Checker };

struct PngSpec {
    enum class Kind { Grey, GreyAlpha, Rgb, Rgba, Palette };
    int width = 16, height = 16;
    Kind kind = Kind::Rgba;
    int depth = 8;  // 16 for Rgb/Rgba/Grey; 1, 2, 4 or 8 for Palette and Grey
    bool interlaced = false;
    Fill fill = Fill::Gradient;
    std::uint8_t alpha = 255;
    int compression = 6;
};
std::string makePng(const PngSpec& spec);

struct JpegSpec {
    int width = 16, height = 16;
    bool progressive = false;
    bool oneScanPerCoefficient = false;  // progressive with about 66 scans
    bool grey = false;
    bool fullChroma = false;  // 4:4:4 rather than 4:2:0
    bool arithmetic = false;
    int restartRows = 0;
    Fill fill = Fill::Gradient;
    int quality = 92;
};
std::string makeJpeg(const JpegSpec& spec);

// The small pictures most tests use: a w x h gradient with the alpha given (PNG).
std::string makePng(int w, int h, std::uint8_t alpha = 255);
// A w x h JPEG: red 200, green rising along y, blue 30.
std::string makeJpeg(int w, int h);
// A PNG whose header claims w x h but carries no pixel data.
std::string pngHeaderOnly(std::uint32_t w, std::uint32_t h);

// Twenty-six small files that claim many pixels, within the decoders' limits or just
// past them: zero-filled PNGs of every kind, progressive and baseline JPEGs at the
// limits of side and pixel count, one with a scan per coefficient, one cut short.
struct HostilePicture {
    std::string name;
    std::string bytes;
};
std::vector<HostilePicture> hostilePictures();

}  // namespace test_pictures
