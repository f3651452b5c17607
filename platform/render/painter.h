#pragma once
// Draws a laid-out tree into a Cairo context whose user space is the reference canvas.
#include <cairo.h>

#include <string>
#include <vector>

#include "platform/render/layout.h"
#include "platform/render/picture_cache.h"
#include "platform/render/text_cache.h"

namespace platform {
class Node;
struct Image;
struct InputField;
struct Slider;
struct Text;
struct Toggle;
}  // namespace platform

namespace platform::render {

// Limits a paint to part of the canvas: `reach[i]` is where layout node i and everything
// under it draws, `dirty` the canvas rects to repaint. Subtrees outside them are skipped
// whole.
struct PaintScope {
    const std::vector<Rect>* reach = nullptr;
    const std::vector<Rect>* dirty = nullptr;
};

class Painter {
public:
    Painter(TextCache& texts, PictureCache& pictures) : texts_(texts), pictures_(pictures) {}

    void setDefaultFont(std::string family) { defaultFont_ = std::move(family); }
    const std::string& defaultFont() const { return defaultFont_; }

    // Draws every shown node of `layout`; `cr` maps canvas units to output pixels.
    void paint(cairo_t* cr, const LayoutResult& layout, const PaintScope& scope = PaintScope{});

    // The canvas rect a node's own components draw into (its box, and the ink of a text
    // that passes it). `output` maps the canvas to output pixels.
    Rect extentOf(const PlacedNode& p, const Affine& output);

    // Nodes whose components the last paint drew.
    int painted() const { return painted_; }

private:
    struct PlacedText {
        PangoLayout* layout = nullptr;
        double x = 0, y = 0;          // where the layout's origin goes, in output pixels from the box
        PangoRectangle ink{}, logical{};
    };
    // Lays out a text for a box of boxW x boxH output pixels at `scale` output pixels per
    // canvas unit, keeping ink that passes the logical extents inside the box.
    PlacedText placeText(const Text& t, double scale, double boxW, double boxH);
    void paintNode(cairo_t* cr, const LayoutResult& layout, int index, const PaintScope& scope);
    void drawImage(cairo_t* cr, const PlacedNode& p, const Image& img);
    void drawText(cairo_t* cr, const PlacedNode& p, const Text& t);
    void drawInputField(cairo_t* cr, const PlacedNode& p, const InputField& f);
    void drawSlider(cairo_t* cr, const PlacedNode& p, const Slider& s);
    void drawFocusRing(cairo_t* cr, const PlacedNode& p);
    void drawToggle(cairo_t* cr, const PlacedNode& p, const Toggle& t);

    TextCache& texts_;
    PictureCache& pictures_;
    std::string defaultFont_ = kDefaultFontFamily;
    int painted_ = 0;
    std::vector<int> ends_;  // per node of the layout being painted
};

// Appends a rectangle with rounded corners (radius clamped to half the short side).
void roundedRectPath(cairo_t* cr, const Rect& r, double radius);

// A node's own opacity as it is painted: its opacity group's alpha, faded for a button that
// cannot be pressed. At or below kInvisibleAlpha the node and its subtree draw nothing.
double ownAlpha(const Node& node);
constexpr double kInvisibleAlpha = 0.002;

}  // namespace platform::render
