#pragma once
// What an incoming link asks for: the text between its first "?" and the next "?" (or
// its end). kitshop://open?main opens the main scene; kitshop://open?scene2 the second.
#include <optional>
#include <string>
#include <string_view>

namespace shop {

// nullopt for a link without "?".
std::optional<std::string> linkTarget(std::string_view url);

// The scenes a link may open.
bool linkOpensScene(std::string_view target);

}  // namespace shop
