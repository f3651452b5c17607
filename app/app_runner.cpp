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
#include "platform/media/mpv_video.h"
#include "platform/media/sdl_audio.h"
#include "platform/util/browser.h"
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
// The demo media: the setting, else the build's folder, else the installed one.
std::filesystem::path mediaFolder(const platform::Settings& s, const std::filesystem::path& assets) {
    if (auto m = s.get("mediaFolder"); !m.empty()) return m;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(SHOP_BUILD_MEDIA) / "narration.ogg", ec)) return SHOP_BUILD_MEDIA;
    return assets.parent_path() / "media";
}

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
    // The demo landmark's files, under /media/ of the web root.
    if (auto web = std::filesystem::path(s.get("mediaFolder")) / "web"; std::filesystem::is_directory(web, ec))
        so.static_dir = web.string();
    auto server = std::make_unique<ShopServer>(so);
    if (!server->start()) return nullptr;
    s.set("serverUrl", server->baseUrl());
    if (s.get("webHost").empty()) s.set("webHost", server->webRoot() + "/");
    if (s.get("bankPageUrl").empty()) s.set("bankPageUrl", server->webRoot() + "/go_bank/");
    spdlog::info("embedded demo shop at {}", server->baseUrl());
    return server;
}

// Video through libmpv, sound through SDL2_mixer (SDL's dummy driver when headless unless
// SDL_AUDIODRIVER says otherwise), links through the desktop's opener.
void wireMedia(platform::AppContext& app, bool headless) {
    const std::string media = app.settings().get("mediaFolder");
    auto& video = app.state().get<platform::MediaOutput>();
    video.builtinFolder = media;
    video.makeVideo = [] { return platform::makeMpvVideo(); };
    if (headless) setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto& audio = app.state().get<platform::AudioOutput>();
    audio.builtinFolder = media;
    platform::useMixer(audio, platform::openSdlMixer());
    app.state().get<platform::Browser>().open = platform::openWithDesktop;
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

    auto assets = assetsFolder(o.assetsDir, nullptr);
    settings.set("dataDir", dataDir.string());
    settings.set("mediaFolder", mediaFolder(settings, assets).string());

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

    spdlog::info("assets from {}", assets.string());
    platform::AppContext app({*stores->prefs, *transport, *reachability, settings, clock}, registry, assets);
    wireMedia(app, o.headless);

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
