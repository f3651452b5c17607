/*
 * Cuts the target out of a link and checks it against two exact names.
 */
#include "cart/deep_link.h"

namespace shop {

std::optional<std::string> linkTarget(std::string_view url) {
    auto q = url.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    auto next = url.find('?', q + 1);
    // For "a?main?x", q is 1 and next is 6, so four characters remain: "main".
    return std::string(url.substr(q + 1, next == std::string_view::npos ? std::string_view::npos : next - q - 1));
}

bool linkOpensScene(std::string_view target) { return target == "main" || target == "scene2"; }

}  // namespace shop
