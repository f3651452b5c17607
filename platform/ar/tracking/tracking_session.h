#pragma once
// The simulated phone: its pose in the virtual room, the room drawn from that pose as the
// camera image, and the planes found as the camera looks around. Placed in a scene beside
// its 3D view ("ARTracking"); controllers find it with scene().find<TrackingSession>().
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/ar/tracking/virtual_room.h"
#include "platform/scene/behaviour.h"

namespace platform {
class BehaviourRegistry;
}

namespace platform::ar {

// Plane ray-cast hit kinds, a bit mask.
enum HitKind : unsigned {
    kInsideOutline = 1,  // inside a detected plane's outline
    kInsideBounds = 2,   // inside its bounding rectangle
    kInfinitePlane = 4,  // on its infinite extension
    kEstimated = 8,      // on a plane not yet detected, estimated from what was seen
    kAnyHit = 15,
};

struct PlaneHit {
    gfx::Pose pose;
    float distance = 0;
    unsigned kind = 0;
    int plane = -1;
};

struct TrackedPlane {
    int id = 0;
    float height = 0;
    bool detected = false;
    double scanSeconds = 0;                // time it has been in view
    std::set<std::pair<int, int>> cells;   // seen cells of kCell metres (X, Z)
    std::vector<glm::vec2> outline;        // convex, counter-clockwise, X/Z
    glm::vec2 boundsMin{0}, boundsMax{0};
};

// Where `ray` meets `plane`, as the most specific of the asked kinds the point satisfies.
std::optional<PlaneHit> hitPlane(const TrackedPlane& plane, const gfx::Ray& ray, unsigned kinds);
// Sets the outline (convex, any order of points) and its bounding rectangle.
void setOutline(TrackedPlane& plane, std::vector<glm::vec2> points);

// The ray-cast service controllers use: screen point (frame pixels from the top left)
// to plane hits of the asked kinds, nearest first. `hits` is cleared first and reused.
class PlaneRaycaster {
public:
    virtual ~PlaneRaycaster() = default;
    virtual bool raycast(Vec2 screenPoint, std::vector<PlaneHit>& hits, unsigned kinds = kAnyHit) const = 0;
};

class TrackingSession : public Behaviour, public PlaneRaycaster {
public:
    static constexpr float kCell = 0.1f;
    // Seen area and scan time a plane needs before it counts as detected.
    static constexpr std::size_t kMinCells = 12;
    static constexpr double kMinScanSeconds = 0.5;

    void bind(Binder& b) override;
    void awake() override;
    void update() override;

    // Sets the phone's pose: metres, and degrees (yaw 0 looks along -Z, negative pitch down).
    void setPose(glm::vec3 position, float yaw, float pitch);
    glm::vec3 position() const { return position_; }
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }

    bool raycast(Vec2 screenPoint, std::vector<PlaneHit>& hits, unsigned kinds = kAnyHit) const override;
    // The same for a ray in space.
    void raycastRay(const gfx::Ray& ray, std::vector<PlaneHit>& hits, unsigned kinds) const;

    const std::vector<TrackedPlane>& planes() const { return planes_; }
    // Scans one frame as if the camera had looked for `seconds` (tests drive this too).
    void scan(double seconds);
    // Walk and look speeds for the desktop controls.
    float walkSpeed = 1.2f;       // metres a second
    float lookDegreesPerPixel = 0.2f;

private:
    void applyCamera();

    VirtualRoom room_;
    gfx::View3D* view_ = nullptr;
    glm::vec3 position_{0, 1.4f, 0.6f};
    float yaw_ = 0, pitch_ = -35;
    std::vector<TrackedPlane> planes_;
};

void registerTracking(BehaviourRegistry& r);

}  // namespace platform::ar
