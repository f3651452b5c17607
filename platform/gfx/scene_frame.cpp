/*
 * Builds a scene's frame either from the interface renderer alone or from a composer that puts the
 * 3D view beneath the interface. render() chooses the path on each call and records it in
 * composedLast_, which the pixel, stride, PNG and RGB readers follow. Interface rows repainted
 * between composed frames gather in a pending range, so a later composition can upload just those.
 * The composed image is read back when pixels() needs it and kept until a composition reports a
 * change.
 */
#include "platform/gfx/scene_frame.h"

#include <cairo.h>

#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/gfx/frame_composer.h"
#include "platform/loop/app_context.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"

namespace platform::gfx {

SceneFrame::SceneFrame(render::Renderer& ui) : ui_(ui) {}
SceneFrame::~SceneFrame() = default;

void SceneFrame::composeAlways(std::unique_ptr<FrameComposer> c) {
    composer_ = std::move(c);
    always_ = composer_ != nullptr;
}

ScreenInfo SceneFrame::screen() const { return {ui_.width(), ui_.height()}; }

bool SceneFrame::render(Scene& scene, bool uiDrawn) {
    View3D* view = mainView(scene);
    if (view && !view->node().shown()) view = nullptr;
    if (view && !composer_ && !composerFailed_) {
        std::string error;
        composer_ = FrameComposer::headless(error);
        if (!composer_) {
            // The failure is remembered, so later frames don't try to create a composer and log
            // the error again.
            composerFailed_ = true;
            spdlog::error("gfx: no 3D view ({}); the interface is shown alone", error);
        } else {
            spdlog::info("gfx: 3D view on {}", composer_->rendererName());
        }
    }
    bool withView = view && composer_;
    // Rows the renderer repainted since the last composed frame, to upload only those.
    auto note = [this](const render::Renderer::FrameStats& st) {
        if (st.endRow <= st.firstRow) return;
        // Widens the pending range to cover both repaints: rows 100 to 200, then 150 to 300,
        // become 100 to 300. An empty range is replaced, or its 0 would drag the start to the top.
        pendingFirst_ = pendingEnd_ > pendingFirst_ ? std::min(pendingFirst_, st.firstRow) : st.firstRow;
        pendingEnd_ = std::max(pendingEnd_, st.endRow);
    };
    if (uiDrawn) note(ui_.lastFrame());
    ui_.setTransparentCanvas(withView);
    bool drewNow = ui_.render(scene);
    if (drewNow) note(ui_.lastFrame());
    bool uiChanged = drewNow || uiDrawn;
    if (!withView && !always_) {
        // Leaving the composed path counts as a change even when no row was redrawn, because
        // pixels() switches to another buffer.
        bool changed = uiChanged || composedLast_;
        composedLast_ = false;
        return changed;
    }
    Rect v = screen().viewport();
    int vp[4] = {int(std::lround(v.x)), int(std::lround(v.y)), int(std::lround(v.w)), int(std::lround(v.h))};
    FrameComposer::Interface in{ui_.pixels(), ui_.stride(), uiChanged || !composedLast_};
    // The first composed frame sends every row; later ones what was repainted since.
    if (composedLast_ && uiChanged) {
        in.firstRow = pendingFirst_;
        in.endRow = std::max(pendingEnd_, pendingFirst_);
    }
    pendingFirst_ = pendingEnd_ = 0;
    // The view shows every shown model of the scene, bundle objects included.
    if (withView) bundleModels_.adopt(scene.root(), &scene.app().pictures().budget());
    bool changed = composer_->compose(withView ? view : nullptr, withView ? &scene.root() : nullptr, vp, in,
                                      ui_.width(), ui_.height());
    composedLast_ = true;
    if (changed) readBack_ = false;
    return changed;
}

const std::uint8_t* SceneFrame::pixels() {
    if (!composedLast_) return ui_.pixels();
    if (!readBack_) readBack_ = composer_->readArgb(argb_);
    return reinterpret_cast<const std::uint8_t*>(argb_.data());
}

int SceneFrame::stride() { return composedLast_ ? width() * 4 : ui_.stride(); }
int SceneFrame::width() const { return ui_.width(); }
int SceneFrame::height() const { return ui_.height(); }

bool SceneFrame::writePng(const std::string& path) {
    if (!composedLast_) return ui_.writePng(path);
    // This call must come before the test of readBack_, since it does any outstanding readback and
    // sets the flag.
    const std::uint8_t* px = pixels();
    if (!readBack_) return false;
    // Cairo borrows the pixel memory, so argb_ must stay untouched until the surface is destroyed.
    // RGB24 ignores the top byte, which makes the PNG opaque.
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(px), CAIRO_FORMAT_RGB24,
                                                             width(), height(), stride());
    cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        spdlog::error("gfx: could not write {}: {}", path, cairo_status_to_string(st));
        return false;
    }
    return true;
}

bool SceneFrame::readRgb(RgbImage& out) {
    out.width = width();
    out.height = height();
    if (composedLast_) return composer_->readRgb(out.rgb);
    // The interface alone: Cairo's premultiplied pixels over the black of the window.
    out.rgb.resize(std::size_t(out.width) * out.height * 3);
    const std::uint8_t* base = ui_.pixels();
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(base + std::ptrdiff_t(y) * ui_.stride());
        for (int x = 0; x < out.width; ++x) {
            std::uint8_t* d = &out.rgb[(std::size_t(y) * out.width + x) * 3];
            // Pixel 0x80402010 gives 64, 32, 16. The alpha byte can be dropped because a
            // premultiplied colour over black is already the result.
            d[0] = std::uint8_t(row[x] >> 16);
            d[1] = std::uint8_t(row[x] >> 8);
            d[2] = std::uint8_t(row[x]);
        }
    }
    return true;
}

}  // namespace platform::gfx
