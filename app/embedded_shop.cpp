#include "app/embedded_shop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

#include <spdlog/spdlog.h>

#include "app/demo_key.h"
#include "platform/util/settings.h"
#include "server/shop_server.h"

namespace shop {

namespace {

// A socket bound to loopback port `wanted` (0: one the system picks) and listening, or
// -1 when the port is taken. The shop is handed this very socket: a port found free and
// let go would be open to any local user until the shop bound it again, and requests held
// for the shop (the login's password, the API key) would go to whoever took it.
int listenOnLoopback(int wanted) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;  // a port left in TIME_WAIT by the last run is free to a server too
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(wanted));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1024) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int portOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? ntohs(a.sin_port) : 0;
}

// Listens on the port of the last run on this data folder when it is free, so that
// addresses stored by that run (the shop address a start through the splash wrote) still
// reach the shop; else on any port, which is kept for the next run. -1 when there is none.
int listenOnRememberedPort(const std::filesystem::path& file) {
    int last = 0;
    if (std::ifstream in(file); in >> last && last > 0 && last < 65536)
        if (int fd = listenOnLoopback(last); fd >= 0) return fd;
    int fd = listenOnLoopback(0);
    if (fd >= 0) std::ofstream(file, std::ios::trunc) << portOf(fd) << '\n';
    return fd;
}

}  // namespace

std::unique_ptr<EmbeddedShop> EmbeddedShop::begin(const std::filesystem::path& dataDir, platform::Settings& s) {
    auto dir = dataDir / "shop";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The demo shop and the app share a key made for this data folder; no key is built in.
    if (s.get("apiKey").empty()) s.set("apiKey", demoShopKey(dir / "api.key"));
    if (s.get("apiKey").empty()) return nullptr;
    const int forced = static_cast<int>(s.getNumber("embeddedPort", 0));
    const int fd = forced > 0 ? listenOnLoopback(forced) : listenOnRememberedPort(dir / "port");
    if (fd < 0 && forced <= 0) {
        spdlog::error("no free loopback port for the embedded demo shop");
        return nullptr;
    }
    const int port = fd >= 0 ? portOf(fd) : forced;
    ShopServerOptions so;
    so.db_path = (dir / "shop.sqlite").string();
    so.port = port;
    so.listen_fd = fd;
    so.api_key = s.get("apiKey");
    so.seed = true;  // only fills an empty catalogue
    so.outbox_path = (dir / "sms-outbox.txt").string();
    so.threads = kEmbeddedShopThreads;
    // The demo landmark's files, under /media/ of the web root.
    if (auto web = std::filesystem::path(s.get("mediaFolder")) / "web"; std::filesystem::is_directory(web, ec))
        so.static_dir = web.string();

    std::unique_ptr<EmbeddedShop> shop(new EmbeddedShop);
    shop->origin_ = "http://127.0.0.1:" + std::to_string(port);
    s.set("serverUrl", shop->origin_ + "/api/");
    if (s.get("webHost").empty()) s.set("webHost", shop->origin_ + "/");
    if (s.get("bankPageUrl").empty()) s.set("bankPageUrl", shop->origin_ + "/go_bank/");
    if (fd < 0) {
        // Whoever holds the port the settings name would be sent the app's requests.
        spdlog::error("the embedded demo shop did not start: loopback port {} is taken", forced);
        shop->state_ = State::Failed;
        return shop;
    }
    shop->server_ = std::make_unique<ShopServer>(so);
    EmbeddedShop* self = shop.get();
    shop->starter_ = std::thread([self] {
        bool ok = self->server_->start();
        self->state_ = ok ? State::Serving : State::Failed;
        if (ok)
            spdlog::info("embedded demo shop at {}", self->server_->baseUrl());
        else
            spdlog::error("the embedded demo shop did not start");
    });
    return shop;
}

// A std::thread destroyed while still joinable ends the program, so stop() has to run before the
// members go.
EmbeddedShop::~EmbeddedShop() { stop(); }

void EmbeddedShop::stop() {
    // Joining first keeps the server's stop() from overlapping its start() on the other thread.
    // After the join the thread is no longer joinable, so a second call skips this step.
    if (starter_.joinable()) starter_.join();
    if (server_) server_->stop();
}

// The added slash ends the port number: without it, an origin ending in :80 would also match
// addresses on :8080.
HeldTransport::HeldTransport(platform::HttpTransport& inner, std::string origin,
                             std::function<EmbeddedShop::State()> state)
    : inner_(inner), origin_(std::move(origin) + "/"), state_(std::move(state)) {}

HeldTransport::HeldTransport(std::unique_ptr<platform::HttpTransport> inner, std::string origin,
                             std::function<EmbeddedShop::State()> state)
    : owned_(std::move(inner)), inner_(*owned_), origin_(std::move(origin) + "/"), state_(std::move(state)) {}

platform::TransferId HeldTransport::start(platform::HttpRequest request) {
    platform::TransferId id = next_++;
    if (!open_) release();
    if (!open_ && request.url.rfind(origin_, 0) == 0) {
        if (shopFailed_)
            failed_.emplace_back(id, shopDidNotStart());
        else
            held_.emplace_back(id, std::move(request));
        return id;
    }
    platform::TransferId in = inner_.start(std::move(request));
    toInner_[id] = in;
    fromInner_[in] = id;
    return id;
}

platform::HttpResult HeldTransport::shopDidNotStart() {
    platform::HttpResult r;
    r.error = "the embedded shop did not start";
    return r;
}

void HeldTransport::release() {
    if (shopFailed_) return;
    EmbeddedShop::State s = state_();
    if (s == EmbeddedShop::State::Starting) return;
    // A shop that failed never serves, and its port may be anyone's now: nothing is
    // sent to its address, ever.
    shopFailed_ = s == EmbeddedShop::State::Failed;
    open_ = !shopFailed_;
    auto held = std::move(held_);
    held_.clear();
    for (auto& [id, request] : held) {
        if (shopFailed_) {
            failed_.emplace_back(id, shopDidNotStart());
            continue;
        }
        platform::TransferId in = inner_.start(std::move(request));
        toInner_[id] = in;
        fromInner_[in] = id;
    }
}

// The id may be held, failed but not yet collected, or running in the inner transport; each place
// is cleared. Both maps lose their entry, so a late result for it is dropped in takeFinished().
void HeldTransport::cancel(platform::TransferId id) {
    std::erase_if(held_, [id](const auto& h) { return h.first == id; });
    std::erase_if(failed_, [id](const auto& f) { return f.first == id; });
    if (auto it = toInner_.find(id); it != toInner_.end()) {
        inner_.cancel(it->second);
        fromInner_.erase(it->second);
        toInner_.erase(it);
    }
}

void HeldTransport::poll() {
    // Released before the inner poll, so requests let out now are already part of this turn.
    if (!open_) release();
    inner_.poll();
}

std::vector<std::pair<platform::TransferId, platform::HttpResult>> HeldTransport::takeFinished() {
    auto out = std::move(failed_);
    failed_.clear();
    for (auto& [in, result] : inner_.takeFinished()) {
        auto it = fromInner_.find(in);
        // An inner id with no entry belongs to a transfer that was cancelled, or not started
        // through this object.
        if (it == fromInner_.end()) continue;
        platform::TransferId id = it->second;
        fromInner_.erase(it);
        toInner_.erase(id);
        out.emplace_back(id, std::move(result));
    }
    return out;
}

std::optional<platform::TransferProgress> HeldTransport::progress(platform::TransferId id) const {
    if (auto it = toInner_.find(id); it != toInner_.end()) return inner_.progress(it->second);
    // A held request reports default progress rather than nothing, so it still counts as a known
    // transfer.
    for (auto& h : held_)
        if (h.first == id) return platform::TransferProgress{};
    return std::nullopt;
}

std::size_t HeldTransport::inFlight() const { return inner_.inFlight() + held_.size(); }

void HeldTransport::wait(std::vector<platform::WaitFd>& fds, std::chrono::milliseconds timeout) {
    constexpr std::chrono::milliseconds kHeldLookAgain{10};
    if (!failed_.empty()) timeout = std::chrono::milliseconds(0);  // results wait to be collected
    else if (!held_.empty()) timeout = std::min(timeout, kHeldLookAgain);
    inner_.wait(fds, timeout);
}

platform::HttpTransport::Maker HeldTransport::siblings() const {
    Maker inner = inner_.siblings();
    if (!inner) return {};
    // origin_ ends in the "/" its constructor added, which the sibling's adds again.
    return [inner, origin = origin_.substr(0, origin_.size() - 1), state = state_]() -> std::unique_ptr<platform::HttpTransport> {
        auto made = inner();
        if (!made) return nullptr;
        return std::make_unique<HeldTransport>(std::move(made), origin, state);
    };
}

}  // namespace shop
