#pragma once
// What the app knows to be wrong with the shop it talks to: a key the shop refused, an
// address where no shop answers, an address without its final "/". Found at start from the
// settings and on every reply; logged once when it changes, and shown by the notice of
// "main" (`ShopNotice`), so a misconfigured shop is never just an empty screen.
#include <cstdint>
#include <string>

namespace platform {
class AppContext;
}

namespace shop {

struct ShopProblem {
    enum class Kind { None, KeyRefused, NotAShop, NoFinalSlash };
    Kind kind = Kind::None;
    std::string address;       // the shop address the problem concerns
    std::uint64_t changes = 0; // counts changes, so a notice sees a new problem
    bool fromAddress = false;  // found in the address itself: it stands for the whole run
};

// The configured shop address as written: None, NotAShop (not an http or https address
// with a host) or NoFinalSlash.
ShopProblem::Kind judgeShopAddress(const std::string& url);

// What a finished exchange says about the shop: KeyRefused for the shop's refusal of the
// key (status "401"), NotAShop for a reply that is no shop envelope, else None.
ShopProblem::Kind judgeShopReply(long httpStatus, const std::string& body);

// At start: judges the configured address; a problem found there stands for the run
// (the replies that follow from it do not replace it).
void checkShopAddress(platform::AppContext& app, const std::string& url);
// After each finished exchange with the shop at `url`: records what the reply says (a good
// reply clears a problem an earlier reply showed). Each change is logged once.
void checkShopReply(platform::AppContext& app, const std::string& url, long httpStatus, const std::string& body);

}  // namespace shop
