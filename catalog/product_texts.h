#pragma once
// Texts made from a product record: the list subtitle, the difficulty label and line,
// and the detail panel's attribute, title and price lines.
#include <array>
#include <optional>
#include <string>

#include "platform/net/records/data01.h"

namespace shop::catalog {

// "0", "1", "2" name a difficulty; any other code is shown as it is.
std::string difficultyLabel(const std::string& proType);

// material - city - difficulty, leaving out an empty city or label. nullopt: the tile
// keeps its template text (a city or label of exactly one character).
std::optional<std::string> listSubtitle(const std::string& material, const std::string& city,
                                        const std::string& label);

std::string difficultyLine(const std::string& proType);

struct AttributeLine {
    std::string text;
    bool shown = true;
};
// The eight lines of the detail panel, in panel order.
std::array<AttributeLine, 8> attributeLines(const platform::Data01& product);

std::string buyTitle(const std::string& productKindTitle, const platform::Data01& product);
std::string buyPrice(const platform::Data01& product);

}  // namespace shop::catalog
