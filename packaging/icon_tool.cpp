// Draws the app's icon: a kit box in isometric view on the shop's orange, with the
// corner marks of an AR viewfinder. One drawing, written as SVG and as PNG at the
// sizes desktops ask for, so the icon never drifts between formats.
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The drawing on a 256 x 256 design grid; the caller scales the context.
void drawIcon(cairo_t* cr) {
    const double r = 48;  // corner radius of the tile
    cairo_new_sub_path(cr);
    cairo_arc(cr, 256 - r, r, r, -M_PI / 2, 0);
    cairo_arc(cr, 256 - r, 256 - r, r, 0, M_PI / 2);
    cairo_arc(cr, r, 256 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, 256);
    cairo_pattern_add_color_stop_rgb(bg, 0, 1.0, 0.52, 0.12);
    cairo_pattern_add_color_stop_rgb(bg, 1, 0.92, 0.36, 0.0);
    cairo_set_source(cr, bg);
    cairo_fill(cr);
    cairo_pattern_destroy(bg);

    // The box: top, left and right faces around the centre (128, 132).
    const double cx = 128, cy = 136, w = 66, h = 38, d = 70;
    auto face = [&](double ax, double ay, double bx, double by, double cx2, double cy2, double dx, double dy,
                    double shade) {
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, bx, by);
        cairo_line_to(cr, cx2, cy2);
        cairo_line_to(cr, dx, dy);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, shade, shade, shade);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0.35, 0.15, 0.0, 0.55);
        cairo_set_line_width(cr, 3);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    };
    face(cx, cy - h, cx + w, cy - 2 * h, cx, cy - 3 * h, cx - w, cy - 2 * h, 1.0);         // top
    face(cx - w, cy - 2 * h, cx, cy - h, cx, cy - h + d, cx - w, cy - 2 * h + d, 0.93);    // left
    face(cx, cy - h, cx + w, cy - 2 * h, cx + w, cy - 2 * h + d, cx, cy - h + d, 0.82);    // right

    // Viewfinder corners.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double m = 34, l = 34;
    for (int sx = 0; sx < 2; ++sx)
        for (int sy = 0; sy < 2; ++sy) {
            double x = sx ? 256 - m : m, y = sy ? 256 - m : m;
            double ex = sx ? -l : l, ey = sy ? -l : l;
            cairo_move_to(cr, x + ex, y);
            cairo_line_to(cr, x, y);
            cairo_line_to(cr, x, y + ey);
            cairo_stroke(cr);
        }
}

bool writePng(const std::filesystem::path& file, int size) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, size / 256.0, size / 256.0);
    drawIcon(cr);
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(s, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool writeSvg(const std::filesystem::path& file) {
    cairo_surface_t* s = cairo_svg_surface_create(file.c_str(), 256, 256);
    cairo_t* cr = cairo_create(s);
    drawIcon(cr);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    bool ok = writeSvg(out / "shopclient.svg");
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        ok = writePng(out / ("shopclient-" + std::to_string(size) + ".png"), size) && ok;
    if (!ok) std::fprintf(stderr, "could not write the icons into %s\n", out.c_str());
    return ok ? 0 : 1;
}
