#include "app/app_runner.h"

#include <spdlog/spdlog.h>

#include "app/embedded_shop.h"
#include "app/incoming_links.h"
#include "app/logging.h"
#include "app/paths.h"
#include "app/presenter.h"
#include "app/web_host.h"
#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "core/shop_problem.h"
#include "media/markers.h"
#include "platform/bundles/bundle_loader.h"
#include "platform/links/link_hub.h"
#include "platform/loop/app_context.h"
#include "platform/media/decoders/mpv_video.h"
#include "platform/media/decoders/sdl_audio.h"
#include "platform/net/curl_transport.h"
#include "platform/net/reachability.h"
#include "platform/store/open_stores.h"

namespace shop {

namespace {

// Later sources win: defaults, then the settings file, then the --set entries, then the dedicated
// options. A serverUrl in the file is replaced by one from --set, and o.server replaces both.
bool buildSettings(const AppOptions& o, platform::Settings& s) {
    s = platform::Settings(defaultSettings());
    std::filesystem::path file = o.settingsFile;
    std::error_code ec;
    auto configDir = configFolder(o.dataDir);
    // The default file is optional and is used only if it exists. A file named in the options is
    // always loaded, so a failure to load it stops the start.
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

namespace {

// The demo media: the setting, else the folder beside the assets (an installed app's
// share/shopclient/media), else the build's own. An installed app never reads the build
// tree, even on the machine that built it.
std::filesystem::path mediaFolder(const platform::Settings& s, const std::filesystem::path& assets) {
    if (auto m = s.get("mediaFolder"); !m.empty()) return m;
    std::error_code ec;
    auto beside = assets.parent_path() / "media";
    if (std::filesystem::exists(beside / "narration.ogg", ec)) return beside;
    if (std::filesystem::exists(std::filesystem::path(SHOP_BUILD_MEDIA) / "narration.ogg", ec)) return SHOP_BUILD_MEDIA;
    return beside;
}

// Video through libmpv, sound through SDL2_mixer, the landmark bundle's check through the
// bundle cache.
void wireMedia(platform::AppContext& app) {
    const std::string media = app.settings().get("mediaFolder");
    auto& video = app.state().get<platform::MediaOutput>();
    video.builtinFolder = media;
    video.makeVideo = [] { return platform::makeMpvVideo(); };
    auto& audio = app.state().get<platform::AudioOutput>();
    audio.builtinFolder = media;
    platform::useSoundDevice(audio);
    app.state().get<BundleCacheQuery>().isVersionCached = [&app](const std::string& url, int version) {
        return platform::bundles::bundleLoader(app).cache().isCached(
            platform::bundles::CacheKey::ofVersion(url, static_cast<std::uint32_t>(version)));
    };
}

}  // namespace

int runApp(const AppOptions& o) {
    auto dataDir = dataFolder(o.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    setUpLogging(dataDir / "shopclient.log", o.logLevel);
    // The settings come first: a later start judges its link by the app's link scheme.
    platform::Settings settings;
    if (!buildSettings(o, settings)) return 2;
    auto links = openLinkGate(dataDir, o.link, platform::linkSchemeOf(settings));
    if (links.exitCode) return *links.exitCode;

    // Where downloads and saved pictures go; services read these settings.
    if (settings.get("cacheDir").empty()) settings.set("cacheDir", cacheFolder(o.cacheDir, o.dataDir).string());
    if (settings.get("picturesDir").empty()) settings.set("picturesDir", picturesFolder().string());
    settings.set("dataDir", dataDir.string());
    settings.set("mediaFolder", mediaFolder(settings, assetsFolder(o.assetsDir, nullptr)).string());

    // Headless, sound goes to SDL's dummy driver unless SDL_AUDIODRIVER says otherwise. Set
    // before the embedded shop's threads start: setenv races with any other thread that
    // reads the environment.
    if (o.headless) setenv("SDL_AUDIODRIVER", "dummy", 0);

    // The demo shop starts (and seeds a fresh data folder) while the first frames run.
    std::unique_ptr<EmbeddedShop> embedded;
    if (settings.get("serverUrl").empty()) {
        embedded = EmbeddedShop::begin(dataDir, settings);
        if (!embedded) {
            spdlog::error("the embedded demo shop did not start");
            return 1;
        }
    } else {
        defaultWebHostToServerRoot(settings);
    }

    auto stores = platform::openStores(dataDir);
    if (!stores) return 1;
    // Every request takes the shop's address from the store; whichever scene comes first
    // (not only the splash) must find it there, even in a fresh data folder.
    stores->prefs->setString("url", settings.get("serverUrl"));
    auto curl = std::make_unique<platform::CurlTransport>();
    std::unique_ptr<platform::HttpTransport> transport;
    if (embedded)
        transport = std::make_unique<HeldTransport>(*curl, embedded->origin(), [shop = embedded.get()] { return shop->state(); });
    std::unique_ptr<platform::Reachability> reachability = platform::makeReachability(settings.get("network"));
    if (embedded) reachability = std::make_unique<ShopReachability>(std::move(reachability), *embedded);
    platform::SteadyClock clock;
    platform::BehaviourRegistry registry;
    registerAllBehaviours(registry);

    auto assets = assetsFolder(o.assetsDir, nullptr);
    spdlog::info("assets from {}", assets.string());
    spdlog::info("media from {}", settings.get("mediaFolder"));
    platform::AppContext app({*stores->prefs, transport ? *transport : *curl, *reachability, settings, clock}, registry, assets);

    // A shop address that cannot work is named now, before the first request fails.
    if (auto url = settings.get("serverUrl"); !url.empty()) checkShopAddress(app, url);

    setUpLinks(app, o.link, o.headless);
    wireMedia(app);
    auto presenter = makePresenter(o, app);
    if (!presenter) return 1;
    if (!app.scenes().loadNow(o.firstScene)) return 1;

    // Frames at most 60 a second, and none while nothing is due; links handed over by a
    // later start are looked at on every turn of the loop.
    platform::FrameLoop::Hooks linkSource;
    linkSource.pump = [&] {
        pumpLinks(links, app);
        return true;
    };
    linkSource.descriptors = [&](std::vector<platform::WaitFd>& fds) {
        for (int fd : linkDescriptors(links)) fds.push_back({fd});
    };
    presenter->run(o.seconds, std::move(linkSource));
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
