#pragma once
// A loopback HTTP proxy that holds every reply back by a fixed delay before passing it
// on, to measure the home feed against a slower shop. GET and POST only, which is all
// the catalog sends.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace bench_catalog {

class DelayProxy {
public:
    // `upstream` is "http://127.0.0.1:PORT".
    DelayProxy(std::string upstream, std::chrono::milliseconds delay);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    bool start();
    int port() const { return port_; }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    std::string upstream_;
    std::chrono::milliseconds delay_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace bench_catalog
