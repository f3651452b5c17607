#pragma once
// The room the simulated phone stands in: a floor with a rug, four walls, a table, and
// daylight from one side. Metres, Y up, the floor at Y = 0 around the origin.
#include <optional>
#include <vector>

#include "platform/gfx/spatial.h"

namespace platform::ar {

// A horizontal surface that tracking can find: a rectangle at a height.
struct RoomSurface {
    int id = 0;
    float height = 0;
    glm::vec2 min{0}, max{0};  // X and Z extent
};

struct RoomHit {
    float distance = 0;
    glm::vec3 point{0};
    int surface = -1;  // the RoomSurface hit, or -1 for a wall or the table's side
};

class VirtualRoom {
public:
    VirtualRoom();
    const std::vector<gfx::BackdropBox>& boxes() const { return boxes_; }
    const std::vector<RoomSurface>& surfaces() const { return surfaces_; }
    // The nearest thing the ray meets inside the room.
    std::optional<RoomHit> cast(const gfx::Ray& ray) const;
    // Keeps a point inside the walls, a little away from them.
    glm::vec3 clampInside(glm::vec3 p) const;

    static constexpr int kFloor = 0, kTable = 1;

private:
    std::vector<gfx::BackdropBox> boxes_;
    std::vector<RoomSurface> surfaces_;
    struct Solid {
        glm::vec3 min, max;
        int surface;  // the surface on its top face, or -1
    };
    std::vector<Solid> solids_;
    glm::vec3 roomMin_, roomMax_;
};

}  // namespace platform::ar
