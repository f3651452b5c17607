// The category list against the reference shop in this process on loopback: from a
// category chosen (the whole catalogue, 50 cards) to the last card's picture on screen,
// as the run loop paces frames.
#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "catalog/getproduct.h"
#include "core/product_card.h"
#include "platform/loop/app_context.h"
#include "platform/loop/frame_loop.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "shop_server.h"
#include "tests/support/home_feed_client.h"

namespace {

// The benchmark starts a seeded shop of its own, lets the home feed finish, then in each iteration
// clears the product list, chooses a category and turns the frame loop until everyCardPictured()
// holds. That test runs between turns, and a twenty-second deadline ends a wait that does not
// complete. Time is taken by hand from the choice to the last picture.
constexpr const char* kApiKey = "benchkey-category-bench-000000-000000000000000";
// Must equal the number of cards category 0 brings: the grid is tested for exactly this count, so
// any other number would run into the deadline.
constexpr std::size_t kCards = 50;

using Clock = std::chrono::steady_clock;

// A card without the picture slot or its Image counts as not ready, the same as one whose picture
// has yet to arrive.
bool everyCardPictured(const platform::Node& grid) {
    if (grid.childCount() != kCards) return false;
    for (const auto& card : grid.children()) {
        const platform::Node* picture = shop::card::slot(*card, shop::card::kListCard.picture);
        auto* img = picture ? picture->get<platform::Image>() : nullptr;
        if (!img || !img->picture) return false;
    }
    return true;
}

void BM_CategoryListWith50CardsToTheLastPicture(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    const auto dir = std::filesystem::temp_directory_path() / ("bench-category-" + std::to_string(::getpid()));
    std::unique_ptr<shop::ShopServer> shop = testing_support::startSeededShop(dir, kApiKey);
    if (!shop) return state.SkipWithError("the shop did not start");
    testing_support::HomeFeedClient client(shop->webRoot(), kApiKey);
    if (!client.app->scenes().loadNow("main")) return state.SkipWithError("main did not load");
    platform::FrameLoop loop(*client.app);
    // The home feed first, so its transfers are not part of the figure.
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!testing_support::homeFeedComplete(client.home()))
        if (!loop.turn(deadline)) return state.SkipWithError("home feed incomplete after 20 s");
    auto* list = client.app->scene()->find<shop::getproduct>();
    if (!list) return state.SkipWithError("no product list");
    const platform::Node& grid = *list->fields().shopcontianer;
    long frames = 0;
    for (auto _ : state) {
        // Done before the clock starts. Cards left from the last iteration could satisfy the test
        // at once and give a time near zero.
        list->deleteall();
        // The loop's count runs on from the home feed and earlier iterations, so only the
        // difference belongs to this one.
        const auto framesBefore = loop.frames();
        const auto t0 = Clock::now();
        list->productclick("0");  // category 0: the whole catalogue
        deadline = t0 + std::chrono::seconds(20);
        while (!everyCardPictured(grid))
            if (!loop.turn(deadline)) return state.SkipWithError("pictures missing after 20 s");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        frames += static_cast<long>(loop.frames() - framesBefore);
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    // The app goes while its shop still runs, and the directory only after the shop using it has
    // stopped.
    client.app.reset();
    shop->stop();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CategoryListWith50CardsToTheLastPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
