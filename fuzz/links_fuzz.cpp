// Links from outside the app: the rule every link passes, what a taken link opens, and
// the payment client's reading of a link back from the gateway during a purchase.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "cart/deep_link.h"
#include "platform/links/browser.h"
#include "platform/links/link_hub.h"
#include "platform/payment/desktop_payment_client.h"

namespace {

bool startsWithScheme(std::string_view url, std::string_view scheme) {
    if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);  // every purchase logs
    (void)quiet;
    const std::string url(reinterpret_cast<const char*>(data), size);
    platform::LinkHub hub("kitshop");
    if (!hub.accepts(url)) return 0;
    // What the rule lets in: the scheme, a bounded length, no blank or control character.
    if (url.size() > platform::kMaxLinkLength || !startsWithScheme(url, "kitshop")) std::abort();
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) std::abort();
    if (auto target = shop::linkTarget(url)) (void)shop::linkOpensScene(*target);

    platform::RecordingBrowser browser;
    platform::DesktopPaymentClient payment(
        [] {
            platform::DesktopPaymentSettings s;
            s.merchantId = "fuzz";
            s.gatewayBaseUrl = "http://127.0.0.1:1/go_bank/";
            return s;
        },
        browser, hub);
    payment.initialize();
    payment.purchase(1000, "kit", "42");
    hub.activate(url);
    hub.activate(url);  // a link seen twice is reported at most once
    return 0;
}
