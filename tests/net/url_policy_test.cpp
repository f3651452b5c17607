/*
 * Pins which URLs may be requested and how they are written out. Plain http is allowed only to
 * loopback, so the tests for loopback hosts and socket addresses lay the ground for the table of
 * checkUrl verdicts; the last test covers the bytes that escapeUrlBytes rewrites or rejects.
 */
#include "platform/net/url_policy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

namespace {

TEST(UrlPolicy, LoopbackHosts) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},     {"127.255.255.254", true}, {"localhost", true},    {"LocalHost", true},
        {"[::1]", true},         {"::1", true},             {"[::ffff:127.0.0.1]", true},
        {"128.0.0.1", false},    {"10.1.2.3", false},       {"[::2]", false},       {"0.0.0.0", false},
        {"localhost.evil.example", false},                  {"127.0.0.1.evil.example", false},
        {"evil-localhost", false}, {"", false},             {"[::ffff:10.0.0.1]", false},
    };
    for (const auto& [host, loopback] : cases) EXPECT_EQ(platform::isLoopbackHost(host), loopback) << host;
}

TEST(UrlPolicy, LoopbackAddresses) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "127.3.4.5", &v4.sin_addr);
    EXPECT_TRUE(platform::isLoopbackAddress(reinterpret_cast<sockaddr*>(&v4)));
    inet_pton(AF_INET, "192.0.2.2", &v4.sin_addr);
    EXPECT_FALSE(platform::isLoopbackAddress(reinterpret_cast<sockaddr*>(&v4)));

    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::1", &v6.sin6_addr);
    EXPECT_TRUE(platform::isLoopbackAddress(reinterpret_cast<sockaddr*>(&v6)));
    inet_pton(AF_INET6, "fd00::2", &v6.sin6_addr);
    EXPECT_FALSE(platform::isLoopbackAddress(reinterpret_cast<sockaddr*>(&v6)));
    // A null address is answered with false, so a caller without an address gets the strict
    // result.
    EXPECT_FALSE(platform::isLoopbackAddress(nullptr));
}

struct VerdictCase {
    const char* url;
    const char* refusal;  // "" when allowed
    // Reports the scheme, not permission: it is true for refused http URLs as well.
    bool plainHttp;
    const char* hostAndPath;
};

TEST(UrlPolicy, Verdicts) {
    const VerdictCase cases[] = {
        {"https://shop.example/api//login", "", false, "shop.example/api//login"},
        {"http://127.0.0.1:8080/api//login?x=secret", "", true, "127.0.0.1/api//login"},
        {"http://localhost/x", "", true, "localhost/x"},
        {"http://[::1]:9/x", "", true, "[::1]/x"},
        {"HTTP://127.0.0.1/", "", true, "127.0.0.1/"},
        {"http://10.1.2.3/", "plain http refused for non-loopback host", true, "10.1.2.3/"},
        {"http://shop.example/login", "plain http refused for non-loopback host", true, "shop.example/login"},
        {"http://user:pw@shop.example/", "plain http refused for non-loopback host", true, "shop.example/"},
        {"http://127.0.0.1.nip.example/", "plain http refused for non-loopback host", true, "127.0.0.1.nip.example/"},
        {"ftp://127.0.0.1/file", "unsupported protocol", false, "127.0.0.1/file"},
        {"file:///etc/passwd", "unsupported protocol", false, "/etc/passwd"},
        {"127.0.0.1/login", "invalid URL", false, ""},
        {"", "invalid URL", false, ""},
        {"http://127.0.0.1/a\r\nX-Injected: 1", "invalid URL", false, ""},
    };
    for (const auto& c : cases) {
        const auto verdict = platform::checkUrl(c.url);
        EXPECT_EQ(verdict.refusal, c.refusal) << c.url;
        EXPECT_EQ(verdict.plainHttp, c.plainHttp) << c.url;
        EXPECT_EQ(verdict.hostAndPath, c.hostAndPath) << c.url;
        EXPECT_EQ(verdict.hostAndPath.find("secret"), std::string::npos);
    }
}

TEST(UrlPolicy, EscapesBlanksAndNonAsciiOnlyAfterTheHost) {
    // Blanks become %20 in path and query alike, unlike the + of form bodies, and ع becomes its
    // UTF-8 bytes %D8%B9.
    EXPECT_EQ(platform::escapeUrlBytes("https://h/عکس 1.jpg?q=a b"),
              "https://h/%D8%B9%DA%A9%D8%B3%201.jpg?q=a%20b");
    // An existing escape is left alone; escaping its percent sign would turn %20 into %2520.
    EXPECT_EQ(platform::escapeUrlBytes("https://h/already%20done"), "https://h/already%20done");
    EXPECT_EQ(platform::escapeUrlBytes("https://h"), "https://h");
    // Control bytes, here tab and DEL, are not escaped: the whole URL is rejected with nullopt.
    EXPECT_EQ(platform::escapeUrlBytes("https://h/a\tb"), std::nullopt);
    EXPECT_EQ(platform::escapeUrlBytes("https://h/a\x7f"), std::nullopt);
}

}  // namespace
