// The pace of the run loop: 300 frames of a scene that wants a frame every time, on the
// real clock and the real transport's wait, timed at the start of each frame. Reports
// the mean interval (60 frames a second is 16.667 ms), the frames a second, and how far
// single intervals stray from the mean (standard deviation and the 99th percentile of
// the distance).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/loop/app_context.h"
#include "platform/loop/frame_loop.h"
#include "platform/net/curl_transport.h"
#include "platform/store/memory_stores.h"
#include "tests/engine/probe_behaviour.h"
#include "tests/support/fake_reachability.h"

namespace {

using steady = std::chrono::steady_clock;

void framePace(benchmark::State& state) {
    platform::MemoryCredentialStore credentials;
    platform::MemoryPrefStore prefs{credentials};
    platform::CurlTransport transport;
    testing_support::FakeReachability network{true};
    platform::Settings settings;
    platform::SteadyClock clock;
    platform::BehaviourRegistry registry;
    registry.add<testing_support::Probe>("Probe");
    platform::AppContext app(platform::Services{prefs, transport, network, settings, clock}, registry, TEST_FIXTURES);
    if (!app.scenes().loadNow("probe")) return state.SkipWithError("no probe scene");

    constexpr int kFrames = 300;
    std::vector<steady::time_point> starts;
    starts.reserve(kFrames + 1);
    platform::FrameLoop::Hooks hooks;
    hooks.wantsFrames = [] { return true; };
    hooks.beforeFrame = [&] {
        starts.push_back(steady::now());
        return true;
    };
    hooks.afterFrame = [&] { return static_cast<int>(starts.size()) <= kFrames; };
    std::vector<double> intervals;
    for (auto _ : state) {
        starts.clear();
        platform::FrameLoop loop(app, hooks);
        loop.run(steady::now() + std::chrono::seconds(20));
        for (std::size_t k = 1; k < starts.size(); ++k)
            intervals.push_back(std::chrono::duration<double, std::milli>(starts[k] - starts[k - 1]).count());
    }
    if (intervals.empty()) return state.SkipWithError("no frames");
    double mean = 0;
    for (double v : intervals) mean += v;
    mean /= static_cast<double>(intervals.size());
    double var = 0;
    std::vector<double> off;
    for (double v : intervals) {
        var += (v - mean) * (v - mean);
        off.push_back(std::abs(v - mean));
    }
    std::sort(off.begin(), off.end());
    state.counters["interval_ms"] = mean;
    state.counters["fps"] = 1000.0 / mean;
    state.counters["jitter_sd_ms"] = std::sqrt(var / static_cast<double>(intervals.size()));
    state.counters["jitter_p99_ms"] = off[off.size() * 99 / 100];
}

}  // namespace

BENCHMARK(framePace)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
