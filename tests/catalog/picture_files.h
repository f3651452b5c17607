#pragma once
// Small real JPEG and PNG files made in the test, and hand-made hostile ones.
#include <cstdint>
#include <string>

namespace catalog_test {

// A w x h picture: red rises along x, green along y, blue fixed; alpha as given (PNG).
std::string makePng(int w, int h, std::uint8_t alpha = 255);
std::string makeJpeg(int w, int h);
// A PNG whose header claims w x h but carries no pixel data.
std::string pngHeaderOnly(std::uint32_t w, std::uint32_t h);

}  // namespace catalog_test
