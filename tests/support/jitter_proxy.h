#pragma once
// A loopback HTTP proxy in front of a shop that holds every exchange back by a random
// delay drawn from a seeded generator, so requests reach the shop, and replies reach the
// app, in another order than they were sent, the same way on every run. GET and POST.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace testing_support {

class JitterProxy {
public:
    // `upstream` is "http://127.0.0.1:PORT"; each exchange waits a delay drawn evenly from
    // [minDelay, maxDelay] before it goes to the shop.
    JitterProxy(std::string upstream, std::uint32_t seed, std::chrono::milliseconds minDelay = std::chrono::milliseconds(0),
                std::chrono::milliseconds maxDelay = std::chrono::milliseconds(400));
    ~JitterProxy();
    JitterProxy(const JitterProxy&) = delete;
    JitterProxy& operator=(const JitterProxy&) = delete;

    bool start();
    // From now on a request whose path ends with `pathEnd` is answered with `body` (JSON)
    // instead of going to the shop, as a shop that answers it differently would.
    void answerInstead(std::string pathEnd, std::string body);
    int port() const { return port_; }
    // "http://127.0.0.1:PORT/": the shop's root through the proxy.
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    std::chrono::milliseconds nextDelay();

    std::string upstream_;
    std::chrono::milliseconds min_, max_;
    std::mutex mutex_;  // guards the generator and the answers below
    std::mt19937 random_;
    std::vector<std::pair<std::string, std::string>> answers_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace testing_support
