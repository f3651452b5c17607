#include "media/te.h"

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/links/browser.h"

namespace shop {

void te::bind(platform::Binder& b) {
    b.field("image", image, platform::Binder::Optional);
    b.action("slid", [this](const std::string& a) { slid(a); });
    b.action("sce", [this] { sce(); });
    b.action("lo", [this](const std::string& a) { lo(a); });
    b.action("location", [this] { location(); });
    b.action("iam", [this] { iam(); });
    b.action("back", [this] { back(); });
    b.value("backKey", backKey);
}

void te::update() {
    if (backKey && app().input().backPressed) back();
}

void te::cameFromHere(const std::string& name) {
    const std::string here = scene().name();
    if (name != here) app().state().get<LandmarkTrail>().from[name] = here;
}

void te::slid(const std::string& name) {
    cameFromHere(name);
    app().scenes().open(name);
}

// The current scene keeps running until the next one is ready to replace it.
void te::sce() {
    cameFromHere("fa");
    app().scenes().openInBackground("fa");
}
void te::lo(const std::string& namee) {
    cameFromHere(namee);
    app().scenes().openInBackground(namee);
}

// A step back is not a new visit: the page left is forgotten, so going back twice never
// swings between two pages.
void te::back() {
    auto& from = app().state().get<LandmarkTrail>().from;
    std::string target = "main";
    if (auto it = from.find(scene().name()); it != from.end()) {
        target = it->second;
        from.erase(it);
    }
    app().scenes().open(target);
}

void te::location() {
    const std::string address = app().settings().get("landmarkMapUrl");
    platform::browserOf(app()).open(address);
}

void te::iam() {
    if (!image) return;
    image->rect.sizeDelta = {20, 20};
    image->markDirty();
}

void PanoramaDrag::bind(platform::Binder& b) {
    b.value("viewWidth", viewWidth);
    b.value("viewHeight", viewHeight);
    b.value("degreesPerUnit", degreesPerUnit);
}

void PanoramaDrag::start() {
    player_ = node().get<platform::VideoPlayer>();
    view_ = std::make_shared<platform::PanoramaView>(viewWidth, viewHeight);
    if (player_) player_->setPanorama(view_);
}

void PanoramaDrag::update() {
    if (!player_) return;
    // Sums for this frame: at 0.1 degrees per unit, a drag from x 100 to x 80 adds 2 degrees of
    // yaw, and several moves in one frame add up.
    double dYaw = 0, dPitch = 0;
    for (auto& p : app().input().pointers) {
        // One finger steers; mixing in a second would make the difference from lastPos_ jump
        // between two places.
        if (p.finger != 0) continue;
        if (p.kind == platform::PointerEvent::Kind::Down) {
            dragging_ = true;
        } else if (dragging_) {
            // Dragging to the left brings what is on the right into view.
            dYaw -= (p.position.x - lastPos_.x) * degreesPerUnit;
            dPitch += (p.position.y - lastPos_.y) * degreesPerUnit;
            // The release still counts its own movement before the drag ends.
            if (p.kind == platform::PointerEvent::Kind::Up) dragging_ = false;
        }
        // Stored on a Down too, so the first move is measured from where the finger landed.
        lastPos_ = p.position;
    }
    for (auto& k : app().input().keys) {
        if (k.kind == platform::KeyEvent::Kind::Left) dYaw -= 15;
        if (k.kind == platform::KeyEvent::Kind::Right) dYaw += 15;
    }
    // No redraw when nothing moved or the turns cancelled out.
    if (dYaw == 0 && dPitch == 0) return;
    view_->turn(dYaw, dPitch);
    // The decoder is not touched: the last frame is drawn again in the new direction.
    player_->redraw();
}

}  // namespace shop
