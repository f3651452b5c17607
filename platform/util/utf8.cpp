#include "platform/util/utf8.h"

namespace platform::utf8 {

namespace {

// The character at byte `i` and its length in bytes; a malformed byte is U+FFFD, one byte.
std::size_t read(std::string_view s, std::size_t i, char32_t& out) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc >> 6) != 2) ok = false;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
        ok = false;
    if (!ok) {
        out = U'\uFFFD';
        return 1;
    }
    out = cp;
    return static_cast<std::size_t>(len);
}

}  // namespace

std::size_t sequenceLength(std::string_view s, std::size_t at) {
    if (at >= s.size()) return 0;
    char32_t cp;
    return read(s, at, cp);
}

std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        i += read(s, i, cp);
        out.push_back(cp);
    }
    return out;
}

// Does not check `cp`, so the caller must pass a valid code point. U+06F5 takes the two-byte
// branch and becomes DB B5.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s) append(out, cp);
    return out;
}

std::size_t length(std::string_view s) { return decode(s).size(); }

// Code points from U+10000 up need a surrogate pair, so "a" followed by U+1F600 counts 3.
std::size_t utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (char32_t cp : decode(s)) n += cp >= 0x10000 ? 2 : 1;
    return n;
}

std::size_t byteOffset(std::string_view s, int cp) {
    std::size_t i = 0;
    for (int seen = 0; seen < cp && i < s.size(); ++seen) i += sequenceLength(s, i);
    return i;
}

std::string utf16Prefix(std::string_view s, std::size_t want) {
    std::size_t i = 0, n = 0;
    char32_t cp;
    while (i < s.size()) {
        std::size_t bytes = read(s, i, cp);
        std::size_t units = cp >= 0x10000 ? 2 : 1;
        if (n + units > want) break;
        i += bytes;
        n += units;
    }
    return std::string(s.substr(0, i));
}

// Maps by distance from each block's zero: U+06F5 is 5 past U+06F0 and becomes "5". The byte
// length shrinks, as each such digit took two bytes.
std::string asciiDigits(std::string_view s) {
    std::u32string cps = decode(s);
    for (char32_t& cp : cps) {
        if (cp >= 0x06F0 && cp <= 0x06F9) cp = U'0' + (cp - 0x06F0);
        else if (cp >= 0x0660 && cp <= 0x0669) cp = U'0' + (cp - 0x0660);
    }
    return encode(cps);
}

}  // namespace platform::utf8
