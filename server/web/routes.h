#pragma once
// The shapes of the shop's own paths, matched by hand: this runs for every request.
#include <optional>
#include <string_view>

namespace shop::web {

// "/api/" and any more slashes, a name of ASCII letters and underscores, then any
// slashes: the name ("/api//login/" gives "login"); nullopt for any other path.
std::optional<std::string_view> apiEndpoint(std::string_view path);

struct BankPath {
    std::string_view invoice;  // ASCII letters and digits
    std::string_view gateway;  // digits
    std::string_view key;      // the page's key (web/page_keys.h), "" when the address has none
};
// "/go_bank/<invoice><key>/<gateway>", one slash after it allowed. The key is the last
// 32 characters of a segment longer than that (letters and digits both, so the address
// stays one plain token for the payment client that builds it).
std::optional<BankPath> bankPath(std::string_view path);

}  // namespace shop::web
