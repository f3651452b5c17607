/*
 * Reduces an HTML page to readable text in one forward pass. The scan walks the page beside a
 * lower-cased copy of equal length, so a position found in one holds in the other: tags are
 * recognised in the copy, text is taken from the original. Character references are decoded to
 * UTF-8 on the way, and two flags remember whether the output ends in a blank or a line end, which
 * folds white space. The limit is applied last, on a character boundary.
 */
#include "account/page_text.h"

#include <cctype>
#include <cstdint>

namespace shop {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // Changes bytes in place and never the length, which the scan relies on. The cast matters
    // because tolower is undefined for negative char values.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    // Zero, surrogates, control characters and values beyond Unicode append nothing; the reference
    // is still consumed by the caller.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0x20) return;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The lead byte holds the high bits and each following byte six more: 0x627 becomes D8 A7.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A character reference at `at` ("&amp;", "&#1575;", "&#x627;"): appended, and its length;
// 0 when it is none, so the "&" stays as written.
std::size_t reference(std::string_view html, std::size_t at, std::string& out) {
    const auto end = html.find(';', at);
    // A semicolon more than ten bytes on belongs to other text, so a lone "&" does not swallow a
    // sentence.
    if (end == std::string_view::npos || end - at > 10) return 0;
    const std::string name = lower(html.substr(at + 1, end - at - 1));
    static const struct {
        const char* name;
        const char* text;
    } named[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}, {"zwnj", "\u200c"}};
    for (const auto& n : named)
        if (name == n.name) {
            out += n.text;
            return end - at + 1;
        }
    if (name.size() < 2 || name[0] != '#') return 0;
    const bool hex = name[1] == 'x';
    std::uint32_t cp = 0;
    const std::size_t first = hex ? 2 : 1;
    if (first >= name.size()) return 0;
    for (std::size_t i = first; i < name.size(); ++i) {
        const char c = name[i];
        int v = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        // Checked before multiplying: cp is at most 0x10FFFF here, so the next step fits in 32
        // bits. A last digit that goes past the range is caught by appendUtf8.
        if (v < 0 || cp > 0x10FFFF) return 0;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
    }
    appendUtf8(out, cp);
    return end - at + 1;
}

bool blockTag(const std::string& name) {
    // Closing tags are listed with their slash because the name is compared as written; "<br/>"
    // gives "br/", "<br />" gives "br".
    for (const char* b : {"p", "/p", "br", "br/", "div", "/div", "h1", "/h1", "h2", "/h2", "h3", "/h3", "li", "/li", "tr", "/tr"})
        if (name == b) return true;
    return false;
}

}  // namespace

std::string plainTextOfPage(std::string_view html, std::size_t limit) {
    // Only the body, when the page has one.
    std::string low = lower(html);
    if (auto b = low.find("<body"); b != std::string::npos) {
        // Both strings lose the same bytes, or their positions would no longer match.
        html.remove_prefix(b);
        low.erase(0, b);
    }
    std::string out;
    // lineEnd starts true so that blanks before the first text are dropped.
    bool blank = false, lineEnd = true;
    auto newline = [&] {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        // Adjacent blocks such as "</p><p>" give one line end, not two.
        if (!out.empty() && !lineEnd) out += '\n';
        lineEnd = true;
        blank = false;
    };
    std::size_t i = 0;
    while (i < html.size() && out.size() < limit) {
        const char c = html[i];
        if (c == '<') {
            const auto close = html.find('>', i);
            // A "<" that is never closed ends the reading; what follows it is dropped.
            if (close == std::string_view::npos) break;
            std::string tag = low.substr(i + 1, close - i - 1);
            // Attributes are cut off, so "div class=x" is matched as "div".
            const std::string name = tag.substr(0, tag.find_first_of(" \t\r\n"));
            i = close + 1;
            // What these hold is not text for the reader.
            for (const char* skip : {"script", "style", "title", "head"})
                if (name == skip) {
                    // Jumps straight to the closing tag, so a "<" inside a script is not taken for
                    // markup. Without a closing tag the rest of the page is skipped.
                    const auto end = low.find(std::string("</") + skip, i);
                    i = end == std::string::npos ? html.size() : low.find('>', end) + 1;
                    // When no ">" follows, npos + 1 wraps to 0; without this line the scan would
                    // start over from the beginning.
                    if (i == 0) i = html.size();
                }
            if (blockTag(name)) newline();
            continue;
        }
        if (c == '&') {
            std::string decoded;
            if (std::size_t n = reference(html, i, decoded)) {
                // A decoded space, as from "&#32;", folds with its neighbours like a typed one.
                if (decoded == " ") {
                    if (!blank && !lineEnd) out += ' ';
                    blank = true;
                } else {
                    out += decoded;
                    blank = lineEnd = false;
                }
                i += n;
                continue;
            }
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!blank && !lineEnd) out += ' ';
            blank = true;
            ++i;
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            ++i;
            continue;
        }
        out += c;
        blank = lineEnd = false;
        ++i;
    }
    // The loop tests the size before appending, so a decoded character of several bytes can
    // overshoot the limit.
    if (out.size() > limit) out.resize(limit);
    // A character whose bytes the limit cut goes whole.
    std::size_t start = out.size();
    while (start > 0 && (static_cast<unsigned char>(out[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(out[start - 1]);
        // The lead byte tells how long the character should be. If the cut left only D8 of D8 A7,
        // two bytes are needed and one is there, so it is removed.
        const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (out.size() - (start - 1) < need) out.resize(start - 1);
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    return out;
}

}  // namespace shop
