#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::utf8 {

// Decodes UTF-8; invalid bytes become U+FFFD, one per byte.
std::u32string decode(std::string_view s);
std::string encode(std::u32string_view s);
void append(std::string& out, char32_t cp);
std::size_t length(std::string_view s);          // code points
std::size_t utf16Length(std::string_view s);     // UTF-16 code units
// Persian (U+06F0..) and Arabic-Indic (U+0660..) digits become ASCII; other text unchanged.
std::string asciiDigits(std::string_view s);

}  // namespace platform::utf8
