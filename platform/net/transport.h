#pragma once
// The HTTP transport the frame loop drives. Transfers are started, polled once per
// frame and collected in completion order; nothing here ever calls back into tasks.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
};

struct HttpResult {
    // completed: the exchange reached its end and a status line was read. A reset
    // connection, a refused connection, a TLS failure or a reply over the cap all
    // give completed = false with an English error text and an empty body.
    bool completed = false;
    long status = 0;
    std::string body;          // Sink::Memory only
    std::string error;
};

struct TransferProgress {
    std::uint64_t received = 0;
    std::uint64_t total = 0;   // 0 when the server did not say
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Never blocks. Returns an id that stays unique for the transport's life.
    virtual TransferId start(HttpRequest request) = 0;
    // Drops a transfer in flight or a finished one not yet collected. Unknown ids are ignored.
    virtual void cancel(TransferId id) = 0;
    // Moves transfers along without blocking; called once per frame.
    virtual void poll() = 0;
    // Transfers finished since the last call, in the order they finished.
    virtual std::vector<std::pair<TransferId, HttpResult>> takeFinished() = 0;
    virtual std::optional<TransferProgress> progress(TransferId id) const = 0;
    virtual std::size_t inFlight() const = 0;
};

// Whether the device has a network other than loopback.
class Reachability {
public:
    virtual ~Reachability() = default;
    virtual bool reachable() = 0;
};

}  // namespace platform
