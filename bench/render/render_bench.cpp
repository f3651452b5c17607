// Frame costs of the renderer on a home-feed-like scene.
#include <benchmark/benchmark.h>

#include "home_feed_scene.h"
#include "platform/render/renderer.h"
#include "platform/scene/ui.h"

namespace platform::render {
namespace {

void fullRedraw(benchmark::State& state) {
    auto root = bench::buildHomeFeed();
    // Second argument set: the feed scrolled to its end, where the grid shows.
    if (state.range(2)) root->find("feed")->get<ScrollView>()->offset = {0, 1e6f};
    Renderer r(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::uint64_t rev = 1;
    r.render(*root, rev);  // fonts and picture copies are made once, as in a running app
    for (auto _ : state) {
        r.invalidate();
        benchmark::DoNotOptimize(r.render(*root, ++rev));
    }
    state.counters["layouts"] = static_cast<double>(r.texts().size());
}
BENCHMARK(fullRedraw)
    ->ArgNames({"w", "h", "scrolled"})
    ->Args({1080, 1920, 0})
    ->Args({1080, 1920, 1})
    ->Args({540, 960, 0})
    ->Args({540, 960, 1})
    ->Unit(benchmark::kMillisecond);

// One tile's name changes each frame: only its rect is repainted.
void oneTextChanged(benchmark::State& state) {
    auto root = bench::buildHomeFeed();
    Renderer r(1080, 1920);
    std::uint64_t rev = 1;
    r.render(*root, rev);
    Text* name = root->getInChildren<Text>();
    int k = 0;
    for (auto _ : state) {
        name->text = k++ % 2 ? "کیت ساختنی قلعه" : "ماکت برج میلاد";
        benchmark::DoNotOptimize(r.render(*root, ++rev));
    }
    state.counters["repaintedPx"] = static_cast<double>(r.lastFrame().pixels);
}
BENCHMARK(oneTextChanged)->Unit(benchmark::kMicrosecond);

void unchangedFrame(benchmark::State& state) {
    auto root = bench::buildHomeFeed();
    Renderer r(1080, 1920);
    r.render(*root, 1);
    for (auto _ : state) benchmark::DoNotOptimize(r.render(*root, 1));
}
BENCHMARK(unchangedFrame)->Unit(benchmark::kMicrosecond);

void layoutOnly(benchmark::State& state) {
    auto root = bench::buildHomeFeed();
    for (auto _ : state) benchmark::DoNotOptimize(computeLayout(*root));
}
BENCHMARK(layoutOnly)->Unit(benchmark::kMicrosecond);

void firstFrame(benchmark::State& state) {
    auto root = bench::buildHomeFeed();
    for (auto _ : state) {
        Renderer r(1080, 1920);
        benchmark::DoNotOptimize(r.render(*root, 1));
    }
}
BENCHMARK(firstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace platform::render

BENCHMARK_MAIN();
