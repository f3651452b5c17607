#pragma once
// Pango layouts are the expensive part of text: shaping Persian and breaking lines. They
// are kept by everything that changes their result and evicted least recently used.
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include <pango/pangocairo.h>

namespace platform::render {

enum class TextAlign { Start, Center, End, Left, Right };

struct TextKey {
    std::string text;
    std::string family;
    float sizePx = 0;      // output pixels
    float widthPx = -1;    // wrap width in output pixels; < 0: one paragraph per line, unbounded
    TextAlign align = TextAlign::Start;
    bool bold = false;
    int maxLines = 0;      // > 0 (with a width): at most this many lines, the last one ellipsized
};

class TextCache {
public:
    explicit TextCache(std::size_t capacity = 2048);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The layout for `key`, valid until the next call.
    PangoLayout* layout(const TextKey& key);

    std::size_t size() const { return entries_.size(); }
    std::size_t misses() const { return misses_; }

private:
    struct Entry {
        std::string key;
        PangoLayout* layout;
    };
    static std::string flatten(const TextKey& k);
    PangoLayout* build(const TextKey& k);

    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    std::size_t capacity_;
    std::size_t misses_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

// The family list used when a text names none: the UI face first, then fallbacks that
// also cover Persian.
inline constexpr const char* kDefaultFontFamily = "Noto Sans Arabic UI, Noto Sans Arabic, Noto Naskh Arabic, sans-serif";

}  // namespace platform::render
