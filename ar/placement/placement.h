#pragma once
// The AR scene's controllers: placing the model on a plane by tap or by the placement
// indicator, turning it with one finger, the size label, texture sets and the colour flash.
#include <string>
#include <vector>

#include "platform/ar/tracking/tracking_session.h"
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

class transformmodel : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void update() override;
    platform::Node* FBX = nullptr;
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
