/*
 * Matches request paths by moving one index forward over runs of accepted characters. Both
 * matchers return nullopt unless the path is used up to its end. The results are views into the
 * caller's path, so they must not outlive it.
 */
#include "web/routes.h"

#include "web/page_keys.h"

namespace shop::web {

namespace {

// Plain ranges, unlike std::isalpha, do not depend on the locale and take negative char values
// without trouble.
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Moves `at` past the characters of `path` that `pred` accepts; the number passed.
template <typename Pred>
std::size_t skip(std::string_view path, std::size_t& at, Pred pred) {
    const std::size_t from = at;
    while (at < path.size() && pred(path[at])) ++at;
    return at - from;
}

}  // namespace

std::optional<std::string_view> apiEndpoint(std::string_view path) {
    constexpr std::string_view prefix = "/api";
    if (!path.starts_with(prefix)) return std::nullopt;
    std::size_t at = prefix.size();
    // At least one slash is required, so "/apiary" is not taken for an endpoint.
    if (skip(path, at, [](char c) { return c == '/'; }) == 0) return std::nullopt;
    const std::size_t name = at;
    const std::size_t length = skip(path, at, [](char c) { return isAsciiLetter(c) || c == '_'; });
    if (length == 0) return std::nullopt;
    skip(path, at, [](char c) { return c == '/'; });
    if (at != path.size()) return std::nullopt;
    return path.substr(name, length);
}

std::optional<BankPath> bankPath(std::string_view path) {
    constexpr std::string_view prefix = "/go_bank/";
    if (!path.starts_with(prefix)) return std::nullopt;
    std::size_t at = prefix.size();
    const std::size_t invoice = at;
    const std::size_t invoiceLength = skip(path, at, [](char c) { return isAsciiLetter(c) || isDigit(c); });
    // The end test must come before path[at], which would otherwise read past the view.
    if (invoiceLength == 0 || at == path.size() || path[at] != '/') return std::nullopt;
    const std::size_t gateway = ++at;
    const std::size_t gatewayLength = skip(path, at, isDigit);
    if (gatewayLength == 0) return std::nullopt;
    if (at < path.size() && path[at] == '/') ++at;
    if (at != path.size()) return std::nullopt;
    std::string_view id = path.substr(invoice, invoiceLength), key;
    // A segment of 40 characters splits into an 8-character invoice and a 32-character key. One of
    // exactly 32 is all invoice and has no key, so the invoice part is never empty.
    if (id.size() > kPageKeyLength) {
        key = id.substr(id.size() - kPageKeyLength);
        id.remove_suffix(kPageKeyLength);
    }
    return BankPath{id, path.substr(gateway, gatewayLength), key};
}

}  // namespace shop::web
