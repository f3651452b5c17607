#include "ar/placement/hit.h"

#include "platform/input/touches.h"
#include "platform/links/browser.h"
#include "platform/loop/app_context.h"
#include "platform/media/audio_player.h"
#include "platform/physics/collider_raycast.h"
#include "platform/scene/binder.h"
#include "ar/bundle_assets.h"
#include "ar/content_address.h"
#include "platform/scene/scene.h"

namespace shop {

void hit::bind(platform::Binder& b) {
    b.value("aclips", aclips);
    b.field("myaudiosourse", myaudiosourse);
    b.field("spon", spon);
    b.field("spoff", spoff);
}

void hit::update() {
    const auto& touches = platform::input::touches(app());
    if (touches.count() < 1 || touches.get(0).phase != platform::input::TouchPhase::Began) return;
    auto found = platform::physics::raycastFromCamera(app(), touches.get(0).position);
    if (!found) return;
    btn = found->node->name();
    if (btn == "Sphere") {
        narrate();
        spon->setActive(false);
        spoff->setActive(true);
    } else if (btn == "Sphereoff") {
        // The second spot starts the same narration again rather than silencing it.
        narrate();
        spon->setActive(true);
        spoff->setActive(false);
    } else if (btn == "web") {
        platform::browserOf(app()).open(contentUrl(app().settings(), app().settings().get("linkWebsite")));
    }
}

void hit::narrate() {
    if (aclips.empty()) return;
    // A bundle's scene names the clip it carries; the player needs it as a file.
    if (clip_.empty()) clip_ = clipFile(app(), scene().name(), aclips.front());
    if (clip_.empty()) return;
    myaudiosourse->setClip(clip_);
    // A touch always starts the clip from its beginning, even while it is still heard.
    myaudiosourse->stop();
    myaudiosourse->play();
}

}  // namespace shop
