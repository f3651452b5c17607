#include "app/app_runner.h"

#include <chrono>

#include <spdlog/spdlog.h>

#include "app/embedded_shop.h"
#include "app/incoming_links.h"
#include "app/logging.h"
#include "app/paths.h"
#include "app/presenter.h"
#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "platform/loop/app_context.h"
#include "platform/net/curl_transport.h"
#include "platform/net/reachability.h"
#include "platform/store/open_stores.h"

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

}  // namespace

int runApp(const AppOptions& o) {
    auto dataDir = dataFolder(o.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    setUpLogging(dataDir / "shopclient.log", o.logLevel);
    auto links = openLinkGate(dataDir, o.link);
    if (links.exitCode) return *links.exitCode;

    platform::Settings settings;
    if (!buildSettings(o, settings)) return 2;
    // Where downloads and saved pictures go; services read these settings.
    if (settings.get("cacheDir").empty()) settings.set("cacheDir", cacheFolder(o.cacheDir, o.dataDir).string());
    if (settings.get("picturesDir").empty()) settings.set("picturesDir", picturesFolder().string());
    settings.set("dataDir", dataDir.string());

    // The demo shop starts (and seeds a fresh data folder) while the first frames run.
    std::unique_ptr<EmbeddedShop> embedded;
    if (settings.get("serverUrl").empty()) {
        embedded = EmbeddedShop::begin(dataDir, settings);
        if (!embedded) {
            spdlog::error("the embedded demo shop did not start");
            return 1;
        }
    }

    auto stores = platform::openStores(dataDir);
    if (!stores) return 1;
    auto curl = std::make_unique<platform::CurlTransport>();
    std::unique_ptr<platform::HttpTransport> transport;
    if (embedded)
        transport = std::make_unique<HeldTransport>(*curl, embedded->origin(), [shop = embedded.get()] { return shop->state(); });
    auto reachability = platform::makeReachability(settings.get("network"));
    platform::SteadyClock clock;
    platform::BehaviourRegistry registry;
    registerAllBehaviours(registry);

    auto assets = assetsFolder(o.assetsDir, nullptr);
    spdlog::info("assets from {}", assets.string());
    platform::AppContext app({*stores->prefs, transport ? *transport : *curl, *reachability, settings, clock}, registry, assets);

    setUpLinks(app, o.link, o.headless);
    auto presenter = makePresenter(o, app);
    if (!presenter) return 1;
    if (!app.scenes().loadNow(o.firstScene)) return 1;

    using steady = std::chrono::steady_clock;
    const auto began = steady::now();
    // The presenter paces frames to 60 a second.
    while (!app.quitRequested()) {
        if (!presenter->beforeFrame()) break;
        pumpLinks(links, app);
        app.frame();
        if (o.seconds > 0 && std::chrono::duration<double>(steady::now() - began).count() >= o.seconds) break;
    }
    presenter->finish();
    int code = presenter->exitCode();
    app.scenes().close();
    stores->prefs->flush();
    transport.reset();
    curl.reset();  // closes kept-alive connections, so the embedded shop stops at once
    if (embedded) embedded->stop();
    return code;
}

}  // namespace shop
