#include "http/http_server.h"

#include "http/file_slice.h"
#include "http/form.h"

#include <utility>  // before Asio, whose coroutine header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <spdlog/spdlog.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <list>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace shop::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

// "/a%20b?x=1" gives "/a b". The query is cut off before decoding, so an escaped %3F stays part of
// the path, and "+" keeps its plain meaning.
std::optional<std::string> decodePath(std::string_view target) {
    if (auto q = target.find('?'); q != std::string_view::npos) target = target.substr(0, q);
    return percentDecode(target, false);
}

namespace {

// The address in its usual text, or "" when `text` is none ("[::1]" is taken too).
std::string normalAddress(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    beast::error_code ec;
    auto address = asio::ip::make_address(std::string(text), ec);
    if (ec) return {};
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

bool listed(const std::vector<std::string>& addresses, const std::string& address) {
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

}  // namespace

std::string forwardedClient(std::string_view forwardedFor, const std::string& peer,
                            const std::vector<std::string>& trustedProxies) {
    std::vector<std::string> trusted;
    for (const auto& t : trustedProxies) trusted.push_back(normalAddress(t));
    // Each proxy appends the address it was reached from, so only the entries from the
    // right up to the first one not appended by a trusted proxy can be believed.
    std::string last;
    while (!forwardedFor.empty()) {
        const auto comma = forwardedFor.rfind(',');
        const std::string_view entry = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        last = normalAddress(entry);
        if (last.empty()) return peer;
        if (!listed(trusted, last)) return last;
    }
    return last.empty() ? peer : last;
}

long raiseDescriptorLimit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return -1;
    if (lim.rlim_cur < lim.rlim_max) {
        rlimit raised = lim;
        raised.rlim_cur = lim.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
    }
    return lim.rlim_cur == RLIM_INFINITY ? std::numeric_limits<long>::max() : static_cast<long>(lim.rlim_cur);
}

// A connection waiting for the first byte of a request. The server's mutex guards these
// members; `evict` is called without it.
struct IdleConnection {
    std::list<std::weak_ptr<IdleConnection>>::iterator at;
    bool listed = false;
    bool evicted = false;
    virtual ~IdleConnection() = default;
    virtual void evict() = 0;
};

namespace {
class Session;
}  // namespace

struct HttpServer::Impl {
    HttpLimits limits;
    HttpHandler handler;
    std::vector<std::string> trusted;  // limits.trustedProxies in their usual text
    // Declared before the I/O context: sessions destroyed with it still count themselves out here.
    mutable std::mutex mutex;
    std::unordered_map<std::string, int> perAddress;
    int total = 0;
    int evicting = 0;  // connections told to close for a newcomer, still counted in `total`
    std::list<std::weak_ptr<IdleConnection>> idle;  // the longest waiting first
    // Every live session, so that a drain can reach the idle ones; guarded by `mutex`.
    std::unordered_set<Session*> sessions;
    std::condition_variable allClosed;
    std::atomic<bool> draining{false};
    std::atomic<bool> stopping{false};

    std::unique_ptr<asio::io_context> ioc = std::make_unique<asio::io_context>();
    // On a strand of its own, so a drain can close it while an accept is pending.
    std::unique_ptr<tcp::acceptor> acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(*ioc));
    std::unique_ptr<asio::steady_timer> acceptRetry;
    // Keeps the I/O threads running while no operation is pending: during a drain the last
    // replies are handed back to them after the listener and the idle connections are gone.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::unique_ptr<asio::thread_pool> workers;
    std::vector<std::thread> ioThreads;

    // Takes a place for a connection from `address`. With every place taken, the
    // connection that has waited longest for a first byte is closed for it: idle
    // connections from a few addresses cannot lock everyone else out.
    bool admit(const std::string& address, bool proxy) {
        std::shared_ptr<IdleConnection> victim;
        {
            std::lock_guard lock(mutex);
            auto it = perAddress.find(address);
            if (!proxy && it != perAddress.end() && it->second >= limits.maxPerAddress) return false;
            if (total - evicting >= limits.maxConnections) {
                // An entry that no longer locks belongs to a connection being freed: its
                // destructor takes it off the list.
                auto at = idle.begin();
                while (at != idle.end() && !(victim = at->lock())) ++at;
                if (!victim) return false;
                idle.erase(at);
                victim->listed = false;
                victim->evicted = true;
                ++evicting;
            }
            ++perAddress[address];
            ++total;
        }
        if (victim) victim->evict();
        return true;
    }
    void enter(Session* s) {
        std::lock_guard lock(mutex);
        sessions.insert(s);
    }
    void leave(const std::string& address, IdleConnection& c, Session* s) {
        {
            std::lock_guard lock(mutex);
            if (c.listed) idle.erase(c.at);
            c.listed = false;
            if (c.evicted) --evicting;
            auto it = perAddress.find(address);
            if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
            --total;
            sessions.erase(s);
        }
        allClosed.notify_all();
    }
    void waitsForFirstByte(const std::shared_ptr<IdleConnection>& c) {
        std::lock_guard lock(mutex);
        if (c->listed || c->evicted) return;
        c->at = idle.insert(idle.end(), c);
        c->listed = true;
    }
    void sentSomething(IdleConnection& c) {
        std::lock_guard lock(mutex);
        if (c.listed) idle.erase(c.at);
        c.listed = false;
    }
    void accept();
    void closeIdleSessions();
};

namespace {

// A body whose framing the parser took from Content-Length although a Transfer-Encoding
// was sent too, or one with codings this server does not decode, must not be read at all:
// a peer in front of this server may have framed it otherwise. 400 when "chunked" is not
// the final coding, 501 for codings before it; 0 when the framing is sound.
int framingRefusal(const bhttp::request<bhttp::string_body>& req) {
    auto [first, last] = req.equal_range(bhttp::field::transfer_encoding);
    if (first == last) return 0;
    std::vector<std::string> codings;
    for (auto it = first; it != last; ++it)
        for (auto coding : bhttp::token_list(it->value())) codings.emplace_back(coding);
    if (codings.empty() || !beast::iequals(codings.back(), "chunked")) return 400;
    for (std::size_t i = 0; i + 1 < codings.size(); ++i)
        if (beast::iequals(codings[i], "chunked")) return 400;  // chunked twice
    return codings.size() == 1 ? 0 : 501;
}

class Session : public IdleConnection, public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, HttpServer::Impl& server, std::string client, bool viaProxy)
        : stream_(std::move(socket)),
          server_(server),
          client_(std::move(client)),
          viaProxy_(viaProxy),
          // Bytes not yet parsed: a header, or a chunk's header line (whose extensions have
          // no limit of their own), or trailer fields. Beyond this the read fails.
          buffer_(server.limits.maxHeader + server.limits.maxBody) {
        server_.enter(this);
    }
    ~Session() override { server_.leave(client_, *this, this); }

    void run() { waitForRequest(std::min(limits().firstByteDeadline, limits().requestDeadline)); }

    // Another thread's: the close runs on this connection's strand, and the pending read then ends it.
    void evict() override {
        asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
    }

    // A drain ends a connection between requests at once; one with a request under way
    // gets its reply first (see write()).
    void closeIfIdle() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            if (self->idle_) self->close();
        });
    }

private:
    const HttpLimits& limits() const { return server_.limits; }

    // Waits for the first byte of the next request; the request's own deadline starts with it.
    void waitForRequest(std::chrono::milliseconds patience) {
        if (buffer_.size() > 0) return readHeader();
        if (server_.draining) return close();
        idle_ = true;
        stream_.expires_after(patience);
        server_.waitsForFirstByte(shared_from_this());
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->server_.sentSomething(*self);
            self->idle_ = false;
            if (ec) return self->close();
            self->buffer_.commit(n);
            self->readHeader();
        });
    }

    void readHeader() {
        // A parser handles one message, so each request gets a fresh one, with its limits set
        // before any byte is parsed.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits().maxHeader));
        parser_->body_limit(limits().maxBody);
        // One deadline for the header, a "100 Continue" and the body: a byte now and then does not extend it.
        stream_.expires_after(limits().requestDeadline);
        bhttp::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->fail(ec);
            self->onHeader();
        });
    }

    void onHeader() {
        auto& req = parser_->get();
        if (int refusal = framingRefusal(req)) {
            keepAlive_ = false;
            return write(HttpResponse{refusal, "text/plain; charset=utf-8", std::to_string(refusal) + "\n", {}}, false);
        }
        if (beast::iequals(req[bhttp::field::expect], "100-continue")) {
            auto cont = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, req.version());
            bhttp::async_write(stream_, *cont, [self = shared_from_this(), cont](beast::error_code ec, std::size_t) {
                if (ec) return self->close();
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody() {
        // Goes on with the same parser and buffer, and sets no new timer so that the deadline from
        // readHeader() still counts.
        bhttp::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->fail(ec);
            self->onRequest();
        });
    }

    HttpRequest headerOf(const bhttp::request<bhttp::string_body>& req, bool& ok) const {
        HttpRequest r;
        r.method = std::string(req.method_string());
        if (r.method == "HEAD") {
            r.method = "GET";
            r.head = true;
        }
        auto path = decodePath(std::string_view(req.target().data(), req.target().size()));
        ok = path.has_value();
        r.path = path.value_or("");
        r.host = std::string(req[bhttp::field::host]);
        r.ifNoneMatch = std::string(req[bhttp::field::if_none_match]);
        r.ifModifiedSince = std::string(req[bhttp::field::if_modified_since]);
        r.range = std::string(req[bhttp::field::range]);
        r.ifRange = std::string(req[bhttp::field::if_range]);
        r.client = client_;
        if (viaProxy_) {
            std::string forwarded;
            for (auto [it, end] = req.equal_range("X-Forwarded-For"); it != end; ++it)
                forwarded += (forwarded.empty() ? "" : ",") + std::string(it->value());
            r.client = forwardedClient(forwarded, client_, server_.trusted);
        }
        return r;
    }

    void fail(beast::error_code ec) {
        // The limit is met as soon as the header announces a larger body; method, target and fields are in by then.
        // A chunk header or trailer that outgrows the read buffer is refused the same way.
        const bool tooLarge = ec == bhttp::error::body_limit || ec == bhttp::error::buffer_overflow;
        if (tooLarge && parser_) {
            bool ok = false;
            HttpRequest r = headerOf(parser_->get(), ok);
            r.bodyTooLarge = true;
            keepAlive_ = false;  // the unread body makes the connection useless
            drainAfterReply_ = true;
            return dispatch(std::move(r));
        }
        bool clientGone = ec == bhttp::error::end_of_stream || ec == beast::error::timeout ||
                          ec == asio::error::eof || ec == asio::error::connection_reset ||
                          ec == asio::error::operation_aborted || ec == bhttp::error::partial_message;
        if (clientGone) return close();
        // Not HTTP we can read: say so once and hang up.
        keepAlive_ = false;
        write(HttpResponse{400, "text/plain; charset=utf-8", "400\n", {}}, false);
    }

    void onRequest() {
        auto req = parser_->release();
        bool ok = false;
        HttpRequest r = headerOf(req, ok);
        // Follows the request's HTTP version and Connection field. Read before the body is moved
        // out and the request goes out of scope.
        keepAlive_ = req.keep_alive();
        if (!ok) {
            keepAlive_ = false;
            return write(HttpResponse{400, "text/plain; charset=utf-8", "400\n", {}}, false);
        }
        r.body = std::move(req.body());
        dispatch(std::move(r));
    }

    // The handler runs on the worker pool, and the worker sends the reply too, as far as the
    // socket takes it at once: the one I/O thread serves every connection, and serializing
    // and copying replies there held up the others. The rest of the reply, if any, and
    // what follows it go back to this connection's strand. Nothing else touches the
    // connection meanwhile: no operation of it is pending while its handler runs.
    void dispatch(HttpRequest r) {
        stream_.expires_never();
        asio::post(*server_.workers, [self = shared_from_this(), r = std::move(r)]() mutable {
            HttpResponse res;
            try {
                res = self->server_.handler(r);
            } catch (const std::exception& e) {
                spdlog::error("{} {} failed: {}", r.method, r.path, e.what());
                res = HttpResponse{500, "text/plain; charset=utf-8", "500\n", {}};
            }
            // A server that is stopping writes no more replies; the connection closes with it.
            if (self->server_.stopping) return;
            self->write(std::move(res), r.head, true);
        });
    }

    template <class Body>
    std::shared_ptr<bhttp::response<Body>> message(const HttpResponse& res) const {
        auto m = std::make_shared<bhttp::response<Body>>();
        m->result(static_cast<unsigned>(res.status));
        m->version(11);
        m->set(bhttp::field::content_type, res.contentType);
        for (const auto& [name, value] : res.headers) m->set(name, value);
        m->keep_alive(keepAlive_);
        return m;
    }

    // `onWorker`: called by the worker that ran the handler, see dispatch().
    void write(HttpResponse res, bool head, bool onWorker = false) {
        // A draining server answers the request under way and then closes the connection.
        if (server_.draining || server_.stopping) keepAlive_ = false;
        if (!res.file.empty()) {
            using SliceBody = bhttp::basic_file_body<FileSlice>;
            SliceBody::value_type file;
            FileSlice slice;
            beast::error_code ec;
            slice.openSlice(res.file.c_str(), res.fileOffset, res.fileLength.value_or(UINT64_MAX), ec);
            if (!ec) file.reset(std::move(slice), ec);
            if (!ec) {
                if (head) return sendHead(res, file.size(), onWorker);
                auto m = message<SliceBody>(res);
                m->body() = std::move(file);
                m->prepare_payload();
                return send(std::move(m), onWorker);
            }
            res = HttpResponse{404, "text/plain; charset=utf-8", "404\n", {}};
        }
        if (head) return sendHead(res, res.body.size(), onWorker);
        auto m = message<bhttp::string_body>(res);
        m->body() = std::move(res.body);
        m->prepare_payload();
        send(std::move(m), onWorker);
    }

    void sendHead(const HttpResponse& res, std::uint64_t length, bool onWorker) {
        auto m = message<bhttp::empty_body>(res);
        if (res.status != 304) m->content_length(length);
        send(std::move(m), onWorker);
    }

    template <class Body>
    void send(std::shared_ptr<bhttp::response<Body>> m, bool onWorker) {
        auto sr = std::make_shared<bhttp::response_serializer<Body>>(*m);
        if (onWorker) return sendAtOnce(std::move(m), std::move(sr));
        writeSome(std::move(m), std::move(sr));
    }

    // Writes what the socket takes without waiting (it is non-blocking), then hands the
    // connection back to its strand. A reply sent whole is freed here, where it was made.
    template <class Body>
    void sendAtOnce(std::shared_ptr<bhttp::response<Body>> m, std::shared_ptr<bhttp::response_serializer<Body>> sr) {
        beast::error_code ec;
        while (!sr->is_done() && !ec) bhttp::write_some(stream_.socket(), *sr, ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) ec = {};
        if (sr->is_done()) {
            sr.reset();
            m.reset();
        }
        asio::post(stream_.get_executor(), [self = shared_from_this(), m = std::move(m), sr = std::move(sr), ec]() mutable {
            if (ec) return self->close();
            if (sr) return self->writeSome(std::move(m), std::move(sr));
            self->afterReply();
        });
    }

    // Written piece by piece: the stall limit applies to each piece, so a large
    // file reaches a slow but steady reader while a reader that stops is cut off.
    template <class Body>
    void writeSome(std::shared_ptr<bhttp::response<Body>> m, std::shared_ptr<bhttp::response_serializer<Body>> sr) {
        stream_.expires_after(limits().writeStall);
        auto& serializer = *sr;
        bhttp::async_write_some(stream_, serializer,
                                [self = shared_from_this(), m = std::move(m), sr = std::move(sr)](beast::error_code ec, std::size_t) mutable {
                                    if (ec) return self->close();
                                    if (!sr->is_done()) return self->writeSome(std::move(m), std::move(sr));
                                    self->afterReply();
                                });
    }

    void afterReply() {
        if (drainAfterReply_) return drain();
        if (!keepAlive_) return close();
        waitForRequest(limits().idleTimeout);
    }

    // After refusing an oversized body: stop sending, then read and drop what the client
    // still sends for a moment, so that it reads the reply rather than a reset.
    void drain() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.expires_after(std::chrono::seconds(3));
        scratch_.resize(64 * 1024);
        discard(0);
    }
    void discard(std::size_t dropped) {
        stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this(), dropped](beast::error_code ec, std::size_t n) {
            // Ends when the client closes, when the three seconds are over, or when too much has
            // come: with a body limit of 1 MiB, once more than 4 MiB have been dropped. The timer
            // is not renewed between reads.
            if (ec || dropped + n > 4 * self->limits().maxBody) return self->close();
            self->discard(dropped + n);
        });
    }

    void close() {
        beast::error_code ec;
        // Errors are ignored, as the other side may be gone already.
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.close();
    }

    beast::tcp_stream stream_;
    HttpServer::Impl& server_;
    std::string client_;  // the peer's address: its connections count against it
    bool viaProxy_;       // the peer is a trusted proxy
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    bool keepAlive_ = false;
    bool drainAfterReply_ = false;
    bool idle_ = false;  // waiting for the first byte of a request; touched on the strand only
    std::vector<char> scratch_;
};

}  // namespace

void HttpServer::Impl::accept() {
    acceptor->async_accept(asio::make_strand(*ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor->is_open() || draining) return;
        if (ec) {
            // Out of descriptors or the like: pause rather than spin.
            spdlog::warn("accept failed: {}", ec.message());
            acceptRetry->expires_after(std::chrono::milliseconds(100));
            acceptRetry->async_wait([this](beast::error_code e) {
                if (!e) accept();
            });
            return;
        }
        beast::error_code e;
        auto peer = socket.remote_endpoint(e);
        std::string address = e ? std::string() : normalAddress(peer.address().to_string());
        const bool proxy = !e && listed(trusted, address);
        if (!e && admit(address, proxy)) {
            socket.set_option(tcp::no_delay(true), e);
            // Replies are first written by the worker that made them, without waiting (see Session).
            socket.non_blocking(true, e);
            std::make_shared<Session>(std::move(socket), *this, address, proxy)->run();
        } else {
            spdlog::debug("connection from {} refused: too many held", address);
            socket.close(e);
        }
        accept();
    });
}

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler) : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    impl_->handler = std::move(handler);
    for (const auto& t : limits.trustedProxies) impl_->trusted.push_back(normalAddress(t));
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::bind(const std::string& host, int port) {
    auto& m = *impl_;
    for (std::size_t i = 0; i < m.trusted.size(); ++i)
        if (m.trusted[i].empty()) {
            spdlog::error("trusted proxy {} is not an address", m.limits.trustedProxies[i]);
            return -1;
        }
    beast::error_code ec;
    tcp::endpoint endpoint;
    auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    if (ec) {
        spdlog::error("cannot listen on {}: not an address", host);
        return -1;
    }
    endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
    m.acceptor->open(endpoint.protocol(), ec);
    if (!ec) m.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) m.acceptor->bind(endpoint, ec);
    if (!ec) m.acceptor->listen(1024, ec);
    if (ec) {
        spdlog::error("cannot listen on {}:{}: {}", host, port, ec.message());
        m.acceptor->close(ec);
        return -1;
    }
    return m.acceptor->local_endpoint().port();
}

int HttpServer::adopt(int fd) {
    auto& m = *impl_;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int listening = 0;
    socklen_t flagLength = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6) ||
        ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) != 0 || !listening) {
        spdlog::error("cannot serve on descriptor {}: not a listening TCP socket", fd);
        ::close(fd);
        return -1;
    }
    beast::error_code ec;
    m.acceptor->assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
    if (ec) {
        spdlog::error("cannot serve on descriptor {}: {}", fd, ec.message());
        ::close(fd);
        return -1;
    }
    return m.acceptor->local_endpoint().port();
}

void HttpServer::start() {
    auto& m = *impl_;
    m.workers = std::make_unique<asio::thread_pool>(static_cast<std::size_t>(std::max(1, m.limits.workers)));
    m.acceptRetry = std::make_unique<asio::steady_timer>(m.acceptor->get_executor());
    m.keepRunning.emplace(m.ioc->get_executor());
    m.accept();
    for (int i = 0; i < std::max(1, m.limits.ioThreads); ++i) m.ioThreads.emplace_back([&m] { m.ioc->run(); });
}

void HttpServer::Impl::closeIdleSessions() {
    // Taken out under the lock, used and let go after it: the last owner of a session
    // may be one of these, and its destructor takes the lock.
    std::vector<std::shared_ptr<Session>> alive;
    {
        std::lock_guard lock(mutex);
        alive.reserve(sessions.size());
        for (Session* s : sessions)
            // A session whose destructor waits for the lock has no owner left: skip it.
            if (auto owner = s->weak_from_this().lock()) alive.push_back(std::move(owner));
    }
    for (auto& s : alive) s->closeIfIdle();
}

int HttpServer::drain(std::chrono::milliseconds patience) {
    auto& m = *impl_;
    if (m.ioThreads.empty() || m.draining.exchange(true)) return openConnections();
    // New connections are refused from here on.
    asio::post(m.acceptor->get_executor(), [&m] {
        beast::error_code ec;
        m.acceptor->close(ec);
        if (m.acceptRetry) m.acceptRetry->cancel();
    });
    m.closeIdleSessions();
    std::unique_lock lock(m.mutex);
    m.allClosed.wait_for(lock, patience, [&m] { return m.total == 0; });
    return m.total;
}

void HttpServer::stop() {
    auto& m = *impl_;
    if (m.stopping) return;
    if (int left = drain(m.limits.drainTimeout); left > 0)
        spdlog::warn("stopping with {} connection(s) still open after {} ms", left, m.limits.drainTimeout.count());
    if (m.stopping.exchange(true)) return;
    m.keepRunning.reset();
    m.ioc->stop();
    for (auto& t : m.ioThreads) t.join();
    m.ioThreads.clear();
    // Handlers still running finish; their replies are never written.
    if (m.workers) m.workers->join();
    // Destroying the context destroys the pending operations and with them the sessions and their sockets.
    m.acceptRetry.reset();
    beast::error_code ec;
    if (m.acceptor) m.acceptor->close(ec);
    m.acceptor.reset();
    m.ioc.reset();
}

// Counts sessions not yet destroyed, including idle ones and those still draining.
int HttpServer::openConnections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->total;
}

}  // namespace shop::http
