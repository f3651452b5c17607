#pragma once
// Draws a laid-out tree into a Cairo context whose user space is the reference canvas.
#include <cairo.h>

#include <string>

#include "platform/render/layout.h"
#include "platform/render/picture_cache.h"
#include "platform/render/text_cache.h"

namespace platform {
struct Image;
struct InputField;
struct Slider;
struct Text;
struct Toggle;
}  // namespace platform

namespace platform::render {

class Painter {
public:
    Painter(TextCache& texts, PictureCache& pictures) : texts_(texts), pictures_(pictures) {}

    void setDefaultFont(std::string family) { defaultFont_ = std::move(family); }
    const std::string& defaultFont() const { return defaultFont_; }

    // Draws every shown node of `layout`; `cr` maps canvas units to output pixels.
    void paint(cairo_t* cr, const LayoutResult& layout);

private:
    void paintNode(cairo_t* cr, const LayoutResult& layout, int index, const std::vector<std::vector<int>>& kids);
    void drawImage(cairo_t* cr, const PlacedNode& p, const Image& img);
    void drawText(cairo_t* cr, const PlacedNode& p, const Text& t);
    void drawInputField(cairo_t* cr, const PlacedNode& p, const InputField& f);
    void drawSlider(cairo_t* cr, const PlacedNode& p, const Slider& s);
    void drawToggle(cairo_t* cr, const PlacedNode& p, const Toggle& t);

    TextCache& texts_;
    PictureCache& pictures_;
    std::string defaultFont_ = kDefaultFontFamily;
};

// Appends a rectangle with rounded corners (radius clamped to half the short side).
void roundedRectPath(cairo_t* cr, const Rect& r, double radius);

}  // namespace platform::render
