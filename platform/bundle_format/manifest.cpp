/*
 * Reads the content hash out of a text manifest and turns 128-bit hashes into hexadecimal and
 * back. readManifestHash looks for the marker, walks to the sixth line, cuts out the value and
 * hands it trimmed to Hash128::parse. A malformed hash is no error of its own: it comes back as
 * all zero with the outcome Found, so a caller has to ask valid() as well.
 */
#include "platform/bundle_format/manifest.h"

#include "platform/util/hex.h"

namespace platform::bundles {

namespace {

std::string_view trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    auto b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

}  // namespace

bool Hash128::valid() const {
    for (auto b : bytes)
        if (b != 0) return true;
    return false;
}

std::string Hash128::hex() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(32);
    for (auto b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 0xF];
    }
    return s;
}

Hash128 Hash128::parse(std::string_view text) {
    Hash128 h;
    if (text.size() != 32) return h;
    Hash128 read;
    for (std::size_t i = 0; i < 16; ++i) {
        int hi = hexValue(text[2 * i]), lo = hexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return h;
        // The first digit is the high half: "a3" gives hi 10 and lo 3, so 10 << 4 | 3 = 163.
        read.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return read;
}

ManifestHash readManifestHash(std::string_view body) {
    ManifestHash out;
    if (body.find("ManifestFileVersion") == std::string_view::npos) return out;
    // From here on an early return means that the marker is there but the hash line is not.
    out.outcome = ManifestHash::Outcome::NoHashLine;
    std::string_view line;
    std::size_t start = 0;
    // Six passes leave `line` on the sixth line. A last line without a line feed puts `start` one
    // past the size, which ends the next pass: "a\nb" has size 3, its second pass sets start to 4,
    // and the third returns.
    for (int i = 0; i <= 5; ++i) {
        if (start > body.size()) return out;  // fewer than six lines
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        line = body.substr(start, end - start);
        start = end + 1;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return out;
    auto value = line.substr(colon + 1);
    // Without a second colon find gives npos, and substr then keeps the rest of the line.
    value = value.substr(0, value.find(':'));
    out.outcome = ManifestHash::Outcome::Found;
    out.hash = Hash128::parse(trim(value));
    return out;
}

}  // namespace platform::bundles
