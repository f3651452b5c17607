#pragma once
// Draws a View3D: the backdrop as the camera image, a soft shadow under each model, and the
// models, lit by the sun and the sky, into a texture of the view's size (sRGB-encoded RGBA8).
// The backdrop stands for what a phone's camera sees: it is drawn once per frame at the
// camera image's resolution without multisampling; the models and their shadows are drawn
// multisampled into a layer over it, only where they are. As in AR, the backdrop never hides
// a model.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/gfx/gl_util.h"
#include "platform/gfx/spatial.h"

namespace platform {
class Node;
}

namespace platform::gfx {

struct ModelData;

class ViewRenderer {
public:
    ViewRenderer();
    ~ViewRenderer();
    ViewRenderer(const ViewRenderer&) = delete;
    ViewRenderer& operator=(const ViewRenderer&) = delete;
    bool ok() const { return ok_; }

    // Draws the view and the shown models under `root` at w x h pixels.
    void draw(const View3D& view, const Node& root, int w, int h);
    // Lays the last drawn view into the current framebuffer's viewport.
    void composite();
    int samples() const { return samples_; }

private:
    struct GpuPart {
        Buffer vbo, ibo;
        VertexArray vao;
        GLsizei count = 0;
        int material = -1;
    };
    struct GpuModel {
        std::weak_ptr<const ModelData> source;
        std::vector<GpuPart> parts;
        std::vector<Texture> images;  // by image index; 0 for images that did not decode
    };
    void resize(int w, int h, int samples);
    GpuModel& upload(const std::shared_ptr<const ModelData>& data);
    void drawMesh(GLuint vao, GLsizei count, const glm::mat4& model, glm::vec4 color, int pattern, GLuint tex,
                  int alphaMode = 0, float cutoff = 0.5f);
    struct DrawItem {
        const Model* model;
        glm::mat4 world;
        glm::vec3 lo, hi;
    };
    void drawModels(const std::vector<DrawItem>& items, glm::vec3 eye);

    bool ok_ = false;
    Program lit_, shadow_;
    GLint uModel_ = -1, uNormal_ = -1, uViewProj_ = -1, uColor_ = -1, uPattern_ = -1, uSun_ = -1, uEye_ = -1, uAlphaMode_ = -1, uCutoff_ = -1;
    GLint sModel_ = -1, sViewProj_ = -1, sStrength_ = -1;
    Buffer cubeVbo_, cubeIbo_;
    VertexArray cubeVao_;
    Quad quad_;
    Texture white_;
    int width_ = 0, height_ = 0, samples_ = 0;
    void resizeCamera(int w, int h);
    Program background_;
    GLint bTex_ = -1, bRect_ = -1;
    int cameraW_ = 0, cameraH_ = 0;
    Framebuffer cameraFbo_;
    Texture cameraTex_;
    Renderbuffer cameraDepth_;
    Framebuffer msaaFbo_, layerFbo_;
    Texture layerTex_;
    int layer_[4] = {0, 0, 0, 0};  // where the layer holds models: x, y, w, h from the bottom left
    Renderbuffer msaaColor_, msaaDepth_;
    std::map<const ModelData*, GpuModel> models_;

    // The found planes' grid and the reticle, over the backdrop of the camera image.
    void drawSurfaceMarks(const SurfaceMarks& marks, const glm::mat4& viewProj);
    Program marks_;
    GLint mViewProj_ = -1, mMode_ = -1, mCentre_ = -1;
    Buffer marksVbo_;
    VertexArray marksVao_;
};

}  // namespace platform::gfx
