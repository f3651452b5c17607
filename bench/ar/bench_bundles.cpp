// A product's AR bundle from the reference shop on loopback: downloaded, checked and
// stored, then its first scene opened; the same taken from the bundle cache; the memory a
// loaded bundle holds; and the AR scene's first frame once the bundle is there.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "platform/bundles/bundle_loader.h"
#include "platform/desktop/front_end.h"
#include "platform/gfx/frame_composer.h"
#include "platform/loop/app_context.h"
#include "platform/net/curl_transport.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene.h"
#include "platform/store/memory_stores.h"
#include "shop_server.h"

namespace {

namespace fs = std::filesystem;
namespace pb = platform::bundles;
constexpr const char* kApiKey = "benchkey-bundles0-bench-000000-000000000000000";

class AlwaysReachable final : public platform::Reachability {
public:
    bool reachable() override { return true; }
};

fs::path benchDir() { return fs::temp_directory_path() / ("bench-bundles-" + std::to_string(::getpid())); }

shop::ShopServer& server() {
    static std::unique_ptr<shop::ShopServer> s = [] {
        fs::remove_all(benchDir());
        fs::create_directories(benchDir());
        shop::ShopServerOptions o;
        o.db_path = (benchDir() / "shop.sqlite").string();
        o.api_key = kApiKey;
        o.seed = true;
        o.outbox_path = (benchDir() / "outbox.txt").string();
        auto srv = std::make_unique<shop::ShopServer>(o);
        if (!srv->start()) std::abort();
        return srv;
    }();
    return *s;
}

struct ClientApp {
    platform::MemoryCredentialStore credentials;
    platform::MemoryPrefStore prefs{credentials};
    platform::CurlTransport transport;
    AlwaysReachable network;
    platform::Settings settings{shop::defaultSettings()};
    platform::SteadyClock clock;
    platform::BehaviourRegistry registry;
    std::unique_ptr<platform::AppContext> app;

    ClientApp() {
        settings.set("apiKey", kApiKey);
        settings.set("webHost", server().webRoot() + "/");
        settings.set("bundleCacheDir", (benchDir() / "cache").string());
        settings.set("dataDir", (benchDir() / "data").string());
        shop::registerAllBehaviours(registry);
        app = std::make_unique<platform::AppContext>(platform::Services{prefs, transport, network, settings, clock},
                                                     registry, SHOP_SOURCE_ASSETS);
    }
};

platform::Task loadInto(pb::LoadBundle load, std::shared_ptr<pb::BundleRequest>* out) {
    *out = load.request();
    co_await load;
}

// Loads the bundle in a task of the host scene; null on failure.
std::shared_ptr<pb::Bundle> download(ClientApp& c, benchmark::State& state) {
    const std::string url = server().webRoot() + "/AR/bundles/product121.bundle";
    std::shared_ptr<pb::BundleRequest> request;
    c.app->scene()->behaviourByClass("downloadasset")->startTask("load", loadInto(pb::bundleLoader(*c.app).load(url, 1u), &request));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request->isDone()) {
        c.app->frame();
        if (std::chrono::steady_clock::now() > deadline) break;
    }
    if (!request->isDone() || !request->error().empty()) {
        state.SkipWithError(("bundle not loaded: " + request->error()).c_str());
        return nullptr;
    }
    return request->bundle();
}

// The same, then its first scene opened.
std::shared_ptr<pb::Bundle> downloadAndOpen(ClientApp& c, benchmark::State& state) {
    auto bundle = download(c, state);
    if (!bundle) return nullptr;
    if (!c.app->scenes().loadNow(bundle->scenePaths().front())) {
        state.SkipWithError("the bundle's first scene did not open");
        return nullptr;
    }
    return bundle;
}

void run(benchmark::State& state, bool cold) {
    spdlog::set_level(spdlog::level::err);  // no picture loader here: icons are not drawn
    ClientApp c;
    auto& cache = pb::bundleLoader(*c.app).cache();
    std::size_t held = 0, archive = 0;
    for (auto _ : state) {
        // Only the load and the scene's opening are timed, not putting the host scene back.
        c.app->scenes().loadNow("asset");
        if (cold) cache.clearAll();
        const auto began = std::chrono::steady_clock::now();
        auto bundle = downloadAndOpen(c, state);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        if (!bundle) return;
        held = bundle->bytesHeld();
        for (const auto& f : cache.folders())
            for (auto& e : fs::directory_iterator(f))
                if (e.path().extension() == ".bundle") archive = fs::file_size(e.path());
    }
    state.counters["bundle_bytes_held"] = static_cast<double>(held);
    state.counters["archive_bytes"] = static_cast<double>(archive);
}

// The AR scene's first frame at 540 x 960 headless once the bundle is loaded: building
// the scene (the kit read from the bundle), the first scan of the room and the first
// frame drawn and composed with its interface. With a fresh front end each time, the GL
// context's start (EGL, shaders) is in it too, as on the first AR visit of a run.
void firstArFrame(benchmark::State& state, bool freshContext) {
    spdlog::set_level(spdlog::level::err);
    ClientApp c;
    std::unique_ptr<platform::desktop::FrontEnd> front;
    for (auto _ : state) {
        if (freshContext || !front) {
            front.reset();
            front = std::make_unique<platform::desktop::FrontEnd>(*c.app, /*headless=*/true, 540, 960);
            front->beforeFrame();
        }
        c.app->scenes().loadNow("asset");
        auto bundle = download(c, state);
        if (!bundle) return;
        const auto began = std::chrono::steady_clock::now();
        if (!c.app->scenes().loadNow(bundle->scenePaths().front())) {
            state.SkipWithError("the bundle's first scene did not open");
            return;
        }
        c.app->frame();
        if (auto* composer = front->frame().composer()) composer->finish();
        else {
            state.SkipWithError("no 3D view was composed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
}

void BM_ArSceneFirstFrame(benchmark::State& state) { firstArFrame(state, false); }
void BM_ArSceneFirstFrame_WithGlStart(benchmark::State& state) { firstArFrame(state, true); }

void BM_BundleDownloadAndOpen_Cold(benchmark::State& state) { run(state, true); }
void BM_BundleOpen_FromCache(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_BundleDownloadAndOpen_Cold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK(BM_BundleOpen_FromCache)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK(BM_ArSceneFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ArSceneFirstFrame_WithGlStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
