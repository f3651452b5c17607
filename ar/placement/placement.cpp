#include "ar/placement/placement.h"
#include "ar/placement/coaching.h"
#include "ar/placement/hit.h"

#include <cmath>
#include <optional>

#include <spdlog/spdlog.h>

#include "platform/gfx/model_data.h"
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

// Adds the component when the node has none, so callers can use the reference without a check.
platform::gfx::Spatial& spatial(platform::Node& n) {
    if (auto* s = n.get<platform::gfx::Spatial>()) return *s;
    return n.add<platform::gfx::Spatial>();
}

}  // namespace

// Returns null when neither the node nor the scene has a tracking session; both callers keep the
// pointer and test it before each cast.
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
    if (!RaycastManager || test) return;
    auto& hits = app().state().get<SharedHits>().hits;
    if (!RaycastManager->raycast(touches.get(0).position, hits, platform::ar::kInsideOutline)) return;
    const auto& pose = hits.front().pose;
    test = true;
    spdlog::info("r");
    model->setActive(true);
    platform::gfx::setWorldPose(*model, pose);
    // Once it stands, fingers handle it (transformmodel, PinchScale): a pinch or a twist
    // must not bring it back under the first finger nor undo the turn it was given.
}

// The indicator that follows the centre of the screen.

void PlacementIndicator::start() {
    rayManager = planeRaycaster(*this);
    visual = node().child(0);
    if (visual) visual->setActive(false);
}

// The visual stays hidden until the first hit. After that it remains visible, and when the centre
// ray finds nothing the node keeps its last pose.
void PlacementIndicator::update() {
    if (!rayManager) return;
    const auto& screen = app().state().get<platform::gfx::ScreenInfo>();
    std::vector<PlaneHit> hits;  // a fresh list each frame
    // The halves are whole-number divisions, so a width of 1081 aims at 540.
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
    // Placed once; after that the fingers drag, twist and pinch it where it stands.
    if (test || help->shown() || (count != 1 && count != 2)) return;
    test = true;
    FBX->setActive(true);
    if (placementIndicator) platform::gfx::setWorldPose(*FBX, platform::gfx::worldPose(placementIndicator->node()));
}

// Places the model at once without a touch. It leaves test alone, so the next touch can still
// count as the first one.
void ObjectSpawner::Activate() {
    FBX->setActive(true);
    if (placementIndicator) platform::gfx::setWorldPose(*FBX, platform::gfx::worldPose(placementIndicator->node()));
}

// One-finger turning.

void transformmodel::bind(platform::Binder& b) { b.field("FBX", FBX); }

void transformmodel::update() {
    if (!FBX->activeSelf()) return;  // nothing stands yet
    const auto& touches = platform::input::touches(app());
    if (touches.count() == 1) drag(touches.get(0));
    else if (touches.count() == 2) twist(touches.get(0), touches.get(1));
}

void transformmodel::drag(const platform::input::Touch& finger) {
    if (finger.deltaPosition.x == 0 && finger.deltaPosition.y == 0) return;
    auto* view = platform::gfx::mainView(scene());
    if (!view) return;
    const auto& screen = app().state().get<platform::gfx::ScreenInfo>();
    platform::gfx::Pose pose = platform::gfx::worldPose(*FBX);
    // Where the finger was and is on the model's own plane: the model moves by the
    // difference, so the spot it was grabbed at stays under the finger.
    auto onPlane = [&](platform::Vec2 px) -> std::optional<glm::vec3> {
        auto ray = platform::gfx::screenRay(*view, screen, px);
        if (std::abs(ray.direction.y) < 1e-4f) return std::nullopt;
        float t = (pose.position.y - ray.origin.y) / ray.direction.y;
        if (t <= 0 || t > kMaxDragDistance) return std::nullopt;  // above the horizon, or too far to place
        return ray.origin + ray.direction * t;
    };
    auto now = onPlane(finger.position);
    auto before = onPlane(finger.position - finger.deltaPosition);
    if (!now || !before) return;
    pose.position += *now - *before;
    platform::gfx::setWorldPose(*FBX, pose);
}

void transformmodel::twist(const platform::input::Touch& a, const platform::input::Touch& b) {
    auto angle = [](platform::Vec2 p, platform::Vec2 q) { return std::atan2(q.y - p.y, q.x - p.x); };
    platform::Vec2 d = b.position - a.position;
    if (std::hypot(d.x, d.y) < kMinTwistSpan) return;  // fingers too close to tell a turn
    float turn = angle(a.position, b.position) - angle(a.position - a.deltaPosition, b.position - b.deltaPosition);
    turn = std::remainder(turn, 2 * float(M_PI));
    if (turn == 0) return;
    // Screen y points down: fingers turning clockwise on the screen turn the model
    // clockwise seen from above, a negative turn about the vertical.
    auto& s = spatial(*FBX);
    glm::vec3 e = s.eulerDegrees();
    e.y -= glm::degrees(turn);
    s.setEulerDegrees(e);
}

// The size label.

void size::bind(platform::Binder& b) {
    b.field("settingobj", settingobj);
    b.field("FBX", FBX);
    b.field("cameraobjject", cameraobjject, platform::Binder::Optional);
    b.field("persentageobject", persentageobject);
    b.field("persentageobjecttxt", persentageobjecttxt);
    b.field("sizetxt", sizetxt, platform::Binder::Optional);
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
        if (sizetxt) {
            if (auto metres = modelSize()) sizetxt->set(centimetres(*metres));
        }
        return;
    }
    if (persentageobject->activeSelf()) persentageobject->setActive(false);
}

std::string size::centimetres(glm::vec3 metres) {
    static const char* digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    auto persian = [](float m) {
        std::string out;
        for (char c : std::to_string(std::lround(std::max(0.f, m) * 100))) out += digits[c - '0'];
        return out;
    };
    // As the product page writes it: width × depth × height.
    return persian(metres.x) + "×" + persian(metres.z) + "×" + persian(metres.y) + " سانتی‌متر";
}

std::optional<glm::vec3> size::modelSize() const {
    auto* model = FBX->getInChildren<platform::gfx::Model>();
    if (!model || !model->data) return std::nullopt;
    const glm::mat4 world = platform::gfx::worldMatrix(model->node());
    const glm::vec3 scale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])), glm::length(glm::vec3(world[2])));
    return (model->data->boundsMax - model->data->boundsMin) * scale;
}

void size::setonoroff() { settingobj->setActive(!settingobj->activeSelf()); }

void size::rescale() {
    // Back to the collider as the scene authored it. The AR scenes author a unit box that
    // only measures (kept out of the ray casts), so the label reads 100 % at the kit's own
    // size both before and after a reset.
    if (m_Collider) m_Collider->size = authoredColliderSize_;
    Newpos = 0;
    m_Size[0] = m_Size[1] = m_Size[2] = 0;
    persentageobjecttxt->set("");
    if (sizetxt) sizetxt->set("");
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

// Each row names a material and its texture in either set: "kaf" gets "kafte" from mat and
// "chobte" from matnormal. "gonbadkenar" has the same texture in both.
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

// Starts from the image's present alpha, scaled from 0..255 to 0..1, so a fade begun in the middle
// of another continues without a jump.
void color::fadeTo(float alpha, float seconds) {
    fadeFrom_ = float(Image->color.a) / 255.f;
    fadeTo_ = alpha;
    fadeSeconds_ = seconds;
    fadeElapsed_ = 0;
}

// Calling this again during a flash restarts the delay from zero.
void color::change() {
    check = true;
    timeelpsd = 0;
    im->setActive(true);
    fadeTo(0, 0.7f);
}

void color::update() {
    float dt = static_cast<float>(app().time().deltaTime);
    // A positive fadeSeconds_ marks a running fade and also keeps the division below from dividing
    // by zero. Halfway from 1 to 0 the alpha is 0.5, stored as 128. The elapsed time is capped, so
    // the last step lands exactly on the target.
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
    // When the delay has passed, im is hidden and the alpha starts back to 1. The fade step above
    // has already run, so this new fade first advances in the next frame.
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
    r.add<ARCoaching>("ARCoaching");
}

}  // namespace shop
