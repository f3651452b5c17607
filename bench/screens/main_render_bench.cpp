// Drawing the real "main" scene: the home feed filled by the reference shop on loopback
// (pictures and all), redrawn in full at two output sizes; the loop's whole frame when
// nothing changed; and what the loop pays to find that nothing is due.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "platform/loop/app_context.h"
#include "platform/net/curl_transport.h"
#include "platform/net/reachability.h"
#include "platform/render/app_binding.h"
#include "platform/render/renderer.h"
#include "platform/store/memory_stores.h"
#include "platform/widgets/carousel.h"
#include "platform/scene/scene.h"
#include "server/shop_server.h"

namespace {

// Real time, plus what a case adds to play frames at 60 per second without waiting.
struct PacedClock : platform::Clock {
    platform::SteadyClock real;
    double ahead = 0;
    double now() override { return real.now() + ahead; }
};

struct LoadedMain {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench-screens";
    std::unique_ptr<shop::ShopServer> server;
    platform::MemoryCredentialStore credentials;
    platform::MemoryPrefStore prefs{credentials};
    std::unique_ptr<platform::CurlTransport> transport = std::make_unique<platform::CurlTransport>();
    std::unique_ptr<platform::Reachability> network = platform::makeReachability("on");
    platform::Settings settings{shop::defaultSettings()};
    PacedClock clock;
    platform::BehaviourRegistry registry;
    std::unique_ptr<platform::AppContext> app;
    platform::render::Renderer renderer{1080, 1920};
    platform::render::InputRouter router;

    bool open() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        shop::ShopServerOptions so;
        so.db_path = (dir / "shop.sqlite").string();
        so.api_key = "benchkey-screens-0000-000000-000000000000000";
        so.seed = true;
        server = std::make_unique<shop::ShopServer>(so);
        if (!server->start()) return false;
        settings.set("serverUrl", server->baseUrl());
        settings.set("webHost", server->webRoot() + "/");
        settings.set("apiKey", so.api_key);
        prefs.setString("url", server->baseUrl());  // as the start-up scene leaves it
        shop::registerAllBehaviours(registry);
        app = std::make_unique<platform::AppContext>(
            platform::Services{prefs, *transport, *network, settings, clock}, registry, SHOP_SOURCE_ASSETS);
        platform::render::attachToApp(*app, router, renderer);
        if (!app->scenes().loadNow("main")) return false;
        // Frames for five seconds: the feed's lists and pictures arrive.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            app->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return app->scene()->findNode("canvas")->shown();
    }
    ~LoadedMain() {
        app.reset();
        transport.reset();
        if (server) server->stop();
        std::filesystem::remove_all(dir);
    }
};

// One shop and one loaded scene for all the cases.
LoadedMain* loaded() {
    static LoadedMain m;
    static bool ok = m.open();
    if (ok && std::getenv("BENCH_SCREENS_PNG")) {
        m.renderer.invalidate();
        m.renderer.render(*m.app->scene());
        m.renderer.writePng(std::getenv("BENCH_SCREENS_PNG"));
    }
    return ok ? &m : nullptr;
}

void BM_MainFullRedraw(benchmark::State& state) {
    auto* loadedMain = loaded();
    if (!loadedMain) return state.SkipWithError("the home feed did not load");
    auto& m = *loadedMain;
    m.renderer.setOutputSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto& scene = *m.app->scene();
    for (auto _ : state) {
        m.renderer.invalidate();
        benchmark::DoNotOptimize(m.renderer.render(scene));
    }
}
BENCHMARK(BM_MainFullRedraw)->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMillisecond);

// AppContext::frame() as the run loop calls it: behaviours, tasks, the input router and
// the renderer, on a "main" where nothing changes.
void BM_MainUnchangedFrame(benchmark::State& state) {
    auto* loadedMain = loaded();
    if (!loadedMain) return state.SkipWithError("the home feed did not load");
    auto& m = *loadedMain;
    m.renderer.setOutputSize(1080, 1920);
    m.app->frame();
    for (auto _ : state) m.app->frame();
}
BENCHMARK(BM_MainUnchangedFrame)->Unit(benchmark::kMicrosecond);

// An idle loop draws no frame; each of its turns asks whether one is due and when.
void BM_MainIdleTurnCheck(benchmark::State& state) {
    auto* loadedMain = loaded();
    if (!loadedMain) return state.SkipWithError("the home feed did not load");
    auto& m = *loadedMain;
    m.app->frame();
    m.app->frame();
    long wanted = 0;
    for (auto _ : state) {
        wanted += m.app->frameWanted();
        benchmark::DoNotOptimize(m.app->secondsUntilDue());
    }
    state.counters["wanted"] = benchmark::Counter(static_cast<double>(wanted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MainIdleTurnCheck)->Unit(benchmark::kMicrosecond);

// The home slideshow turning a page: the frames of the slide, each drawn as the app draws
// it (what the row already shows moves along; the strip that comes in is painted). With
// the first argument 1 the poster row turns in the same frames, as the feed's timer does.
void BM_MainCarouselTurn(benchmark::State& state) {
    auto* loadedMain = loaded();
    if (!loadedMain) return state.SkipWithError("the home feed did not load");
    auto& m = *loadedMain;
    const int width = static_cast<int>(state.range(1));
    m.renderer.setOutputSize(width, width * 16 / 9);
    auto* slides = m.app->scene()->findNode("canvas/content/home/scroll/feed/slides/carousel");
    auto* posters = m.app->scene()->findNode("canvas/content/home/scroll/feed/posters");
    auto* slideRow = slides ? slides->get<platform::widgets::Carousel>() : nullptr;
    auto* posterRow = posters ? posters->get<platform::widgets::Carousel>() : nullptr;
    if (!slideRow || slideRow->count() < 2) return state.SkipWithError("no slideshow");
    if (state.range(0) && (!posterRow || posterRow->count() < 2)) return state.SkipWithError("no poster row");
    m.renderer.render(*m.app->scene());
    double frames = 0, pixels = 0, moved = 0;
    for (auto _ : state) {
        if (state.range(0)) posterRow->next();
        slideRow->next();
        // The slide settles over about half a second of frames 1/60 s apart.
        for (int k = 0; k < 40; ++k) {
            m.clock.ahead += 1.0 / 60;
            m.app->frame();
            frames += 1;
            pixels += static_cast<double>(m.renderer.lastFrame().pixels);
            moved += static_cast<double>(m.renderer.lastFrame().moved);
        }
    }
    state.counters["repaintedPxPerFrame"] = pixels / frames;
    state.counters["movedPxPerFrame"] = moved / frames;
    state.counters["msPerFrame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MainCarouselTurn)->ArgsProduct({{0, 1}, {540, 1080}})->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
