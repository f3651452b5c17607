// Costs of video on a page: a decoded frame put into the scene and drawn, a turn of the
// 360-degree view, an exact seek.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "platform/media/decoders/mpv_video.h"
#include "platform/media/panorama_view.h"
#include "platform/render/renderer.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform {
namespace {

const std::string kMedia = SHOP_DEMO_MEDIA;

PicturePtr firstFrame(VideoBackend& v) {
    PicturePtr frame;
    for (int i = 0; i < 2000 && !frame; ++i) {
        v.poll(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frame;
}

// A landmark-like page: a full-width 16:9 video panel under a header.
std::unique_ptr<Node> page(Image*& panel) {
    auto root = std::make_unique<Node>("canvas");
    root->rect.anchorMin = {0, 0};
    root->rect.anchorMax = {1, 1};
    root->rect.sizeDelta = {0, 0};
    root->add<Image>().color = {250, 247, 242, 255};
    auto header = std::make_unique<Node>("header");
    header->rect.anchorMin = {0, 0};
    header->rect.anchorMax = {1, 0};
    header->rect.pivot = {0.5f, 0};
    header->rect.sizeDelta = {0, 220};
    header->add<Text>().text = "سقاخانه";
    root->addChild(std::move(header));
    auto clip = std::make_unique<Node>("clip");
    clip->rect.anchorMin = clip->rect.anchorMax = {0.5f, 0};
    clip->rect.pivot = {0.5f, 0};
    clip->rect.anchoredPosition = {0, 250};
    clip->rect.sizeDelta = {1440, 810};
    panel = &clip->add<Image>();
    root->addChild(std::move(clip));
    return root;
}

// Each iteration: a fresh frame as the decoder hands it over (a copy of its pixels), put
// into the panel through the setter the video player uses (so the renderer sees the
// change), and the page drawn. drawn_px says how many output pixels each frame repainted:
// a figure of zero would mean nothing was measured.
void frameIntoScene(benchmark::State& state) {
    auto v = makeMpvVideo();
    v->open(kMedia + "/web/media/2.mp4");
    auto decoded = firstFrame(*v);
    if (!decoded) return state.SkipWithError("no frame");
    Image* panel = nullptr;
    auto root = page(panel);
    render::Renderer r(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::uint64_t rev = 1;
    r.render(*root, rev);
    std::int64_t drawn = 0;
    for (auto _ : state) {
        auto copy = std::make_shared<Picture>(*decoded);
        copy->pixels[0] ^= 1;  // a different frame each time
        panel->setPicture(std::move(copy));
        benchmark::DoNotOptimize(r.render(*root, ++rev));
        drawn += r.lastFrame().pixels;
    }
    if (drawn == 0) return state.SkipWithError("the frame drew nothing");
    state.counters["frame_px"] = decoded->width * decoded->height;
    state.counters["drawn_px"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
}
BENCHMARK(frameIntoScene)->ArgNames({"w", "h"})->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

// A drag step on the 360-degree view: the lookup table rebuilt and the frame gathered.
void panoramaTurn(benchmark::State& state) {
    auto v = makeMpvVideo();
    v->open(kMedia + "/web/media/vrvideos.mp4");
    auto decoded = firstFrame(*v);
    if (!decoded) return state.SkipWithError("no frame");
    PanoramaView view(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        view.turn(1.5, 0.2);
        benchmark::DoNotOptimize(view.project(*decoded));
    }
}
BENCHMARK(panoramaTurn)->ArgNames({"w", "h"})->Args({520, 240})->Args({1080, 500})->Unit(benchmark::kMillisecond);

// The same view on a new frame without turning: the gather alone.
void panoramaNewFrame(benchmark::State& state) {
    auto v = makeMpvVideo();
    v->open(kMedia + "/web/media/vrvideos.mp4");
    auto decoded = firstFrame(*v);
    if (!decoded) return state.SkipWithError("no frame");
    PanoramaView view(520, 240);
    view.project(*decoded);
    for (auto _ : state) benchmark::DoNotOptimize(view.project(*decoded));
}
BENCHMARK(panoramaNewFrame)->Unit(benchmark::kMicrosecond);

// An exact ten-second seek on a paused clip, until its frame is in hand.
void exactSeek(benchmark::State& state) {
    auto v = makeMpvVideo();
    v->open(kMedia + "/web/media/2.mp4");
    if (!firstFrame(*v)) return state.SkipWithError("no frame");
    double to = 5;
    for (auto _ : state) {
        to = to == 5 ? 15 : 5;
        v->seek(to);
        PicturePtr frame;
        for (int i = 0; i < 5000; ++i) {
            if (v->poll(frame) && std::abs(v->time() - to) < 0.05) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}
BENCHMARK(exactSeek)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace platform
BENCHMARK_MAIN();
