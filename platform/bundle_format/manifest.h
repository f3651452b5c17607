#pragma once
// The text manifest the content server publishes next to each bundle. Only two things
// in it matter to the client: the marker "ManifestFileVersion" somewhere in the text,
// and the content hash on the sixth line, after the first colon.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::bundles {

// A 128-bit content hash, written as 32 hexadecimal digits.
struct Hash128 {
    std::array<std::uint8_t, 16> bytes{};

    bool valid() const;       // not all zero
    std::string hex() const;  // 32 lower-case digits
    // Exactly 32 hexadecimal digits (either case); anything else reads as all zero.
    static Hash128 parse(std::string_view text);
    friend bool operator==(const Hash128&, const Hash128&) = default;
};

struct ManifestHash {
    enum class Outcome { Found, NoMarker, NoHashLine };
    Outcome outcome = Outcome::NoMarker;
    Hash128 hash;  // Found: as read (may still be all zero)
};

// Lines are split at line feeds only; the value between the first colon of line 6 and
// the next colon (or the line's end) is trimmed of blanks, tabs and carriage returns.
ManifestHash readManifestHash(std::string_view body);

}  // namespace platform::bundles
