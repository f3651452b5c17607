#include "ar/backandbuttons.h"

#include <filesystem>
#include <system_error>

#include "ar/AssetLoader.h"
#include "core/nodes.h"
#include "platform/loop/app_context.h"

namespace shop {

void backandbuttons::bind(platform::Binder& b) {
    using platform::Binder;
    ExitQuestion::bind(b);  // panelquit, outapp, stay
    b.value("url", url);
    b.field("panel", panel, Binder::Optional);
    b.field("paneldownloads", paneldownloads, Binder::Optional);
    b.field("scrolldownload", scrolldownload, Binder::Optional);
    b.action("backtomain", [this] { backtomain(); });
    b.action("quit", [this] { quit(); });
    b.action("inapp", [this] { inapp(); });
    b.action("inappdownloads", [this] { inappdownloads(); });
    b.action("ifdownload", [this] { ifdownload(); });
    // The method has another name than its action because delete is a C++ keyword.
    b.action("delete", [this] { deleteLanguage(); });
    b.action("transformcontentsearch", [this] { transformcontentsearch(); });
    b.action("transformcontentdownloads", [this] { transformcontentdownloads(); });
    b.action("transformcontenta", [this] { transformcontenta(); });
    b.action("unl", [this] { unl(); });
}

void backandbuttons::awake() {
    // The place the scene gave the object, in the content's y-up terms.
    tran = {node().rect.anchoredPosition.x, -node().rect.anchoredPosition.y, 0};
    home_ = tran;
}

void backandbuttons::backtomain() { app().scenes().open("fa"); }
void backandbuttons::quit() { app().quit(); }
void backandbuttons::outapp() { app().quit(); }
void backandbuttons::inapp() { hide(panel); }
void backandbuttons::inappdownloads() { hide(paneldownloads); }
void backandbuttons::ifdownload() { show(scrolldownload); }

void backandbuttons::deleteLanguage() {
    // Without the marker the start-up asks for the language again; a missing marker is fine.
    std::error_code ec;
    // The error_code overload reports failure without throwing, so the scene opens either way.
    std::filesystem::remove(std::filesystem::path(app().settings().get("dataDir")) / "lang.vlka", ec);
    app().scenes().open("SampleScene");
}

void backandbuttons::transformcontentsearch() {
    // After the flip in moveTo() the node stands at x 6.05, y 456.6915.
    tran = {6.05f, -456.6915f, tran.z};
    moveTo();
}

void backandbuttons::transformcontentdownloads() {
    tran = {-4.39f, -456.6915f, tran.z};
    moveTo();
}

// The step is a nudge from the content's own place on the page: taken as a place of its
// own it would put the content under the header and the tabs.
void backandbuttons::transformcontenta() {
    tran.y = home_.y - 0.0002345027f;
    moveTo();
}

void backandbuttons::moveTo() {
    // z has no counterpart in the rect and is left out.
    node().rect.anchoredPosition = {tran.x, -tran.y};
    node().markDirty();
}

// Unload() ignores url and releases the bundle registered for "arcoreurl" with version 1.
void backandbuttons::unl() { AssetLoader::Unload(app(), url, 1, true); }

}  // namespace shop
