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

// `wanted` if it is free on loopback right now, or (with 0) a free port the system picks;
// 0 when there is none.
int freeLoopbackPort(int wanted = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    const int on = 1;  // a port left in TIME_WAIT by the last run is free to a server too
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(wanted));
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The port of the last run on this data folder, kept so that addresses stored by that run
// (the shop address a start through the splash wrote) still reach the shop; else any.
int rememberedPort(const std::filesystem::path& file) {
    int last = 0;
    if (std::ifstream in(file); in >> last && last > 0 && last < 65536)
        if (int port = freeLoopbackPort(last); port > 0) return port;
    int port = freeLoopbackPort();
    if (port > 0) std::ofstream(file, std::ios::trunc) << port << '\n';
    return port;
}

}  // namespace

std::unique_ptr<EmbeddedShop> EmbeddedShop::begin(const std::filesystem::path& dataDir, platform::Settings& s) {
    auto dir = dataDir / "shop";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The demo shop and the app share a key made for this data folder; no key is built in.
    if (s.get("apiKey").empty()) s.set("apiKey", demoShopKey(dir / "api.key"));
    if (s.get("apiKey").empty()) return nullptr;
    int port = static_cast<int>(s.getNumber("embeddedPort", 0));
    if (port <= 0) port = rememberedPort(dir / "port");
    if (port <= 0) {
        spdlog::error("no free loopback port for the embedded demo shop");
        return nullptr;
    }
    ShopServerOptions so;
    so.db_path = (dir / "shop.sqlite").string();
    so.port = port;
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

EmbeddedShop::~EmbeddedShop() { stop(); }

void EmbeddedShop::stop() {
    if (starter_.joinable()) starter_.join();
    if (server_) server_->stop();
}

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
        held_.emplace_back(id, std::move(request));
        return id;
    }
    platform::TransferId in = inner_.start(std::move(request));
    toInner_[id] = in;
    fromInner_[in] = id;
    return id;
}

void HeldTransport::release() {
    EmbeddedShop::State s = state_();
    if (s == EmbeddedShop::State::Starting) return;
    open_ = true;
    auto held = std::move(held_);
    held_.clear();
    for (auto& [id, request] : held) {
        if (s == EmbeddedShop::State::Failed) {
            platform::HttpResult r;
            r.error = "the embedded shop did not start";
            failed_.emplace_back(id, std::move(r));
            continue;
        }
        platform::TransferId in = inner_.start(std::move(request));
        toInner_[id] = in;
        fromInner_[in] = id;
    }
}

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
    if (!open_) release();
    inner_.poll();
}

std::vector<std::pair<platform::TransferId, platform::HttpResult>> HeldTransport::takeFinished() {
    auto out = std::move(failed_);
    failed_.clear();
    for (auto& [in, result] : inner_.takeFinished()) {
        auto it = fromInner_.find(in);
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
