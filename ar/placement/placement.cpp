#include "ar/placement/placement.h"
#include "ar/placement/hit.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/gfx/spatial.h"
#include "platform/input/touches.h"
#include "platform/loop/app_context.h"
#include "platform/physics/collider_raycast.h"
#include "platform/scene/binder.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

namespace shop {

using platform::ar::PlaneHit;

namespace {

// The one hit list every tap placer of the app shares, reused frame after frame.
struct SharedHits {
    std::vector<PlaneHit> hits;
};

platform::gfx::Spatial& spatial(platform::Node& n) {
    if (auto* s = n.get<platform::gfx::Spatial>()) return *s;
    return n.add<platform::gfx::Spatial>();
}

}  // namespace

const platform::ar::PlaneRaycaster* planeRaycaster(const platform::Behaviour& b) {
    if (auto* own = b.node().get<platform::ar::TrackingSession>()) return own;
    return b.scene().find<platform::ar::TrackingSession>();
}

// Tap to place.

void ARTapPlacer::bind(platform::Binder& b) { b.field("model", model); }

void ARTapPlacer::awake() {
    RaycastManager = planeRaycaster(*this);
    // The frame loop runs at 60 frames a second already; nothing to raise here.
}

void ARTapPlacer::start() { test = false; }

void ARTapPlacer::update() {
    const auto& touches = platform::input::touches(app());
    if (touches.count() != 1 && touches.count() != 2) return;
    if (!RaycastManager) return;
    auto& hits = app().state().get<SharedHits>().hits;
    if (!RaycastManager->raycast(touches.get(0).position, hits, platform::ar::kInsideOutline)) return;
    const auto& pose = hits.front().pose;
    if (!test) {
        test = true;
        spdlog::info("r");
        model->setActive(true);
        platform::gfx::setWorldPose(*model, pose);
        return;
    }
    if (touches.count() == 2) platform::gfx::setWorldPose(*model, pose);  // one finger turns it instead
}

// The indicator that follows the centre of the screen.

void PlacementIndicator::start() {
    rayManager = planeRaycaster(*this);
    visual = node().child(0);
    if (visual) visual->setActive(false);
}

void PlacementIndicator::update() {
    if (!rayManager) return;
    const auto& screen = app().state().get<platform::gfx::ScreenInfo>();
    std::vector<PlaneHit> hits;  // a fresh list each frame
    rayManager->raycast({float(screen.width / 2), float(screen.height / 2)}, hits, platform::ar::kAnyHit);
    if (hits.empty()) return;  // stays where it was
    platform::gfx::setWorldPose(node(), hits.front().pose);
    if (visual && !visual->activeSelf()) visual->setActive(true);
}

// Placement at the indicator.

void ObjectSpawner::bind(platform::Binder& b) {
    b.field("FBX", FBX);
    b.field("help", help);
    b.action("Activate", [this] { Activate(); });
}

void ObjectSpawner::start() { placementIndicator = scene().find<PlacementIndicator>(); }

void ObjectSpawner::update() {
    const int count = platform::input::touches(app()).count();
    if (help->shown() || (count != 1 && count != 2)) return;
    if (!test) {
        test = true;
        FBX->setActive(true);
    } else if (count != 2) {
        return;
    }
    if (placementIndicator) platform::gfx::setWorldPose(*FBX, platform::gfx::worldPose(placementIndicator->node()));
}

void ObjectSpawner::Activate() {
    FBX->setActive(true);
    if (placementIndicator) platform::gfx::setWorldPose(*FBX, platform::gfx::worldPose(placementIndicator->node()));
}

// One-finger turning.

void transformmodel::bind(platform::Binder& b) { b.field("FBX", FBX); }

void transformmodel::update() {
    const auto& touches = platform::input::touches(app());
    if (touches.count() != 1) return;
    auto& s = spatial(*FBX);
    glm::vec3 e = s.eulerDegrees();
    e.y += touches.get(0).deltaPosition.x * -0.09f;
    s.setEulerDegrees(e);
}

// The size label.

void size::bind(platform::Binder& b) {
    b.field("settingobj", settingobj);
    b.field("FBX", FBX);
    b.field("cameraobjject", cameraobjject, platform::Binder::Optional);
    b.field("persentageobject", persentageobject);
    b.field("persentageobjecttxt", persentageobjecttxt);
    b.action("setonoroff", [this] { setonoroff(); });
    b.action("rescale", [this] { rescale(); });
    b.action("startcort", [this] { startcort(); });
}

void size::awake() {
    m_Collider = node().get<platform::gfx::Collider>();
    if (m_Collider) authoredColliderSize_ = m_Collider->size;
}

std::string size::label(float height) {
    // Halves go to the even neighbour. Rounded by hand rather than with nearbyint, which
    // follows the thread's rounding mode, so the label neither depends on that mode nor
    // changes it for whatever else runs on this thread.
    double x = double(height) * 100;
    double below = std::floor(x);
    double rest = x - below;
    long n = static_cast<long>(below);
    if (rest > 0.5 || (rest == 0.5 && n % 2 != 0)) ++n;
    return std::to_string(n) + "%";
}

void size::update() {
    if (platform::input::touches(app()).count() == 2) {
        persentageobject->setActive(true);
        // The label is part of the interface, which always faces the camera.
        if (!m_Collider) return;
        auto bounds = platform::physics::worldBounds(*m_Collider);
        glm::vec3 sz = bounds.size();
        m_Size[0] = sz.x, m_Size[1] = sz.y, m_Size[2] = sz.z;
        Newpos = sz.y;
        persentageobjecttxt->set(label(Newpos));
        return;
    }
    if (persentageobject->activeSelf()) persentageobject->setActive(false);
}

void size::setonoroff() { settingobj->setActive(!settingobj->activeSelf()); }

void size::rescale() {
    // Back to the collider as the scene authored it: a unit box would read a 0.3 m kit
    // as 100 % and swallow the touches meant for the spots around it.
    if (m_Collider) m_Collider->size = authoredColliderSize_;
    Newpos = 0;
    m_Size[0] = m_Size[1] = m_Size[2] = 0;
    persentageobjecttxt->set("");
    spatial(*FBX).scale = glm::vec3(1);
}

void size::startcort() { startTask("startcort", hideForAWhile()); }

platform::Task size::hideForAWhile() {
    FBX->setActive(false);
    co_await platform::seconds(5);
    FBX->setActive(true);
}

// Texture sets.

void material::bind(platform::Binder& b) {
    b.field("FBX", FBX);
    b.action("mat", [this] { mat(); });
    b.action("matnormal", [this] { matnormal(); });
}

void material::mat() { apply(false); }
void material::matnormal() { apply(true); }

void material::apply(bool normal) {
    struct Row {
        const char *material, *themed, *plain;
    };
    static constexpr Row rows[] = {
        {"gonbad", "gonbadte", "chobte"},         {"gonbadkenar", "chobtekenar", "chobtekenar"},
        {"divar", "divarte", "chobte"},           {"divarkenar", "divarte", "chobtekenar"},
        {"kaf", "kafte", "chobte"},               {"kafkenar", "kafte", "chobtekenar"},
        {"vasat", "vasatte", "chobte"},           {"vasatkenar", "vasatte", "chobtekenar"},
        {"sotoun", "sotounte", "chobte"},         {"sotounkenar", "sotounte", "chobtekenar"},
    };
    auto* model = FBX->getInChildren<platform::gfx::Model>();
    if (!model) return;
    for (auto& r : rows) model->setTexture(r.material, normal ? r.plain : r.themed);
}

// The colour-change flash.

void color::bind(platform::Binder& b) {
    b.field("im", im);
    b.field("Image", Image);
    b.value("dleybeforloadin", dleybeforloadin);
    b.action("change", [this] { change(); });
}

void color::fadeTo(float alpha, float seconds) {
    fadeFrom_ = float(Image->color.a) / 255.f;
    fadeTo_ = alpha;
    fadeSeconds_ = seconds;
    fadeElapsed_ = 0;
}

void color::change() {
    check = true;
    timeelpsd = 0;
    im->setActive(true);
    fadeTo(0, 0.7f);
}

void color::update() {
    float dt = static_cast<float>(app().time().deltaTime);
    if (fadeSeconds_ > 0) {
        fadeElapsed_ = std::min(fadeElapsed_ + dt, fadeSeconds_);
        float a = fadeFrom_ + (fadeTo_ - fadeFrom_) * (fadeElapsed_ / fadeSeconds_);
        auto c = Image->color;
        c.a = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.f, 1.f) * 255));
        Image->setColor(c);
        if (fadeElapsed_ >= fadeSeconds_) fadeSeconds_ = 0;
    }
    if (!check) return;
    timeelpsd += dt;
    if (timeelpsd > dleybeforloadin) {
        im->setActive(false);
        fadeTo(1, 0.7f);
        check = false;
    }
}

void registerPlacementBehaviours(platform::BehaviourRegistry& r) {
    r.add<ARTapPlacer>("ARTapPlacer");
    r.add<PlacementIndicator>("PlacementIndicator");
    r.add<ObjectSpawner>("ObjectSpawner");
    r.add<transformmodel>("transformmodel");
    r.add<size>("size");
    r.add<material>("material");
    r.add<color>("color");
    r.add<hit>("hit");
}

}  // namespace shop
