#pragma once
// HttpTransport on libcurl's multi interface: a transfer starts inside start() and moves on
// inside poll(); nothing blocks but wait(), and results wait in takeFinished().
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/net/transport.h"

namespace spdlog {
class logger;
}

namespace platform {

struct CurlTransportOptions {
    // Replies beyond this many bytes are aborted (HttpRequest::maxBytes overrides it).
    std::size_t defaultMaxBytes = 16u * 1024u * 1024u;
    std::chrono::milliseconds connectTimeout{15'000};
    // Server requests have no overall timeout; only a transfer that moves fewer than
    // lowSpeedBytesPerSecond on average over lowSpeedWindow is given up.
    long lowSpeedBytesPerSecond = 1;
    std::chrono::seconds lowSpeedWindow{60};
    int maxRedirects = 5;
    // Further transfers to the same host queue inside libcurl. A screen such as the home
    // feed asks one plain-HTTP shop for about thirty pictures at once; each queued round
    // costs a whole round trip, so the limit covers a full screen's fan-out while staying
    // under what the shop admits from one address (64).
    long maxConnectionsPerHost = 32;
    // PEM file of the certificate authorities to trust in place of the system's
    // (a private deployment, tests); empty: the system's.
    std::string caFile;
    // Null: spdlog's default logger.
    std::shared_ptr<spdlog::logger> logger;
};

class CurlTransport final : public HttpTransport {
public:
    explicit CurlTransport(CurlTransportOptions options = {});
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    TransferId start(HttpRequest request) override;
    void cancel(TransferId id) override;
    void poll() override;
    // Waits on the transfers' sockets and libcurl's own timers together with `fds`.
    void wait(std::vector<WaitFd>& fds, std::chrono::milliseconds timeout) override;
    std::vector<std::pair<TransferId, HttpResult>> takeFinished() override;
    std::optional<TransferProgress> progress(TransferId id) const override;
    std::size_t inFlight() const override;
    Maker siblings() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
