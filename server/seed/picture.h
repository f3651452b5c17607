#pragma once
// Procedural demo pictures: an RGB canvas with a few drawing primitives and
// JPEG/PNG encoders, so every seeded product has its own real picture.
#include <cstdint>
#include <string>
#include <vector>

namespace shop::seed {

struct Rgb {
    std::uint8_t r, g, b;
};

// Hue 0..360, saturation and value 0..1.
Rgb fromHsv(double h, double s, double v);

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return w_; }
    int height() const { return h_; }
    const std::vector<std::uint8_t>& pixels() const { return px_; }

    void verticalGradient(Rgb top, Rgb bottom);
    void rect(int x0, int y0, int x1, int y1, Rgb c);
    void disc(int cx, int cy, int radius, Rgb c);
    // Upper half of a disc standing on y = baseY.
    void dome(int cx, int baseY, int radius, Rgb c);
    // Isosceles triangle pointing up, apex at (cx, apexY), base width w at baseY.
    void spire(int cx, int apexY, int baseY, int w, Rgb c);

private:
    void put(int x, int y, Rgb c);
    int w_, h_;
    std::vector<std::uint8_t> px_;
};

std::string encodeJpeg(const Canvas& c, int quality = 85);
std::string encodePng(const Canvas& c);

// A landmark-like scene (sky, sun, building with domes and towers) whose
// colours and shape follow `variant`, so neighbouring ids look different.
Canvas drawLandmark(int width, int height, std::uint32_t variant);

}  // namespace shop::seed
