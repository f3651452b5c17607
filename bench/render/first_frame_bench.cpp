// From starting the app (its embedded demo shop included) to its first frame, on a fresh
// data folder, where the shop seeds its catalogue, and on one seeded before. The app runs
// as a process, headless at 1080 x 1920, answering "frames 1" after its first frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/live_shop.h"

namespace {

namespace fs = std::filesystem;

// Milliseconds from the spawn to the answer of "frames 1"; < 0 when it did not come.
double timeToFirstFrame(const fs::path& dataDir) {
    testing_support::ChildProcess app;
    auto began = std::chrono::steady_clock::now();
    if (!app.start({testing_support::builtProgram("shopclient").string(), "--headless", "--automation", "--size",
                    "1080x1920", "--data-dir", dataDir.string(), "--log-level", "warn"}))
        return -1;
    double ms = -1;
    if (app.writeLine("frames 1") && app.readLine(std::chrono::seconds(20)))
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    app.writeLine("quit");
    app.stop();
    return ms;
}

void run(benchmark::State& state, bool seeded) {
    fs::path dir = fs::temp_directory_path() / ("bench-first-frame-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    if (seeded && timeToFirstFrame(dir) < 0) return state.SkipWithError("the app did not start");
    for (auto _ : state) {
        if (!seeded) fs::remove_all(dir);
        double ms = timeToFirstFrame(dir);
        if (ms < 0) return state.SkipWithError("the app did not answer");
        state.SetIterationTime(ms / 1000);
    }
    fs::remove_all(dir);
}

void BM_FirstFrameFreshDataFolder(benchmark::State& state) { run(state, false); }
void BM_FirstFrameSeededDataFolder(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_FirstFrameFreshDataFolder)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameSeededDataFolder)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
