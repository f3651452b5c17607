/*
 * Chooses at scene start between the help overlays and the normal controls, using the stored
 * "firsttime" value, and handles leaving or reloading the scene. Both ways out store "arcoreint"
 * as 1 first.
 */
#include "ar/regienFoundation.h"

#include "core/nodes.h"
#include "platform/loop/app_context.h"
#include "platform/store/pref_store.h"

namespace shop {

void regienFoundation::bind(platform::Binder& b) {
    b.field("help", help, platform::Binder::Optional);
    b.field("help1", help1, platform::Binder::Optional);
    b.field("back", back, platform::Binder::Optional);
    b.field("setting", setting, platform::Binder::Optional);
    b.action("backToScene", [this] { backToScene(); });
    b.action("loadscene", [this] { loadscene(); });
}

void regienFoundation::start() {
    // Only "1" brings up the help. It is set to "0" at once, so the next start shows the controls
    // instead.
    if (prefs().getString("firsttime") == "1") {
        show({help, help1});
        hide({back, setting});
        prefs().setString("firsttime", "0");
    } else {
        hide(help);
        show({back, setting});
    }
}

void regienFoundation::update() {
    if (app().input().backPressed) backToScene();
}

void regienFoundation::backToScene() {
    prefs().setInt("arcoreint", 1);
    app().scenes().open("main");
}

void regienFoundation::loadscene() {
    prefs().setInt("arcoreint", 1);
    app().scenes().reload();
    prefs().setString("firsttime", "0");
}

}  // namespace shop
