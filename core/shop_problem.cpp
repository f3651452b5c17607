/*
 * Judges the shop's address and its replies, and keeps the verdict in the shared ShopProblem
 * state. The two judge functions are pure; the two check functions pass their verdicts to note,
 * which stores, counts and logs a change. A problem found in the address blocks later verdicts
 * from replies.
 */
#include "core/shop_problem.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"

namespace shop {

ShopProblem::Kind judgeShopAddress(const std::string& url) {
    std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return ShopProblem::Kind::NotAShop;
    std::string scheme = url.substr(0, schemeEnd);
    // tolower needs a value in the unsigned char range; a negative char would be undefined
    // behaviour.
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return ShopProblem::Kind::NotAShop;
    std::size_t hostStart = schemeEnd + 3;
    std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    // The first test catches a "/", "?" or "#" straight after "://"; the second catches an address
    // that ends there, where the search finds nothing.
    if (hostEnd == hostStart || hostStart >= url.size()) return ShopProblem::Kind::NotAShop;
    if (url.back() != '/') return ShopProblem::Kind::NoFinalSlash;
    return ShopProblem::Kind::None;
}

ShopProblem::Kind judgeShopReply(long httpStatus, const std::string& body) {
    std::size_t first = body.find_first_not_of(" \t\r\n");
    // Every reply of the shop is a JSON envelope; a page of a web server, an error page or
    // nothing at all under HTTP 404 means the address leads somewhere else.
    if (first == std::string::npos || body[first] != '{') {
        // A blank body is accepted under 200 but means NotAShop under 404 or 500; text such as
        // "<html>" means NotAShop under any status.
        return httpStatus == 200 && first == std::string::npos ? ShopProblem::Kind::None : ShopProblem::Kind::NotAShop;
    }
    // Refusals are short; long replies (lists) are never parsed twice for this.
    if (body.size() > 4096) return ShopProblem::Kind::None;
    // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
    // falls to NotAShop.
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("status")) return ShopProblem::Kind::NotAShop;
    const auto& s = j["status"];
    // This is the status inside the envelope, not the HTTP one, and it counts both as the text
    // "401" and as the number 401.
    if ((s.is_string() && s.get<std::string>() == "401") || (s.is_number_integer() && s.get<int>() == 401))
        return ShopProblem::Kind::KeyRefused;
    return ShopProblem::Kind::None;
}

namespace {

void note(platform::AppContext& app, ShopProblem::Kind kind, const std::string& address) {
    auto& p = app.state().get<ShopProblem>();
    // Repeats are dropped here, which keeps the log to one line a change. None after None is no
    // change whatever the address, but the same problem at another address is a new one.
    if (p.kind == kind && (kind == ShopProblem::Kind::None || p.address == address)) return;
    p.kind = kind;
    p.address = address;
    // ShopNotice watches this counter, so a change to kind or address without it would not be
    // shown.
    ++p.changes;
    switch (kind) {
        case ShopProblem::Kind::None: spdlog::info("the shop at {} answers again", address); break;
        case ShopProblem::Kind::KeyRefused:
            spdlog::error("the shop at {} refused the API key (--api-key or the setting apiKey)", address);
            break;
        case ShopProblem::Kind::NotAShop:
            spdlog::error("{} is not a shop's address: no shop answers there (--server or the setting serverUrl)",
                          address);
            break;
        case ShopProblem::Kind::NoFinalSlash:
            spdlog::error("the shop address {} does not end in \"/\": requests go to the wrong place", address);
            break;
    }
    app.requestFrame();
}

}  // namespace

void checkShopAddress(platform::AppContext& app, const std::string& url) {
    auto kind = judgeShopAddress(url);
    if (kind == ShopProblem::Kind::None) return;
    note(app, kind, url);
    // Set after note has stored the problem; from then on checkShopReply returns early, so even a
    // good reply does not clear it.
    app.state().get<ShopProblem>().fromAddress = true;
}

void checkShopReply(platform::AppContext& app, const std::string& url, long httpStatus, const std::string& body) {
    if (app.state().get<ShopProblem>().fromAddress) return;
    note(app, judgeShopReply(httpStatus, body), url);
}

}  // namespace shop
