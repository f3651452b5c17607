#pragma once
// Records in "unsupport" whether this device can run AR (1) or not (0), getting the
// device's AR service installed where it needs it. Runs once when its scene starts.
#include <cstdint>
#include <string>

#include "platform/ar/session/ar_session_state.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

class Supported : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void onDestroy() override;

    platform::Task CheckAvailability();
    void ARSessionStateChanged(platform::ar::SessionState ignored);
    platform::Task InstallARCoreApp();
    void NextStep(bool IsARSupported);

    // The session object the check works with: assigned in the scene, or made from the
    // template and destroyed once the check is over.
    platform::Node* ARSessionObj = nullptr;
    std::string sessionTemplate;
    bool listening() const { return subscription_ != 0; }

private:
    void act(platform::ar::SessionState state, bool notified);
    void listen();
    std::uint64_t subscription_ = 0;
};

}  // namespace shop
