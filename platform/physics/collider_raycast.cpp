/*
 * Finds the nearest collider along a ray by walking the node tree from the scene's root, and
 * computes world-space boxes for single colliders. Boxes are tested in local space and spheres in
 * world space, yet both give distances in world units, so hits of either kind can be compared. One
 * running best hit is passed through the recursion.
 */
#include "platform/physics/collider_raycast.h"

#include <algorithm>
#include <limits>

#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace platform::physics {

namespace {

// Slab test in the box's own space; the distance comes back in world units.
std::optional<float> hitBox(const gfx::Collider& c, const glm::mat4& world, const gfx::Ray& ray) {
    glm::mat4 inv = glm::inverse(world);
    glm::vec3 o = glm::vec3(inv * glm::vec4(ray.origin, 1));
    glm::vec3 d = glm::vec3(inv * glm::vec4(ray.direction, 0));
    // d is the world unit direction carried into local space, so t is already in world units.
    return gfx::rayBoxEntry({o, d}, c.center - c.size / 2.f, c.center + c.size / 2.f);
}

// Solves t² + 2bt + cc = 0, which holds only for a unit-length ray direction. From (0,0,-5) along
// +z to a unit sphere at the origin: b = -5, cc = 24, disc = 1, so t = 4.
std::optional<float> hitSphere(const gfx::Collider& c, const glm::mat4& world, const gfx::Ray& ray) {
    glm::vec3 centre = glm::vec3(world * glm::vec4(c.center, 1));
    float scale = std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                            glm::length(glm::vec3(world[2]))});
    // A sphere stays a sphere under uneven scaling: the longest axis sets its radius, so scale
    // (1,3,1) triples it.
    float r = c.radius * scale;
    glm::vec3 oc = ray.origin - centre;
    float b = glm::dot(oc, ray.direction);
    float cc = glm::dot(oc, oc) - r * r;
    float disc = b * b - cc;
    if (disc < 0) return std::nullopt;
    float s = std::sqrt(disc);
    float t = -b - s;
    if (t < 0) t = -b + s;  // the ray starts inside the sphere
    if (t < 0) return std::nullopt;
    return t;
}

void collect(const Node& n, const gfx::Ray& ray, float maxDistance, std::optional<ColliderHit>& best) {
    // Returning here skips the whole subtree, so active children of an inactive node are not hit
    // either.
    if (!n.activeSelf()) return;
    for (auto& comp : n.components()) {
        auto* c = dynamic_cast<const gfx::Collider*>(comp.get());
        if (!c || !c->enabled) continue;
        glm::mat4 world = gfx::worldMatrix(n);
        auto t = c->shape == gfx::Collider::Shape::Box ? hitBox(*c, world, ray) : hitSphere(*c, world, ray);
        // The strict comparison keeps the first collider found on a tie, a parent before its
        // children. A hit at exactly maxDistance counts.
        if (t && *t <= maxDistance && (!best || *t < best->distance))
            best = ColliderHit{const_cast<Node*>(&n), ray.origin + ray.direction * *t, *t};
    }
    for (auto& ch : n.children()) collect(*ch, ray, maxDistance, best);
}

}  // namespace

std::optional<ColliderHit> raycast(const Scene& scene, const gfx::Ray& ray, float maxDistance) {
    std::optional<ColliderHit> best;
    collect(scene.root(), ray, maxDistance, best);
    return best;
}

std::optional<ColliderHit> raycastFromCamera(AppContext& app, Vec2 screenPoint, float maxDistance) {
    Scene* scene = app.scene();
    if (!scene) return std::nullopt;
    gfx::View3D* view = gfx::mainView(*scene);
    if (!view) return std::nullopt;
    return raycast(*scene, gfx::screenRay(*view, app.state().get<gfx::ScreenInfo>(), screenPoint), maxDistance);
}

Bounds worldBounds(const gfx::Collider& c) {
    glm::mat4 world = gfx::worldMatrix(c.node());
    // Starts inside out, so the first corner sets both min and max.
    Bounds b{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
    glm::vec3 half = c.shape == gfx::Collider::Shape::Box ? c.size / 2.f : glm::vec3(c.radius);
    for (int k = 0; k < 8; ++k) {
        // The three bits of k pick the signs: k = 5 gives +x, -y, +z. A sphere goes through as its
        // enclosing cube, so under rotation the result can be larger than the sphere itself.
        glm::vec3 corner = c.center + glm::vec3((k & 1) ? half.x : -half.x, (k & 2) ? half.y : -half.y,
                                                (k & 4) ? half.z : -half.z);
        glm::vec3 w = glm::vec3(world * glm::vec4(corner, 1));
        b.min = glm::min(b.min, w);
        b.max = glm::max(b.max, w);
    }
    return b;
}

}  // namespace platform::physics
