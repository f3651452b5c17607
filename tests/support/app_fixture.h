#pragma once
// An app for unit tests: memory stores, a scripted transport, a reachability switch, a
// manual clock and the real scene files and behaviours.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "platform/loop/app_context.h"
#include "platform/store/memory_stores.h"
#include "tests/support/fake_reachability.h"
#include "tests/support/scripted_transport.h"

namespace testing_support {

struct AppFixture {
    platform::MemoryCredentialStore credentials;
    platform::MemoryPrefStore prefs{credentials};
    ScriptedTransport transport;
    FakeReachability network{true};
    platform::Settings settings{shop::defaultSettings()};
    platform::ManualClock clock;
    platform::BehaviourRegistry registry;
    std::unique_ptr<platform::AppContext> app;
    // Files the app writes (the bundle cache, the data folder) stay in a folder of the test's own.
    std::filesystem::path files = uniqueFolder();

    explicit AppFixture(std::string assets = SHOP_SOURCE_ASSETS) {
        settings.set("serverUrl", "https://shop.test/api/");
        settings.set("dataDir", (files / "data").string());
        settings.set("bundleCacheDir", (files / "cache").string());
        shop::registerAllBehaviours(registry);
        app = std::make_unique<platform::AppContext>(
            platform::Services{prefs, transport, network, settings, clock}, registry, std::move(assets));
        // Pictures decode in the frame their download lands, so each test step is one known frame.
        app->pictures().setInline(true);
    }
    ~AppFixture() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(files, ec);
    }

    static std::filesystem::path uniqueFolder() {
        static std::atomic<int> n{0};
        return std::filesystem::temp_directory_path() /
               ("shopclient-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    }

    bool open(const std::string& scene) { return app->scenes().loadNow(scene); }
    std::string sceneName() const { return app->scene() ? app->scene()->name() : std::string(); }

    // Runs n frames of dt seconds each.
    void frames(int n = 1, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            clock.advance(dt);
            app->frame();
        }
    }
    // Runs frames until `seconds` of time have passed.
    void run(double seconds, double dt = 1.0 / 60) { frames(static_cast<int>(seconds / dt + 0.5), dt); }

    platform::Node* node(const std::string& path) const { return app->scene()->findNode(path); }
};

}  // namespace testing_support
