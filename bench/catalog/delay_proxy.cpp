#include "bench/catalog/delay_proxy.h"

#include <httplib.h>

#include <memory>

#include "tests/support/loopback_listen.h"

namespace bench_catalog {

namespace {

// More than the app opens to one host, so no connection waits for a thread.
constexpr std::size_t kThreads = 96;

std::string tagOf(const std::string& body) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : body) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return "\"" + std::to_string(h) + "\"";
}

}  // namespace

void DelayProxy::handle(const std::string& upstream, const httplib::Request& req, httplib::Response& res) {
    // One client per call: the proxy's threads never share a connection.
    httplib::Client client(upstream);
    client.set_tcp_nodelay(true);
    const std::string type = req.get_header_value("Content-Type");
    // The shop writes picture addresses from the Host it was asked by: keep the proxy's,
    // so the pictures come through the proxy (and its delay) too.
    httplib::Headers headers{{"Host", req.get_header_value("Host")}};
    const bool post = req.method == "POST";
    auto reply = post ? client.Post(req.target, headers, req.body, type) : client.Get(req.target, headers);
    std::this_thread::sleep_for(delay_);
    if (!reply) {
        res.status = 502;
        return;
    }
    res.status = reply->status;
    if (!post && maxAge_ >= 0 && reply->status == 200) {
        const std::string tag = tagOf(reply->body);
        res.set_header("ETag", tag);
        res.set_header("Cache-Control", "max-age=" + std::to_string(maxAge_));
        if (req.get_header_value("If-None-Match") == tag) {
            res.status = 304;
            ++notModified_;
            return;
        }
    }
    if (!post) getBytes_ += static_cast<long>(reply->body.size());
    res.set_content(reply->body, reply->get_header_value("Content-Type"));
    if (post) lastPost_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

DelayProxy::DelayProxy(std::string upstream, std::chrono::milliseconds delay)
    : upstream_(std::move(upstream)), delay_(delay), server_(std::make_unique<httplib::Server>()) {}

DelayProxy::~DelayProxy() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

bool DelayProxy::start() {
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(1000);
    // A kept-alive connection holds one of the server's threads for as long as it is
    // open, and each reply sleeps on its thread: the library's default pool (cores - 1)
    // would serve only that many of the app's connections at once and queue the rest.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(upstream_, req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    port_ = testing_support::listenOnLoopback(*server_, thread_);
    return port_ > 0;
}

}  // namespace bench_catalog
