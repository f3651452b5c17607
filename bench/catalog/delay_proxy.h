#pragma once
// A loopback HTTP proxy that holds every reply back by a fixed delay before passing it
// on, to measure the home feed against a slower shop. GET and POST only, which is all
// the catalog sends. It can also add validators to the files it passes (an ETag from the
// file's bytes and a max-age), answer a matching If-None-Match with 304, and count the
// file bytes it sent, for the feed with pictures kept between runs.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace bench_catalog {

class DelayProxy {
public:
    // `upstream` is "http://127.0.0.1:PORT".
    DelayProxy(std::string upstream, std::chrono::milliseconds delay);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    // Before start(): GET replies carry "ETag" and "Cache-Control: max-age=N".
    void sendValidators(int maxAgeSeconds) { maxAge_ = maxAgeSeconds; }
    bool start();
    // Body bytes of GET replies sent, and 304s, since the last reset.
    long getBytes() const { return getBytes_.load(); }
    int notModified() const { return notModified_.load(); }
    void resetCounts() {
        getBytes_ = 0;
        notModified_ = 0;
    }
    // When the last POST reply (an API call) was handed back.
    std::chrono::steady_clock::time_point lastPostReply() const {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastPost_.load()));
    }
    int port() const { return port_; }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    std::string upstream_;
    std::chrono::milliseconds delay_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    int maxAge_ = -1;  // no validators
    std::atomic<long> getBytes_{0};
    std::atomic<int> notModified_{0};
    std::atomic<std::chrono::steady_clock::rep> lastPost_{0};
    void handle(const std::string& upstream, const httplib::Request& req, httplib::Response& res);
};

}  // namespace bench_catalog
