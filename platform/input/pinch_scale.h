#pragma once
// The gesture kit's two-finger scale: while two fingers are down, the target's scale
// follows the change of the distance between them, uniformly, within the limits the scene
// sets ("PinchScale" with fields target, and values minScale, maxScale). With `snapAt` set
// (the model's own size, 1), a scale within `snapBand` of it (a share of it) shows as it
// exactly; the fingers' own scale goes on underneath, so a pinch moves on out of the snap.
#include "platform/scene/behaviour.h"

namespace platform {
class BehaviourRegistry;
}

namespace platform::input {

class PinchScale : public Behaviour {
public:
    void bind(Binder& b) override;
    void update() override;

    Node* target = nullptr;
    float minScale = 0.1f;
    float maxScale = 3.0f;
    float snapAt = 0;        // 0: no snap
    float snapBand = 0.06f;

private:
    bool pinching_ = false;
    float raw_ = 1;  // the scale the fingers asked for in this pinch, before the snap
};

void registerGestureKit(BehaviourRegistry& r);

}  // namespace platform::input
