// One frame of the loop over a scene of 2,000 nodes with 30 behaviours, each running a
// task that waits a frame at a time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/default_settings.h"
#include "platform/loop/app_context.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/ui.h"
#include "platform/store/memory_stores.h"
#include "tests/support/fake_reachability.h"
#include "tests/support/scripted_transport.h"

namespace {

// Writes a generated scene to a temporary directory, loads it and times AppContext::frame() on it,
// with no real network behind it. Ticker is the load: update() bumps one counter, and start()
// launches an endless coroutine that gives control back at each co_await and bumps another when
// resumed. It must be registered under the name the scene file uses before the scene loads.
class Ticker : public platform::Behaviour {
public:
    void start() override { startTask("tick", loop()); }
    void update() override { ++updates; }
    platform::Task loop() {
        for (;;) {
            co_await platform::nextFrame();
            ++ticks;
        }
    }
    long updates = 0, ticks = 0;
};

// `made` counts the canvas as 1 and a full row as 10, itself and nine cells. For 2000 nodes, 199
// full rows reach 1991 and a last row with eight cells makes 2000. The test on made + 1 keeps a
// place for the row, which is counted after its cells.
std::filesystem::path writeScene(int nodes, int behaviours) {
    using nlohmann::json;
    auto dir = std::filesystem::temp_directory_path() / "bench_engine_scene";
    std::filesystem::create_directories(dir / "scenes");
    json rows = json::array();
    int made = 1;
    int withBehaviour = 0;
    while (made < nodes) {
        json row{{"name", "row" + std::to_string(made)}, {"image", {{"color", {255, 255, 255, 255}}}}};
        json kids = json::array();
        for (int k = 0; k < 9 && made + 1 < nodes; ++k, ++made)
            kids.push_back({{"name", "cell" + std::to_string(k)}, {"text", {{"text", "کیت"}}}});
        row["children"] = kids;
        if (withBehaviour < behaviours) {
            // The array is spelled out because nlohmann reads a bare brace list of string-keyed
            // pairs as an object.
            row["behaviours"] = json::array({{{"class", "Ticker"}}});
            ++withBehaviour;
        }
        rows.push_back(row);
        ++made;
    }
    json scene{{"root", {{"name", "canvas"}, {"children", rows}}}};
    std::ofstream(dir / "scenes/index.json") << json{{"bench", "bench.json"}}.dump();
    std::ofstream(dir / "scenes/bench.json") << scene.dump();
    return dir;
}

void BM_Frame2000Nodes30Behaviours(benchmark::State& state) {
    auto assets = writeScene(2000, 30);
    platform::MemoryPrefStore prefs;
    testing_support::ScriptedTransport transport;
    testing_support::FakeReachability network(true);
    platform::Settings settings(shop::defaultSettings());
    platform::ManualClock clock;
    platform::BehaviourRegistry registry;
    registry.add<Ticker>("Ticker");
    platform::AppContext app({prefs, transport, network, settings, clock}, registry, assets);
    if (!app.scenes().loadNow("bench")) {
        state.SkipWithError("scene did not load");
        return;
    }
    for (auto _ : state) {
        clock.advance(1.0 / 60);
        app.frame();
    }
    // Thirty rows carry a Ticker and each starts one task, so other figures mean a different load
    // was timed.
    state.counters["behaviours"] = static_cast<double>(app.scene()->behaviours().size());
    state.counters["tasks"] = static_cast<double>(app.scheduler().count());
}
BENCHMARK(BM_Frame2000Nodes30Behaviours)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
