#include "app/app_runner.h"

#include <chrono>

#include <spdlog/spdlog.h>

#include "app/demo_key.h"
#include "app/logging.h"
#include "app/paths.h"
#include "app/presenter.h"
#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "platform/loop/app_context.h"
#include "platform/net/curl_transport.h"
#include "platform/net/reachability.h"
#include "platform/store/open_stores.h"
#include "server/shop_server.h"

namespace shop {

namespace {

bool buildSettings(const AppOptions& o, platform::Settings& s) {
    s = platform::Settings(defaultSettings());
    std::filesystem::path file = o.settingsFile;
    std::error_code ec;
    auto configDir = configFolder(o.dataDir);
    if (file.empty() && std::filesystem::exists(configDir / "settings.json", ec)) file = configDir / "settings.json";
    if (!file.empty()) {
        if (auto err = s.loadFile(file); !err.empty()) {
            spdlog::error("{}", err);
            return false;
        }
    }
    for (auto& a : o.sets)
        if (!s.applyOverride(a)) {
            spdlog::error("--set expects NAME=VALUE, got \"{}\"", a);
            return false;
        }
    if (!o.server.empty()) s.set("serverUrl", o.server);
    if (!o.webHost.empty()) s.set("webHost", o.webHost);
    if (!o.apiKey.empty()) s.set("apiKey", o.apiKey);
    return true;
}

// The demo shop, on loopback, with its database in the data folder.
std::unique_ptr<ShopServer> startEmbeddedShop(const std::filesystem::path& dataDir, platform::Settings& s) {
    auto dir = dataDir / "shop";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The demo shop and the app share a key made for this data folder; no key is built in.
    if (s.get("apiKey").empty()) s.set("apiKey", demoShopKey(dir / "api.key"));
    if (s.get("apiKey").empty()) return nullptr;
    ShopServerOptions so;
    so.db_path = (dir / "shop.sqlite").string();
    so.port = static_cast<int>(s.getNumber("embeddedPort", 0));
    so.api_key = s.get("apiKey");
    so.seed = true;  // only fills an empty catalogue
    so.outbox_path = (dir / "sms-outbox.txt").string();
    so.threads = 16;
    auto server = std::make_unique<ShopServer>(so);
    if (!server->start()) return nullptr;
    s.set("serverUrl", server->baseUrl());
    if (s.get("webHost").empty()) s.set("webHost", server->webRoot() + "/");
    if (s.get("bankPageUrl").empty()) s.set("bankPageUrl", server->webRoot() + "/go_bank/");
    spdlog::info("embedded demo shop at {}", server->baseUrl());
    return server;
}

}  // namespace

int runApp(const AppOptions& o) {
    auto dataDir = dataFolder(o.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    setUpLogging(dataDir / "shopclient.log", o.logLevel);

    platform::Settings settings;
    if (!buildSettings(o, settings)) return 2;
    // Where downloads and saved pictures go; services read these settings.
    if (settings.get("cacheDir").empty()) settings.set("cacheDir", cacheFolder(o.cacheDir, o.dataDir).string());
    if (settings.get("picturesDir").empty()) settings.set("picturesDir", picturesFolder().string());

    std::unique_ptr<ShopServer> embedded;
    if (settings.get("serverUrl").empty()) {
        embedded = startEmbeddedShop(dataDir, settings);
        if (!embedded) {
            spdlog::error("the embedded demo shop did not start");
            return 1;
        }
    }

    auto stores = platform::openStores(dataDir);
    if (!stores) return 1;
    auto transport = std::make_unique<platform::CurlTransport>();
    auto reachability = platform::makeReachability(settings.get("network"));
    platform::SteadyClock clock;
    platform::BehaviourRegistry registry;
    registerAllBehaviours(registry);

    auto assets = assetsFolder(o.assetsDir, nullptr);
    spdlog::info("assets from {}", assets.string());
    platform::AppContext app({*stores->prefs, *transport, *reachability, settings, clock}, registry, assets);

    auto presenter = makePresenter(o, app);
    if (!presenter) return 1;
    if (!app.scenes().loadNow(o.firstScene)) return 1;

    using steady = std::chrono::steady_clock;
    const auto began = steady::now();
    // The presenter paces frames to 60 a second.
    while (!app.quitRequested()) {
        if (!presenter->beforeFrame()) break;
        app.frame();
        if (o.seconds > 0 && std::chrono::duration<double>(steady::now() - began).count() >= o.seconds) break;
    }
    presenter->finish();
    int code = presenter->exitCode();
    app.scenes().close();
    stores->prefs->flush();
    transport.reset();  // closes kept-alive connections, so the embedded shop stops at once
    if (embedded) embedded->stop();
    return code;
}

}  // namespace shop
