#pragma once
// The frame of a scene: its interface from the Cairo renderer and, when the scene holds a
// shown 3D view, that view composed beneath it in GL. Scenes without a view cost nothing
// extra; the GL context is made when the first view shows up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/bundle_models.h"
#include "platform/gfx/frame_grab.h"
#include "platform/gfx/spatial.h"
#include "platform/render/renderer.h"

namespace platform {
class Scene;
}

namespace platform::gfx {

class FrameComposer;

class SceneFrame {
public:
    explicit SceneFrame(render::Renderer& ui);
    ~SceneFrame();

    // Draws what changed; true when the frame's pixels did. `uiDrawn`: the renderer has
    // just drawn a new interface for this frame already.
    bool render(Scene& scene, bool uiDrawn = false);
    // The last frame has a 3D view in it (its pixels are then the composed ones).
    bool composed() const { return composedLast_; }

    // The last frame in the renderer's layout (ARGB32 rows, native endian).
    const std::uint8_t* pixels();
    int stride();
    int width() const;
    int height() const;
    bool writePng(const std::string& path);
    bool readRgb(RgbImage& out);

    FrameComposer* composer() { return composer_.get(); }
    // Composes every frame with `c`, a view or not (a GL window shows nothing else).
    void composeAlways(std::unique_ptr<FrameComposer> c);
    ScreenInfo screen() const;

private:
    render::Renderer& ui_;
    std::unique_ptr<FrameComposer> composer_;
    bool composerFailed_ = false;
    bool always_ = false;
    bool composedLast_ = false;
    bool readBack_ = false;
    std::vector<std::uint32_t> argb_;
    BundleModels bundleModels_;
    int pendingFirst_ = 0, pendingEnd_ = 0;  // interface rows repainted since the last compose
};

}  // namespace platform::gfx
