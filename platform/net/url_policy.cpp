/*
 * Decides whether a URL may be fetched and prepares the text to fetch. checkUrl() escapes first
 * and has libcurl parse the escaped text, so the URL that is judged is the one handed on. https
 * passes, and http passes only when isLoopbackHost() accepts the host. isLoopbackAddress() applies
 * the same address ranges to a binary socket address. No host name is resolved here.
 */
#include "platform/net/url_policy.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace platform {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

std::string part(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    // libcurl allocates the text, so it goes straight into an owner that calls curl_free(). A part
    // the URL lacks comes back as "".
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK) return {};
    CurlString owned(raw);
    return owned ? std::string(owned.get()) : std::string();
}

bool loopbackV4(const in_addr& a) {
    return (ntohl(a.s_addr) >> 24) == 127;
}

bool loopbackV6(const in6_addr& a) {
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
        in_addr v4{};
        std::memcpy(&v4, &a.s6_addr[12], sizeof v4);
        return loopbackV4(v4);
    }
    return false;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    // inet_pton() does not take the brackets of an IPv6 URL host, so they come off first.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    // The exact length keeps longer names such as "localhost.example" out.
    if (host.size() == 9 && strncasecmp(host.data(), "localhost", 9) == 0) return true;
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return loopbackV4(v4);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return loopbackV6(v6);
    return false;
}

bool isLoopbackAddress(const sockaddr* address) {
    if (address == nullptr) return false;
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        // Copied rather than cast, to avoid alignment and aliasing trouble; the caller's storage
        // must be as large as its family's structure.
        std::memcpy(&v4, address, sizeof v4);
        return loopbackV4(v4.sin_addr);
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        return loopbackV6(v6.sin6_addr);
    }
    return false;
}

std::optional<std::string> escapeUrlBytes(std::string_view url) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // The host ends at the first "/", "?" or "#" after "scheme://".
    std::size_t start = url.find("://");
    start = (start == std::string_view::npos) ? 0 : url.find_first_of("/?#", start + 3);
    if (start == std::string_view::npos) start = url.size();

    std::string out;
    out.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c < 0x20 || c == 0x7F) return std::nullopt;
        // A space becomes %20 and the bytes C3 A9 become %C3%A9. An existing "%" is left alone, so
        // text already encoded is not encoded twice.
        if (i >= start && (c == ' ' || c >= 0x80)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

UrlVerdict checkUrl(std::string_view url) {
    UrlVerdict verdict;
    auto escaped = escapeUrlBytes(url);
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    // The tests run in this order so that neither an empty optional nor a null handle is
    // dereferenced.
    if (!escaped || !parsed || curl_url_set(parsed.get(), CURLUPART_URL, escaped->c_str(), 0) != CURLUE_OK) {
        verdict.refusal = "invalid URL";
        return verdict;
    }
    verdict.url = std::move(*escaped);
    const std::string scheme = part(parsed.get(), CURLUPART_SCHEME);
    const std::string host = part(parsed.get(), CURLUPART_HOST);
    verdict.hostAndPath = host + part(parsed.get(), CURLUPART_PATH);
    std::string port;
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_PORT, &raw, CURLU_DEFAULT_PORT) == CURLUE_OK) port = CurlString(raw).get();
    std::string lowered = host;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    verdict.origin = scheme + "://" + lowered + ":" + port;
    if (scheme == "https") return verdict;
    if (scheme != "http") {
        verdict.refusal = "unsupported protocol";
        return verdict;
    }
    verdict.plainHttp = true;
    // The other fields stay filled in a refused verdict, so callers must test refusal, not url or
    // plainHttp.
    if (!isLoopbackHost(host)) verdict.refusal = std::string(kPlainHttpRefused);
    return verdict;
}

}  // namespace platform
