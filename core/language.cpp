/*
 * Moves the user from the language scene to the next one, with the preference "regien" deciding
 * where, and offers two small behaviours that open a scene by name or at once on start.
 */
#include "core/language.h"

#include "platform/loop/app_context.h"
#include "platform/store/pref_store.h"

namespace shop {

void loadandsavescerne::bind(platform::Binder& b) { b.action("FileSavefa", [this] { FileSavefa(); }); }

void loadandsavescerne::start() {
    // Copied on every start of this scene, before it may hand over, so a changed setting replaces
    // the stored address.
    prefs().setString("url", app().settings().get("serverUrl"));
    if (prefs().getString("regien") == "fa") app().scenes().open("login && register");
}

void loadandsavescerne::FileSavefa() {
    // Has to be read before the next line overwrites it: "save" leads to "main", any other value
    // to "login && register".
    bool fromProfile = prefs().getString("regien") == "save";
    prefs().setString("regien", "fa");
    app().scenes().open(fromProfile ? "main" : "login && register");
}

void regien::bind(platform::Binder& b) {
    b.action("loadscene", [this](const std::string& name) { loadscene(name); });
}

void regien::loadscene(const std::string& name) { app().scenes().open(name); }

void SceneForward::bind(platform::Binder& b) { b.value("target", target, platform::Binder::Required); }

void SceneForward::start() {
    if (!target.empty()) app().scenes().open(target);
}

}  // namespace shop
