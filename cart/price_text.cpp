/*
 * Converts between amounts as text and as numbers. The price and count readers walk the bytes with
 * one digit reader, step on by the byte length it reports, and give up on the whole text at the
 * first byte that fits nothing. The badge reader goes through from_chars instead, so it knows
 * ASCII digits only and answers 0 rather than nullopt.
 */
#include "cart/price_text.h"

#include <charconv>

namespace shop {

namespace {

// The value of one digit at `s[i]` (ASCII, Persian or Arabic-Indic) and its byte length.
bool digitAt(std::string_view s, std::size_t i, int& value, std::size_t& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= '0' && c <= '9') {
        value = c - '0';
        len = 1;
        return true;
    }
    // U+06F0..U+06F9 (Persian) are DB B0..DB B9; U+0660..U+0669 (Arabic-Indic) are D9 A0..D9 A9.
    if (i + 1 < s.size()) {
        unsigned char d = static_cast<unsigned char>(s[i + 1]);
        if ((c == 0xDB && d >= 0xB0 && d <= 0xB9) || (c == 0xD9 && d >= 0xA0 && d <= 0xA9)) {
            value = c == 0xDB ? d - 0xB0 : d - 0xA0;
            len = 2;
            return true;
        }
    }
    return false;
}

// A thousands separator: ",", "٬" (U+066C) or "،" (U+060C), and its byte length.
std::size_t separatorAt(std::string_view s, std::size_t i) {
    if (s[i] == ',') return 1;
    // substr stops at the end of the text, so a lone first byte there simply compares unequal.
    if (s.substr(i, 2) == "\xD9\xAC" || s.substr(i, 2) == "\xD8\x8C") return 2;
    return 0;
}

}  // namespace

std::optional<std::int32_t> readPrice(std::string_view text) {
    std::int64_t v = 0;
    int digits = 0;
    for (std::size_t i = 0; i < text.size();) {
        int d = 0;
        std::size_t len = 0;
        if (digitAt(text, i, d, len)) {
            // Nine digits reach at most 999,999,999, which fits an int32, so the cast at the end
            // loses nothing. Leading zeros count too.
            if (++digits > 9) return std::nullopt;
            v = v * 10 + d;
            i += len;
        } else if (std::size_t sep = separatorAt(text, i); sep && digits > 0) {
            // A separator is skipped only after a digit: "1,250" grows 1, 12, 125, 1250, while
            // ",250" is refused.
            i += sep;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::optional<std::int32_t> readCount(std::string_view text) {
    std::int32_t v = 0;
    int digits = 0;
    for (std::size_t i = 0; i < text.size();) {
        int d = 0;
        std::size_t len = 0;
        if (!digitAt(text, i, d, len) || ++digits > 9) return std::nullopt;
        v = v * 10 + d;
        i += len;
    }
    if (digits == 0) return std::nullopt;
    return v;
}

std::string toman(std::int64_t amount) { return std::to_string(amount) + " تومان"; }

std::int32_t countOf(std::string_view text) {
    std::int32_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up: "12" gives 12, "12a" gives 0.
    return r.ec == std::errc() && r.ptr == text.data() + text.size() ? v : 0;
}

}  // namespace shop
