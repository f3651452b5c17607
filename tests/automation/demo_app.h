/*
 * Sets up a throwaway app around a scene held in a string. DemoApp writes the scene and its index
 * to a temp folder, registers Recorder and builds the AppContext on its own stores, transport and
 * clock. A test calls open() to load the scene, then frame() to step it by a sixtieth of a second.
 * Recorder collects button arguments and submitted text for the test to read back.
 */
#pragma once
// A real app on a tiny scene file: the scene graph, frame loop, renderer and input routing
// are the real ones; only the network is a test double.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/loop/app_context.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/ui.h"
#include "platform/store/memory_stores.h"
#include "tests/support/fake_reachability.h"
#include "tests/support/scripted_transport.h"

namespace platform::automation::test {

struct Recorder : Behaviour {
    void bind(Binder& b) override {
        // These keys must match the "fields" entries in kScene, and "ping" the method named in its
        // onClick.
        b.field("name", name);
        b.field("title", title);
        b.action("ping", [this](const std::string& arg) { pings.push_back(arg); });
    }
    void awake() override {
        // Dereferences name, so the field has to be bound from the scene before awake runs.
        name->onSubmit.push_back([this](const std::string& s) { submitted.push_back(s); });
    }
    InputField* name = nullptr;
    Text* title = nullptr;
    std::vector<std::string> pings;
    std::vector<std::string> submitted;
};

// Tests rely on this geometry and colour: the button spans x 100 to 500 and y 300 to 500, so the
// front end test finds its orange at pixel (50, 100) when drawing at a quarter size.
constexpr const char* kScene = R"json({ "root": {
  "name": "canvas", "rect": {"anchor": "stretch", "size": [0, 0]},
  "children": [
    {"name": "title", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "pos": [0, 0], "size": [1440, 200]},
     "text": {"text": "خوش آمدید", "size": 72}},
    {"name": "go", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "pos": [100, 300], "size": [400, 200]},
     "image": {"color": [251, 102, 0, 255], "radius": 30}, "button": {"onClick": "Recorder.ping(go)"},
     "children": [{"name": "label", "text": {"text": "برو"}}]},
    {"name": "name", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "pos": [100, 600], "size": [1200, 160]},
     "image": {"color": [235, 235, 235, 255]}, "input": {"placeholder": "نام"}},
    {"name": "secret", "active": false, "rect": {"pos": [0, 0], "size": [100, 100]}, "button": {}}
  ],
  "behaviours": [{"class": "Recorder", "fields": {"name": "canvas/name", "title": "canvas/title"}}]
} })json";

// Member order matters: credentials comes before prefs, which is constructed from it.
struct DemoApp {
    std::filesystem::path dir;
    MemoryCredentialStore credentials;
    MemoryPrefStore prefs{credentials};
    testing_support::ScriptedTransport transport;
    testing_support::FakeReachability network{true};
    Settings settings;
    ManualClock clock;
    BehaviourRegistry registry;
    std::unique_ptr<AppContext> app;

    explicit DemoApp(const std::string& tag)
        : dir(std::filesystem::temp_directory_path() / ("demo_app_" + std::to_string(::getpid()) + "_" + tag)) {
        std::filesystem::create_directories(dir / "scenes");
        // The temporary streams close at the end of their statements, so both files are complete
        // before the app is built.
        std::ofstream(dir / "scenes" / "index.json") << R"({"demo": "demo.json"})";
        std::ofstream(dir / "scenes" / "demo.json") << kScene;
        registry.add<Recorder>("Recorder");
        app = std::make_unique<AppContext>(Services{prefs, transport, network, settings, clock}, registry, dir);
    }
    ~DemoApp() {
        // The app goes first, while the folder it was given still exists.
        app.reset();
        std::filesystem::remove_all(dir);
    }
    bool open() { return app->scenes().loadNow("demo"); }
    void frame() {
        // Time moves before the frame runs, so the frame sees the new time.
        clock.advance(1.0 / 60);
        app->frame();
    }
};

}  // namespace platform::automation::test
