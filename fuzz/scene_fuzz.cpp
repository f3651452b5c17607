// Scene files, as the loader reads them from a folder: the JSON with comments, nodes,
// components, templates, and behaviours of the app with their bound fields. A file the
// loader refuses must come back as an error, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "app/all_behaviours.h"
#include "core/default_settings.h"
#include "platform/loop/app_context.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/memory_stores.h"
#include "tests/support/fake_reachability.h"
#include "tests/support/scripted_transport.h"

namespace {

struct App {
    std::filesystem::path dir;
    platform::MemoryCredentialStore credentials;
    platform::MemoryPrefStore prefs{credentials};
    testing_support::ScriptedTransport transport;
    testing_support::FakeReachability network{true};
    platform::Settings settings{shop::defaultSettings()};
    platform::ManualClock clock;
    platform::BehaviourRegistry registry;
    std::unique_ptr<platform::AppContext> app;

    App() {
        spdlog::set_level(spdlog::level::off);
        dir = std::filesystem::temp_directory_path() / ("scene-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "scenes");
        shop::registerAllBehaviours(registry);
        app = std::make_unique<platform::AppContext>(platform::Services{prefs, transport, network, settings, clock},
                                                     registry, dir);
    }
    ~App() {
        app.reset();
        std::filesystem::remove_all(dir);
    }
};

App& appOnce() {
    static App a;
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    App& a = appOnce();
    const auto file = a.dir / "scenes" / "fuzz.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::SceneLoader loader(*a.app);
    auto result = loader.loadFile("fuzz", file);
    if (!result.scene && result.error.empty()) std::abort();  // a refusal says why
    return 0;
}
