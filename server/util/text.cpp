/*
 * Checks, folds, formats and parses short texts, with no state kept between calls. The parsers
 * give nullopt for bad input instead of throwing, so a caller tests the result before using it.
 * Scanning goes byte by byte even over Persian text, which works because every byte of a
 * multi-byte UTF-8 sequence is 0x80 or above and cannot be taken for an ASCII character.
 */
#include "util/text.h"

#include <charconv>

namespace shop::text {

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) { ++p; continue; }
        int len = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        // Must come before the continuation bytes are read: a sequence cut off at the end of the
        // text would otherwise be read past its end.
        if (end - p < len) return false;
        for (int i = 1; i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Rejects a code point written in more bytes than it needs: C0 80 decodes to 0 with length
        // 2, below 0x80, so it fails.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += len;
    }
    return true;
}

std::size_t codePointCount(std::string_view s) {
    std::size_t n = 0;
    // Continuation bytes look like 10xxxxxx; counting the others counts one lead byte per code
    // point.
    for (unsigned char c : s) if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string formatToman(std::int64_t amount) {
    bool negative = amount < 0;
    std::string digits = std::to_string(negative ? -amount : amount);
    std::string out;
    // Length of the short first group, 0 when the digits divide evenly. "12345" has lead 2, so the
    // comma falls before index 2: "12,345".
    int lead = static_cast<int>(digits.size() % 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (static_cast<int>(i) - lead) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string foldForSearch(std::string_view s) {
    // UTF-8 of the code points we fold: Arabic yeh U+064A, alef maksura U+0649 -> Persian yeh U+06CC;
    // Arabic kaf U+0643 -> keheh U+06A9.
    static constexpr std::string_view arabicYeh = "\xD9\x8A", alefMaksura = "\xD9\x89";
    static constexpr std::string_view persianYeh = "\xDB\x8C";
    static constexpr std::string_view arabicKaf = "\xD9\x83", keheh = "\xDA\xA9";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::string_view rest = s.substr(i);
        // Both the old and the new letter take two bytes, so the folded text keeps the input's
        // length.
        if (rest.starts_with(arabicYeh) || rest.starts_with(alefMaksura)) { out += persianYeh; i += 2; continue; }
        if (rest.starts_with(arabicKaf)) { out += keheh; i += 2; continue; }
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c;
        ++i;
    }
    return out;
}

std::string_view trim(std::string_view s) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<std::int64_t> parseCount(std::string_view s) {
    if (s.empty() || s.size() > 9) return std::nullopt;
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops quietly at the first non-digit, so "12a" is caught only by comparing ptr
    // with the end.
    if (ec != std::errc{} || ptr != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseAmount(std::string_view s) {
    // Eighteen digits stay below 10^18, which an int64 holds.
    if (s.empty() || s.size() > 18) return std::nullopt;
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || ptr != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseSigned(std::string_view s) {
    if (!s.empty() && s.front() == '-') {
        // The minus is cut off first, so it does not use up one of the nine digits; a lone "-"
        // leaves an empty text and fails.
        auto v = parseCount(s.substr(1));
        if (!v) return std::nullopt;
        return -*v;
    }
    return parseCount(s);
}

bool isMobileNumber(std::string_view s) {
    if (s.size() != 11 || !s.starts_with("09")) return false;
    for (char c : s) if (c < '0' || c > '9') return false;
    return true;
}

std::string htmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace shop::text
