// The home feed loading twenty-six hostile pictures (small files claiming up to 24
// million pixels) from a loopback shop, with the real transport, decoder and renderer:
// peak memory of the process and the longest frame while they load.
#include <benchmark/benchmark.h>

#include "tests/support/hostile_feed.h"

namespace {

// Arg 1: the hostile files; arg 0: an ordinary 360 x 360 picture in every place, the
// same feed for comparison (its longest frame is the first draw of the whole interface).
void BM_HostileFeed(benchmark::State& state) {
    const bool plain = state.range(0) == 0;
    static testing_support::HostileFeed hostile(false), ordinary(true);
    testing_support::HostileFeed& feed = plain ? ordinary : hostile;
    if (!feed.ready()) return state.SkipWithError("the shop did not start");
    testing_support::HostileFeedRun run;
    for (auto _ : state) {
        run = feed.run();
        if (!run.loaded) return state.SkipWithError("the feed did not finish loading");
    }
    constexpr double MB = 1024.0 * 1024.0;
    state.counters["peak_rss_MB"] = run.peakRssBytes / MB;
    state.counters["rss_growth_MB"] = (run.peakRssBytes - std::min(run.peakRssBytes, run.rssBeforeBytes)) / MB;
    state.counters["longest_frame_ms"] = run.longestFrameSeconds * 1000;
    state.counters["longest_frame_at"] = run.longestFrameIndex;
    state.counters["longest_later_frame_ms"] = run.longestLaterFrameSeconds * 1000;
    state.counters["frames"] = run.frames;
    state.counters["load_s"] = run.seconds;
    state.counters["shown"] = run.picturesShown;
}
BENCHMARK(BM_HostileFeed)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
