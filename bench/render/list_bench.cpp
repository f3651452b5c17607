// The product list of "main" built from the scene's own card template, at 1080 x 1920:
// a scroll frame (the renderer alone, and the whole app frame) with 50, 200 and 1000
// cards, a full repaint for comparison, and the memory one card takes.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <spdlog/spdlog.h>

#include "catalog/list_card_layout.h"
#include "platform/render/app_binding.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "tests/support/app_fixture.h"

namespace {

using platform::Node;

struct ListScreen {
    testing_support::AppFixture f{SHOP_SOURCE_ASSETS};
    platform::render::Renderer renderer{1080, 1920};
    platform::render::InputRouter router;
    Node* grid = nullptr;
    platform::ScrollView* scroll = nullptr;
    bool ok = false;

    explicit ListScreen(int cards) {
        spdlog::set_level(spdlog::level::err);
        platform::render::attachToApp(*f.app, router, renderer);
        if (!f.open("main")) return;
        f.frames(2);
        // The list panel alone on screen, as a category shows it.
        Node* content = f.node("canvas/content");
        for (auto& c : content->children()) c->setActive(c->name() == "products");
        // No shop answers here: the loading cover would stay; the list shows as once loaded.
        if (Node* loading = f.node("loading")) loading->setActive(false);
        f.node("canvas")->setActive(true);
        grid = f.node("canvas/content/products/list/grid");
        scroll = f.node("canvas/content/products/list")->get<platform::ScrollView>();
        addCards(cards);
        f.frames(1);
        ok = grid->childCount() == static_cast<std::size_t>(cards);
    }
    void addCards(int cards) {
        for (int i = 0; i < cards; ++i) {
            Node* card = f.app->scene()->instantiate("listcard", *grid);
            if (!card) return;
            shop::catalog::arrangeListCard(*card, true);
            card->find("name")->get<platform::Text>()->set("ماکت چوبی برج آزادی " + std::to_string(i));
            card->find("price")->get<platform::Text>()->set(std::to_string(85000 + i * 1000) + " تومان");
        }
    }
    // A finger's steady drag: 36 canvas pixels a frame (27 output pixels), down the list
    // and back up.
    void step(int& frame) {
        const int span = 3000 / 36;
        int k = frame++ % (2 * span);
        scroll->offset.y = 36.0f * static_cast<float>(k < span ? k : 2 * span - k);
        grid->markDirty();
    }
};

void BM_ListScrollRender(benchmark::State& state) {
    ListScreen s(static_cast<int>(state.range(0)));
    if (!s.ok) return state.SkipWithError("the list did not build");
    int frame = 0;
    double pixels = 0, laidOut = 0, painted = 0;
    for (auto _ : state) {
        s.step(frame);
        benchmark::DoNotOptimize(s.renderer.render(*s.f.app->scene()));
        pixels += static_cast<double>(s.renderer.lastFrame().pixels);
        laidOut += s.renderer.lastFrame().laidOut;
        painted += s.renderer.lastFrame().painted;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["repaintedPx"] = pixels / n;
    state.counters["laidOut"] = laidOut / n;
    state.counters["painted"] = painted / n;
}
BENCHMARK(BM_ListScrollRender)->ArgName("cards")->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ListScrollAppFrame(benchmark::State& state) {
    ListScreen s(static_cast<int>(state.range(0)));
    if (!s.ok) return state.SkipWithError("the list did not build");
    int frame = 0;
    for (auto _ : state) {
        s.step(frame);
        s.f.frames(1);
    }
}
BENCHMARK(BM_ListScrollAppFrame)->ArgName("cards")->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ListFullRepaint(benchmark::State& state) {
    ListScreen s(static_cast<int>(state.range(0)));
    if (!s.ok) return state.SkipWithError("the list did not build");
    int frame = 0;
    for (auto _ : state) {
        s.step(frame);
        s.renderer.invalidate();
        benchmark::DoNotOptimize(s.renderer.render(*s.f.app->scene()));
    }
}
BENCHMARK(BM_ListFullRepaint)->ArgName("cards")->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

// Heap bytes one more card takes, pictures aside (the template's icons are shared, the
// product picture is not loaded), measured over 1000 cards drawn once.
void BM_CardMemory(benchmark::State& state) {
    ListScreen s(0);
    if (!s.ok) return state.SkipWithError("the list did not build");
    double perCard = 0;
    for (auto _ : state) {
        malloc_trim(0);
        auto before = mallinfo2().uordblks;
        s.addCards(1000);
        s.f.frames(1);
        auto after = mallinfo2().uordblks;
        perCard = (static_cast<double>(after) - static_cast<double>(before)) / 1000.0;
        state.PauseTiming();
        s.grid->destroyChildren();
        s.f.frames(1);
        state.ResumeTiming();
    }
    state.counters["bytesPerCard"] = perCard;
}
BENCHMARK(BM_CardMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
