/*
 * Starts a freshly seeded shop server and builds a client app pointed at it, then judges from the
 * scene's nodes whether the home pictures have arrived. The constructor fills the settings,
 * preferences and behaviour registry before the app context is made from them. It loads no scene
 * itself, so home() and the completeness check need one loaded first.
 */
#include "tests/support/home_feed_client.h"

#include "app/all_behaviours.h"
#include "catalog/image.h"
#include "core/default_settings.h"
#include "platform/render/app_binding.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/ui.h"
#include "platform/widgets/carousel.h"
#include "shop_server.h"

namespace testing_support {

namespace {
class AlwaysReachable final : public platform::Reachability {
public:
    bool reachable() override { return true; }
};

// A null node, or one without an Image, counts as not pictured, so callers need not check the last
// child they pass.
bool pictured(const platform::Node* n) {
    auto* img = n ? n->get<platform::Image>() : nullptr;
    return img && img->picture;
}
}  // namespace

std::unique_ptr<shop::ShopServer> startSeededShop(const std::filesystem::path& dir, const std::string& apiKey,
                                                  int threads) {
    // Whatever dir held is deleted, so seeding begins without an earlier run's database.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    shop::ShopServerOptions o;
    o.db_path = (dir / "shop.sqlite").string();
    o.api_key = apiKey;
    o.seed = true;
    o.outbox_path = (dir / "outbox.txt").string();
    if (threads > 0) o.threads = threads;
    auto server = std::make_unique<shop::ShopServer>(o);
    if (!server->start()) return nullptr;
    return server;
}

HomeFeedClient::HomeFeedClient(const std::string& root, const std::string& apiKey, const std::string& cacheDir)
    : network(std::make_unique<AlwaysReachable>()), settings(shop::defaultSettings()) {
    settings.set("apiKey", apiKey);
    settings.set("cacheDir", cacheDir);
    // root must come without a closing slash, since one is added here and before "api/" below.
    settings.set("webHost", root + "/");
    prefs.setString("url", root + "/api/");
    prefs.setString("login", "false");
    shop::registerAllBehaviours(registry);
    app = std::make_unique<platform::AppContext>(platform::Services{prefs, transport, *network, settings, clock},
                                                 registry, SHOP_SOURCE_ASSETS);
    // The scene's own pictures and icons, as the app loads them.
    platform::render::installPictureLoader(*app);
}

// Members are destroyed in reverse order of declaration, so app goes before the stores, transport
// and clock it was built on.
HomeFeedClient::~HomeFeedClient() = default;

const shop::imageFields& HomeFeedClient::home() const {
    return app->scene()->findNode("script")->get<shop::image>()->fields();
}

bool homeFeedComplete(const shop::imageFields& f) {
    auto* slides = f.slideshow->get<platform::widgets::Carousel>();
    if (!slides || slides->count() < 4) return false;
    for (int i = 0; i < slides->count(); ++i)
        if (!pictured(slides->content()->child(static_cast<std::size_t>(i))->child(0))) return false;
    for (std::size_t k = 0; k < 2; ++k)
        if (!pictured(f.postercontainer->child(k)->child(0))) return false;
    // Child 0 of each list is skipped and children 1 to 6 are checked, hence the minimum of 7.
    for (auto* list : {f.popularcontianer, f.mostsellingcontianer, f.lastproductcontianer}) {
        if (list->childCount() < 7) return false;
        for (std::size_t k = 1; k < 7; ++k)
            if (!pictured(list->child(k)->child(5))) return false;
    }
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            if (!pictured(f.threeghalebcontianer1->child(r)->child(c)->child(0))) return false;
    return true;
}

}  // namespace testing_support
