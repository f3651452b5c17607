// One plain request end to end over loopback, keep-alive, against a seeded shop
// process with the embedded shop's request workers: a product picture GET (the home
// feed makes some thirty) and a product section POST (it makes three). Besides the
// time, "server_us" is the shop's CPU time per request over all its threads, read
// from /proc: what the feed's requests compete for. With several client threads it
// is the whole run's CPU over all their requests, counted by the first thread.
// "errors" counts failed or unexpected replies and must stay 0.
#include "app/embedded_shop.h"
#include "tests/support/live_shop.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr const char* kKey = "bench-key-0123456789-abcdefghij-klmnopqrstuv";

struct Shop {
    std::filesystem::path dir;
    testing_support::ChildProcess process;
    int port = -1;

    Shop() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("shopserver-request-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        if (!process.start({testing_support::builtProgram("shopserver").string(), "--db", (dir / "shop.db").string(), "--port",
                            "0", "--api-key", kKey, "--seed", "--threads", std::to_string(shop::kEmbeddedShopThreads)},
                           (dir / "shop.log").string()))
            return;
        auto line = process.readLine(std::chrono::seconds(120));
        if (line && line->rfind("listening on", 0) == 0) port = std::stoi(line->substr(line->rfind(':') + 1));
    }
    ~Shop() {
        process.stop(std::chrono::milliseconds(0));
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Shop& shopProcess() {
    static Shop s;
    return s;
}

// Run time of all the process's threads, in nanoseconds.
double cpuNs(pid_t pid) {
    double total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        if (in >> ns) total += ns;
    }
    return total;
}

const char* kProductIds[] = {"148", "173", "142", "129", "172", "157", "174", "178", "191", "121", "130", "160"};

template <typename Request>
void measure(benchmark::State& state, Request request) {
    Shop& s = shopProcess();
    if (s.port < 0) {
        state.SkipWithError("the shop did not start");
        return;
    }
    httplib::Client cli("127.0.0.1", s.port);
    cli.set_keep_alive(true);
    cli.set_tcp_nodelay(true);
    cli.set_read_timeout(30, 0);
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 7, errors = 0, bytes = 0;
    const double cpu0 = state.thread_index() == 0 ? cpuNs(s.process.pid()) : 0;
    for (auto _ : state) {
        std::size_t n = request(cli, i++);
        if (n == 0) ++errors;
        bytes += n;
    }
    if (state.thread_index() == 0) {
        const double requests = static_cast<double>(state.iterations()) * state.threads();
        state.counters["server_us"] = (cpuNs(s.process.pid()) - cpu0) / 1000 / requests;
    }
    state.counters["errors"] = benchmark::Counter(static_cast<double>(errors));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The body's size, 0 when the reply is not the picture.
void BM_PictureGet(benchmark::State& state) {
    measure(state, [](httplib::Client& cli, std::size_t i) -> std::size_t {
        auto res = cli.Get(std::string("/pictures/products/") + kProductIds[i % std::size(kProductIds)] + "/1.jpg");
        if (!res || res->status != 200 || res->get_header_value("Content-Type") != "image/jpeg" || res->body.size() < 1000)
            return 0;
        return res->body.size();
    });
}

// The home's first section, as the feed asks for it.
void BM_SectionPost(benchmark::State& state) {
    const std::string body = std::string("content_type=application%2Fx-www-form-urlencoded&Api=") + kKey +
                             "&limit=6&offset=&user_id=";
    measure(state, [&body](httplib::Client& cli, std::size_t) -> std::size_t {
        auto res = cli.Post("/api//popular", body, "application/x-www-form-urlencoded");
        if (!res || res->status != 200 || res->body.find("\"status\":\"200\"") == std::string::npos) return 0;
        return res->body.size();
    });
}

BENCHMARK(BM_PictureGet)->Threads(1)->Threads(8)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SectionPost)->Threads(1)->Threads(8)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

}  // namespace
