// The cart against the reference shop on loopback: opening the panel with 50 rows until
// every row's picture is on screen; and, drawn at 1080 x 1920, a frame of the drawer's
// animation and a frame of the cart list scrolling.
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/all_behaviours.h"
#include "cart/click.h"
#include "cart/tab_icons.h"
#include "core/default_settings.h"
#include "platform/loop/app_context.h"
#include "platform/net/curl_transport.h"
#include "platform/net/form.h"
#include "platform/net/reachability.h"
#include "platform/render/app_binding.h"
#include "platform/render/renderer.h"
#include "platform/scene/ui.h"
#include "platform/store/memory_stores.h"
#include "server/shop_server.h"
#include "shell/NavDrawerPanel.h"
#include "tests/support/jitter_proxy.h"

namespace {

// Three benchmarks share one seeded shop server, which runs in this process and is filled on first
// use, while each benchmark call builds its own Client. A client must be opened first, because
// open() builds the app and finds the controller whose bagclick() opens and closes the cart. The
// app's time comes from the clock chosen there: the real one to measure the wait for pictures, a
// hand-advanced one for drawn frames. After that, things move on only as frame() is called.
constexpr const char* kApiKey = "benchkey-cart0000-bench-000000-000000000000000";
constexpr int kRows = 50;

// A seeded shop with one customer whose cart holds 50 different products.
struct Shop {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench-cart-" + std::to_string(::getpid()));
    std::unique_ptr<shop::ShopServer> server;
    std::string customer;

    // The content type and key go in front of the caller's fields. No reply gives an empty object,
    // and a body that is not JSON gives a discarded value, since parse() is told not to throw.
    nlohmann::json call(const std::string& path, std::vector<std::pair<std::string, std::string>> fields) {
        httplib::Client http(server->webRoot());
        fields.insert(fields.begin(), {{"content_type", "application/x-www-form-urlencoded"}, {"Api", kApiKey}});
        auto r = http.Post("/api/" + path, platform::encodeForm(fields), "application/x-www-form-urlencoded");
        return r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json::object();
    }
    bool start() {
        // A database left by an earlier process with the same id would already hold customers and
        // carts, so the directory starts empty.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        shop::ShopServerOptions o;
        o.db_path = (dir / "shop.sqlite").string();
        o.api_key = kApiKey;
        o.seed = true;
        o.outbox_path = (dir / "outbox.txt").string();
        // The bench registers its customer with the code from the reply.
        o.sms_code_in_reply = true;
        server = std::make_unique<shop::ShopServer>(o);
        if (!server->start()) return false;
        auto code = call("sendsms", {{"phone", "09120001122"}, {"type", "0"}});
        auto account = call("register", {{"phone", "09120001122"}, {"email", ""}, {"fname", "بنچ"}, {"lname", ""},
                                         {"reg_id", "desktopclient"}, {"password", "bench-pass-1"}, {"address", ""},
                                         {"postal", ""}, {"state_ID", ""}, {"citys_ID", ""}, {"token", code.value("data", "")}});
        if (!account.contains("data") || !account["data"].is_object()) return false;
        customer = account["data"].value("user_ID", "");
        int added = 0;
        // Sixty ids are tried for fifty rows: a product the shop refuses is passed over and the
        // loop stops at the fiftieth accepted. More than ten refusals leave the cart short, and
        // start() fails.
        for (int id = 121; id <= 180 && added < kRows; ++id)
            if (call("add_cart", {{"user_id", customer}, {"product_id", std::to_string(id)}, {"count", "1"}}).value("status", "") == "200")
                ++added;
        return added == kRows;
    }
    ~Shop() {
        if (server) server->stop();
        std::filesystem::remove_all(dir);
    }
};

// The statics start the shop once and keep it until the process exits. A failed start is
// remembered too, so later callers get nullptr without another try.
Shop* shopWithCart() {
    static Shop s;
    static bool ok = s.start();
    return ok ? &s : nullptr;
}

// The app on "main", logged in as the shop's customer, drawing at 1080 x 1920.
struct Client {
    platform::MemoryCredentialStore credentials;
    platform::MemoryPrefStore prefs{credentials};
    std::unique_ptr<platform::CurlTransport> transport = std::make_unique<platform::CurlTransport>();
    std::unique_ptr<platform::Reachability> network = platform::makeReachability("on");
    platform::Settings settings{shop::defaultSettings()};
    platform::SteadyClock steady;
    platform::ManualClock manual;  // drawn frames: 1/60 s of animation each, however fast they draw
    platform::Clock* clock = &steady;
    platform::BehaviourRegistry registry;
    std::unique_ptr<platform::AppContext> app;
    platform::render::Renderer renderer{1080, 1920};
    platform::render::InputRouter router;
    shop::click* c = nullptr;
    long redraws = 0;

    // `api`: the shop's API base the app talks to ("" the shop's own).
    bool open(Shop& s, bool draw, const std::string& api = "") {
        if (draw) clock = &manual;
        const std::string base = api.empty() ? s.server->baseUrl() : api;
        settings.set("serverUrl", base);
        settings.set("webHost", s.server->webRoot() + "/");
        settings.set("apiKey", kApiKey);
        prefs.setString("url", base);
        prefs.setString("login", "true");
        prefs.setString("userid", s.customer);
        shop::registerAllBehaviours(registry);
        app = std::make_unique<platform::AppContext>(platform::Services{prefs, *transport, *network, settings, *clock},
                                                     registry, SHOP_SOURCE_ASSETS);
        if (draw) platform::render::attachToApp(*app, router, renderer, [this](bool redrawn) { redraws += redrawn; });
        if (!app->scenes().loadNow("main")) return false;
        c = app->scene()->find<shop::click>();
        frame();
        // The interface as the customer sees it once the feed is in.
        app->scene()->findNode("canvas")->setActive(true);
        app->scene()->findNode("loading")->setActive(false);
        return c != nullptr;
    }
    ~Client() {
        app.reset();
        transport.reset();
    }
    platform::Node* rows() { return c->cart.bagcontianer; }
    bool everyRowPictured() {
        if (rows()->childCount() != kRows) return false;
        for (auto& r : rows()->children())
            if (!r->child(1)->get<platform::Image>()->picture) return false;
        return true;
    }
    // Opens the cart panel and runs frames until every row shows its picture.
    void frame() {
        manual.advance(1.0 / 60);
        app->frame();
    }
    bool openCart(std::chrono::seconds patience = std::chrono::seconds(30)) {
        c->bagclick();
        auto until = std::chrono::steady_clock::now() + patience;
        while (!everyRowPictured()) {
            frame();
            if (std::chrono::steady_clock::now() > until) return false;
        }
        return true;
    }
    void closeCart() {
        if (!shop::tabIsGrey(c->bagimage)) c->bagclick();
        for (int i = 0; i < 30; ++i) frame();
    }
};

void BM_OpenCartWith50RowsToTheLastPicture(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    Shop* s = shopWithCart();
    if (!s) return state.SkipWithError("the shop did not fill the cart");
    Client client;
    if (!client.open(*s, false)) return state.SkipWithError("main did not load");
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!client.openCart()) return state.SkipWithError("pictures missing after 30 s");
        // With UseManualTime this value is the whole figure, so closing the cart below is not
        // counted.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        client.closeCart();
    }
}
BENCHMARK(BM_OpenCartWith50RowsToTheLastPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// From the cart tab to the checkout's last line: the list of 50 rows comes in, the
// customer goes on to the checkout at once, and the invoice's total is drawn. The shop
// answers 100 ms late, every exchange (a fixed delay through the loopback proxy).
void BM_CheckoutToItsLastLineWith50Rows_Shop100msAway(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    Shop* s = shopWithCart();
    if (!s) return state.SkipWithError("the shop did not fill the cart");
    testing_support::JitterProxy proxy(s->server->webRoot(), 1u, std::chrono::milliseconds(100), std::chrono::milliseconds(100));
    if (!proxy.start()) return state.SkipWithError("the proxy did not start");
    Client client;
    // Drawn at 1080 x 1920: the time ends with the frame that paints the total, which
    // draws in the frame its reply is taken.
    if (!client.open(*s, true, proxy.root() + "api/")) return state.SkipWithError("main did not load");
    platform::Node* total = client.c->cart.finallsumobj->child(3);
    auto* continueButton = client.c->cart.sumobj->child(1)->get<platform::Button>();
    long requests = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto until = t0 + std::chrono::seconds(30);
        client.c->bagclick();
        while (client.rows()->childCount() != kRows && std::chrono::steady_clock::now() < until) client.frame();
        continueButton->tap();
        while (total->get<platform::Text>()->text == "…" && std::chrono::steady_clock::now() < until) client.frame();
        if (std::chrono::steady_clock::now() >= until) return state.SkipWithError("no total after 30 s");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        ++requests;
        client.closeCart();
    }
    state.counters["checkouts"] = static_cast<double>(requests);
}
BENCHMARK(BM_CheckoutToItsLastLineWith50Rows_Shop100msAway)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DrawerAnimationFrame_1080x1920(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    Shop* s = shopWithCart();
    if (!s) return state.SkipWithError("no shop");
    Client client;
    if (!client.open(*s, true)) return state.SkipWithError("main did not load");
    auto* drawer = client.app->scene()->findNode("canvas/navobj")->get<shop::NavDrawerPanel>();
    for (int i = 0; i < 30; ++i) client.frame();
    long frames = 0;
    double pixels = 0;
    for (auto _ : state) {
        // Keeps the drawer moving: each time an animation ends the menu button turns it round.
        if (drawer->_animState == 0) drawer->menuopcl();
        client.frame();
        ++frames;
        pixels += static_cast<double>(client.renderer.lastFrame().pixels);
    }
    state.counters["painted_px"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["redrawn"] = static_cast<double>(client.redraws);
    if (const char* png = std::getenv("BENCH_CART_PNG")) client.renderer.writePng(std::string(png) + "-drawer.png");
}
BENCHMARK(BM_DrawerAnimationFrame_1080x1920)->Unit(benchmark::kMillisecond);

void BM_CartListScrollFrame_1080x1920(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    Shop* s = shopWithCart();
    if (!s) return state.SkipWithError("no shop");
    Client client;
    if (!client.open(*s, true)) return state.SkipWithError("main did not load");
    if (!client.openCart()) return state.SkipWithError("the cart did not fill");
    auto* scroll = client.c->cart.scrollviewproduct->get<platform::ScrollView>();
    float step = 37;
    double pixels = 0, full = 0;
    for (auto _ : state) {
        // Back and forth over the list, as a finger would scroll it.
        scroll->offset.y += step;
        if (scroll->offset.y > 12000 || scroll->offset.y < 0) step = -step, scroll->offset.y += 2 * step;
        client.c->cart.scrollviewproduct->markDirty();
        client.frame();
        pixels += static_cast<double>(client.renderer.lastFrame().pixels);
        full += client.renderer.lastFrame().full;
    }
    // Output pixels painted a frame (the rest moved along), and the frames painted whole.
    state.counters["painted_px"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
    state.counters["full_frames"] = full;
    if (const char* png = std::getenv("BENCH_CART_PNG")) client.renderer.writePng(std::string(png) + "-cart.png");
}
BENCHMARK(BM_CartListScrollFrame_1080x1920)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
