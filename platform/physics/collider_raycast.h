#pragma once
// Ray casts against the colliders of a scene (boxes and spheres on shown nodes).
#include <optional>

#include "platform/gfx/spatial.h"

namespace platform {
class AppContext;
class Node;
class Scene;
}  // namespace platform

namespace platform::physics {

struct ColliderHit {
    Node* node = nullptr;       // the collider's node
    glm::vec3 point{0};         // world space
    float distance = 0;         // metres along the ray
};

// The nearest collider the ray meets within `maxDistance`.
std::optional<ColliderHit> raycast(const Scene& scene, const gfx::Ray& ray, float maxDistance = 1000);
// From the main camera (the scene's first shown 3D view) through a frame pixel.
std::optional<ColliderHit> raycastFromCamera(AppContext& app, Vec2 screenPoint, float maxDistance = 1000);

// The collider's box in world space, axis-aligned around its transformed corners.
struct Bounds {
    glm::vec3 min{0}, max{0};
    glm::vec3 size() const { return max - min; }
};
Bounds worldBounds(const gfx::Collider& c);

}  // namespace platform::physics
