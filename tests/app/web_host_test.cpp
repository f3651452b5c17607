/*
 * Checks how the web host is derived from the shop's address: scheme, host and port are kept and
 * the rest becomes a single slash, unless the settings already name a host.
 */
#include <gtest/gtest.h>

#include "app/web_host.h"
#include "platform/util/settings.h"

namespace {

TEST(WebHost, IsTheRootOfTheShopsAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8080/api/", "http://127.0.0.1:8080/"},
        {"https://shop.example/api/v2/", "https://shop.example/"},
        {"https://shop.example", "https://shop.example/"},
        {"https://shop.example?x=/a", "https://shop.example/"},
        {"http://[::1]:9000/api/", "http://[::1]:9000/"},
        {"shop.example/api/", ""},
        {"https:///api/", ""},
        {"", ""},
    };
    for (const auto& [url, root] : cases) EXPECT_EQ(shop::serverRootOf(url), root) << url;
}

TEST(WebHost, AGivenOneIsKept) {
    platform::Settings s;
    s.set("serverUrl", "https://shop.example/api/");
    s.set("webHost", "https://pictures.example/");
    shop::defaultWebHostToServerRoot(s);
    EXPECT_EQ(s.get("webHost"), "https://pictures.example/");
    // An empty value counts as not given, so the root of serverUrl replaces it.
    s.set("webHost", "");
    shop::defaultWebHostToServerRoot(s);
    EXPECT_EQ(s.get("webHost"), "https://shop.example/");
}

}  // namespace
