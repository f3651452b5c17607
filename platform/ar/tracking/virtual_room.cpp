#include "platform/ar/tracking/virtual_room.h"

#include <algorithm>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

namespace platform::ar {

namespace {

glm::vec3 srgb(float r, float g, float b) {
    auto lin = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    return {lin(r / 255), lin(g / 255), lin(b / 255)};
}

gfx::BackdropBox box(glm::vec3 min, glm::vec3 max, glm::vec3 color, int pattern) {
    gfx::BackdropBox b;
    b.transform = glm::translate(glm::mat4(1), (min + max) / 2.f) * glm::scale(glm::mat4(1), max - min);
    b.color = glm::vec4(color, 1);
    b.pattern = pattern;
    return b;
}

}  // namespace

VirtualRoom::VirtualRoom() {
    roomMin_ = {-2.5f, 0, -3.5f};
    roomMax_ = {2.5f, 2.7f, 2.5f};
    const float wall = 0.1f;
    // Floor of oak planks, plaster walls, a light ceiling.
    boxes_.push_back(box({roomMin_.x, -0.05f, roomMin_.z}, {roomMax_.x, 0, roomMax_.z}, srgb(176, 132, 92), 1));
    glm::vec3 plaster = srgb(232, 226, 214);
    boxes_.push_back(box({roomMin_.x, 0, roomMin_.z - wall}, {roomMax_.x, roomMax_.y, roomMin_.z}, plaster, 3));
    boxes_.push_back(box({roomMin_.x, 0, roomMax_.z}, {roomMax_.x, roomMax_.y, roomMax_.z + wall}, plaster, 3));
    boxes_.push_back(box({roomMin_.x - wall, 0, roomMin_.z}, {roomMin_.x, roomMax_.y, roomMax_.z}, srgb(222, 218, 206), 3));
    boxes_.push_back(box({roomMax_.x, 0, roomMin_.z}, {roomMax_.x + wall, roomMax_.y, roomMax_.z}, srgb(222, 218, 206), 3));
    boxes_.push_back(box({roomMin_.x, roomMax_.y, roomMin_.z}, {roomMax_.x, roomMax_.y + 0.05f, roomMax_.z}, srgb(245, 243, 238), 0));
    // A rug in front of the phone's starting place; it lies on the floor and belongs to it.
    boxes_.push_back(box({-1.1f, 0, -2.1f}, {0.9f, 0.002f, -0.7f}, srgb(150, 40, 38), 2));
    // A table to the right: its top is a surface of its own.
    glm::vec3 tMin{0.9f, 0, -2.9f}, tMax{2.1f, 0.75f, -2.2f};
    glm::vec3 wood = srgb(110, 72, 44);
    boxes_.push_back(box({tMin.x, 0.71f, tMin.z}, tMax, wood, 1));
    for (float x : {tMin.x, tMax.x - 0.06f})
        for (float z : {tMin.z, tMax.z - 0.06f}) boxes_.push_back(box({x, 0, z}, {x + 0.06f, 0.71f, z + 0.06f}, wood, 0));

    surfaces_.push_back({kFloor, 0, {roomMin_.x, roomMin_.z}, {roomMax_.x, roomMax_.z}});
    surfaces_.push_back({kTable, tMax.y, {tMin.x, tMin.z}, {tMax.x, tMax.z}});
    // The table as one block for what it hides: its top carries the table surface.
    solids_.push_back({tMin, tMax, kTable});
}

std::optional<RoomHit> VirtualRoom::cast(const gfx::Ray& r) const {
    // Inside the room the ray leaves through a wall, the floor or the ceiling.
    float exit = std::numeric_limits<float>::max();
    int exitAxis = -1;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(r.direction[a]) < 1e-8f) continue;
        float bound = r.direction[a] > 0 ? roomMax_[a] : roomMin_[a];
        float t = (bound - r.origin[a]) / r.direction[a];
        if (t >= 0 && t < exit) {
            exit = t;
            exitAxis = a;
        }
    }
    if (exitAxis < 0) return std::nullopt;
    RoomHit best{exit, r.origin + r.direction * exit, (exitAxis == 1 && r.direction.y < 0) ? kFloor : -1};
    for (auto& s : solids_) {
        auto t = gfx::rayBoxEntry(r, s.min, s.max);
        if (!t || *t >= best.distance) continue;
        glm::vec3 p = r.origin + r.direction * *t;
        best = {*t, p, std::abs(p.y - s.max.y) < 1e-4f ? s.surface : -1};
    }
    return best;
}

glm::vec3 VirtualRoom::clampInside(glm::vec3 p) const {
    const float margin = 0.15f;
    return glm::clamp(p, roomMin_ + glm::vec3(margin, 0.2f, margin), roomMax_ - glm::vec3(margin, 0.1f, margin));
}

}  // namespace platform::ar
