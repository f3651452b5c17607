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

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace shop {

namespace {

// 1,048,576 bytes, handed to the HTTP server as its body limit in start().
constexpr std::size_t kMaxBody = 1 << 20;

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The Host header as typed by the caller, if it is a plain host[:port].
bool isPlainHost(const std::string& h) {
    // Only length and characters are tested, not structure. Colons and brackets are let through
    // for ports and IPv6 literals; a slash, space or quote makes originOf fall back to the
    // server's own origin.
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

http::HttpResponse internalError(const http::HttpRequest& req) {
    if (req.path.rfind("/api", 0) == 0) return jsonReply(api::Reply::fail(api::status::internal, api::Envelope::Text));
    return plainStatus(500);
}

// A path as a log line may show it: control characters, quotes and backslashes as \xNN,
// so that a request cannot forge or break log lines.
std::string logSafe(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

struct ShopServer::Impl {
    ShopServerOptions opt;
    std::unique_ptr<db::Pool> pool;
    std::unique_ptr<api::Services> services;
    std::unique_ptr<api::Router> router;
    std::unique_ptr<web::StaticContent> content;
    std::unique_ptr<http::HttpServer> http;
    int port = -1;

    // The host part of the shop's own URL: a wildcard address is reached on loopback, and
    // an IPv6 address goes in brackets.
    std::string displayHost() const {
        if (opt.host == "0.0.0.0" || opt.host.empty()) return "127.0.0.1";
        if (opt.host == "::") return "[::1]";
        if (opt.host.find(':') != std::string::npos) return "[" + opt.host + "]";
        return opt.host;
    }
    std::string ownOrigin() const { return "http://" + displayHost() + ":" + std::to_string(port); }
    std::string originOf(const http::HttpRequest& req) const { return isPlainHost(req.host) ? "http://" + req.host : ownOrigin(); }

    StartFailure failure = StartFailure::None;

    http::HttpResponse handle(const http::HttpRequest& req);
    http::HttpResponse route(const http::HttpRequest& req);
    http::HttpResponse health();
};

// 200 while the store answers with the schema this program serves; 503 otherwise, so that
// a balancer takes the shop out (also when a newer build has upgraded the database under it).
http::HttpResponse ShopServer::Impl::health() {
    http::HttpResponse res;
    res.headers.emplace_back("Cache-Control", "no-store");
    try {
        auto conn = pool->acquire();
        const int version = db::schemaVersion(*conn);
        if (version == db::latestSchemaVersion()) {
            res.body = "ok\n";
            return res;
        }
        res.status = 503;
        res.body = "schema version " + std::to_string(version) + ", this shop serves " + std::to_string(db::latestSchemaVersion()) + "\n";
    } catch (const std::exception& e) {
        spdlog::warn("health check: the store does not answer: {}", e.what());
        res.status = 503;
        res.body = "store unavailable\n";
    }
    return res;
}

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
        const std::string invoice(bank->invoice), key(bank->key), gateway(bank->gateway);
        auto page = req.method == "POST" ? web::confirmInvoice(*conn, invoice, key, gateway, req.body, nowSeconds())
                                         : web::showInvoice(*conn, invoice, key, gateway);
        return htmlPage(page.httpStatus, std::move(page.html));
    }
    if (req.method != "GET") return plainStatus(404);
    if (req.path == "/healthz") return health();
    http::HttpResponse res;
    if (content->serve(req, res)) return res;
    auto conn = pool->acquire();
    if (auto page = web::shopPage(*conn, req.path, originOf(req))) return htmlPage(page->httpStatus, std::move(page->html));
    return plainStatus(404);
}

http::HttpResponse ShopServer::Impl::handle(const http::HttpRequest& req) {
    const auto began = std::chrono::steady_clock::now();
    http::HttpResponse res;
    try {
        res = route(req);
    } catch (const std::exception& e) {
        spdlog::error("{} {} failed: {}", req.method, logSafe(req.path), e.what());
        res = internalError(req);
    } catch (...) {
        spdlog::error("{} {} failed", req.method, logSafe(req.path));
        res = internalError(req);
    }
    // The access log: what was asked and answered, never a form's body.
    if (!opt.access_log) return res;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
    spdlog::info("{} {} {} {} {}.{:03} ms", req.client, req.head ? "HEAD" : req.method, logSafe(req.path), res.status,
                 micros / 1000, micros % 1000);
    return res;
}

// Only stores the options; nothing is opened until start().
ShopServer::ShopServer(ShopServerOptions options) : impl_(std::make_unique<Impl>()) { impl_->opt = std::move(options); }

// The request handler holds a reference to Impl, so the server must be stopped before Impl is
// destroyed.
ShopServer::~ShopServer() { stop(); }

bool ShopServer::start() {
    auto& m = *impl_;
    if (m.port >= 0) return true;
    // A socket handed in is closed on every way out but the one that serves it.
    struct Given {
        int fd;
        ~Given() {
            if (fd >= 0) ::close(fd);
        }
    } given{std::exchange(m.opt.listen_fd, -1)};
    m.failure = StartFailure::Options;
    if (!secrets::init()) {
        spdlog::error("libsodium failed to start");
        return false;
    }
    if (m.opt.api_key.empty() || m.opt.db_path.empty()) {
        spdlog::error("an API key and a database path are required");
        return false;
    }
    m.failure = StartFailure::Store;
    // Every worker can hold a database connection at once.
    const int workers = std::max(1, m.opt.threads);
    try {
        m.pool = std::make_unique<db::Pool>(m.opt.db_path, static_cast<std::size_t>(workers));
        auto conn = m.pool->acquire();
        const int was = db::migrate(*conn);
        if (was != db::latestSchemaVersion())
            spdlog::info("database schema brought from version {} to {}", was, db::latestSchemaVersion());
        seed::ensureProvinces(*conn);
        if (m.opt.seed) seed::seedIfEmpty(*conn, m.opt.demo_password);
    } catch (const db::SchemaTooNew& e) {
        spdlog::error("refusing the shop database: {}", e.what());
        m.failure = StartFailure::SchemaTooNew;
        m.pool.reset();
        return false;
    } catch (const std::exception& e) {
        spdlog::error("cannot open the shop database: {}", e.what());
        m.pool.reset();
        return false;
    }
    m.services = std::make_unique<api::Services>(*m.pool, m.opt.outbox_path, m.opt.customer_ids_per_address);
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
    limits.firstByteDeadline = std::chrono::milliseconds(std::max(100, m.opt.first_byte_deadline_ms));
    // Connections are held up to the descriptor limit, less what the database connections
    // (a file, its log and its index each), served files and logs need: beyond it accept
    // fails, and a full shop could no longer make room for a newcomer.
    const long descriptors = http::raiseDescriptorLimit();
    const long reserve = 3L * workers + 64;
    if (descriptors > 0)
        limits.maxConnections = static_cast<int>(std::clamp<long>(descriptors - reserve, 16, limits.maxConnections));
    limits.maxPerAddress = std::max(1, m.opt.max_connections_per_address);
    limits.trustedProxies = m.opt.trusted_proxies;
    limits.drainTimeout = std::chrono::milliseconds(std::max(0, m.opt.drain_timeout_ms));
    limits.maxBody = kMaxBody;
    limits.workers = workers;
    limits.ioThreads = std::clamp(workers / 8, 1, 4);
    m.http = std::make_unique<http::HttpServer>(limits, [&m](const http::HttpRequest& req) { return m.handle(req); });
    m.failure = StartFailure::Listen;
    int bound = given.fd >= 0 ? m.http->adopt(std::exchange(given.fd, -1)) : m.http->bind(m.opt.host, m.opt.port);
    if (bound <= 0) {
        m.http.reset();
        return false;
    }
    m.failure = StartFailure::None;
    m.port = bound;
    m.http->start();
    spdlog::info("shop server listening on {}", baseUrl());
    return true;
}

void ShopServer::stop() {
    auto& m = *impl_;
    if (m.port < 0) return;
    // The port is cleared last, so a handler still finishing during the stop sees the real one.
    m.http->stop();
    m.http.reset();
    m.port = -1;
}

int ShopServer::port() const { return impl_->port; }
StartFailure ShopServer::startFailure() const { return impl_->failure; }
std::string ShopServer::webRoot() const { return impl_->ownOrigin(); }
std::string ShopServer::baseUrl() const { return webRoot() + "/api/"; }

}  // namespace shop
