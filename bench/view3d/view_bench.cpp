// A frame of the 3D view headless on the software renderer: the room, the model and its
// shadow, with the interface composed over it, the camera moving as a held phone does; and
// the same while scanning, with the found planes and the reticle marked.
#include <benchmark/benchmark.h>

#include "platform/ar/tracking/tracking_session.h"
#include "platform/desktop/front_end.h"
#include "platform/gfx/frame_composer.h"
#include "platform/gfx/spatial.h"
#include "platform/scene/ui.h"
#include "tests/support/app_fixture.h"

namespace {

struct Setup {
    testing_support::AppFixture f;
    std::unique_ptr<platform::desktop::FrontEnd> front;
    Setup(int w, int h, const char* scene = "arview") {
        front = std::make_unique<platform::desktop::FrontEnd>(*f.app, true, w, h);
        front->beforeFrame();
        f.open(scene);
        f.frames(3);
    }
    ~Setup() {
        f.app->scenes().close();
        front.reset();
    }
};

// state.range(0): width; range(1): 1 when the interface changes every frame.
void composedFrame(benchmark::State& state) {
    Setup s(int(state.range(0)), int(state.range(0) * 16 / 9));
    auto* tracking = s.f.app->scene()->find<platform::ar::TrackingSession>();
    auto* title = s.f.node("canvas/bar/title")->get<platform::Text>();
    bool changeUi = state.range(1) == 1;
    int n = 0;
    for (auto _ : state) {
        ++n;
        tracking->setPose({0.001f * float(n % 100), 1.4f, 0.6f}, float(n % 10), -35);
        if (changeUi) title->set(n % 2 ? "نمای سه‌بعدی" : "نمای سه بعدی");
        s.f.frames(1);
        s.front->frame().composer()->finish();
    }
    auto& c = s.front->frame().composer()->counters();
    state.counters["uploads_per_frame"] = double(c.interfaceUploads) / double(c.composes);
}
BENCHMARK(composedFrame)->Args({540, 0})->Args({540, 1})->Args({1080, 0})->Args({1080, 1})->Unit(benchmark::kMillisecond);

// The tap-to-place scene with the floor found, the camera moving: range(1) 1 while
// scanning (the found planes' grid and the reticle drawn), 0 with the model placed.
void scanningFrame(benchmark::State& state) {
    Setup s(int(state.range(0)), int(state.range(0) * 16 / 9), "arplace");
    auto* tracking = s.f.app->scene()->find<platform::ar::TrackingSession>();
    tracking->setPose({0, 1.4f, 0.6f}, 0, -40);
    s.f.frames(40);
    if (state.range(1) == 0) {  // placed where the reticle lay, under the centre
        auto* view = platform::gfx::mainView(*s.f.app->scene());
        auto* model = s.f.node("world/model");
        platform::gfx::setWorldPose(*model, *view->marks.reticle);
        model->setActive(true);
        s.f.frames(1);
    }
    int n = 0;
    for (auto _ : state) {
        ++n;
        tracking->setPose({0.001f * float(n % 100), 1.4f, 0.6f}, float(n % 10), -40);
        s.f.frames(1);
        s.front->frame().composer()->finish();
    }
}
BENCHMARK(scanningFrame)->Args({540, 1})->Args({540, 0})->Args({1080, 1})->Args({1080, 0})->Unit(benchmark::kMillisecond);

// The same with the frame read back as RGB, as a capture does.
void capturedFrame(benchmark::State& state) {
    Setup s(int(state.range(0)), int(state.range(0) * 16 / 9));
    std::vector<std::uint8_t> rgb;
    for (auto _ : state) {
        s.f.frames(1);
        s.front->frame().composer()->readRgb(rgb);
    }
}
BENCHMARK(capturedFrame)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

// The first frame of the scene: loading it, the GL context and the model's upload.
void firstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Setup s(540, 960);
        benchmark::DoNotOptimize(s.front->frame().composer());
    }
}
BENCHMARK(firstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
