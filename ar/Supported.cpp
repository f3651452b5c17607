#include "ar/Supported.h"

#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/store/pref_store.h"

namespace shop {

using platform::ar::SessionState;

void Supported::bind(platform::Binder& b) {
    b.field("ARSessionObj", ARSessionObj, platform::Binder::Optional);
    b.value("template", sessionTemplate);
}

void Supported::start() { startTask("CheckAvailability", CheckAvailability()); }

void Supported::onDestroy() {
    if (subscription_) platform::ar::arSession(app()).unsubscribe(subscription_);
    subscription_ = 0;
}

platform::Task Supported::CheckAvailability() {
    if (!ARSessionObj) {
        if (!sessionTemplate.empty()) ARSessionObj = scene().instantiate(sessionTemplate, node());
        if (!ARSessionObj) ARSessionObj = &node().addChild(std::make_unique<platform::Node>("AR Session"));
        co_await platform::realSeconds(0.1);
    }
    // The desktop stands in for a phone throughout, so the check runs as it would there.
    act(platform::ar::arSession(app()).state(), false);
}

void Supported::listen() {
    if (subscription_) return;
    subscription_ = platform::ar::arSession(app()).subscribe([this](SessionState s) { ARSessionStateChanged(s); });
}

void Supported::ARSessionStateChanged(SessionState) { act(platform::ar::arSession(app()).state(), true); }

// The check and the notification handler differ only while the device is still checking
// (the check starts listening, a notice records AR as possible) and in what they tell
// NextStep, which does not look at it.
void Supported::act(SessionState state, bool notified) {
    switch (state) {
        case SessionState::Unsupported:
            prefs().setInt("unsupport", 0);
            NextStep(false);
            break;
        case SessionState::CheckingAvailability:
            if (notified) prefs().setInt("unsupport", 1);
            else listen();  // the notification finishes the work
            break;
        case SessionState::NeedsInstall:
        case SessionState::Installing:
            prefs().setInt("unsupport", 1);
            startTask("InstallARCoreApp", InstallARCoreApp());
            break;
        case SessionState::Ready:
        case SessionState::SessionInitializing:
        case SessionState::SessionTracking:
            prefs().setInt("unsupport", 1);
            NextStep(!notified);
            break;
        case SessionState::None:
            break;  // nothing decided: an earlier run's value stays, and so does the object
    }
}

platform::Task Supported::InstallARCoreApp() {
    auto& ar = platform::ar::arSession(app());
    const auto attempt = ar.install();
    while (!ar.installDone(attempt)) co_await platform::nextFrame();
    NextStep(true);
}

void Supported::NextStep(bool) {
    if (subscription_) platform::ar::arSession(app()).unsubscribe(subscription_);
    subscription_ = 0;
    if (ARSessionObj) {
        if (platform::Node* parent = ARSessionObj->parent()) parent->destroyChild(*ARSessionObj);
        ARSessionObj = nullptr;
    }
}

}  // namespace shop
