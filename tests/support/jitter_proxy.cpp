/*
 * Passes GET and POST requests on to an upstream server after a random delay, so that overlapping
 * requests can finish in another order than they were sent. A path with a registered ending gets
 * its canned JSON instead, after the same delay. Handler threads share the random engine and the
 * answer list under one mutex.
 */
#include "tests/support/jitter_proxy.h"

#include <httplib.h>

#include "tests/support/loopback_listen.h"

namespace testing_support {

namespace {

// More than the app opens to one host, so no connection waits for a thread while
// another one sleeps.
constexpr std::size_t kThreads = 64;

}  // namespace

// minDelay must not exceed maxDelay, as the uniform distribution requires. Both ends can be drawn.
JitterProxy::JitterProxy(std::string upstream, std::uint32_t seed, std::chrono::milliseconds minDelay,
                         std::chrono::milliseconds maxDelay)
    : upstream_(std::move(upstream)), min_(minDelay), max_(maxDelay), random_(seed),
      server_(std::make_unique<httplib::Server>()) {}

JitterProxy::~JitterProxy() {
    // Stopping comes first: the join would otherwise wait on a thread that is still listening.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::chrono::milliseconds JitterProxy::nextDelay() {
    std::lock_guard lock(mutex_);
    std::uniform_int_distribution<long> d(min_.count(), max_.count());
    return std::chrono::milliseconds(d(random_));
}

void JitterProxy::answerInstead(std::string pathEnd, std::string body) {
    std::lock_guard lock(mutex_);
    answers_.emplace_back(std::move(pathEnd), std::move(body));
}

bool JitterProxy::start() {
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(1000);
    server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        // nextDelay() releases the mutex before the sleep starts, so waiting requests overlap
        // instead of queueing.
        std::this_thread::sleep_for(nextDelay());
        {
            std::lock_guard lock(mutex_);
            // Endings are tried in the order they were added and the first match wins; an empty
            // ending matches every path.
            for (const auto& [end, body] : answers_)
                if (req.path.size() >= end.size() && req.path.compare(req.path.size() - end.size(), end.size(), end) == 0) {
                    res.set_content(body, "application/json");
                    return;
                }
        }
        // One client per exchange: the proxy's threads never share a connection.
        httplib::Client client(upstream_);
        client.set_tcp_nodelay(true);
        // The shop writes addresses from the Host it was asked by: keep the proxy's.
        httplib::Headers headers{{"Host", req.get_header_value("Host")}};
        const std::string type = req.get_header_value("Content-Type");
        // target still carries the query string, which path lacks.
        auto reply = req.method == "POST" ? client.Post(req.target, headers, req.body, type) : client.Get(req.target, headers);
        // Only a failed exchange becomes 502; an error status from the upstream is passed on
        // unchanged below.
        if (!reply) {
            res.status = 502;
            return;
        }
        res.status = reply->status;
        res.set_content(reply->body, reply->get_header_value("Content-Type"));
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    port_ = testing_support::listenOnLoopback(*server_, thread_);
    return port_ > 0;
}

}  // namespace testing_support
