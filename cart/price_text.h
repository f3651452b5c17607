#pragma once
// Amounts as the cart reads and shows them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shop {

// A price text of the shop ("150,000", "1,250,000", "15000", Persian digits too) read as
// its digits with the thousands separators removed; nullopt for anything else (empty,
// other characters, more than nine digits).
std::optional<std::int32_t> readPrice(std::string_view text);

// A count typed by the customer: digits only (ASCII, Persian or Arabic-Indic), at most
// nine of them; nullopt for anything else.
std::optional<std::int32_t> readCount(std::string_view text);

// "345000 تومان".
std::string toman(std::int64_t amount);

// A text read as a whole number, 0 when it is not one (a badge that shows no number).
std::int32_t countOf(std::string_view text);

}  // namespace shop
