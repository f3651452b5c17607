/*
 * Writes its awake, start and destroy hooks and its "ping" actions, in order, into a ProbeLog held
 * by the app's state. The log therefore outlives the probe, and a test can still read "destroy"
 * after a scene switch.
 */
#pragma once
// A behaviour for engine tests: records what happens to it.
#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/loop/app_context.h"
#include "platform/scene/ui.h"

namespace testing_support {

struct ProbeLog {
    std::vector<std::string> events;
};

class Probe : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override {
        b.field("label", label);
        b.field("panel", panel);
        b.field("list", list);
        // The argument follows the colon, so a tap bound without one is logged as "ping:".
        b.action("ping", [this](const std::string& arg) { log().events.push_back("ping:" + arg); });
    }
    void awake() override { log().events.push_back("awake"); }
    void start() override { log().events.push_back("start"); }
    // Counted instead of logged, so the event list stays the same however many frames run.
    void update() override { ++updates; }
    void onDestroy() override { log().events.push_back("destroy"); }
    ProbeLog& log() { return app().state().get<ProbeLog>(); }

    platform::Text* label = nullptr;
    platform::Node* panel = nullptr;
    platform::Node* list = nullptr;
    int updates = 0;
};

}  // namespace testing_support
