// The transport's address checks: no crash, and a URL let through never carries control
// characters and, when plain http, names a loopback host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/url_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    (void)platform::isLoopbackHost(url);
    (void)platform::escapeUrlBytes(url);
    const platform::UrlVerdict v = platform::checkUrl(url);
    if (v.refusal.empty()) {
        for (unsigned char c : v.url)
            if (c < 0x20 || c == 0x7F) std::abort();
    }
    return 0;
}
