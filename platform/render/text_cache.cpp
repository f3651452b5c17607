#include "platform/render/text_cache.h"

#include <cmath>

namespace platform::render {

TextCache::TextCache(std::size_t capacity) : capacity_(capacity ? capacity : 1) {
    // A private font map: layouts must not depend on the CTM of whatever surface draws
    // them, and metrics are not hinted so text keeps its shape at every output size.
    fontMap_ = pango_cairo_font_map_new();
    context_ = pango_font_map_create_context(fontMap_);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, opts);
    cairo_font_options_destroy(opts);
    // Text without strong direction (digits, empty fields) sits as Persian text would.
    pango_context_set_base_dir(context_, PANGO_DIRECTION_RTL);
}

TextCache::~TextCache() {
    for (auto& e : entries_) g_object_unref(e.layout);
    g_object_unref(context_);
    g_object_unref(fontMap_);
}

std::string TextCache::flatten(const TextKey& k) {
    std::string s;
    s.reserve(k.text.size() + k.family.size() + 32);
    s += k.text;
    s += '\x1f';
    s += k.family;
    s += '\x1f';
    s += std::to_string(std::lround(k.sizePx * 64));
    s += '\x1f';
    s += std::to_string(k.widthPx < 0 ? -1 : std::lround(k.widthPx * 4));
    s += '\x1f';
    s += static_cast<char>('0' + static_cast<int>(k.align));
    s += k.bold ? 'b' : 'r';
    s += std::to_string(k.maxLines);
    return s;
}

PangoLayout* TextCache::build(const TextKey& k) {
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* fd = pango_font_description_from_string(k.family.empty() ? kDefaultFontFamily : k.family.c_str());
    if (pango_font_description_get_family(fd) == nullptr)
        pango_font_description_set_family(fd, kDefaultFontFamily);
    pango_font_description_set_absolute_size(fd, std::max(1.0, static_cast<double>(k.sizePx)) * PANGO_SCALE);
    pango_font_description_set_weight(fd, k.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);

    pango_layout_set_auto_dir(layout, TRUE);
    if (k.widthPx >= 0) {
        pango_layout_set_width(layout, static_cast<int>(k.widthPx * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (k.maxLines > 0) {
            // A negative height counts lines: Pango breaks at most that many and ends the
            // last with an ellipsis.
            pango_layout_set_height(layout, -k.maxLines);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
    }
    // With auto direction Pango swaps left and right for paragraphs whose direction
    // differs from the context's base direction (right to left here). So "right" is each
    // paragraph's start; absolute sides are fixed up once the text is known.
    PangoAlignment a = PANGO_ALIGN_RIGHT;
    if (k.align == TextAlign::Center) a = PANGO_ALIGN_CENTER;
    if (k.align == TextAlign::End) a = PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout, a);
    // Invalid UTF-8 would make Pango complain and drop the text; show what is valid.
    const char* end = nullptr;
    if (g_utf8_validate(k.text.data(), static_cast<gssize>(k.text.size()), &end)) {
        pango_layout_set_text(layout, k.text.data(), static_cast<int>(k.text.size()));
    } else {
        gchar* fixed = g_utf8_make_valid(k.text.data(), static_cast<gssize>(k.text.size()));
        pango_layout_set_text(layout, fixed, -1);
        g_free(fixed);
    }
    if (k.align == TextAlign::Left || k.align == TextAlign::Right) {
        bool rtl = pango_layout_get_line_count(layout) > 0 &&
                   pango_layout_line_get_resolved_direction(pango_layout_get_line_readonly(layout, 0)) ==
                       PANGO_DIRECTION_RTL;
        bool wantLeft = k.align == TextAlign::Left;
        // Paragraphs that run against the base direction see the value mirrored.
        bool asked = rtl ? wantLeft : !wantLeft;
        pango_layout_set_alignment(layout, asked ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT);
    }
    return layout;
}

PangoLayout* TextCache::layout(const TextKey& key) {
    std::string flat = flatten(key);
    if (auto it = index_.find(flat); it != index_.end()) {
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->layout;
    }
    ++misses_;
    PangoLayout* l = build(key);
    entries_.push_front({flat, l});
    index_.emplace(std::move(flat), entries_.begin());
    while (entries_.size() > capacity_) {
        auto& last = entries_.back();
        index_.erase(last.key);
        g_object_unref(last.layout);
        entries_.pop_back();
    }
    return l;
}

}  // namespace platform::render
