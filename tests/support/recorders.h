#pragma once
// Unit-test doubles for sibling controllers that are still stand-ins: registered under the
// stand-in's class name before the scene opens, each records the calls it receives, in
// order, in the run's CallLog ("ExampleScene.OnRefreshCallback").
#include <string>
#include <vector>

#include "core/api/shell.h"
#include "platform/loop/app_context.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/registry.h"

namespace testing_support {

struct CallLog {
    std::vector<std::string> calls;
};

class RecordingBehaviour : public platform::Behaviour {
protected:
    void record(const std::string& operation) {
        app().state().get<CallLog>().calls.push_back(className() + "." + operation);
    }
};

class NoConnectionRecorder : public RecordingBehaviour, public shop::NoConnectionApi {
public:
    void bind(platform::Binder& b) override { b.action("OnRefreshCallback", [this] { OnRefreshCallback(); }); }
    void OnRefreshCallback() override { record("OnRefreshCallback"); }
};

// Puts the recorders in place of the stand-ins they answer for.
inline void recordStandIns(platform::BehaviourRegistry& r) {
    r.add<NoConnectionRecorder>("ExampleScene");
}

inline const std::vector<std::string>& recordedCalls(platform::AppContext& app) {
    return app.state().get<CallLog>().calls;
}

}  // namespace testing_support
