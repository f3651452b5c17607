/*
 * Builds form bodies and URLs by appending to one string, looking at single bytes and never at
 * whole characters.
 */
#include "platform/net/form.h"

namespace platform {
namespace {

bool keptAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        // Plain char may be signed: without the cast the UTF-8 byte 0xD8 would be negative and c
        // >> 4 would index before the table.
        const auto c = static_cast<unsigned char>(ch);
        if (keptAsIs(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // 0xD8 gives hex[13] and hex[8], so "%D8".
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

}  // namespace

std::string encodeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Each pair adds at least "=", so out is empty only before the first one, even when that
        // field's name is empty.
        if (!out.empty()) out += '&';
        appendEscaped(out, name);
        out += '=';
        appendEscaped(out, value);
    }
    return out;
}

std::string joinUrl(std::string_view base, std::string_view path) {
    std::string url;
    url.reserve(base.size() + path.size());
    url.append(base);
    url.append(path);
    return url;
}

}  // namespace platform
