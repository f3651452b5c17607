#pragma once
// The demo shop inside the app. Its addresses are fixed at once, so the first frame need
// not wait; the database opens (and, on a fresh data folder, fills) on a thread of its
// own while the splash runs. Requests to it made before it serves are held back, not
// failed, by HeldTransport.
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/net/transport.h"

namespace platform {
class Settings;
}

namespace shop {

class ShopServer;

// Request workers of the demo shop: one customer on loopback, but a screen of
// pictures asks for some thirty files at once; two workers kept them waiting.
inline constexpr int kEmbeddedShopThreads = 4;

class EmbeddedShop {
public:
    enum class State { Starting, Serving, Failed };

    // Binds its port, writes the shop's addresses into `s` and starts the shop in the
    // background on that socket. The port of the last run is only a preference; a port
    // the settings force ("embeddedPort") that is taken gives a shop that Failed. Null
    // when not even that could be done (no key, no free port).
    static std::unique_ptr<EmbeddedShop> begin(const std::filesystem::path& dataDir, platform::Settings& s);
    ~EmbeddedShop();

    State state() const { return state_.load(); }
    // "http://127.0.0.1:PORT": every address of the shop starts with it.
    const std::string& origin() const { return origin_; }
    // Waits for the start to end, then stops serving.
    void stop();

private:
    EmbeddedShop() = default;
    std::unique_ptr<ShopServer> server_;
    std::string origin_;
    std::thread starter_;
    std::atomic<State> state_{State::Starting};
};

// Passes transfers to `inner`, except those to `origin` while `state` says the shop is
// still starting: they wait inside and go out on the first poll after it serves. Once it
// failed, every transfer to `origin` ends as a failed one and none goes out.
// The network as the app sees it: none while the embedded shop failed to start, so the
// screens show their no-connection notice instead of waiting on a shop that is not there.
class ShopReachability final : public platform::Reachability {
public:
    ShopReachability(std::unique_ptr<platform::Reachability> inner, const EmbeddedShop& shop)
        : inner_(std::move(inner)), shop_(shop) {}
    bool reachable() override { return shop_.state() != EmbeddedShop::State::Failed && inner_->reachable(); }

private:
    std::unique_ptr<platform::Reachability> inner_;
    const EmbeddedShop& shop_;
};

class HeldTransport final : public platform::HttpTransport {
public:
    HeldTransport(platform::HttpTransport& inner, std::string origin, std::function<EmbeddedShop::State()> state);
    // Owning its inner transport (a sibling made for another thread).
    HeldTransport(std::unique_ptr<platform::HttpTransport> inner, std::string origin,
                  std::function<EmbeddedShop::State()> state);

    platform::TransferId start(platform::HttpRequest request) override;
    void cancel(platform::TransferId id) override;
    void poll() override;
    std::vector<std::pair<platform::TransferId, platform::HttpResult>> takeFinished() override;
    std::optional<platform::TransferProgress> progress(platform::TransferId id) const override;
    std::size_t inFlight() const override;
    // Waits on the inner transport's sockets; while requests are held, no longer than a
    // few milliseconds, since nothing wakes the wait when the shop begins to serve.
    void wait(std::vector<platform::WaitFd>& fds, std::chrono::milliseconds timeout) override;
    // Siblings hold the shop's requests the same way.
    Maker siblings() const override;

private:
    void release();
    static platform::HttpResult shopDidNotStart();
    std::unique_ptr<platform::HttpTransport> owned_;
    platform::HttpTransport& inner_;
    std::string origin_;
    std::function<EmbeddedShop::State()> state_;
    bool open_ = false;  // the shop serves: nothing is held any more
    bool shopFailed_ = false;
    platform::TransferId next_ = 1;
    std::deque<std::pair<platform::TransferId, platform::HttpRequest>> held_;
    std::unordered_map<platform::TransferId, platform::TransferId> toInner_;
    std::unordered_map<platform::TransferId, platform::TransferId> fromInner_;
    std::vector<std::pair<platform::TransferId, platform::HttpResult>> failed_;
};

}  // namespace shop
