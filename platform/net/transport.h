#pragma once
// The HTTP transport the frame loop drives. Transfers start moving in start(), move on in
// poll() and are collected in completion order; nothing here ever calls back into tasks.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using TransferId = std::uint64_t;

struct HttpRequest {
    enum class Method { Get, Post };
    enum class Sink { Memory, File };
    Method method = Method::Get;
    std::string url;
    std::string body;          // POST body, already encoded
    std::string contentType;   // POST content type
    Sink sink = Sink::Memory;
    std::string filePath;      // Sink::File: written to filePath + ".part", renamed on success
    std::size_t maxBytes = 0;  // 0: the transport's default cap
    // Sink::File: a transfer that breaks keeps its partial file (with the reply's ETag or
    // Last-Modified beside it), and a later one asks only for the rest, on the condition
    // (If-Range) that the file is still the same; a host that sends the whole file
    // instead is taken from the start. Without a validator nothing is kept.
    bool resume = false;
    // Further request lines ("If-None-Match", value). A name or value holding a line
    // break refuses the request.
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpResult {
    // completed: the exchange reached its end and a status line was read. A reset
    // connection, a refused connection, a TLS failure or a reply over the cap all
    // give completed = false with an English error text and an empty body.
    bool completed = false;
    long status = 0;
    std::string body;          // Sink::Memory only
    std::string error;
    // The reply's header lines of the last hop, names in lower case, values trimmed.
    std::vector<std::pair<std::string, std::string>> headers;
    // The first value of the header `lowerName`, or empty.
    std::string header(std::string_view lowerName) const {
        for (const auto& [name, value] : headers)
            if (name == lowerName) return value;
        return {};
    }
};

// A descriptor the loop waits on beside the transport's own sockets.
struct WaitFd {
    int fd = -1;
    bool ready = false;  // set by wait(): readable (or hung up)
};

struct TransferProgress {
    std::uint64_t received = 0;
    std::uint64_t total = 0;   // 0 when the server did not say
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Never blocks; the request is on its way when this returns. Returns an id that
    // stays unique for the transport's life.
    virtual TransferId start(HttpRequest request) = 0;
    // Drops a transfer in flight or a finished one not yet collected. Unknown ids are ignored.
    virtual void cancel(TransferId id) = 0;
    // Moves transfers along without blocking.
    virtual void poll() = 0;
    // Blocks until a transfer can move on, one of `fds` is readable, or `timeout` has
    // passed. A transport without sockets of its own only waits on `fds`.
    virtual void wait(std::vector<WaitFd>& fds, std::chrono::milliseconds timeout) {
        std::vector<pollfd> polled;
        polled.reserve(fds.size());
        for (const WaitFd& w : fds) polled.push_back({w.fd, POLLIN, 0});
        const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
        const int n = ::poll(polled.data(), polled.size(), ms);
        for (std::size_t i = 0; i < fds.size(); ++i)
            fds[i].ready = n > 0 && (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
    // Transfers finished since the last call, in the order they finished.
    virtual std::vector<std::pair<TransferId, HttpResult>> takeFinished() = 0;
    virtual std::optional<TransferProgress> progress(TransferId id) const = 0;
    virtual std::size_t inFlight() const = 0;
    // Makes transports with this one's settings and connections of their own, for other
    // threads to drive; callable from any thread. Empty for a transport that cannot be
    // copied that way (a scripted one).
    using Maker = std::function<std::unique_ptr<HttpTransport>()>;
    virtual Maker siblings() const { return {}; }
};

// Whether the device has a network other than loopback.
class Reachability {
public:
    virtual ~Reachability() = default;
    virtual bool reachable() = 0;
};

}  // namespace platform
