/*
 * Renders a 3D view in two parts and lays them together over the current target. draw() paints the
 * backdrop and surface marks into a camera texture of its own resolution, then draws the active
 * models with contact shadows into a multisampled target and resolves the covered rectangle into a
 * layer texture. composite() comes after draw() and uses those textures together with the
 * rectangle kept in layer_. Both images share one view-projection matrix, so they line up. Model
 * meshes and textures go to the GPU on first use and stay cached until their source data expires.
 */
#include "platform/gfx/view_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <spdlog/spdlog.h>

#include "platform/gfx/model_data.h"
#include "platform/scene/node.h"

namespace platform::gfx {

namespace {

// The normal goes out unnormalised, since interpolation across a triangle would change its length
// anyway; kLitFs normalises it per fragment. uNormal has to be derived from the same transform as
// uModel, which drawMesh() sees to.
const char* kLitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormal * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * w;
}
)";

// Lighting in linear light; textures are sRGB and decoded by the sampler; the result is
// encoded back to sRGB here because the targets are plain RGBA8.
const char* kLitFs = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform int uPattern;
uniform vec3 uSun;
uniform vec3 uEye;
uniform int uAlphaMode;   // 0 opaque, 1 mask, 2 blend
uniform float uCutoff;
out vec4 outColor;

float hash(float n) { return fract(sin(n * 12.9898) * 43758.5453); }
vec3 encode(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
vec3 pattern(vec3 base) {
    if (uPattern == 1) {            // wooden planks along X
        float plank = floor(vWorld.z / 0.16);
        float shade = 0.82 + 0.3 * hash(plank + floor((vWorld.x + hash(plank) * 2.0) / 1.2) * 7.0);
        float grain = 0.94 + 0.06 * sin(vWorld.x * 40.0 + hash(plank) * 30.0 + sin(vWorld.z * 90.0));
        float seam = smoothstep(0.0, 0.006, abs(fract(vWorld.z / 0.16) - 0.5) * 0.16 - 0.074);
        return base * shade * grain * mix(0.55, 1.0, 1.0 - seam);
    }
    if (uPattern == 2) {            // rug: border and stripes, in the box's own coordinates
        vec2 q = abs(vUv - 0.5) * 2.0;
        float border = step(0.86, max(q.x, q.y));
        float stripe = step(0.5, fract(vUv.x * 9.0));
        vec3 inner = mix(base, base * vec3(1.25, 0.85, 0.6), stripe * 0.7);
        return mix(inner, vec3(0.55, 0.42, 0.18), border);
    }
    if (uPattern == 3) {            // plaster: a faint mottle
        float n = hash(floor(vWorld.x * 20.0) + floor(vWorld.y * 20.0) * 57.0 + floor(vWorld.z * 20.0) * 113.0);
        return base * (0.97 + 0.05 * n);
    }
    return base;
}
void main() {
    vec4 tex = texture(uTex, vUv);
    float alpha = uColor.a * tex.a;
    if (uAlphaMode == 1 && alpha < uCutoff) discard;
    if (uAlphaMode != 2) alpha = 1.0;
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 base = pattern(uColor.rgb * tex.rgb);
    vec3 l = -uSun;
    float diffuse = max(dot(n, l), 0.0);
    vec3 sky = mix(vec3(0.30, 0.28, 0.26), vec3(0.52, 0.58, 0.68), n.y * 0.5 + 0.5);
    vec3 v = normalize(uEye - vWorld);
    float spec = pow(max(dot(n, normalize(l + v)), 0.0), 48.0) * 0.15;
    vec3 lit = base * (sky + vec3(1.0, 0.95, 0.86) * diffuse * 1.1) + vec3(spec) * diffuse;
    // The model layer is premultiplied; only a blended material lets the camera through.
    outColor = vec4(encode(lit) * alpha, alpha);
}
)";

// Lays the unit quad flat, its second coordinate becoming Z. vQ runs from -1 to 1 across the quad,
// so a length of 1 is the circle touching the edges, and kShadowFs gives the corners beyond it
// zero alpha.
const char* kShadowVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec2 vQ;
void main() {
    vQ = aPos * 2.0;
    gl_Position = uViewProj * uModel * vec4(aPos.x, 0.0, aPos.y, 1.0);
}
)";

// Dark in the middle, fading out to the rim: the contact shadow of a model on its surface.
const char* kShadowFs = R"(#version 300 es
precision mediump float;
in vec2 vQ;
uniform float uStrength;
out vec4 outColor;
void main() {
    float d = length(vQ);
    float a = uStrength * (1.0 - smoothstep(0.25, 1.0, d));
    outColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Draws a texture's part uRect (x, y, w, h in 0..1, from the bottom left) at the same place.
const char* kBackgroundVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
uniform vec4 uRect;
out vec2 vUv;
void main() {
    vUv = uRect.xy + (aPos + 0.5) * uRect.zw;
    gl_Position = vec4(vUv * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Copies texels without encoding, because both textures already hold sRGB values from kLitFs.
// Whether the result replaces or covers the target is up to the blend state set in composite().
const char* kBackgroundFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTex;
out vec4 outColor;
void main() { outColor = texture(uTex, vUv); }
)";

// Marks lying on found surfaces: a faint 10 cm grid over each plane, or the reticle, a
// ring with a dot at uCentre. Straight alpha over the camera image.
const char* kMarksVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
out vec3 vWorld;
void main() {
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// In the grid, g is the distance to the nearest line measured in pixels: q = 3.02 gives
// abs(fract(2.52) - 0.5) = 0.02 cells, divided by the cells per pixel. Lines so stay about a pixel
// wide at any distance. The reticle's ring spans 0.055 to 0.075 from the centre, which must fit in
// the square that drawSurfaceMarks() builds.
const char* kMarksFs = R"(#version 300 es
precision highp float;
in vec3 vWorld;
uniform int uMode;
uniform vec3 uCentre;
out vec4 outColor;
void main() {
    if (uMode == 0) {
        vec2 q = vWorld.xz / 0.1;
        vec2 g = abs(fract(q - 0.5) - 0.5) / max(fwidth(q), vec2(1e-4));
        float line = 1.0 - min(min(g.x, g.y), 1.0);
        outColor = vec4(1.0, 1.0, 1.0, 0.08 + 0.24 * line);
        return;
    }
    float d = length(vWorld.xz - uCentre.xz);
    float aa = max(fwidth(d), 1e-4);
    float ring = smoothstep(0.055 - aa, 0.055, d) * (1.0 - smoothstep(0.075, 0.075 + aa, d));
    float spot = 1.0 - smoothstep(0.018, 0.018 + aa, d);
    outColor = vec4(1.0, 1.0, 1.0, 0.95 * max(ring, spot));
}
)";

// Eight floats a vertex: position at 0, normal at 3, texture coordinates at 6. cubeMesh() and the
// vertices of ModelData parts must both follow this order.
constexpr GLsizei kStride = 8 * sizeof(float);

// Records the attributes into the bound vertex array and ties them to the bound GL_ARRAY_BUFFER,
// so both must be bound before the call.
void vertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(6 * sizeof(float)));
}

// A unit cube centred on the origin, each face with its own normal and 0..1 coordinates.
void cubeMesh(std::vector<float>& v, std::vector<std::uint16_t>& idx) {
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        glm::vec3 n = normals[f];
        // The first axis must not be parallel to the normal, or the cross product would be zero: X
        // serves the top and bottom, Y the four sides.
        glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 w = glm::cross(n, u);
        // Index of this face's first vertex. Corners are not shared between faces, as each needs
        // its own normal, so the cube has 24 vertices and 36 indices.
        auto base = static_cast<std::uint16_t>(v.size() / 8);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : corners) {
            glm::vec3 p = n * 0.5f + u * (0.5f * c[0]) + w * (0.5f * c[1]);
            v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, (c[0] + 1) / 2, (c[1] + 1) / 2});
        }
        // Counter-clockwise seen from outside.
        bool flip = glm::dot(glm::cross(u, w), n) < 0;
        // The corners run counter-clockwise about u x w, so this order is right when that axis
        // points along n. The other order swaps two corners of each triangle to turn it round.
        std::array<std::uint16_t, 6> tri = {0, 1, 2, 0, 2, 3};
        if (flip) tri = {0, 2, 1, 0, 3, 2};
        for (auto t : tri) idx.push_back(static_cast<std::uint16_t>(base + t));
    }
}

// Textures seen at a slant (the floor under a kit, a kit's top from the side) stay sharp
// with anisotropic filtering where a GPU offers it. A software rasteriser offers it too but
// pays for it per pixel on the CPU (a placed kit's frame went from 5 ms to 200 ms on
// llvmpipe), so there the textures sample as before.
void filterAnisotropic() {
    constexpr GLenum kMaxAnisotropy = 0x84FE, kMaxAnisotropyLimit = 0x84FF;  // EXT_texture_filter_anisotropic
    // Worked out once, on the first call, and kept for the life of the process, so a GL context
    // must be current by then. Zero means the filter is not used.
    static const float limit = [] {
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (!ext || !std::strstr(ext, "GL_EXT_texture_filter_anisotropic")) return 0.f;
        for (const char* software : {"llvmpipe", "softpipe", "swrast"})
            if (renderer && std::strstr(renderer, software)) return 0.f;
        GLfloat most = 0;
        glGetFloatv(kMaxAnisotropyLimit, &most);
        return std::min(most, 8.f);
    }();
    // Acts on the texture bound to GL_TEXTURE_2D, so makeTexture() calls this while its new
    // texture is still bound.
    if (limit > 1) glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, limit);
}

// The caller owns the returned name, and the texture stays bound to the active unit. With srgb
// set, the sampler decodes to linear light, which kLitFs expects for its lighting.
GLuint makeTexture(int w, int h, const std::uint8_t* rgba, bool srgb) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Unpack state is global to the context. Set here, rows are read as tightly packed whatever an
    // earlier upload left behind; a stale row length would skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The minifying filter below reads mipmaps, and without the full chain the texture would be
    // incomplete and sample as black.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    filterAnisotropic();
    return t;
}

}  // namespace

// ok_ is set true only as the last step, once the programs, meshes and white texture exist, and
// draw() tests it before it touches GL.
ViewRenderer::ViewRenderer() {
    lit_ = Program(buildProgram(kLitVs, kLitFs, "lit"));
    shadow_ = Program(buildProgram(kShadowVs, kShadowFs, "shadow"));
    background_ = Program(buildProgram(kBackgroundVs, kBackgroundFs, "background"));
    marks_ = Program(buildProgram(kMarksVs, kMarksFs, "surface marks"));
    if (!lit_ || !shadow_ || !background_ || !marks_) return;
    mViewProj_ = glGetUniformLocation(marks_.get(), "uViewProj");
    mMode_ = glGetUniformLocation(marks_.get(), "uMode");
    mCentre_ = glGetUniformLocation(marks_.get(), "uCentre");
    marksVao_ = makeName<VertexArray>(glGenVertexArrays);
    marksVbo_ = makeName<Buffer>(glGenBuffers);
    // The vertex array remembers the buffer name and the layout, here three tightly packed floats.
    // drawSurfaceMarks() can therefore refill the same buffer each time without describing the
    // attribute again.
    glBindVertexArray(marksVao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, marksVbo_.get());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindVertexArray(0);
    bTex_ = glGetUniformLocation(background_.get(), "uTex");
    bRect_ = glGetUniformLocation(background_.get(), "uRect");
    uModel_ = glGetUniformLocation(lit_.get(), "uModel");
    uNormal_ = glGetUniformLocation(lit_.get(), "uNormal");
    uViewProj_ = glGetUniformLocation(lit_.get(), "uViewProj");
    uColor_ = glGetUniformLocation(lit_.get(), "uColor");
    uPattern_ = glGetUniformLocation(lit_.get(), "uPattern");
    uSun_ = glGetUniformLocation(lit_.get(), "uSun");
    uEye_ = glGetUniformLocation(lit_.get(), "uEye");
    uAlphaMode_ = glGetUniformLocation(lit_.get(), "uAlphaMode");
    uCutoff_ = glGetUniformLocation(lit_.get(), "uCutoff");
    sModel_ = glGetUniformLocation(shadow_.get(), "uModel");
    sViewProj_ = glGetUniformLocation(shadow_.get(), "uViewProj");
    sStrength_ = glGetUniformLocation(shadow_.get(), "uStrength");

    std::vector<float> v;
    std::vector<std::uint16_t> idx;
    cubeMesh(v, idx);
    cubeVao_ = makeName<VertexArray>(glGenVertexArrays);
    // The vertex array is bound before the index buffer because the GL_ELEMENT_ARRAY_BUFFER
    // binding is part of its state; the other way round, the cube would be drawn without its
    // indices.
    glBindVertexArray(cubeVao_.get());
    cubeVbo_ = makeName<Buffer>(glGenBuffers);
    glBindBuffer(GL_ARRAY_BUFFER, cubeVbo_.get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    cubeIbo_ = makeName<Buffer>(glGenBuffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cubeIbo_.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint16_t)), idx.data(), GL_STATIC_DRAW);
    vertexLayout();

    // Two triangles, six vertices, spanning -0.5 to 0.5. The shadow and background shaders both
    // count on that range: one doubles it, the other adds 0.5 to reach 0..1.
    quad_ = makeQuad({-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f});

    // Stands in where a mesh has no texture: white decodes to 1.0, so multiplying by it leaves the
    // material colour as it is and the shader needs no separate path.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = Texture(makeTexture(1, 1, white, true));
    ok_ = true;
}

ViewRenderer::~ViewRenderer() = default;

void ViewRenderer::resize(int w, int h, int samples) {
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Clamped before the comparison below, so a view asking for 8 samples where the limit is 4
    // matches the stored 4 on the next frame instead of rebuilding the targets each time. A
    // request of 0 becomes 1.
    samples = std::clamp(samples, 1, std::max(1, int(maxSamples)));
    if (w == width_ && h == height_ && samples == samples_ && msaaFbo_) return;
    width_ = w;
    height_ = h;
    samples_ = samples;
    msaaColor_ = makeName<Renderbuffer>(glGenRenderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_.get());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    // Colour and depth must have the same sample count and size, or the framebuffer is incomplete.
    msaaDepth_ = makeName<Renderbuffer>(glGenRenderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_.get());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    msaaFbo_ = makeName<Framebuffer>(glGenFramebuffers);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_.get());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_.get());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_.get());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        spdlog::error("gfx: the multisampled target of {}x{} is incomplete", w, h);

    // Multisampled renderbuffers cannot be sampled by a shader, so draw() resolves them into this
    // single-sampled texture. It has the frame's own size, so nearest filtering loses nothing when
    // composite() draws at that size.
    layerTex_ = makeImageTexture(w, h, GL_NEAREST);
    layerFbo_ = framebufferFor(layerTex_.get(), 0, "model layer");
}

// Kept apart from resize() because the camera image has its own scale. Linear filtering smooths it
// when composite() stretches it over the frame.
void ViewRenderer::resizeCamera(int w, int h) {
    if (cameraFbo_ && w == cameraW_ && h == cameraH_) return;
    cameraW_ = w;
    cameraH_ = h;
    cameraTex_ = makeImageTexture(w, h, GL_LINEAR);
    cameraDepth_ = makeName<Renderbuffer>(glGenRenderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, cameraDepth_.get());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    cameraFbo_ = framebufferFor(cameraTex_.get(), cameraDepth_.get(), "camera image");
}

// Returns the GPU copy of a model, creating it on first use. data must not be null; draw()
// collects only models that have data. A copy is never refreshed, so changes made to the ModelData
// after its first upload would not show.
ViewRenderer::GpuModel& ViewRenderer::upload(const std::shared_ptr<const ModelData>& data) {
    // Models of scenes that are gone are dropped first, so their buffers go with them.
    for (auto it = models_.begin(); it != models_.end();)
        it = it->second.source.expired() ? models_.erase(it) : std::next(it);
    // The key is the bare address, which a later model may get again once the old one is freed.
    // Sweeping out expired entries first keeps such a model from finding the old buffers.
    auto [it, fresh] = models_.try_emplace(data.get());
    GpuModel& g = it->second;
    if (!fresh) return g;
    g.source = data;
    // An image without pixels still takes a slot, with texture 0, so that a material's image
    // number finds the same entry here as in data->images. drawMesh() turns the 0 into white.
    for (auto& img : data->images)
        g.images.emplace_back(img.rgba.empty() ? 0 : makeTexture(img.width, img.height, img.rgba.data(), true));
    for (auto& part : data->parts) {
        GpuPart p;
        p.vao = makeName<VertexArray>(glGenVertexArrays);
        glBindVertexArray(p.vao.get());
        p.vbo = makeName<Buffer>(glGenBuffers);
        glBindBuffer(GL_ARRAY_BUFFER, p.vbo.get());
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(part.vertices.size() * sizeof(float)), part.vertices.data(),
                     GL_STATIC_DRAW);
        p.ibo = makeName<Buffer>(glGenBuffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.ibo.get());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(part.indices.size() * sizeof(std::uint32_t)),
                     part.indices.data(), GL_STATIC_DRAW);
        vertexLayout();
        p.count = GLsizei(part.indices.size());
        p.material = part.material;
        g.parts.push_back(std::move(p));
    }
    // Unbinding keeps a later index buffer binding from replacing the one stored in the last
    // part's vertex array.
    glBindVertexArray(0);
    return g;
}

// Sets only what differs between meshes. The lit program must already be in use with its camera
// and sun uniforms set, texture unit 0 active, and the blend, cull and depth state chosen by the
// caller.
void ViewRenderer::drawMesh(GLuint vao, GLsizei count, const glm::mat4& model, glm::vec4 color, int pattern, GLuint tex,
                            int alphaMode, float cutoff) {
    // The inverse transpose keeps normals perpendicular under uneven scaling. With scale (2, 1, 1)
    // the normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the surface direction (1,
    // -1, 0), which becomes (2, -1, 0).
    glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniform1i(uAlphaMode_, alphaMode);
    glUniform1f(uCutoff_, cutoff);
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4fv(uColor_, 1, glm::value_ptr(color));
    glUniform1i(uPattern_, pattern);
    glBindTexture(GL_TEXTURE_2D, tex ? tex : white_.get());
    glBindVertexArray(vao);
    // The cube's indices are 16-bit and those of uploaded models 32-bit; the vertex array tells
    // which. A further mesh drawn through here needs 32-bit indices.
    glDrawElements(GL_TRIANGLES, count, vao == cubeVao_.get() ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
}

// Opaque and masked parts first, writing depth; then blended parts, farthest model
// first, over them without writing depth, as glTF's alpha modes ask. A part that is not
// double-sided shows only its front faces.
void ViewRenderer::drawModels(const std::vector<DrawItem>& items, glm::vec3 eye) {
    // One part of one model with its material settled. The pointers lead into items and the cached
    // parts, so neither may change until the draws are done; the nodes keep the model data alive,
    // so upload() does not drop an entry in between.
    struct Draw {
        const DrawItem* item;
        const GpuPart* part;
        glm::vec4 color;
        GLuint tex;
        const ModelData::Material* material;  // null: the default material
        float distance;
    };
    std::vector<Draw> opaque, blended;
    for (auto& it : items) {
        const ModelData& d = *it.model->data;
        GpuModel& g = upload(it.model->data);
        // Measured from the eye to the centre of the model's world bounds, so all parts of a model
        // share one distance and the stable sort leaves them in their stored order.
        const float distance = glm::length((it.lo + it.hi) * 0.5f - eye);
        for (auto& p : g.parts) {
            Draw draw{&it, &p, glm::vec4(1), 0, nullptr, distance};
            // A part whose material number is negative or out of range keeps the defaults: white,
            // untextured, opaque and drawn from both sides.
            if (p.material >= 0 && p.material < int(d.materials.size())) {
                const auto& mat = d.materials[p.material];
                draw.material = &mat;
                draw.color = mat.color;
                int image = mat.image;
                // A model can replace a material's texture by material name. If the image it names
                // is not found, the material's own image stays.
                if (auto o = it.model->textures.find(mat.name); o != it.model->textures.end()) {
                    int named = d.imageNamed(o->second);
                    if (named >= 0) image = named;
                }
                if (auto t = it.model->tints.find(mat.name); t != it.model->tints.end()) draw.color *= t->second;
                if (image >= 0 && image < int(g.images.size())) draw.tex = g.images[image].get();
            }
            // The alpha mode alone picks the list. A tint that lowers alpha does not make an
            // opaque material see-through, because the shader sets alpha back to 1 in every mode
            // but blend.
            const bool blend = draw.material && draw.material->alphaMode == ModelData::AlphaMode::Blend;
            (blend ? blended : opaque).push_back(draw);
        }
    }
    std::stable_sort(blended.begin(), blended.end(), [](const Draw& a, const Draw& b) { return a.distance > b.distance; });
    auto drawOne = [&](const Draw& draw) {
        const bool twoSided = !draw.material || draw.material->doubleSided;
        if (twoSided) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            // A mirroring transform turns the winding around.
            glFrontFace(glm::determinant(glm::mat3(draw.item->world)) < 0 ? GL_CW : GL_CCW);
        }
        // The number goes straight to uAlphaMode, so the enum's values must agree with the
        // shader's: 0 opaque, 1 mask, 2 blend.
        const int mode = draw.material ? static_cast<int>(draw.material->alphaMode) : 0;
        const float cutoff = draw.material ? draw.material->alphaCutoff : 0.5f;
        drawMesh(draw.part->vao.get(), draw.part->count, draw.item->world, draw.color, 0, draw.tex, mode, cutoff);
    };
    for (auto& draw : opaque) drawOne(draw);
    if (!blended.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the shader writes premultiplied colour
        glDepthMask(GL_FALSE);
        for (auto& draw : blended) drawOne(draw);
        // Clearing the depth buffer obeys this mask too, so it must not stay off after the blended
        // parts.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    // draw() never sets the winding itself, so a mirrored model drawn last would otherwise make
    // the next frame's backdrop lose its near faces.
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

// If it returns early, the textures and layer_ stay as they were, and composite() shows the
// previous picture again. Otherwise it ends with framebuffer 0 bound and the viewport at the size
// of the last pass, so the caller sets its own viewport before composite().
void ViewRenderer::draw(const View3D& view, const Node& root, int w, int h) {
    if (!ok_ || w <= 0 || h <= 0) return;
    resize(w, h, view.samples);
    glm::mat4 viewProj = view.projection(float(w) / float(h)) * view.viewMatrix();
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    // The camera image: the backdrop at the camera's resolution, seen from inside the room.
    int cw = std::max(1, int(float(w) * view.cameraScale)), ch = std::max(1, int(float(h) * view.cameraScale));
    // A width of 1000 at scale 0.5 gives 500; a width of 1 would truncate to 0, so each side is
    // held to at least 1.
    resizeCamera(cw, ch);
    glBindFramebuffer(GL_FRAMEBUFFER, cameraFbo_.get());
    glViewport(0, 0, cw, ch);
    glm::vec4 c = view.clearColor;
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(lit_.get());
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(uSun_, 1, glm::value_ptr(view.sunDirection));
    glUniform3fv(uEye_, 1, glm::value_ptr(view.cameraPosition));
    glUniform1i(glGetUniformLocation(lit_.get(), "uTex"), 0);
    glEnable(GL_CULL_FACE);  // the far faces of each box are hidden anyway
    for (auto& b : view.backdrop) drawMesh(cubeVao_.get(), 36, b.transform, b.color, b.pattern, 0);
    // Marks go into the camera image while the backdrop's depth is still there to test against.
    // Models lie in the layer above, so they cover the marks. The call leaves its own program in
    // use, hence the switch back.
    if (!view.marks.empty()) {
        drawSurfaceMarks(view.marks, viewProj);
        glUseProgram(lit_.get());
    }

    // Shown models under the view's node, with their world transforms and world bounds.
    using Item = DrawItem;
    std::vector<Item> items;
    // Walks the tree with an explicit stack, root included. An inactive node is skipped before its
    // children are pushed, which hides its whole subtree.
    std::vector<const Node*> stack{&root};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (!n->activeSelf()) continue;
        if (auto* m = n->get<Model>(); m && m->data) {
            // The bounds start inside out, so the first corner sets both ends.
            Item it{m, worldMatrix(*n), glm::vec3(1e9f), glm::vec3(-1e9f)};
            // The bits of k choose the corner: k = 5 is max x, min y, max z. All eight are needed,
            // as after a rotation any of them can be the outermost.
            for (int k = 0; k < 8; ++k) {
                glm::vec3 p((k & 1) ? m->data->boundsMax.x : m->data->boundsMin.x,
                            (k & 2) ? m->data->boundsMax.y : m->data->boundsMin.y,
                            (k & 4) ? m->data->boundsMax.z : m->data->boundsMin.z);
                glm::vec3 wp = glm::vec3(it.world * glm::vec4(p, 1));
                it.lo = glm::min(it.lo, wp);
                it.hi = glm::max(it.hi, wp);
            }
            items.push_back(it);
        }
        for (auto& ch : n->children()) stack.push_back(ch.get());
    }
    // Places the unit quad just above the lowest point of the bounds, 1.5 times the footprint plus
    // 0.02. A model 0.4 wide gets a quad 0.62 wide; its edge then lies at 0.2 / 0.31 = 0.65 of the
    // radius, where the shadow still has an alpha near 0.28 and shows around the model.
    auto shadowMatrix = [](const Item& it) {
        glm::vec3 centre((it.lo.x + it.hi.x) / 2, it.lo.y + 0.004f, (it.lo.z + it.hi.z) / 2);
        return glm::translate(glm::mat4(1), centre) *
               glm::scale(glm::mat4(1), glm::vec3((it.hi.x - it.lo.x) * 1.5f + 0.02f, 1, (it.hi.z - it.lo.z) * 1.5f + 0.02f));
    };

    // Multisampling costs per pixel on a software renderer, so the models are drawn only in
    // the part of the frame they and their shadows cover.
    glm::vec2 lo{float(w), float(h)}, hi{0.f, 0.f};
    bool whole = false;
    for (auto& it : items) {
        glm::mat4 sm = shadowMatrix(it);
        // Points 0 to 7 are the corners of the bounds, 8 to 11 those of the shadow quad, which
        // reaches beyond the model. The low two bits of k pick the quad's corner: 8 is (-0.5,
        // -0.5), 11 is (0.5, 0.5).
        for (int k = 0; k < 12; ++k) {
            glm::vec4 p = k < 8 ? glm::vec4((k & 1) ? it.hi.x : it.lo.x, (k & 2) ? it.hi.y : it.lo.y, (k & 4) ? it.hi.z : it.lo.z, 1)
                                : sm * glm::vec4((k & 1) ? 0.5f : -0.5f, 0, (k & 2) ? 0.5f : -0.5f, 1);
            glm::vec4 clip = viewProj * p;
            if (clip.w <= 1e-4f) {
                whole = true;  // a corner behind the camera: no sound bounds
                break;
            }
            // From clip space to pixels counted from the bottom left, as glScissor wants them: x /
            // w = 0.5 in a frame 800 wide gives 0.75 * 800 = 600.
            glm::vec2 px((clip.x / clip.w * 0.5f + 0.5f) * float(w), (clip.y / clip.w * 0.5f + 0.5f) * float(h));
            lo = glm::min(lo, px);
            hi = glm::max(hi, px);
        }
    }
    if (whole) lo = glm::vec2(0), hi = glm::vec2(float(w), float(h));
    // Rounded outwards with a small margin, so edge pixels are not cut off: 100.7 to 200.2 becomes
    // a start of 98 and a width of 105. For a model wholly off one side both ends clamp to the
    // same edge, the size is 0 and the pass is skipped.
    int sx = std::clamp(int(lo.x) - 2, 0, w), sy = std::clamp(int(lo.y) - 2, 0, h);
    int sw = std::clamp(int(hi.x) + 3, 0, w) - sx, sh = std::clamp(int(hi.y) + 3, 0, h) - sy;
    bool anyModel = !items.empty() && sw > 0 && sh > 0;

    if (anyModel) {
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_.get());
        // The viewport stays the whole frame so that the projection matches the camera image; only
        // the scissor narrows the work. It limits the clear as well, and what is left outside it
        // is never shown, since composite() reads only the layer_ rectangle.
        glViewport(0, 0, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(sx, sy, sw, sh);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        // Soft contact shadows first, on whatever surface each model stands on; the layer
        // keeps premultiplied alpha for laying it over the camera image.
        glUseProgram(shadow_.get());
        glUniformMatrix4fv(sViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform1f(sStrength_, 0.6f);
        glEnable(GL_BLEND);
        // The shadow shader writes straight alpha, so colour is multiplied by it here, but alpha
        // is added whole. Two shadows of alpha 0.5 give 0.5 + 0.5 * 0.5 = 0.75, the true coverage.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Without depth writes, a shadow quad cannot hide the lowest few millimetres of the model
        // standing in it, nor the shadow of a neighbour.
        glDepthMask(GL_FALSE);
        // Laid flat, the quad's winding faces down, so with the culling left on by the backdrop
        // pass it would vanish when seen from above.
        glDisable(GL_CULL_FACE);
        glBindVertexArray(quad_.vao.get());
        for (auto& it : items) {
            if (!it.model->castsShadow) continue;
            glm::mat4 m = shadowMatrix(it);
            glUniformMatrix4fv(sModel_, 1, GL_FALSE, glm::value_ptr(m));
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);

        glEnable(GL_DEPTH_TEST);
        glUseProgram(lit_.get());
        drawModels(items, view.cameraPosition);
        glBindVertexArray(0);
        // Resolve the samples of that part into the model layer.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_.get());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layerFbo_.get());
        // Both rectangles must be identical, as OpenGL ES does not allow a multisampled source to
        // be moved or scaled. Depth stays behind, since composite() needs colour only.
        glBlitFramebuffer(sx, sy, sx + sw, sy + sh, sx, sy, sx + sw, sy + sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Left on, the scissor would cut the next frame's camera pass and composite() down to this
        // rectangle.
        glDisable(GL_SCISSOR_TEST);
    }

    // Kept for composite(), in frame pixels from the bottom left. Zeros mean there are no models
    // to lay over, so an old layer does not reappear.
    layer_[0] = anyModel ? sx : 0;
    layer_[1] = anyModel ? sy : 0;
    layer_[2] = anyModel ? sw : 0;
    layer_[3] = anyModel ? sh : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws into whatever framebuffer and viewport the caller has bound. The camera image goes first
// with blending off and replaces what was there; before the first successful draw() there is no
// such image and nothing happens.
void ViewRenderer::composite() {
    if (!cameraTex_) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(background_.get());
    glUniform1i(bTex_, 0);
    glBindVertexArray(quad_.vao.get());
    glUniform4f(bRect_, 0, 0, 1, 1);
    glBindTexture(GL_TEXTURE_2D, cameraTex_.get());
    glDrawArrays(GL_TRIANGLES, 0, 6);
    if (layer_[2] > 0 && layer_[3] > 0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the layer is premultiplied
        float w = float(width_), h = float(height_);
        // The rectangle as fractions of the frame gives both the place on screen and the part of
        // the texture read: a start of 200 in a width of 800 is 0.25 for both.
        glUniform4f(bRect_, float(layer_[0]) / w, float(layer_[1]) / h, float(layer_[2]) / w, float(layer_[3]) / h);
        glBindTexture(GL_TEXTURE_2D, layerTex_.get());
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
}

// Expects draw()'s camera pass: depth test on, culling on, the backdrop's depth in place. It puts
// culling, blending and depth writes back to that state before returning, except when there is
// nothing to draw and it has changed nothing.
void ViewRenderer::drawSurfaceMarks(const SurfaceMarks& marks, const glm::mat4& viewProj) {
    // Each outline as a fan, then the reticle's square, depth-tested against the room so
    // they stay on their surface and behind what stands in front of it. Both lie just above
    // a rug on the floor; the reticle's centre is lifted with it, so the ring stays centred
    // on the point it marks.
    constexpr float kLift = 0.004f, kReticle = 0.09f;
    std::vector<float> v;
    std::vector<std::pair<GLint, GLsizei>> fans;
    // The outlines share one buffer, and each fan keeps its first vertex and count. A fan fills an
    // outline properly only if it is convex, or at least wholly visible from its first point;
    // fewer than three points make no triangle.
    for (const auto& outline : marks.grids) {
        if (outline.size() < 3) continue;
        fans.emplace_back(GLint(v.size() / 3), GLsizei(outline.size()));
        for (auto p : outline) v.insert(v.end(), {p.x, p.y + kLift, p.z});
    }
    // Counted in vertices, not floats: after one outline of 5 points the reticle starts at 5.
    GLint reticleAt = GLint(v.size() / 3);
    if (marks.reticle) {
        const Pose& r = *marks.reticle;
        // The square reaches 0.09 from the centre, past the ring's outer 0.075, which leaves room
        // for its softened edge. Its lift follows the pose's own up axis, whereas the grids are
        // lifted along world Y.
        for (auto c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
            glm::vec3 p = r.position + r.rotation * glm::vec3(c.x * kReticle, kLift, c.y * kReticle);
            v.insert(v.end(), {p.x, p.y, p.z});
        }
    }
    if (v.empty()) return;
    glUseProgram(marks_.get());
    glUniformMatrix4fv(mViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(marksVao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, marksVbo_.get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // Colour blends as usual, while the target's alpha is kept, so the camera image stays opaque
    // under the marks.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    // The outlines may wind either way, and the reticle's square winds downwards, so culling would
    // drop surfaces seen from above.
    glDisable(GL_CULL_FACE);
    glUniform1i(mMode_, 0);
    for (auto [first, count] : fans) glDrawArrays(GL_TRIANGLE_FAN, first, count);
    if (marks.reticle) {
        glUniform1i(mMode_, 1);
        // Lifted exactly as the square's corners are, so it is the square's own centre. The shader
        // compares only X and Z.
        glm::vec3 centre = marks.reticle->position + marks.reticle->rotation * glm::vec3(0, kLift, 0);
        glUniform3fv(mCentre_, 1, glm::value_ptr(centre));
        glDrawArrays(GL_TRIANGLE_FAN, reticleAt, 4);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

}  // namespace platform::gfx
