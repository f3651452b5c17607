/*
 * Draws the 3D view and the interface's texture into one offscreen framebuffer, which can then be
 * copied to a window or read back as pixels. Each compose decides separately whether the view
 * needs drawing, by comparing a list of floats, and whether the interface needs uploading, by its
 * changed flag and rows. When neither does and the size is the same, the last frame stands. The
 * signature, the row flags and the bands live on between calls, so a partial upload relies on the
 * texture still holding the other rows.
 */
#include "platform/gfx/frame_composer.h"

#include <cstring>

#include <glm/gtc/type_ptr.hpp>
#include <spdlog/spdlog.h>

#include "platform/gfx/spatial.h"
#include "platform/gfx/view_renderer.h"
#include "platform/scene/node.h"

namespace platform::gfx {

namespace {

// Places the unit quad at uRect and samples the part uUv of the texture. With uFlip 1 the quad's
// bottom edge (aPos.y 0) takes v = uUv.y + uUv.w, the far end of that part, so a picture stored
// top row first stands upright.
const char* kQuadVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
uniform vec4 uRect;   // x, y, w, h in clip space
uniform vec4 uUv;     // the part of the texture drawn there: u, v, w, h
uniform int uFlip;
out vec2 vUv;
void main() {
    vUv = uUv.xy + vec2(aPos.x, uFlip == 1 ? 1.0 - aPos.y : aPos.y) * uUv.zw;
    gl_Position = vec4(uRect.x + aPos.x * uRect.z, uRect.y + aPos.y * uRect.w, 0.0, 1.0);
}
)";

// The interface arrives as Cairo's bytes (B, G, R, A in memory), uploaded as RGBA.
const char* kQuadFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTex;
uniform int uSwizzle;
out vec4 outColor;
void main() {
    vec4 c = texture(uTex, vUv);
    outColor = uSwizzle == 1 ? c.bgra : c;
}
)";

// Everything the view shows that can move, so an unchanged view is not drawn again.
void signature(const View3D& v, const Node& root, const int vp[4], std::vector<float>& out) {
    out.clear();
    out.insert(out.end(), {v.cameraPosition.x, v.cameraPosition.y, v.cameraPosition.z, v.yaw, v.pitch, v.fovY,
                           float(v.backdropRevision), float(vp[2]), float(vp[3]), float(v.samples), v.cameraScale});
    for (const auto& grid : v.marks.grids) {
        // The size goes in before the points, so the same three points split as 2 and 1 or as 1
        // and 2 give different lists.
        out.push_back(float(grid.size()));
        for (auto p : grid) out.insert(out.end(), {p.x, p.y, p.z});
    }
    if (v.marks.reticle) {
        const Pose& r = *v.marks.reticle;
        out.insert(out.end(), {r.position.x, r.position.y, r.position.z, r.rotation.w, r.rotation.x, r.rotation.y, r.rotation.z});
    }
    // The whole part counts the grids and the half marks a reticle: two grids with a reticle give
    // 2.5.
    out.push_back(float(v.marks.grids.size()) + (v.marks.reticle ? 0.5f : 0.f));
    std::vector<const Node*> stack{&root};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        // An inactive node's children are not pushed either, so changes below it cause no redraw.
        if (!n->activeSelf()) continue;
        if (auto* m = n->get<Model>()) {
            glm::mat4 w = worldMatrix(*n);
            out.insert(out.end(), glm::value_ptr(w), glm::value_ptr(w) + 16);
            // A float holds whole numbers exactly up to 2^24, so the address, like the hashes
            // below, is cut to 24 bits rather than rounded.
            out.push_back(float(reinterpret_cast<std::uintptr_t>(m->data.get()) & 0xffffff));
            out.push_back(m->castsShadow ? 1 : 0);
            for (auto& [k, t] : m->textures) out.push_back(float(std::hash<std::string>{}(k + "=" + t) & 0xffffff));
            for (auto& [k, t] : m->tints) out.insert(out.end(), {t.r, t.g, t.b, t.a});
        }
        for (auto& ch : n->children()) stack.push_back(ch.get());
    }
}

}  // namespace

std::unique_ptr<FrameComposer> FrameComposer::headless(std::string& error) {
    auto context = GlContext::headless(error);
    if (!context) return nullptr;
    return inContext(std::move(context), error);
}

std::unique_ptr<FrameComposer> FrameComposer::inContext(std::unique_ptr<GlContext> context, std::string& error) {
    std::unique_ptr<FrameComposer> c(new FrameComposer());
    // Stored before anything can fail, so that the destructor has a context to make current when a
    // half-built composer is dropped below.
    c->context_ = std::move(context);
    if (!c->context_ || !c->context_->makeCurrent()) {
        error = "no GL context";
        return nullptr;
    }
    if (!c->init()) {
        error = "the 3D shaders did not build";
        return nullptr;
    }
    return c;
}

// The body runs before the members are destroyed, and context_, declared first, is destroyed last;
// the view, program and textures are freed while it still exists.
FrameComposer::~FrameComposer() {
    if (context_) context_->makeCurrent();  // GL names are freed in this context
}

bool FrameComposer::init() {
    view_ = std::make_unique<ViewRenderer>();
    program_ = Program(buildProgram(kQuadVs, kQuadFs, "compose"));
    if (!view_->ok() || !program_) return false;
    uFlip_ = glGetUniformLocation(program_.get(), "uFlip");
    uSwizzle_ = glGetUniformLocation(program_.get(), "uSwizzle");
    uRect_ = glGetUniformLocation(program_.get(), "uRect");
    uUv_ = glGetUniformLocation(program_.get(), "uUv");
    quad_ = makeQuad({0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1});
    return true;
}

// Does nothing for an unchanged size. Otherwise the texture is made first, because the new
// framebuffer is attached to it.
void FrameComposer::resizeTarget(int w, int h) {
    if (target_ && w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    targetTex_ = makeImageTexture(w, h, GL_NEAREST);
    target_ = framebufferFor(targetTex_.get(), 0, "frame");
    lastSignature_.clear();
}

bool FrameComposer::compose(const View3D* view, const Node* viewRoot, const int vp[4], const Interface& ui, int w,
                            int h) {
    if (w <= 0 || h <= 0 || !context_->makeCurrent()) return false;
    // Must be worked out before resizeTarget, which overwrites width_ and height_.
    bool resized = !target_ || w != width_ || h != height_;
    resizeTarget(w, h);

    bool viewChanged = false;
    if (view && viewRoot) {
        std::vector<float> sig;
        signature(*view, *viewRoot, vp, sig);
        if (resized || !hadView_ || sig != lastSignature_) {
            view_->draw(*view, *viewRoot, vp[2], vp[3]);
            lastSignature_ = std::move(sig);
            viewChanged = true;
            ++counters_.viewDraws;
        }
    } else if (hadView_) {
        // The last frame still shows the view that is now gone, so the frame is put together again
        // without it.
        viewChanged = true;
        lastSignature_.clear();
    }
    // From here on hadView_ speaks of this frame; the tests above needed the previous one's value.
    hadView_ = view && viewRoot;

    bool fresh = !uiTex_ || uiW_ != w || uiH_ != h;
    bool uiChanged = ui.pixels && (ui.changed || resized || fresh);
    if (uiChanged) {
        if (fresh) {
            uiTex_ = makeImageTexture(w, h, GL_NEAREST);
            uiW_ = w;
            uiH_ = h;
            uiRowUsed_.assign(std::size_t(h), 0);
        }
        // Only the rows the renderer repainted go up again.
        int y0 = 0, y1 = h;
        // A partial upload needs the other rows to be in the texture already, so a new texture or
        // a resized frame takes all of them. Rows 10 to 20 upload 10 up to 19; an endRow below
        // firstRow is clamped to it and uploads nothing.
        if (!fresh && !resized && ui.endRow >= 0) {
            y0 = std::clamp(ui.firstRow, 0, h);
            y1 = std::clamp(ui.endRow, y0, h);
        }
        if (y1 > y0) {
            glBindTexture(GL_TEXTURE_2D, uiTex_.get());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // GL counts the row length in pixels and the stride is in bytes, hence the division by
            // 4. It is set back to 0 afterwards because it is context state that later uploads
            // would inherit.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, ui.stride / 4);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, w, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                            ui.pixels + std::ptrdiff_t(y0) * ui.stride);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            ++counters_.interfaceUploads;
            counters_.interfaceRowsUploaded += std::uint64_t(y1 - y0);
        }
        // Rows where the interface shows anything: over a view, most rows are see-through,
        // and blending only the others saves a pass over most of the frame.
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(ui.pixels + std::ptrdiff_t(y) * ui.stride);
            bool any = false;
            // The top byte of the native 32-bit pixel is its alpha. The search stops at the first
            // pixel that is not fully transparent.
            for (int x = 0; x < w && !any; ++x) any = (row[x] >> 24) != 0;
            uiRowUsed_[std::size_t(y)] = any;
        }
        // Rebuilt from the flags of all rows, since a partial upload refreshes only some of them.
        uiBands_.clear();
        for (int y = 0; y < h; ++y) {
            if (!uiRowUsed_[std::size_t(y)]) continue;
            // A gap of up to 8 empty rows is bridged to save a draw call. With a band ending at 20
            // (last row 19), row 28 extends it to 29, while row 29 would start a new band.
            if (!uiBands_.empty() && uiBands_.back().second >= y - 8) uiBands_.back().second = y + 1;
            else uiBands_.push_back({y, y + 1});
        }
    }
    if (!viewChanged && !uiChanged && !resized) return false;

    glBindFramebuffer(GL_FRAMEBUFFER, target_.get());
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // hadView_ is tested first, so vp is not read when there is no view. In a 100 x 200 frame a
    // viewport of 0, 20, 100, 160 leaves 20 rows free above and below, so the frame is cleared.
    bool viewCovers = hadView_ && vp[0] <= 0 && vp[1] <= 0 && vp[0] + vp[2] >= w && vp[1] + vp[3] >= h;
    if (!viewCovers) {  // letterbox bars, or no view: the interface lies on white
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glUseProgram(program_.get());
    glUniform1i(glGetUniformLocation(program_.get(), "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(quad_.vao.get());
    // Clip space runs upwards, so uRect.y is the rectangle's lower edge. With h 100, y 0 and rh 25
    // give a lower edge of 0.5 and a height of 0.5: the top quarter.
    auto rect = [&](float x, float y, float rw, float rh) {
        // Pixels from the top left to clip space.
        glUniform4f(uRect_, 2 * x / w - 1, 1 - 2 * (y + rh) / h, 2 * rw / w, 2 * rh / h);
    };
    if (hadView_) {
        // GL measures the viewport from the bottom: in a frame 200 high, a view at y 20 that is
        // 100 high starts at 200 - 20 - 100 = 80.
        glViewport(vp[0], h - vp[1] - vp[3], vp[2], vp[3]);
        view_->composite();
        glViewport(0, 0, w, h);
        // Bound again for the interface's quad, whatever the view's drawing left bound.
        glUseProgram(program_.get());
        glBindVertexArray(quad_.vao.get());
    }
    if (uiTex_) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // Cairo's pixels are premultiplied
        glBindTexture(GL_TEXTURE_2D, uiTex_.get());
        glUniform1i(uFlip_, 1);
        glUniform1i(uSwizzle_, 1);
        for (auto [y0, y1] : uiBands_) {
            rect(0, float(y0), float(w), float(y1 - y0));
            // Texture rows run from the top; the quad's v runs from its bottom, flipped.
            glUniform4f(uUv_, 0, float(y0) / float(h), 1, float(y1 - y0) / float(h));
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    ++counters_.composes;
    return true;
}

void FrameComposer::presentToWindow(int w, int h) {
    if (!target_ || !context_->makeCurrent()) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Both framebuffers run from the bottom up, so nothing is flipped; a window of another size
    // gets the frame stretched with linear filtering.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameComposer::finish() {
    if (context_->makeCurrent()) glFinish();
}

// Takes 4 or 3 channels: with 4 whole rows are copied, otherwise the alpha of each pixel is left
// out.
bool FrameComposer::read(std::vector<std::uint8_t>& out, int channels) {
    if (!target_ || !context_->makeCurrent()) return false;
    std::vector<std::uint8_t> rgba(std::size_t(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target_.get());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    out.resize(std::size_t(width_) * height_ * channels);
    // GL rows run from the bottom up; the picture's rows run from the top down.
    for (int y = 0; y < height_; ++y) {
        // With a height of 3, picture row 0 comes from GL row 2.
        const std::uint8_t* src = &rgba[std::size_t(height_ - 1 - y) * width_ * 4];
        std::uint8_t* dst = &out[std::size_t(y) * width_ * channels];
        if (channels == 4) {
            std::memcpy(dst, src, std::size_t(width_) * 4);
        } else {
            for (int x = 0; x < width_; ++x) {
                dst[x * 3] = src[x * 4];
                dst[x * 3 + 1] = src[x * 4 + 1];
                dst[x * 3 + 2] = src[x * 4 + 2];
            }
        }
    }
    return true;
}

bool FrameComposer::readRgb(std::vector<std::uint8_t>& out) { return read(out, 3); }
bool FrameComposer::readRgba(std::vector<std::uint8_t>& out) { return read(out, 4); }

bool FrameComposer::readArgb(std::vector<std::uint32_t>& out) {
    std::vector<std::uint8_t> rgba;
    if (!readRgba(rgba)) return false;
    out.resize(std::size_t(width_) * height_);
    // The frame's own alpha is replaced by 0xff: red 10, green 20, blue 30 become 0xff0a141e.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = 0xff000000u | std::uint32_t(rgba[i * 4]) << 16 | std::uint32_t(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    return true;
}

}  // namespace platform::gfx
