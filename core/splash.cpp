/*
 * Stores the session's starting preferences, plays the intro, then tests the network on each
 * update until "main" can be opened. While offline it shows a panel whose retry action opens
 * "splash" again, though update also moves on without a tap once the network returns.
 */
#include "core/splash.h"

#include "core/app_flags.h"
#include "platform/loop/app_context.h"
#include "platform/store/pref_store.h"

namespace shop {

void splash::bind(platform::Binder& b) {
    b.field("video", video);
    b.field("notconnection", notconnection);
    b.action("callagain", [this] { callagain(); });
}

void splash::start() {
    auto& p = prefs();
    p.setInt("arcoreint", 0);
    app().state().get<DisplayFlags>().fullScreen = false;
    p.setString("url", app().settings().get("serverUrl"));
    p.setString("login", "false");
    video->Play();
}

void splash::update() {
    if (video->isPlaying() || opening_) return;
    if (app().network().reachable()) {
        // Later updates return early on this flag, so "main" is not opened a second time.
        opening_ = true;
        app().scenes().open("main");
    } else {
        notconnection->setActive(true);
        app().requestFrame();  // the network may come back at any time
    }
}

void splash::callagain() {
    notconnection->setActive(false);
    if (app().network().reachable())
        app().scenes().open("splash");
    else
        notconnection->setActive(true);
}

}  // namespace shop
