#include "shop_server.h"

#include "api/router.h"
#include "db/schema.h"
#include "http/form.h"
#include "seed/provinces.h"
#include "seed/seed.h"
#include "util/secrets.h"
#include "web/bank_page.h"
#include "web/static_content.h"
#include "web/web_pages.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace shop {

namespace {

constexpr std::size_t kMaxBody = 1 << 20;

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The Host header as typed by the caller, if it is a plain host[:port].
bool isPlainHost(const std::string& h) {
    if (h.empty() || h.size() > 255) return false;
    for (char c : h)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
            return false;
    return true;
}

void sendReply(httplib::Response& res, const api::Reply& reply) {
    res.status = 200;  // the client reads only the JSON status
    res.set_content(reply.body(), "application/json; charset=utf-8");
}

}  // namespace

struct ShopServer::Impl {
    ShopServerOptions opt;
    std::unique_ptr<db::Pool> pool;
    std::unique_ptr<api::Services> services;
    std::unique_ptr<api::Router> router;
    std::unique_ptr<web::StaticContent> content;
    httplib::Server http;
    std::thread listener;
    int port = -1;

    std::string displayHost() const { return opt.host == "0.0.0.0" || opt.host.empty() ? "127.0.0.1" : opt.host; }
    std::string ownOrigin() const { return "http://" + displayHost() + ":" + std::to_string(port); }
    std::string originOf(const httplib::Request& req) const {
        std::string host = req.get_header_value("Host");
        return isPlainHost(host) ? "http://" + host : ownOrigin();
    }

    void routes();
};

void ShopServer::Impl::routes() {
    http.Post(R"(/api/+([A-Za-z_]+)/*)", [this](const httplib::Request& req, httplib::Response& res) {
        sendReply(res, router->handle(req.matches[1].str(), req.body, originOf(req), nowSeconds()));
    });
    http.Post(R"(/go_bank/([0-9A-Za-z]+)/([0-9]+)/?)", [this](const httplib::Request& req, httplib::Response& res) {
        auto conn = pool->acquire();
        auto page = web::confirmInvoice(*conn, req.matches[1].str(), req.matches[2].str(), req.body, nowSeconds());
        res.status = page.httpStatus;
        res.set_content(page.html, "text/html; charset=utf-8");
    });
    http.Get(R"(/go_bank/([0-9A-Za-z]+)/([0-9]+)/?)", [this](const httplib::Request& req, httplib::Response& res) {
        auto conn = pool->acquire();
        auto page = web::showInvoice(*conn, req.matches[1].str(), req.matches[2].str());
        res.status = page.httpStatus;
        res.set_content(page.html, "text/html; charset=utf-8");
    });
    http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        if (content->serve(req.path, res)) return;
        auto conn = pool->acquire();
        if (auto page = web::shopPage(*conn, req.path, originOf(req))) {
            res.status = page->httpStatus;
            res.set_content(page->html, "text/html; charset=utf-8");
            return;
        }
        res.status = 404;
    });
    // Anything else under /api/, any status >= 400 without a body: a JSON or plain status reply, never a trace.
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/api", 0) == 0) {
            const char* code = res.status == 413 ? api::status::tooLarge : api::status::notFound;
            api::Reply reply = api::Reply::fail(code, api::Envelope::Text);
            res.set_content(reply.body(), "application/json; charset=utf-8");
            res.status = 200;
        } else if (res.body.empty()) {
            res.set_content(std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
        }
    });
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            spdlog::error("{} {} failed: {}", req.method, req.path, e.what());
        } catch (...) {
            spdlog::error("{} {} failed", req.method, req.path);
        }
        if (req.path.rfind("/api", 0) == 0) {
            res.status = 200;
            res.set_content(api::Reply::fail(api::status::internal, api::Envelope::Text).body(), "application/json; charset=utf-8");
        } else {
            res.status = 500;
            res.set_content("500\n", "text/plain; charset=utf-8");
        }
    });
}

ShopServer::ShopServer(ShopServerOptions options) : impl_(std::make_unique<Impl>()) { impl_->opt = std::move(options); }

ShopServer::~ShopServer() { stop(); }

bool ShopServer::start() {
    auto& m = *impl_;
    if (m.port >= 0) return true;
    if (!secrets::init()) {
        spdlog::error("libsodium failed to start");
        return false;
    }
    if (m.opt.api_key.empty() || m.opt.db_path.empty()) {
        spdlog::error("an API key and a database path are required");
        return false;
    }
    try {
        m.pool = std::make_unique<db::Pool>(m.opt.db_path, 8);
        auto conn = m.pool->acquire();
        db::createSchema(*conn);
        seed::ensureProvinces(*conn);
        if (m.opt.seed) seed::seedIfEmpty(*conn);
    } catch (const std::exception& e) {
        spdlog::error("cannot open the shop database: {}", e.what());
        m.pool.reset();
        return false;
    }
    m.services = std::make_unique<api::Services>(*m.pool, m.opt.outbox_path);
    m.router = std::make_unique<api::Router>(*m.services, m.opt.api_key);
    m.content = std::make_unique<web::StaticContent>(m.opt.static_dir, *m.pool);

    int threads = std::max(4, m.opt.threads);
    m.http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    m.http.set_tcp_nodelay(true);
    m.http.set_keep_alive_max_count(10000);
    m.http.set_keep_alive_timeout(30);
    m.http.set_read_timeout(10, 0);
    m.http.set_write_timeout(10, 0);
    m.http.set_payload_max_length(kMaxBody);
    // The HTTP library listens with a backlog of 5, which drops connections
    // when dozens of clients connect at once; note the socket to widen it.
    int listenFd = -1;
    m.http.set_socket_options([&listenFd](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenFd = sock;
    });
    m.routes();

    int bound = m.opt.port == 0 ? m.http.bind_to_any_port(m.opt.host)
                                : (m.http.bind_to_port(m.opt.host, m.opt.port) ? m.opt.port : -1);
    if (bound <= 0) {
        spdlog::error("cannot listen on {}:{}", m.opt.host, m.opt.port);
        return false;
    }
    if (listenFd >= 0) ::listen(listenFd, 1024);
    m.port = bound;
    m.listener = std::thread([&m] { m.http.listen_after_bind(); });
    // stop() only reaches a server that is already accepting; wait for that.
    while (!m.http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    spdlog::info("shop server listening on {}", baseUrl());
    return true;
}

void ShopServer::stop() {
    auto& m = *impl_;
    if (m.port < 0) return;
    m.http.stop();
    if (m.listener.joinable()) m.listener.join();
    m.port = -1;
}

int ShopServer::port() const { return impl_->port; }
std::string ShopServer::webRoot() const { return impl_->ownOrigin(); }
std::string ShopServer::baseUrl() const { return webRoot() + "/api/"; }

}  // namespace shop
