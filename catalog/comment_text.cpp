/*
 * Turns comment markup into one line of plain text in a single pass from left to right. plainText
 * skips tags, hands each ampersand to entity and copies the rest byte by byte, while one
 * pending-blank flag folds white space. Decoded characters go straight to the output and are not
 * scanned again, so "&lt;b&gt;" ends as the visible text "<b>" and not as a tag. commentLine and
 * replyLine put such pieces together for display.
 */
#include "catalog/comment_text.h"

#include "platform/util/utf8.h"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace shop::catalog {
namespace {

struct Named {
    std::string_view name;
    std::uint32_t cp;
};
// The entities rich-text editors write into Persian text.
constexpr Named kNamed[] = {
    {"nbsp", 0xA0},   {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},
    {"apos", '\''},   {"zwnj", 0x200C},  {"zwj", 0x200D},   {"lrm", 0x200E},   {"rlm", 0x200F},
    {"laquo", 0xAB},  {"raquo", 0xBB},   {"hellip", 0x2026}, {"ndash", 0x2013}, {"mdash", 0x2014},
    {"rsquo", 0x2019}, {"lsquo", 0x2018}, {"rdquo", 0x201D}, {"ldquo", 0x201C},
};

// Decodes the entity at s[at] == '&'; returns its length, 0 when it is none.
std::size_t entity(std::string_view s, std::size_t at, std::uint32_t& cp) {
    const std::size_t semi = s.find(';', at);
    // The semicolon must come within ten bytes, so a stray "&" in a long text is not paired with
    // one far away; "&;" has no body and is refused, which also makes body[0] below valid.
    if (semi == std::string_view::npos || semi - at > 10 || semi == at + 1) return 0;
    std::string_view body = s.substr(at + 1, semi - at - 1);
    if (body[0] == '#') {
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        std::uint32_t v = 0;
        for (char c : digits) {
            const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
            // Testing v before each multiplication keeps it within 32 bits: at most 0x10FFFF * 16
            // + 15 is reached, and the range check after the loop refuses that.
            if (d < 0 || v > 0x10FFFF) return 0;
            v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        }
        // Control characters, surrogates and values past Unicode are not text.
        if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) || (v < 0x20 && v != '\t' && v != '\n'))
            return 0;
        // For "&#1740;" the digits give 1740 and the returned length is 7, "&" and ";" included.
        cp = v;
        return semi - at + 1;
    }
    for (const Named& n : kNamed)
        if (n.name == body) {
            cp = n.cp;
            return semi - at + 1;
        }
    return 0;
}

bool opensTag(std::string_view s, std::size_t at) {
    if (at + 1 >= s.size()) return false;
    const unsigned char c = static_cast<unsigned char>(s[at + 1]);
    return std::isalpha(c) || c == '/' || c == '!' || c == '?';
}

}  // namespace

std::string plainText(const std::string& html) {
    const std::string_view s(html);
    std::string out;
    out.reserve(s.size());
    bool blank = false;  // white space seen since the last character written
    // A pending blank is written only ahead of a further piece and never at the start, which trims
    // both ends without a second pass.
    auto put = [&](std::string_view piece) {
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out.append(piece);
    };
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '<' && opensTag(s, i)) {
            // A markup comment ends at "-->", a tag at its ">"; an unclosed one runs to the end.
            const bool comment = s.substr(i, 4) == "<!--";
            const std::size_t end = comment ? s.find("-->", i + 4) : s.find('>', i);
            i = end == std::string_view::npos ? s.size() : end + (comment ? 3 : 1);
            blank = true;  // "<p>a</p><p>b</p>" reads "a b", not "ab"
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            blank = true;
            ++i;
            continue;
        }
        if (s.substr(i, 2) == "\xC2\xA0") {  // a no-break space typed as such
            blank = true;
            i += 2;
            continue;
        }
        std::uint32_t cp = 0;
        if (c == '&') {
            if (std::size_t n = entity(s, i, cp)) {
                i += n;
                if (cp == 0xA0 || cp == '\t' || cp == '\n') {
                    blank = true;
                } else {
                    std::string piece;
                    platform::utf8::append(piece, cp);
                    put(piece);
                }
                continue;
            }
        }
        // Copying single bytes keeps a multi-byte character whole, since no blank can fall between
        // its bytes. A refused entity also lands here, so its "&" stays as typed.
        put(s.substr(i, 1));
        ++i;
    }
    return out;
}

// plainText yields no line break of its own, so the "\n" here is the one that parts name from
// comment.
std::string commentLine(const std::string& writer, const std::string& text) {
    return plainText(writer) + "\n" + plainText(text);
}

std::string replyLine(const std::string& label, const std::string& reply) {
    return "  " + label + ": " + plainText(reply);
}

}  // namespace shop::catalog
