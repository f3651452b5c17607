#pragma once
// The gesture kit's two-finger scale: while two fingers are down, the target's scale
// follows the change of the distance between them, uniformly, within the limits the scene
// sets ("PinchScale" with fields target, and values minScale, maxScale).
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
};

void registerGestureKit(BehaviourRegistry& r);

}  // namespace platform::input
