// CPU of the app while "main" sits idle (nothing moves but the carousel's page turn every
// few seconds): the app runs headless as its own process, settles for 5 s, then its CPU
// time is read over 20 s, for the whole process and for its main thread. Once against the
// embedded demo shop (inside the app's process) and once against the shop as a process.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/shop_process.h"

namespace {

constexpr const char* kApiKey = "benchkey-idlecpu-0000-000000-000000000000000";

// Nanoseconds a thread has run (the scheduler's own count, finer than clock ticks).
double runNs(const std::filesystem::path& schedstat) {
    std::ifstream in(schedstat);
    double ns = 0;
    in >> ns;
    return ns;
}

// The same summed over the process's threads, and for its main thread alone. A thread
// that ends between two readings drops out of the sum; the app keeps its threads.
std::pair<double, double> runNsOf(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    double all = 0;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) all += runNs(t.path() / "schedstat");
    return {all, runNs(tasks / std::to_string(pid) / "schedstat")};
}

void idleMain(benchmark::State& state, bool externalShop) {
    const auto dir = std::filesystem::temp_directory_path() / ("bench-idle-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // BENCH_APP names another build of the app to compare with.
    const char* other = std::getenv("BENCH_APP");
    std::vector<std::string> app{other ? std::string(other) : std::string(SHOP_BUILD_DIR) + "/app/shopclient", "--headless", "--size", "540x960",
                                 "--seconds", "40", "--set", "network=on", "--data-dir", (dir / "data").string()};
    std::optional<bench_support::ShopProcess> shop;
    if (externalShop) {
        shop.emplace(dir, kApiKey);
        if (shop->apiUrl.empty()) return state.SkipWithError("the shop did not start");
        app.insert(app.end(), {"--server", shop->apiUrl, "--web-host", shop->root() + "/", "--api-key", kApiKey});
    }
    for (auto _ : state) {
        const pid_t pid = bench_support::spawnProgram(app);
        if (pid < 0) return state.SkipWithError("the app did not start");
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const auto [p0, m0] = runNsOf(pid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(20));
        const auto [p1, m1] = runNsOf(pid);
        const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bench_support::stopProgram(pid);
        state.counters["process_cpu_pct"] = 100 * (p1 - p0) / 1e9 / span;
        state.counters["main_thread_cpu_pct"] = 100 * (m1 - m0) / 1e9 / span;
    }
    shop.reset();
    std::filesystem::remove_all(dir);
}

void BM_IdleMain_EmbeddedShop(benchmark::State& state) { idleMain(state, false); }
void BM_IdleMain_ExternalShop(benchmark::State& state) { idleMain(state, true); }

}  // namespace

BENCHMARK(BM_IdleMain_EmbeddedShop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleMain_ExternalShop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
