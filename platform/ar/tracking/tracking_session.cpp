/*
 * Moves a simulated phone through a virtual room and finds the room's horizontal surfaces by
 * looking at them. Each frame, update turns the walk input into a pose for the 3D view, and scan
 * casts a grid of rays from that view into the room. Cells hit on a surface collect in its plane
 * and widen its outline until the plane counts as detected. Ray casts from controllers read these
 * planes, not the room, so they find only planes that have been seen. awake has to run first,
 * since it finds the view and fills the plane list.
 */
#include "platform/ar/tracking/tracking_session.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ar/tracking/walk_input.h"
#include "platform/loop/app_context.h"
#include "platform/scene/binder.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace platform::ar {

namespace {

constexpr int kSamplesX = 9, kSamplesY = 16;
constexpr float kMaxSeeDistance = 4.5f;

// Positive when o, a, b turn counter-clockwise, zero when they lie on one line: (0,0), (1,0),
// (0,1) gives 1.
float cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Needs a counter-clockwise outline; a point on an edge gives 0 and counts as inside.
bool insideConvex(const std::vector<glm::vec2>& poly, glm::vec2 p) {
    if (poly.size() < 3) return false;
    for (std::size_t i = 0; i < poly.size(); ++i)
        if (cross(poly[i], poly[(i + 1) % poly.size()], p) < 0) return false;
    return true;
}

}  // namespace

void TrackingSession::bind(Binder& b) {
    b.value("walkSpeed", walkSpeed);
    b.value("lookDegreesPerPixel", lookDegreesPerPixel);
}

void TrackingSession::awake() {
    view_ = node().get<gfx::View3D>();
    if (!view_) view_ = gfx::mainView(scene());
    // One plane per surface in the room's order, because scan uses the surface number of a hit as
    // an index into planes_.
    for (auto& s : room_.surfaces()) {
        TrackedPlane p;
        p.id = s.id;
        p.height = s.height;
        planes_.push_back(std::move(p));
    }
    if (view_) {
        view_->live = true;  // the simulated camera runs every frame, as a phone's does
        view_->backdrop = room_.boxes();
        ++view_->backdropRevision;
    }
    applyCamera();
}

void TrackingSession::setPose(glm::vec3 position, float yaw, float pitch) {
    position_ = position;
    // Yaw wraps into -180..180, so 270 becomes -90.
    yaw_ = std::remainder(yaw, 360.f);
    pitch_ = std::clamp(pitch, -89.f, 89.f);
    applyCamera();
}

void TrackingSession::applyCamera() {
    if (!view_) return;
    view_->cameraPosition = position_;
    view_->yaw = yaw_;
    view_->pitch = pitch_;
}

void TrackingSession::update() {
    auto& walk = app().state().get<WalkInput>();
    float dt = static_cast<float>(app().time().unscaledDeltaTime);
    if (walk.forward != 0 || walk.right != 0 || walk.up != 0 || walk.lookX != 0 || walk.lookY != 0) {
        float y = glm::radians(yaw_);
        // Pitch is left out, so walking keeps its height: yaw 0 gives forward (0, 0, -1), yaw 90
        // gives (1, 0, 0).
        glm::vec3 fwd(std::sin(y), 0, -std::cos(y)), right(std::cos(y), 0, std::sin(y));
        glm::vec3 p = position_ + (fwd * walk.forward + right * walk.right + glm::vec3(0, walk.up, 0)) * walkSpeed * dt;
        setPose(room_.clampInside(p), yaw_ + walk.lookX * lookDegreesPerPixel, pitch_ - walk.lookY * lookDegreesPerPixel);
        // The drag is spent once applied; left in place it would turn the camera again. Held keys
        // stay as they are.
        walk.clearLook();
    }
    scan(app().time().unscaledDeltaTime);
}

void TrackingSession::scan(double seconds) {
    if (!view_) return;
    const auto& screen = app().state().get<gfx::ScreenInfo>();
    Rect vp = screen.viewport();
    // One flag per plane, so a plane hit by many rays in one scan still gains the time only once.
    std::vector<bool> seen(planes_.size(), false);
    std::vector<bool> grew(planes_.size(), false);
    for (int j = 0; j < kSamplesY; ++j)
        for (int i = 0; i < kSamplesX; ++i) {
            gfx::Ray ray = view_->rayThrough({(i + 0.5f) / kSamplesX * vp.w, (j + 0.5f) / kSamplesY * vp.h}, vp.w, vp.h);
            auto hit = room_.cast(ray);
            if (!hit || hit->surface < 0 || hit->distance > kMaxSeeDistance) continue;
            auto& plane = planes_[static_cast<std::size_t>(hit->surface)];
            seen[static_cast<std::size_t>(hit->surface)] = true;
            // floor keeps the cells on both sides of zero apart: x = -0.05 falls in cell -1, where
            // a plain cast would give 0.
            auto cell = std::make_pair(int(std::floor(hit->point.x / kCell)), int(std::floor(hit->point.z / kCell)));
            if (plane.cells.insert(cell).second) grew[static_cast<std::size_t>(hit->surface)] = true;
        }
    for (std::size_t k = 0; k < planes_.size(); ++k) {
        auto& p = planes_[k];
        if (seen[k]) p.scanSeconds += seconds;
        if (grew[k]) {
            // The corners of every seen cell span the outline.
            std::vector<glm::vec2> pts;
            pts.reserve(p.cells.size() * 4);
            for (auto [x, z] : p.cells)
                for (int dx = 0; dx < 2; ++dx)
                    for (int dz = 0; dz < 2; ++dz) pts.push_back({(x + dx) * kCell, (z + dz) * kCell});
            setOutline(p, std::move(pts));
        }
        // Area and time are both needed: 12 cells of 0.1 m a side (0.12 square metres) and half a
        // second in view.
        if (!p.detected && p.cells.size() >= kMinCells && p.scanSeconds >= kMinScanSeconds) p.detected = true;
    }
}

void setOutline(TrackedPlane& p, std::vector<glm::vec2> pts) {
    // The convex hull (monotone chain), counter-clockwise in (x, z).
    std::sort(pts.begin(), pts.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Neighbouring cells share corners. Computed from the same whole numbers they are exactly
    // equal, and sorting has put them side by side.
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    std::vector<glm::vec2> hull(2 * pts.size() + 1);
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The way back along the other side; t keeps the first pass's points from being popped. For
    // the corners of a unit square five points are written, the last repeating the first, and the
    // resize leaves four.
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k > 1 ? k - 1 : k);
    p.outline = std::move(hull);
    p.boundsMin = glm::vec2(std::numeric_limits<float>::max());
    p.boundsMax = glm::vec2(std::numeric_limits<float>::lowest());
    for (auto v : p.outline) {
        p.boundsMin = glm::min(p.boundsMin, v);
        p.boundsMax = glm::max(p.boundsMax, v);
    }
}

std::optional<PlaneHit> hitPlane(const TrackedPlane& p, const gfx::Ray& ray, unsigned kinds) {
    if (std::abs(ray.direction.y) < 1e-6f) return std::nullopt;
    float t = (p.height - ray.origin.y) / ray.direction.y;
    // Here the plane lies behind the ray's origin or passes through it.
    if (t <= 0) return std::nullopt;
    glm::vec3 at = ray.origin + ray.direction * t;
    glm::vec2 q(at.x, at.z);
    unsigned kind = 0;
    // A detected plane never answers as estimated; an undetected one answers only as that, once a
    // cell of it has been seen.
    if (p.detected) {
        bool inBounds = q.x >= p.boundsMin.x && q.x <= p.boundsMax.x && q.y >= p.boundsMin.y && q.y <= p.boundsMax.y;
        // Inside the outline is inside the rectangle is on the plane: the narrowest asked kind wins.
        if ((kinds & kInsideOutline) && inBounds && insideConvex(p.outline, q)) kind = kInsideOutline;
        else if ((kinds & kInsideBounds) && inBounds) kind = kInsideBounds;
        else if (kinds & kInfinitePlane) kind = kInfinitePlane;
    } else if ((kinds & kEstimated) && !p.cells.empty()) {
        kind = kEstimated;
    }
    if (!kind) return std::nullopt;
    return PlaneHit{{at, glm::quat(1, 0, 0, 0)}, t, kind, p.id};
}

// Each plane gives at most one hit and none hides another, so a ray through the table top can also
// report the floor below.
void TrackingSession::raycastRay(const gfx::Ray& ray, std::vector<PlaneHit>& hits, unsigned kinds) const {
    hits.clear();
    for (auto& p : planes_)
        if (auto h = hitPlane(p, ray, kinds)) hits.push_back(*h);
    std::sort(hits.begin(), hits.end(), [](const PlaneHit& a, const PlaneHit& b) { return a.distance < b.distance; });
}

bool TrackingSession::raycast(Vec2 screenPoint, std::vector<PlaneHit>& hits, unsigned kinds) const {
    // Cleared here too, so that a missing view leaves no hits from an earlier call.
    hits.clear();
    if (!view_) return false;
    raycastRay(gfx::screenRay(*view_, app().state().get<gfx::ScreenInfo>(), screenPoint), hits, kinds);
    return !hits.empty();
}

void registerTracking(BehaviourRegistry& r) { r.add<TrackingSession>("ARTracking"); }

}  // namespace platform::ar
