// Answer time of one normal request (a fresh connection asking for
// "/product_info") while 0, 100 or 300 slow clients hold connections open,
// each sending one header byte every 2 s from other loopback addresses.
// Slow clients the shop cuts off at its request deadline are replaced, so the
// number held stays near the argument. "errors" counts requests without a
// "200" answer and must stay 0.
#include "shop_server.h"
#include "tests/support/raw_client.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// Runs the shop inside this process and times normal requests against it while a second thread
// keeps a crowd of unfinished requests going. The crowd is built before the timed loop and torn
// down after it, so neither cost is measured. main sets the server pointer before the benchmarks
// run and stops the server only once they have ended.
constexpr const char* kKey = "bench-key-0123456789-abcdefghij-klmnopqrstuv";
// These are 70 bytes, so at one byte every 2 s the header alone takes about 140 s. The 40 body
// bytes it announces are not part of the text.
const std::string kTrickled = "POST /api//get_state HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 40\r\n\r\n";
shop::ShopServer* g_server = nullptr;

// Keeps `count` slow clients open until destroyed.
class SlowCrowd {
public:
    // The connections are opened before the thread starts; from then on only that thread touches
    // `clients_`, so the list needs no lock.
    SlowCrowd(int count, int port) : port_(port) {
        for (int i = 0; i < count; ++i) clients_.push_back(open(i));
        if (count > 0) thread_ = std::thread([this] { trickle(); });
    }
    ~SlowCrowd() {
        // The thread uses the members, so it must be joined before they are destroyed.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Slow {
        std::unique_ptr<testing_support::RawClient> socket;
        std::size_t sent = 0;
    };
    Slow open(int i) const {
        return {std::make_unique<testing_support::RawClient>("127.0.0." + std::to_string(2 + i % 50), port_), 0};
    }
    void trickle() {
        while (!stop_) {
            for (std::size_t i = 0; i < clients_.size(); ++i) {
                Slow& c = clients_[i];
                // A failed send means the connection is gone; its replacement keeps the same
                // address and starts the header again in the next round.
                if (!c.socket->send(kTrickled.substr(c.sent % kTrickled.size(), 1))) c = open(static_cast<int>(i));
                else ++c.sent;
            }
            // The 2 s pause is cut into 20 steps of 100 ms so that the destructor doesn't wait it
            // out.
            for (int t = 0; t < 20 && !stop_; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    int port_;
    std::vector<Slow> clients_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_NormalRequestWithSlowClients(benchmark::State& state) {
    SlowCrowd crowd(static_cast<int>(state.range(0)), g_server->port());
    // Gives the shop time to take in the crowd before timing starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string body = std::string("content_type=application%2Fx-www-form-urlencoded&Api=") + kKey + "&id=148&user_id=";
    std::size_t errors = 0;
    double worst = 0;
    for (auto _ : state) {
        // The clock starts before the client exists, so connecting counts in `worst` too.
        auto began = std::chrono::steady_clock::now();
        httplib::Client cli("127.0.0.1", g_server->port());
        cli.set_read_timeout(15, 0);
        auto res = cli.Post("/api//product_info", body, "application/x-www-form-urlencoded");
        if (!res || res->body.find("\"status\":\"200\"") == std::string::npos) ++errors;
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    state.counters["errors"] = benchmark::Counter(static_cast<double>(errors));
    state.counters["worst_ms"] = worst;
}

BENCHMARK(BM_NormalRequestWithSlowClients)->Arg(0)->Arg(100)->Arg(300)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("shopserver-slow-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    shop::ShopServerOptions opt;
    opt.db_path = (dir / "shop.db").string();
    opt.api_key = kKey;
    opt.seed = true;
    auto server = std::make_unique<shop::ShopServer>(opt);
    if (!server->start()) return 1;
    g_server = server.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server->stop();
    std::filesystem::remove_all(dir);
    return 0;
}
