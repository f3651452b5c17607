/*
 * Turns the transforms stored on nodes into world matrices and poses, maps between canvas, frame
 * pixels and camera rays, and fills the 3D components from scene JSON. World placement is not
 * cached: worldMatrix() walks up the parents on each call, and worldPose() and setWorldPose()
 * build on it. A frame pixel becomes a ray by way of the letterbox viewport and the View3D camera,
 * and rayBoxEntry() can test such a ray against a box.
 */
#include "platform/gfx/spatial.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "platform/gfx/model_data.h"
#include "platform/render/renderer.h"
#include "platform/scene/node.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace platform::gfx {

namespace {

// A single number fills all three axes, so 2 means (2, 2, 2). Another type or a wrong length
// quietly gives the fallback, while a three-element array holding a non-number throws.
glm::vec3 vec3(const nlohmann::json& j, glm::vec3 fallback) {
    if (j.is_number()) return glm::vec3(j.get<float>());
    if (!j.is_array() || j.size() != 3) return fallback;
    for (auto& e : j)
        if (!e.is_number()) throw std::runtime_error("expected three numbers");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

glm::vec3 vec3At(const nlohmann::json& obj, const char* key, glm::vec3 fallback) {
    auto it = obj.find(key);
    return it == obj.end() ? fallback : vec3(*it, fallback);
}

float numAt(const nlohmann::json& obj, const char* key, float fallback) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_number() ? it->get<float>() : fallback;
}

Spatial& spatialOf(Node& n) {
    if (auto* s = n.get<Spatial>()) return *s;
    return n.add<Spatial>();
}

}  // namespace

glm::vec3 Spatial::eulerDegrees() const {
    float y = 0, x = 0, z = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(rotation), y, x, z);
    return glm::degrees(glm::vec3(x, y, z));
}

void Spatial::setEulerDegrees(glm::vec3 d) {
    glm::vec3 r = glm::radians(d);
    // Yaw about Y, then pitch about X, then roll about Z: changing one angle leaves the others.
    rotation = glm::normalize(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

glm::mat4 Spatial::local() const {
    return glm::translate(glm::mat4(1), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1), scale);
}

// Each ancestor's matrix goes on the left, so the node's own transform acts on a point first and
// the topmost one last. Nodes without a Spatial are skipped.
glm::mat4 worldMatrix(const Node& n) {
    glm::mat4 m(1);
    for (const Node* p = &n; p; p = p->parent())
        if (auto* s = p->get<Spatial>()) m = s->local() * m;
    return m;
}

Pose worldPose(const Node& n) {
    glm::mat4 m = worldMatrix(n);
    Pose p;
    p.position = glm::vec3(m[3]);
    glm::mat3 r(m);
    // The columns carry the scale as their lengths; they are made unit length because quat_cast
    // expects a pure rotation.
    for (int i = 0; i < 3; ++i) r[i] = glm::normalize(r[i]);
    p.rotation = glm::quat_cast(r);
    return p;
}

// Converts the world pose into the parent's space. With an unrotated parent at (1, 0, 0) scaled by
// 2, a world position of (3, 0, 0) is stored as (1, 0, 0). The rotation is taken against the
// parent's axes with their scale removed. A node without a Spatial gets one.
void setWorldPose(Node& n, const Pose& pose) {
    Spatial& s = spatialOf(n);
    glm::mat4 parent = n.parent() ? worldMatrix(*n.parent()) : glm::mat4(1);
    glm::mat4 inv = glm::inverse(parent);
    s.position = glm::vec3(inv * glm::vec4(pose.position, 1));
    glm::mat3 pr(parent);
    for (int i = 0; i < 3; ++i) pr[i] = glm::normalize(pr[i]);
    s.rotation = glm::normalize(glm::inverse(glm::quat_cast(pr)) * pose.rotation);
}

std::vector<std::string> Model::materialNames() const {
    std::vector<std::string> out;
    if (data)
        for (auto& m : data->materials) out.push_back(m.name);
    return out;
}

std::vector<std::string> Model::imageNames() const {
    std::vector<std::string> out;
    if (data)
        for (auto& i : data->images) out.push_back(i.name);
    return out;
}

// Pitch acts first, about the camera's own X axis, then yaw about the vertical. Yaw is negated
// because a positive turn about Y would swing -Z towards -X, while yaw 90 has to look along +X.
glm::quat View3D::cameraRotation() const {
    return glm::angleAxis(glm::radians(-yaw), glm::vec3(0, 1, 0)) * glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
}

glm::mat4 View3D::viewMatrix() const {
    glm::mat4 camera = glm::translate(glm::mat4(1), cameraPosition) * glm::mat4_cast(cameraRotation());
    return glm::inverse(camera);
}

glm::mat4 View3D::projection(float aspect) const {
    return glm::perspective(glm::radians(fovY), aspect, nearPlane, farPlane);
}

// Narrows t0..t1 to the stretch where the ray lies between both faces on each axis. For a box from
// -1 to 1 on each axis and a ray from (0, 0, 5) along -Z, the z axis gives 4 to 6, so 4 is
// returned. Starting t0 at 0 rejects boxes behind the origin.
std::optional<float> rayBoxEntry(const Ray& ray, glm::vec3 lo, glm::vec3 hi) {
    float t0 = 0, t1 = std::numeric_limits<float>::max();
    for (int a = 0; a < 3; ++a) {
        // A ray almost parallel to these two faces is treated as not crossing them, so its origin
        // alone decides and no division by a near-zero component happens.
        if (std::abs(ray.direction[a]) < 1e-12f) {
            if (ray.origin[a] < lo[a] || ray.origin[a] > hi[a]) return std::nullopt;
            continue;
        }
        float n = (lo[a] - ray.origin[a]) / ray.direction[a], f = (hi[a] - ray.origin[a]) / ray.direction[a];
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
        if (t0 > t1) return std::nullopt;
    }
    return t0;
}

// At the viewport's centre both ndc values are 0 and the ray runs straight ahead. With fovY 60,
// the middle of the top edge gives ndcY 1 and t about 0.577, a ray 30 degrees above the view axis.
Ray View3D::rayThrough(Vec2 px, float w, float h) const {
    float ndcX = 2 * px.x / w - 1, ndcY = 1 - 2 * px.y / h;
    float t = std::tan(glm::radians(fovY) / 2);
    glm::vec3 dirCam = glm::normalize(glm::vec3(ndcX * t * (w / h), ndcY * t, -1));
    return {cameraPosition, glm::normalize(cameraRotation() * dirCam)};
}

// The 3D view lies under the interface, so it shares the renderer's letterbox.
Rect ScreenInfo::viewport() const { return render::letterbox(width, height); }

Vec2 ScreenInfo::toPixels(Vec2 c) const {
    Rect v = viewport();
    return {v.x + c.x * v.w / render::kCanvas.w, v.y + c.y * v.h / render::kCanvas.h};
}

Vec2 ScreenInfo::toCanvas(Vec2 p) const {
    Rect v = viewport();
    return {(p.x - v.x) * render::kCanvas.w / v.w, (p.y - v.y) * render::kCanvas.h / v.h};
}

View3D* mainView(const Scene& scene) {
    if (View3D::alive() == 0) return nullptr;
    // Depth first, in scene order: the first shown view is the main camera.
    std::vector<const Node*> stack{&scene.root()};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        // An inactive node takes its whole subtree out of the search, as its children are not
        // pushed.
        if (!n->activeSelf()) continue;
        if (auto* v = n->get<View3D>()) return v;
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

bool wantsEveryFrame(const Scene& scene) {
    const View3D* v = mainView(scene);
    return v && v->live && v->node().shown();
}

Ray screenRay(const View3D& view, const ScreenInfo& screen, Vec2 pixel) {
    Rect v = screen.viewport();
    return view.rayThrough({pixel.x - v.x, pixel.y - v.y}, v.w, v.h);
}

void registerSpatialComponents(BehaviourRegistry& r) {
    r.addComponent("transform3d", [](Node& n, const nlohmann::json& j, const std::filesystem::path&) {
        if (!j.is_object()) throw std::runtime_error("expected an object");
        Spatial& s = spatialOf(n);
        s.position = vec3At(j, "position", s.position);
        if (j.contains("rotation")) s.setEulerDegrees(vec3At(j, "rotation", glm::vec3(0)));
        s.scale = vec3At(j, "scale", s.scale);
    });
    r.addComponent("model", [](Node& n, const nlohmann::json& j, const std::filesystem::path& assets) {
        if (!j.is_object() || !j.contains("file") || !j["file"].is_string())
            throw std::runtime_error("needs \"file\"");
        spatialOf(n);
        auto& m = n.add<Model>();
        m.file = j["file"].get<std::string>();
        if (m.file.find("..") != std::string::npos) throw std::runtime_error("model path leaves the assets folder");
        m.castsShadow = !j.contains("shadow") || j["shadow"].get<bool>();
        std::string error;
        std::filesystem::path p(m.file);
        m.data = loadModel(p.is_absolute() ? p : assets / p, error);
        // A failed load logs a warning and leaves data null, whereas a missing file key throws
        // above.
        if (!m.data) spdlog::warn("model {} could not be loaded: {}", m.file, error);
    });
    r.addComponent("collider", [](Node& n, const nlohmann::json& j, const std::filesystem::path&) {
        if (!j.is_object()) throw std::runtime_error("expected an object");
        auto& c = n.add<Collider>();
        // A sphere key takes precedence over box; if its value is not a number, the radius becomes
        // 0.5.
        if (j.contains("sphere")) {
            c.shape = Collider::Shape::Sphere;
            c.radius = numAt(j, "sphere", 0.5f);
        } else {
            c.shape = Collider::Shape::Box;
            c.size = vec3At(j, "box", glm::vec3(1));
        }
        c.center = vec3At(j, "center", glm::vec3(0));
        // A collider that only measures (the size label's) stays out of the ray casts.
        if (j.contains("enabled") && j["enabled"].is_boolean()) c.enabled = j["enabled"].get<bool>();
    });
    r.addComponent("view3d", [](Node& n, const nlohmann::json& j, const std::filesystem::path&) {
        if (!j.is_object()) throw std::runtime_error("expected an object");
        auto& v = n.add<View3D>();
        v.cameraPosition = vec3At(j, "camera", v.cameraPosition);
        v.yaw = numAt(j, "yaw", v.yaw);
        v.pitch = numAt(j, "pitch", v.pitch);
        v.fovY = std::clamp(numAt(j, "fov", v.fovY), 10.f, 120.f);
        // The fraction is cut before clamping: 4.9 becomes 4, 0 becomes 1 and 16 becomes 8.
        v.samples = std::clamp(static_cast<int>(numAt(j, "samples", 4)), 1, 8);
        v.cameraScale = std::clamp(numAt(j, "cameraScale", v.cameraScale), 0.1f, 1.f);
    });
}

}  // namespace platform::gfx
