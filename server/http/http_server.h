#pragma once
// The shop's HTTP/1.1 listener. Sockets are served by a few event-driven I/O
// threads, so a connection that sends slowly holds a socket and a timer but
// never a thread; request handlers run on a separate worker pool, and a
// worker writes its reply as far as the socket takes it without waiting. Every
// request must arrive whole (header and body) within one deadline counted
// from its first byte, a new connection must send that byte sooner still, and
// each client address may hold only so many connections at once. When all the
// places are taken, the connection that has waited longest without sending
// anything gives its place to the newcomer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shop::http {

struct HttpRequest {
    std::string method;   // "GET", "POST", ...; HEAD arrives as "GET" with `head` set
    bool head = false;
    std::string path;     // percent-decoded, without the query
    std::string body;
    std::string host;     // the Host header as sent
    std::string client;   // the client's address, e.g. "127.0.0.1": the peer's, or the one a trusted proxy forwards
    bool bodyTooLarge = false;  // the body passed the limit; `body` is empty
    // The fields of conditional and partial GETs, as sent ("" when absent).
    std::string ifNoneMatch, ifModifiedSince, range, ifRange;
};

struct HttpResponse {
    HttpResponse() = default;
    HttpResponse(int status, std::string contentType, std::string body, std::filesystem::path file = {})
        : status(status), contentType(std::move(contentType)), body(std::move(body)), file(std::move(file)) {}

    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    // When set, the response body is this file, streamed, and `body` is unused:
    // `fileLength` bytes from `fileOffset` (the rest of the file when unset).
    std::filesystem::path file;
    std::uint64_t fileOffset = 0;
    std::optional<std::uint64_t> fileLength;
    // More header fields (ETag, Cache-Control, Content-Range, ...).
    std::vector<std::pair<std::string, std::string>> headers;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

struct HttpLimits {
    std::chrono::milliseconds requestDeadline{10'000};  // whole header and body, from the first byte
    std::chrono::milliseconds firstByteDeadline{5'000};  // a new connection's first byte (at most requestDeadline)
    std::chrono::milliseconds idleTimeout{30'000};       // a kept-alive connection waiting for its next request
    std::chrono::milliseconds writeStall{30'000};        // no progress writing a reply
    std::chrono::milliseconds drainTimeout{10'000};      // stop(): how long requests under way may take
    std::size_t maxHeader = 16 * 1024;
    std::size_t maxBody = 1 << 20;
    int maxPerAddress = 64;    // connections held at once by one client address
    // Reverse proxies whose "X-Forwarded-For" names the client (addresses, exactly): a
    // request through one of them counts as its client's, and the proxy's own
    // connections are not bound per address.
    std::vector<std::string> trustedProxies;
    int maxConnections = 4096;  // keep it below the descriptor limit (see raiseDescriptorLimit)
    int workers = 8;           // threads running handlers
    int ioThreads = 1;
};

class HttpServer {
public:
    HttpServer(HttpLimits limits, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds; port 0 picks a free one. Returns the bound port, or -1 (reason logged).
    int bind(const std::string& host, int port);
    // Serves `fd`, a TCP socket its caller already bound and made listen, so that the
    // port is never free between choosing it and serving on it. The server owns `fd`
    // from here on, even when it refuses it. Returns the port, or -1 (reason logged).
    int adopt(int fd);
    // Starts accepting on the bound socket; returns at once.
    void start();
    // Stops accepting and closes the idle connections at once; requests under way are
    // answered (with "Connection: close") and their connections closed. Waits for that up to
    // `patience` and returns the connections still open. Serving does not resume.
    int drain(std::chrono::milliseconds patience);
    // drain(drainTimeout), then closes what is left and waits for running handlers.
    void stop();

    // Connections held now (for tests and logs).
    int openConnections() const;

    struct Impl;  // internal; public so the connection code can name it

private:
    std::unique_ptr<Impl> impl_;
};

// Raises this process's limit of open descriptors to its hard limit; returns the limit
// now in force.
long raiseDescriptorLimit();

// The client of a request that came from `peer`, a trusted proxy: the rightmost address of
// the "X-Forwarded-For" list that is not a trusted proxy itself (the leftmost when all
// are); `peer` when the list is missing or that entry is not an address.
std::string forwardedClient(std::string_view forwardedFor, const std::string& peer,
                            const std::vector<std::string>& trustedProxies);

// Decodes %XX escapes of a URL path ("+" stays); nullopt when malformed.
std::optional<std::string> decodePath(std::string_view target);

}  // namespace shop::http
