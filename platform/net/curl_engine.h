#pragma once
// The libcurl side of CurlTransport: one multi handle and its transfers. Everything but
// wakeup() is called from one thread at a time (the transport's network thread); the
// loop's thread only reads each transfer's progress cell.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/curl_transport.h"
#include "platform/net/url_policy.h"

namespace platform {

// Bytes of one transfer so far, written by the network thread as they arrive.
struct TransferCell {
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> total{0};  // 0 until the server says
};

class CurlEngine {
public:
    explicit CurlEngine(CurlTransportOptions options);
    ~CurlEngine();  // drops every transfer and the part files of downloads
    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

    bool usable() const;
    // `verdict` is checkUrl's for the request; a transfer that cannot be set up ends at
    // once as a refused one.
    void start(TransferId id, HttpRequest request, const UrlVerdict& verdict, std::shared_ptr<TransferCell> cell);
    void cancel(TransferId id);
    // Moves every transfer along without blocking.
    void drive();
    // Sleeps until a transfer can move on, wakeup() is called or `timeout` passes.
    void wait(std::chrono::milliseconds timeout);
    // Any thread: ends the current or next wait.
    void wakeup();
    std::vector<std::pair<TransferId, HttpResult>> takeFinished();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A transfer refused before it started, logged as such.
HttpResult refusal(spdlog::logger& log, const HttpRequest& request, std::string_view where, std::string error);

}  // namespace platform
