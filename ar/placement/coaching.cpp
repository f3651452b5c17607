/*
 * Rebuilds the surface marks on each update from the tracking session's planes and hands them to
 * the 3D view. The model node's active flag is the sign that placement is done. The session and
 * the view are looked up once in start, and without both of them update does nothing.
 */
#include "ar/placement/coaching.h"

#include <algorithm>

#include "platform/gfx/spatial.h"
#include "platform/loop/app_context.h"
#include "platform/scene/binder.h"
#include "platform/scene/scene.h"

namespace shop {

void ARCoaching::bind(platform::Binder& b) {
    b.field("model", model);
    b.field("hint", hint, platform::Binder::Optional);
    b.value("reticle", reticle);
}

void ARCoaching::start() {
    tracking_ = scene().find<platform::ar::TrackingSession>();
    view_ = platform::gfx::mainView(scene());
}

void ARCoaching::update() {
    if (!tracking_ || !view_) return;
    const bool placed = model->activeSelf();
    const auto& planes = tracking_->planes();
    const bool found = std::any_of(planes.begin(), planes.end(), [](const auto& p) { return p.detected; });
    if (hint && hint->activeSelf() != (!placed && !found)) hint->setActive(!placed && !found);

    platform::gfx::SurfaceMarks marks;
    if (!placed) {
        for (const auto& p : planes) {
            // Fewer than three points enclose no area, so such an outline gets no grid.
            if (!p.detected || p.outline.size() < 3) continue;
            auto& grid = marks.grids.emplace_back();
            // An outline point's y is the world's z: (1, 2) on a plane at height 0.5 becomes (1,
            // 0.5, 2).
            for (auto q : p.outline) grid.push_back({q.x, p.height, q.y});
        }
        if (reticle) {
            // The same kind of hit a tap places on: the reticle shows only where one would.
            const auto& screen = app().state().get<platform::gfx::ScreenInfo>();
            if (tracking_->raycast({float(screen.width / 2), float(screen.height / 2)}, hits_, platform::ar::kInsideOutline))
                marks.reticle = hits_.front().pose;
        }
    }
    // Assigned even when empty, which is what clears the old marks once the model stands.
    view_->marks = std::move(marks);
}

}  // namespace shop
