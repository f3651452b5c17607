#pragma once
// The app's controllers in this process against a seeded shop on loopback: the shop, a
// client app built as the app builds it (curl, the picture decoder's workers, the scene's
// pictures and icons, memory stores), and the test that every home picture is on screen. Shared by the home feed's
// end-to-end test and its benchmark.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/loop/app_context.h"
#include "platform/net/curl_transport.h"
#include "platform/scene/registry.h"
#include "platform/store/memory_stores.h"
#include "platform/util/settings.h"

namespace shop {
class ShopServer;
struct imageFields;
}  // namespace shop

namespace testing_support {

// A demo shop seeded afresh in `dir`, started with `threads` request workers (0: the
// server's own default); null when it did not start.
std::unique_ptr<shop::ShopServer> startSeededShop(const std::filesystem::path& dir, const std::string& apiKey,
                                                  int threads = 0);

// An app logged out, whose shop API and web host are both under `root`
// ("http://127.0.0.1:PORT"), with its cache folder in `cacheDir` (empty: none, every
// picture downloaded).
struct HomeFeedClient {
    HomeFeedClient(const std::string& root, const std::string& apiKey, const std::string& cacheDir = {});
    ~HomeFeedClient();

    platform::MemoryCredentialStore credentials;
    platform::MemoryPrefStore prefs{credentials};
    platform::CurlTransport transport;
    std::unique_ptr<platform::Reachability> network;
    platform::Settings settings;
    platform::SteadyClock clock;
    platform::BehaviourRegistry registry;
    std::unique_ptr<platform::AppContext> app;

    // After "main" is loaded: its home feed's nodes.
    const shop::imageFields& home() const;
};

// Every picture of the home feed is on screen: four slides, two posters, 3 x 6 cards,
// the grid of six.
bool homeFeedComplete(const shop::imageFields& f);

}  // namespace testing_support
