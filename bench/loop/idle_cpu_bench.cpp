// CPU of the app while "main" sits idle (nothing moves but the carousel's page turn every
// few seconds): the app runs headless as its own process, settles for 5 s, then its CPU
// time is read over 20 s, for the whole process and for its main thread. Once against the
// embedded demo shop (inside the app's process) and once against the shop as a process.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/shop_process.h"

namespace {

constexpr const char* kApiKey = "benchkey-idlecpu-0000-000000-000000000000000";

// User plus system clock ticks of a process or of one of its threads.
double ticks(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) system = std::stod(field);
    }
    return user + system;
}

void idleMain(benchmark::State& state, bool externalShop) {
    const auto dir = std::filesystem::temp_directory_path() / ("bench-idle-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<std::string> app{std::string(SHOP_BUILD_DIR) + "/app/shopclient", "--headless", "--size", "540x960",
                                 "--seconds", "40", "--set", "network=on", "--data-dir", (dir / "data").string()};
    std::optional<bench_support::ShopProcess> shop;
    if (externalShop) {
        shop.emplace(dir, kApiKey);
        if (shop->apiUrl.empty()) return state.SkipWithError("the shop did not start");
        app.insert(app.end(), {"--server", shop->apiUrl, "--web-host", shop->root() + "/", "--api-key", kApiKey});
    }
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (auto _ : state) {
        const pid_t pid = bench_support::spawnProgram(app);
        if (pid < 0) return state.SkipWithError("the app did not start");
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const std::string proc = "/proc/" + std::to_string(pid);
        const double p0 = ticks(proc + "/stat"), m0 = ticks(proc + "/task/" + std::to_string(pid) + "/stat");
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(20));
        const double p1 = ticks(proc + "/stat"), m1 = ticks(proc + "/task/" + std::to_string(pid) + "/stat");
        const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bench_support::stopProgram(pid);
        state.counters["process_cpu_pct"] = 100 * (p1 - p0) / hz / span;
        state.counters["main_thread_cpu_pct"] = 100 * (m1 - m0) / hz / span;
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
