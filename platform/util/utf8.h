#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::utf8 {

// Every function here reads text the same way, so counts, offsets and cuts agree on
// malformed input too: a byte that does not start a well-formed sequence (a stray
// continuation byte, a cut-off sequence, an overlong form, a surrogate, beyond U+10FFFF)
// is one character of its own, read as U+FFFD.

// The bytes of the character starting at byte `at` (1 for a malformed byte, 0 at the end).
std::size_t sequenceLength(std::string_view s, std::size_t at);
// Decodes UTF-8; invalid bytes become U+FFFD, one per byte.
std::u32string decode(std::string_view s);
std::string encode(std::u32string_view s);
void append(std::string& out, char32_t cp);
std::size_t length(std::string_view s);          // code points
std::size_t utf16Length(std::string_view s);     // UTF-16 code units
// Byte offset of code point `cp` (0 for cp <= 0, the end past the last one), as carets
// count against byte offsets.
std::size_t byteOffset(std::string_view s, int cp);
// The first `units` UTF-16 code units of the text; a character the cut would split is
// left out whole, so only whole characters ever show.
std::string utf16Prefix(std::string_view s, std::size_t units);
// Persian (U+06F0..) and Arabic-Indic (U+0660..) digits become ASCII; other text unchanged.
std::string asciiDigits(std::string_view s);

}  // namespace platform::utf8
