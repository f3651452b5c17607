#pragma once
// The AR scene's controllers: placing the model on a plane by tap or by the placement
// indicator, moving and turning it with the fingers, the size label, texture sets and the
// colour flash.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ar/tracking/tracking_session.h"
#include "platform/input/touches.h"
#include "platform/scene/behaviour.h"

namespace platform {
struct Image;
struct Text;
namespace gfx {
struct Collider;
}
}  // namespace platform

namespace shop {

// The plane ray-cast service of a scene: on the behaviour's own node, else the scene's.
const platform::ar::PlaneRaycaster* planeRaycaster(const platform::Behaviour& b);

class ARTapPlacer : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void awake() override;
    void start() override;
    void update() override;

    const platform::ar::PlaneRaycaster* RaycastManager = nullptr;
    platform::Node* model = nullptr;
    bool test = false;
};

class PlacementIndicator : public platform::Behaviour {
public:
    void start() override;
    void update() override;

    const platform::ar::PlaneRaycaster* rayManager = nullptr;
    platform::Node* visual = nullptr;
};

class ObjectSpawner : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;
    void Activate();

    platform::Node* FBX = nullptr;
    platform::Node* help = nullptr;
    PlacementIndicator* placementIndicator = nullptr;
    bool test = false;
};

// Handles the placed model: one finger drags it along the plane it stands on, two
// fingers twisting turn it about the vertical (PinchScale sizes it meanwhile).
class transformmodel : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void update() override;
    platform::Node* FBX = nullptr;

    static constexpr float kMaxDragDistance = 8;  // metres from the camera
    static constexpr float kMinTwistSpan = 40;    // pixels between the fingers

private:
    void drag(const platform::input::Touch& finger);
    void twist(const platform::input::Touch& a, const platform::input::Touch& b);
};

class size : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void awake() override;
    void update() override;
    void setonoroff();
    void rescale();
    void startcort();
    platform::Task hideForAWhile();
    // Height × 100, halves to the even neighbour, then "%".
    static std::string label(float height);
    // A size in metres as the product page writes one: whole centimetres in Persian
    // digits, width × depth × height.
    static std::string centimetres(glm::vec3 metres);
    // The shown model's own size times its scale, once its model is loaded.
    std::optional<glm::vec3> modelSize() const;

    platform::Text* sizetxt = nullptr;  // the true size beside the percentage, optional

    platform::Node* settingobj = nullptr;
    float Newpos = 0;
    float m_Size[3] = {0, 0, 0};
    platform::Node* FBX = nullptr;
    platform::Node* cameraobjject = nullptr;
    platform::gfx::Collider* m_Collider = nullptr;
    platform::Node* persentageobject = nullptr;
    platform::Text* persentageobjecttxt = nullptr;

private:
    glm::vec3 authoredColliderSize_{1};
};

class material : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void mat();
    void matnormal();
    platform::Node* FBX = nullptr;

private:
    void apply(bool normal);
};

class color : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void update() override;
    void change();

    float dleybeforloadin = 0.7f;
    float timeelpsd = 0;
    bool check = false;
    platform::Node* im = nullptr;
    platform::Image* Image = nullptr;

private:
    void fadeTo(float alpha, float seconds);
    float fadeFrom_ = 1, fadeTo_ = 1, fadeSeconds_ = 0, fadeElapsed_ = 0;
};

void registerPlacementBehaviours(platform::BehaviourRegistry& r);

}  // namespace shop
