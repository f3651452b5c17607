/*
 * Draws the built-in icons with Cairo, looked up by name in a table of small drawing functions.
 * drawIcon makes a square surface, scales it so that the functions can work in 24-unit
 * coordinates, sets the colour and runs the one asked for. The functions leave colour and scale
 * alone and only build paths, then stroke or fill them. Either call empties the path, so an icon
 * can mix outlined and solid parts by finishing one before starting the next.
 */
#include "platform/render/icons.h"

#include "platform/render/png_picture.h"

#include <cairo.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform::render {

namespace {

using Draw = std::function<void(cairo_t*)>;
constexpr double kPi = 3.14159265358979323846;

// Every icon is drawn in a 24 x 24 box with strokes of 2 units, like common icon sets.
void stroke(cairo_t* cr) {
    // The width is in icon units and scales with the picture: at size 48 a stroke is 4 pixels
    // wide. The round caps reach 1 unit past each end, so a line from 4 to 20 covers 3 to 21.
    cairo_set_line_width(cr, 2.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Only builds the path; heart strokes it and heartFilled fills it, so both keep the same outline.
// The two halves mirror each other around x 12, so a point moved on one side needs its partner at
// 24 - x moved too.
void heartPath(cairo_t* cr) {
    cairo_move_to(cr, 12, 20.5);
    cairo_curve_to(cr, 4, 15, 2, 11, 2.5, 8);
    cairo_curve_to(cr, 3, 4.5, 6, 3, 8, 3.2);
    cairo_curve_to(cr, 10, 3.4, 11.3, 4.6, 12, 6);
    cairo_curve_to(cr, 12.7, 4.6, 14, 3.4, 16, 3.2);
    cairo_curve_to(cr, 18, 3, 21, 4.5, 21.5, 8);
    cairo_curve_to(cr, 22, 11, 20, 15, 12, 20.5);
    cairo_close_path(cr);
}

// A loudspeaker, filled, on the left half of the box.
void speaker(cairo_t* cr) {
    cairo_move_to(cr, 3, 9);
    cairo_line_to(cr, 7, 9);
    cairo_line_to(cr, 12, 4.5);
    cairo_line_to(cr, 12, 19.5);
    cairo_line_to(cr, 7, 15);
    cairo_line_to(cr, 3, 15);
    cairo_close_path(cr);
    // Filling also clears the path, so the waves or the cross drawn next start fresh.
    cairo_fill(cr);
}

// Built on the first call and kept for the rest of the run. std::less<> lets drawIcon search with
// a string_view without making a string first.
const std::map<std::string, Draw, std::less<>>& icons() {
    static const std::map<std::string, Draw, std::less<>> table = {
        {"menu", [](cairo_t* cr) {
             for (double y : {6.0, 12.0, 18.0}) {
                 cairo_move_to(cr, 4, y);
                 cairo_line_to(cr, 20, y);
             }
             stroke(cr);
         }},
        {"search", [](cairo_t* cr) {
             cairo_arc(cr, 10.5, 10.5, 6.5, 0, 2 * kPi);
             // The move starts a new subpath; a bare line_to would draw from the circle's end at
             // (17, 10.5). The handle begins about 7.1 units from the centre, where it overlaps
             // the stroke of the 6.5 circle.
             cairo_move_to(cr, 15.5, 15.5);
             cairo_line_to(cr, 20.5, 20.5);
             stroke(cr);
         }},
        {"home", [](cairo_t* cr) {
             cairo_move_to(cr, 3, 11);
             cairo_line_to(cr, 12, 3.5);
             cairo_line_to(cr, 21, 11);
             // Roof, walls and door are separate subpaths under one stroke.
             cairo_move_to(cr, 5.5, 9.5);
             cairo_line_to(cr, 5.5, 20);
             cairo_line_to(cr, 18.5, 20);
             cairo_line_to(cr, 18.5, 9.5);
             cairo_move_to(cr, 10, 20);
             cairo_line_to(cr, 10, 14);
             cairo_line_to(cr, 14, 14);
             cairo_line_to(cr, 14, 20);
             stroke(cr);
         }},
        {"cart", [](cairo_t* cr) {
             cairo_move_to(cr, 2.5, 3.5);
             cairo_line_to(cr, 5.5, 3.5);
             cairo_line_to(cr, 8, 15);
             cairo_line_to(cr, 18.5, 15);
             cairo_line_to(cr, 21, 7);
             cairo_line_to(cr, 6.5, 7);
             stroke(cr);
             // The basket is already stroked here, so only the wheel is filled. Each wheel gets
             // its own fill, otherwise the second arc would be joined to the first by a line.
             cairo_arc(cr, 9.5, 19.5, 1.6, 0, 2 * kPi);
             cairo_fill(cr);
             cairo_arc(cr, 17, 19.5, 1.6, 0, 2 * kPi);
             cairo_fill(cr);
         }},
        {"account", [](cairo_t* cr) {
             cairo_arc(cr, 12, 8, 4, 0, 2 * kPi);
             stroke(cr);
             cairo_move_to(cr, 4, 21);
             cairo_curve_to(cr, 4, 15.5, 8, 13.5, 12, 13.5);
             cairo_curve_to(cr, 16, 13.5, 20, 15.5, 20, 21);
             stroke(cr);
         }},
        {"heart", [](cairo_t* cr) {
             heartPath(cr);
             stroke(cr);
         }},
        {"heartFilled", [](cairo_t* cr) {
             heartPath(cr);
             cairo_fill(cr);
         }},
        {"back", [](cairo_t* cr) {  // points right: back in a right-to-left interface
             cairo_move_to(cr, 4, 12);
             cairo_line_to(cr, 20, 12);
             cairo_move_to(cr, 13, 5);
             cairo_line_to(cr, 20, 12);
             cairo_line_to(cr, 13, 19);
             stroke(cr);
         }},
        {"forward", [](cairo_t* cr) {
             // The mirror image of back, with every x replaced by 24 - x.
             cairo_move_to(cr, 20, 12);
             cairo_line_to(cr, 4, 12);
             cairo_move_to(cr, 11, 5);
             cairo_line_to(cr, 4, 12);
             cairo_line_to(cr, 11, 19);
             stroke(cr);
         }},
        {"close", [](cairo_t* cr) {
             cairo_move_to(cr, 6, 6);
             cairo_line_to(cr, 18, 18);
             cairo_move_to(cr, 18, 6);
             cairo_line_to(cr, 6, 18);
             stroke(cr);
         }},
        {"plus", [](cairo_t* cr) {
             cairo_move_to(cr, 12, 5);
             cairo_line_to(cr, 12, 19);
             cairo_move_to(cr, 5, 12);
             cairo_line_to(cr, 19, 12);
             stroke(cr);
         }},
        {"minus", [](cairo_t* cr) {
             cairo_move_to(cr, 5, 12);
             cairo_line_to(cr, 19, 12);
             stroke(cr);
         }},
        {"trash", [](cairo_t* cr) {
             cairo_move_to(cr, 4, 6.5);
             cairo_line_to(cr, 20, 6.5);
             cairo_move_to(cr, 9, 6.5);
             cairo_line_to(cr, 9.5, 3.5);
             cairo_line_to(cr, 14.5, 3.5);
             cairo_line_to(cr, 15, 6.5);
             // The bin is left open at the top, where the lid line at y 6.5 closes it.
             cairo_move_to(cr, 6, 6.5);
             cairo_line_to(cr, 7, 20.5);
             cairo_line_to(cr, 17, 20.5);
             cairo_line_to(cr, 18, 6.5);
             stroke(cr);
         }},
        {"eye", [](cairo_t* cr) {
             cairo_move_to(cr, 2, 12);
             // The control points at y 5 only pull the curve; the lid itself peaks at (12 + 15 +
             // 15 + 12) / 8 = 6.75.
             cairo_curve_to(cr, 6, 5, 18, 5, 22, 12);
             cairo_curve_to(cr, 18, 19, 6, 19, 2, 12);
             stroke(cr);
             cairo_arc(cr, 12, 12, 3, 0, 2 * kPi);
             cairo_fill(cr);
         }},
        {"eyeOff", [](cairo_t* cr) {
             // The same outline as eye, with a slash in place of the pupil.
             cairo_move_to(cr, 2, 12);
             cairo_curve_to(cr, 6, 5, 18, 5, 22, 12);
             cairo_curve_to(cr, 18, 19, 6, 19, 2, 12);
             cairo_move_to(cr, 4, 4);
             cairo_line_to(cr, 20, 20);
             stroke(cr);
         }},
        {"star", [](cairo_t* cr) {
             // Ten corners 36 degrees apart, alternating between radius 9.5 for the tips and 4.2
             // for the notches. Corner 0 is the top tip at (12, 3) and corner 1 the notch near
             // (14.5, 9.1).
             for (int i = 0; i < 10; ++i) {
                 double r = i % 2 ? 4.2 : 9.5;
                 double a = -kPi / 2 + i * kPi / 5;
                 double x = 12 + r * std::cos(a), y = 12.5 + r * std::sin(a);
                 if (i == 0) cairo_move_to(cr, x, y);
                 else cairo_line_to(cr, x, y);
             }
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"ar", [](cairo_t* cr) { icons().at("cube")(cr); }},
        {"cube", [](cairo_t* cr) {  // the AR button
             // Also drawn for ar, which looks this entry up by name when it draws. Looking it up
             // while the table is being built would enter the table's own initialisation again,
             // and removing cube would make at() throw.
             cairo_move_to(cr, 12, 2.5);
             cairo_line_to(cr, 20.5, 7);
             cairo_line_to(cr, 20.5, 17);
             cairo_line_to(cr, 12, 21.5);
             cairo_line_to(cr, 3.5, 17);
             cairo_line_to(cr, 3.5, 7);
             cairo_close_path(cr);
             cairo_move_to(cr, 3.5, 7);
             cairo_line_to(cr, 12, 11.5);
             cairo_line_to(cr, 20.5, 7);
             cairo_move_to(cr, 12, 11.5);
             cairo_line_to(cr, 12, 21.5);
             stroke(cr);
         }},
        {"location", [](cairo_t* cr) {
             cairo_move_to(cr, 12, 21.5);
             cairo_curve_to(cr, 6, 15, 5, 12, 5, 9.5);
             // Runs over the top from (5, 9.5), exactly where the curve before it ends, to (19,
             // 9.5), where the next one begins, so the pin is a single unbroken outline.
             cairo_arc(cr, 12, 9.5, 7, kPi, 2 * kPi);
             cairo_curve_to(cr, 19, 12, 18, 15, 12, 21.5);
             stroke(cr);
             cairo_arc(cr, 12, 9.5, 2.5, 0, 2 * kPi);
             cairo_fill(cr);
         }},
        {"lock", [](cairo_t* cr) {
             cairo_rectangle(cr, 5, 10.5, 14, 10);
             cairo_move_to(cr, 8, 10.5);
             cairo_line_to(cr, 8, 7.5);
             // The shackle's half circle starts at (8, 7.5) and ends at (16, 7.5), meeting both
             // straight sides without a gap.
             cairo_arc(cr, 12, 7.5, 4, kPi, 2 * kPi);
             cairo_line_to(cr, 16, 10.5);
             stroke(cr);
         }},
        {"phone", [](cairo_t* cr) {
             cairo_rectangle(cr, 7, 2.5, 10, 19);
             cairo_move_to(cr, 11, 18.5);
             cairo_line_to(cr, 13, 18.5);
             stroke(cr);
         }},
        {"play", [](cairo_t* cr) {
             cairo_move_to(cr, 8, 5);
             cairo_line_to(cr, 19, 12);
             cairo_line_to(cr, 8, 19);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"pause", [](cairo_t* cr) {
             cairo_rectangle(cr, 6.5, 5, 4, 14);
             cairo_rectangle(cr, 13.5, 5, 4, 14);
             cairo_fill(cr);
         }},
        {"soundOn", [](cairo_t* cr) {
             speaker(cr);
             // Each wave spans 0.9 radians, about 52 degrees, above and below the horizontal,
             // centred on the speaker's right edge. The stroke between them keeps the second arc
             // from being linked to the end of the first.
             cairo_arc(cr, 12, 12, 5, -0.9, 0.9);
             stroke(cr);
             cairo_arc(cr, 12, 12, 8.5, -0.9, 0.9);
             stroke(cr);
         }},
        {"soundOff", [](cairo_t* cr) {
             speaker(cr);
             cairo_move_to(cr, 15.5, 9);
             cairo_line_to(cr, 21, 15);
             cairo_move_to(cr, 21, 9);
             cairo_line_to(cr, 15.5, 15);
             stroke(cr);
         }},
        {"check", [](cairo_t* cr) {
             cairo_move_to(cr, 4.5, 12.5);
             cairo_line_to(cr, 9.5, 17.5);
             cairo_line_to(cr, 19.5, 6.5);
             stroke(cr);
         }},
        {"wifiOff", [](cairo_t* cr) {
             cairo_arc(cr, 12, 19, 10, -kPi * 0.8, -kPi * 0.2);
             // Drops the current point; without it cairo_arc would draw a line from the end of the
             // outer arc to the start of the inner one.
             cairo_new_sub_path(cr);
             cairo_arc(cr, 12, 19, 6, -kPi * 0.8, -kPi * 0.2);
             cairo_move_to(cr, 4, 4);
             cairo_line_to(cr, 20, 20);
             stroke(cr);
             cairo_arc(cr, 12, 19, 1.5, 0, 2 * kPi);
             cairo_fill(cr);
         }},
        {"gallery", [](cairo_t* cr) {
             cairo_rectangle(cr, 3, 4.5, 18, 15);
             cairo_move_to(cr, 3, 16);
             cairo_line_to(cr, 9, 10.5);
             cairo_line_to(cr, 14, 15);
             cairo_line_to(cr, 16.5, 12.5);
             cairo_line_to(cr, 21, 16.5);
             stroke(cr);
             // The frame and hills are stroked by now, so only the sun is filled.
             cairo_arc(cr, 16, 8.5, 1.5, 0, 2 * kPi);
             cairo_fill(cr);
         }},
        {"comment", [](cairo_t* cr) {
             cairo_move_to(cr, 4, 5);
             cairo_line_to(cr, 20, 5);
             cairo_line_to(cr, 20, 16);
             cairo_line_to(cr, 10, 16);
             cairo_line_to(cr, 5.5, 20);
             cairo_line_to(cr, 5.5, 16);
             cairo_line_to(cr, 4, 16);
             cairo_close_path(cr);
             stroke(cr);
         }},
        {"share", [](cairo_t* cr) {
             cairo_arc(cr, 18, 5.5, 2.5, 0, 2 * kPi);
             cairo_new_sub_path(cr);
             cairo_arc(cr, 6, 12, 2.5, 0, 2 * kPi);
             cairo_new_sub_path(cr);
             cairo_arc(cr, 18, 18.5, 2.5, 0, 2 * kPi);
             // The links begin and end on the rims: (8.2, 10.8) lies about 2.5 units from the
             // centre (6, 12), which is that circle's radius. Moving a circle means moving its
             // link ends as well.
             cairo_move_to(cr, 8.2, 10.8);
             cairo_line_to(cr, 15.8, 6.7);
             cairo_move_to(cr, 8.2, 13.2);
             cairo_line_to(cr, 15.8, 17.3);
             stroke(cr);
         }},
    };
    return table;
}

}  // namespace

PicturePtr drawIcon(std::string_view name, int size) {
    auto& table = icons();
    auto it = table.find(name);
    // An unknown name or a size outside 1 to 1024 gives null before any Cairo object exists, so
    // there is nothing to release.
    if (it == table.end() || size <= 0 || size > 1024) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    // Maps the 24-unit box onto the whole surface: size 48 scales by 2, size 12 by 0.5.
    cairo_scale(cr, size / 24.0, size / 24.0);
    // Opaque white on a surface that Cairo starts out transparent, so the shape is carried by the
    // alpha.
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    it->second(cr);
    cairo_destroy(cr);
    auto pic = pictureFromSurface(s);
    // Released only after pictureFromSurface has run, since that call needs the surface.
    cairo_surface_destroy(s);
    return pic;
}

}  // namespace platform::render
