#pragma once
// The 3D side of a scene: where nodes sit in space, the models they show, their colliders,
// and the view that looks at them. All of it is plain data; the GL renderer reads it.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/component.h"
#include "platform/scene/geometry.h"

namespace platform {
class BehaviourRegistry;
class Node;
class Scene;
}  // namespace platform

namespace platform::gfx {

struct ModelData;

// A position and a rotation in metres, Y up.
struct Pose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
};

struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, -1};  // unit length
};

// Where the ray enters the axis-aligned box lo..hi (0 when it starts inside), in units of
// its direction's length; none when it misses.
std::optional<float> rayBoxEntry(const Ray& ray, glm::vec3 lo, glm::vec3 hi);

// A node's place in space relative to the nearest ancestor that has one.
struct Spatial : Component {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};

    // Euler angles in degrees (x, y, z): yaw y about the vertical, then pitch x, then roll z.
    glm::vec3 eulerDegrees() const;
    void setEulerDegrees(glm::vec3 degrees);
    glm::mat4 local() const;
};

// The product of the Spatial transforms from the root down to `n` (identity without any).
glm::mat4 worldMatrix(const Node& n);
// Gives `n` the world position and rotation of `pose`, keeping its own scale.
void setWorldPose(Node& n, const Pose& pose);
Pose worldPose(const Node& n);

// A glTF model drawn at its node's place.
struct Model : Component {
    std::string file;                       // as named in the scene file
    std::shared_ptr<const ModelData> data;  // null when the file could not be read
    bool castsShadow = true;
    // Material name → image name (an image the model carries) for the colour texture.
    std::map<std::string, std::string> textures;
    // Material name → colour multiplier (linear RGBA), over the material's own factor.
    std::map<std::string, glm::vec4> tints;

    void setTexture(const std::string& material, const std::string& image) { textures[material] = image; }
    void setTint(const std::string& material, glm::vec4 rgba) { tints[material] = rgba; }
    std::vector<std::string> materialNames() const;
    std::vector<std::string> imageNames() const;
};

// A box or a sphere in its node's space, for physics ray casts.
struct Collider : Component {
    enum class Shape { Box, Sphere };
    Shape shape = Shape::Box;
    glm::vec3 center{0};
    glm::vec3 size{1};   // box edges
    float radius = 0.5f; // sphere
    bool enabled = true;
};

// A textured box of the backdrop (the simulated room): a unit cube placed by `transform`.
struct BackdropBox {
    glm::mat4 transform{1};
    glm::vec4 color{1};  // linear RGB
    int pattern = 0;     // 0 plain, 1 wooden planks, 2 rug stripes, 3 plaster
};

// What the AR view marks on found surfaces, drawn in the camera image so models stand in
// front of them: each found plane's outline (convex, world points at its height) as a faint
// grid, and the reticle, a ring lying where a tap would place.
struct SurfaceMarks {
    std::vector<std::vector<glm::vec3>> grids;
    std::optional<Pose> reticle;
    bool empty() const { return grids.empty() && !reticle; }
};

// The scene's camera: it shows every shown model of the scene. The view fills the screen
// behind the interface, which is drawn over it.
struct View3D : Component {
    glm::vec3 cameraPosition{0, 1.4f, 1.5f};
    float yaw = 0;      // degrees; 0 looks along -Z, 90 along +X
    float pitch = 0;    // degrees; negative looks down
    float fovY = 60;    // degrees, vertical
    float nearPlane = 0.03f, farPlane = 60;
    glm::vec4 clearColor{0.78f, 0.84f, 0.9f, 1};  // linear RGB
    glm::vec3 sunDirection = glm::normalize(glm::vec3(-0.45f, -0.8f, -0.4f));  // light travels along it
    std::vector<BackdropBox> backdrop;
    std::uint64_t backdropRevision = 0;  // bump after changing `backdrop`
    SurfaceMarks marks;
    int samples = 4;
    // The camera image is live (an AR camera): the scene wants every frame, as a phone's
    // camera delivers one each frame, not only when something changed.
    bool live = false;
    float cameraScale = 0.5f;  // the camera image's resolution against the view's

    glm::quat cameraRotation() const;
    glm::mat4 viewMatrix() const;
    glm::mat4 projection(float aspect) const;
    // The ray from the camera through a point of a viewport of w x h pixels (y down).
    Ray rayThrough(Vec2 pixel, float w, float h) const;

    // Views alive in the process. With none, finding the main view needs no walk of the
    // tree: the frame asks on every turn, and most screens have no 3D view.
    static int alive() { return Alive::count.load(std::memory_order_relaxed); }

private:
    struct Alive {
        Alive() { ++count; }
        Alive(const Alive&) { ++count; }
        Alive& operator=(const Alive&) { return *this; }
        ~Alive() { --count; }
        static inline std::atomic<int> count{0};
    };
    Alive alive_;
};

// The output frame in pixels and where the 3D view lands in it (the canvas letterbox).
struct ScreenInfo {
    int width = 1440, height = 2560;
    Rect viewport() const;
    // Canvas coordinates (1440 x 2560 space) to frame pixels and back.
    Vec2 toPixels(Vec2 canvas) const;
    Vec2 toCanvas(Vec2 pixel) const;
};

// The scene's first shown 3D view, or null.
View3D* mainView(const Scene& scene);
// The scene's main view shows a live camera image: a loop that sleeps when nothing changed
// should keep running frames for this scene.
bool wantsEveryFrame(const Scene& scene);
// The camera ray through a frame pixel.
Ray screenRay(const View3D& view, const ScreenInfo& screen, Vec2 pixel);

// Scene-file keys "transform3d", "model", "collider" and "view3d".
void registerSpatialComponents(BehaviourRegistry& r);

}  // namespace platform::gfx
