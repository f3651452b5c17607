/*
 * Scales a target node by the movement of two fingers. Each update multiplies a running scale by
 * the ratio of the fingers' distance now to their distance before this frame's movement. The shown
 * scale is derived from that running one and may snap.
 */
#include "platform/input/pinch_scale.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/spatial.h"
#include "platform/input/touches.h"
#include "platform/scene/binder.h"
#include "platform/scene/registry.h"

namespace platform::input {

namespace {
float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

void PinchScale::bind(Binder& b) {
    b.field("target", target);
    b.value("minScale", minScale);
    b.value("maxScale", maxScale);
    b.value("snapAt", snapAt);
    b.value("snapBand", snapBand);
}

void PinchScale::update() {
    const Touches& t = touches(app());
    if (t.count() != 2 || !target) {
        pinching_ = false;
        return;
    }
    const Touch& a = t.get(0);
    const Touch& b = t.get(1);
    float now = distance(a.position, b.position);
    float before = distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
    if (before < 1 || now < 1) return;
    auto* s = target->get<gfx::Spatial>();
    if (!s) s = &target->add<gfx::Spatial>();
    // A new pinch starts from the target's present size, so it does not jump.
    if (!pinching_) raw_ = s->scale.x;
    pinching_ = true;
    raw_ = std::clamp(raw_ * now / before, minScale, maxScale);
    // With snapAt 1 and snapBand 0.06, a raw_ of 1.05 shows as 1, while 1.08 shows as 1.08.
    float scale = snapAt > 0 && std::abs(raw_ - snapAt) <= snapAt * snapBand ? snapAt : raw_;
    s->scale = glm::vec3(scale);
}

void registerGestureKit(BehaviourRegistry& r) { r.add<PinchScale>("PinchScale"); }

}  // namespace platform::input
