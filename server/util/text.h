#pragma once
// Small text helpers shared by the request handlers and the seed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shop::text {

// True when `s` is well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool isValidUtf8(std::string_view s);

// Number of code points; assumes valid UTF-8.
std::size_t codePointCount(std::string_view s);

// "150000" -> "150,000"; negative amounts keep their sign.
std::string formatToman(std::int64_t amount);

// Folds the Arabic forms of yeh and kaf (and alef maksura) onto the Persian
// ones and lower-cases ASCII, so that searches match either keyboard.
std::string foldForSearch(std::string_view s);

// Trims ASCII white space at both ends.
std::string_view trim(std::string_view s);

// Parses a non-negative decimal integer of at most 9 digits; no sign, no blanks.
std::optional<std::int64_t> parseCount(std::string_view s);

// Parses a non-negative amount in Toman: at most 18 digits, so any 64-bit total fits.
std::optional<std::int64_t> parseAmount(std::string_view s);

// Parses an optionally negative decimal integer of at most 9 digits.
std::optional<std::int64_t> parseSigned(std::string_view s);

// An Iranian mobile number as the client sends it: 11 digits starting "09".
bool isMobileNumber(std::string_view s);

// Escapes &, <, >, " and ' for HTML text and attribute values.
std::string htmlEscape(std::string_view s);

}  // namespace shop::text
