#pragma once
// Which URLs the HTTP client may fetch. Plain http carries passwords and SMS codes in
// the clear, so it is only allowed to this machine's own loopback (the embedded demo
// server and the tests); everything else must be https.
#include <optional>
#include <string>
#include <string_view>

struct sockaddr;

namespace platform {

inline constexpr std::string_view kPlainHttpRefused = "plain http refused for non-loopback host";

// A URL host as written in a URL ("[::1]" or "::1", "127.0.0.1", "localhost").
bool isLoopbackHost(std::string_view host);
// An address about to be connected to: 127.0.0.0/8, ::1 or ::ffff:127.x.x.x.
bool isLoopbackAddress(const sockaddr* address);

// Blanks and non-ASCII bytes after the host are percent-encoded, as a browser does for
// addresses found in server records. Empty when the URL holds control characters,
// which could smuggle header lines.
std::optional<std::string> escapeUrlBytes(std::string_view url);

struct UrlVerdict {
    std::string refusal;       // empty: the URL may be fetched
    bool plainHttp = false;
    std::string url;           // the URL to hand to libcurl (escaped)
    std::string hostAndPath;   // for logs: no user info, no query
    std::string origin;        // "scheme://host:port", the port written out
};

UrlVerdict checkUrl(std::string_view url);

}  // namespace platform
