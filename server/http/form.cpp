/*
 * Decodes URL-encoded text and turns a form body into a map from field name to value.
 * Form::parse() cuts the body at "&" and each piece at its first "=", decodes both halves and
 * rejects the whole form on the first bad one, so a Form holds decoded, valid UTF-8. The lookups
 * return references, either into the map or to one shared empty string.
 */
#include "http/form.h"

#include "util/text.h"

namespace shop::http {

namespace {
// Returns -1 for anything else, which lets percentDecode() refuse the escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
const std::string kEmpty;
}  // namespace

std::optional<std::string> percentDecode(std::string_view s, bool plusIsBlank) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+' && plusIsBlank) {
            out += ' ';
        } else if (c == '%') {
            // Both digits must exist: "%4" at the end is refused, while "%41" gives 4 * 16 + 1 =
            // 65, 'A'.
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<Form> Form::parse(std::string_view body, std::size_t maxFields) {
    Form form;
    std::size_t count = 0;
    while (!body.empty()) {
        std::size_t amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (pair.empty()) continue;
        // Empty pieces, as in "a=1&&b=2", were skipped and do not count; repeated names do.
        if (++count > maxFields) return std::nullopt;
        std::size_t eq = pair.find('=');
        auto name = percentDecode(pair.substr(0, eq));
        auto value = percentDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
        if (!name || !value || !text::isValidUtf8(*name) || !text::isValidUtf8(*value)) return std::nullopt;
        // %00 decodes to valid UTF-8, so it needs a test of its own.
        if (name->find('\0') != std::string::npos || value->find('\0') != std::string::npos) return std::nullopt;
        form.fields_.emplace(std::move(*name), std::move(*value));  // the first occurrence wins
    }
    return form;
}

const std::string& Form::get(const std::string& name) const {
    auto it = fields_.find(name);
    return it == fields_.end() ? kEmpty : it->second;
}

const std::string& Form::getAny(std::initializer_list<const char*> names) const {
    for (const char* n : names) {
        // Presence decides, not content: an earlier spelling with an empty value wins over a later
        // one.
        auto it = fields_.find(n);
        if (it != fields_.end()) return it->second;
    }
    return kEmpty;
}

}  // namespace shop::http
