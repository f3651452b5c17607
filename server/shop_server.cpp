#include "shop_server.h"

#include "api/router.h"
#include "db/schema.h"
#include "http/form.h"
#include "http/http_server.h"
#include "seed/provinces.h"
#include "seed/seed.h"
#include "util/secrets.h"
#include "web/bank_page.h"
#include "web/routes.h"
#include "web/static_content.h"
#include "web/web_pages.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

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

http::HttpResponse jsonReply(const api::Reply& reply) {
    // The client reads only the JSON status; the HTTP status is always 200.
    return {200, "application/json; charset=utf-8", reply.body(), {}};
}

http::HttpResponse htmlPage(int status, std::string html) { return {status, "text/html; charset=utf-8", std::move(html), {}}; }

http::HttpResponse plainStatus(int status) { return {status, "text/plain; charset=utf-8", std::to_string(status) + "\n", {}}; }

}  // namespace

struct ShopServer::Impl {
    ShopServerOptions opt;
    std::unique_ptr<db::Pool> pool;
    std::unique_ptr<api::Services> services;
    std::unique_ptr<api::Router> router;
    std::unique_ptr<web::StaticContent> content;
    std::unique_ptr<http::HttpServer> http;
    int port = -1;

    std::string displayHost() const { return opt.host == "0.0.0.0" || opt.host.empty() ? "127.0.0.1" : opt.host; }
    std::string ownOrigin() const { return "http://" + displayHost() + ":" + std::to_string(port); }
    std::string originOf(const http::HttpRequest& req) const { return isPlainHost(req.host) ? "http://" + req.host : ownOrigin(); }

    http::HttpResponse handle(const http::HttpRequest& req);
    http::HttpResponse route(const http::HttpRequest& req);
};

http::HttpResponse ShopServer::Impl::route(const http::HttpRequest& req) {
    const bool api = req.path.rfind("/api", 0) == 0;
    if (req.bodyTooLarge)
        return api ? jsonReply(api::Reply::fail(api::status::tooLarge, api::Envelope::Text)) : plainStatus(413);
    if (req.method == "POST")
        if (auto endpoint = web::apiEndpoint(req.path))
            return jsonReply(router->handle(*endpoint, req.body, originOf(req), req.client, nowSeconds()));
    // Anything else under /api/ gets a JSON status reply, never a page.
    if (api) return jsonReply(api::Reply::fail(api::status::notFound, api::Envelope::Text));
    auto bank = web::bankPath(req.path);
    if (bank && (req.method == "GET" || req.method == "POST")) {
        auto conn = pool->acquire();
        const std::string invoice(bank->invoice), gateway(bank->gateway);
        auto page = req.method == "POST" ? web::confirmInvoice(*conn, invoice, gateway, req.body, nowSeconds())
                                         : web::showInvoice(*conn, invoice, gateway);
        return htmlPage(page.httpStatus, std::move(page.html));
    }
    if (req.method != "GET") return plainStatus(404);
    http::HttpResponse res;
    if (content->serve(req.path, res)) return res;
    auto conn = pool->acquire();
    if (auto page = web::shopPage(*conn, req.path, originOf(req))) return htmlPage(page->httpStatus, std::move(page->html));
    return plainStatus(404);
}

http::HttpResponse ShopServer::Impl::handle(const http::HttpRequest& req) {
    try {
        return route(req);
    } catch (const std::exception& e) {
        spdlog::error("{} {} failed: {}", req.method, req.path, e.what());
    } catch (...) {
        spdlog::error("{} {} failed", req.method, req.path);
    }
    if (req.path.rfind("/api", 0) == 0) return jsonReply(api::Reply::fail(api::status::internal, api::Envelope::Text));
    return plainStatus(500);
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
    // Every worker can hold a database connection at once.
    const int workers = std::max(1, m.opt.threads);
    try {
        m.pool = std::make_unique<db::Pool>(m.opt.db_path, static_cast<std::size_t>(workers));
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
    if (!m.opt.code_key_file.empty()) {
        std::string error;
        if (!secrets::loadOrMakeKeyFile(m.opt.code_key_file, m.services->codeKey, error)) {
            spdlog::error("cannot use the code key file {}: {}", m.opt.code_key_file, error);
            m.services.reset();
            m.pool.reset();
            return false;
        }
    }
    m.services->codeInReply = m.opt.sms_code_in_reply;
    m.services->legacyPasswordChange = m.opt.legacy_password_change;
    m.services->codesPerAddress = m.opt.codes_per_address;
    m.router = std::make_unique<api::Router>(*m.services, m.opt.api_key);
    m.content = std::make_unique<web::StaticContent>(m.opt.static_dir, *m.pool);

    http::HttpLimits limits;
    limits.requestDeadline = std::chrono::milliseconds(std::max(100, m.opt.request_deadline_ms));
    limits.maxPerAddress = std::max(1, m.opt.max_connections_per_address);
    limits.drainTimeout = std::chrono::milliseconds(std::max(0, m.opt.drain_timeout_ms));
    limits.maxBody = kMaxBody;
    limits.workers = workers;
    limits.ioThreads = std::clamp(workers / 8, 1, 4);
    m.http = std::make_unique<http::HttpServer>(limits, [&m](const http::HttpRequest& req) { return m.handle(req); });
    int bound = m.http->bind(m.opt.host, m.opt.port);
    if (bound <= 0) {
        m.http.reset();
        return false;
    }
    m.port = bound;
    m.http->start();
    spdlog::info("shop server listening on {}", baseUrl());
    return true;
}

void ShopServer::stop() {
    auto& m = *impl_;
    if (m.port < 0) return;
    m.http->stop();
    m.http.reset();
    m.port = -1;
}

int ShopServer::port() const { return impl_->port; }
std::string ShopServer::webRoot() const { return impl_->ownOrigin(); }
std::string ShopServer::baseUrl() const { return webRoot() + "/api/"; }

}  // namespace shop
