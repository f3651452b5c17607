/*
 * Shows a flat view into a 360-degree picture whose columns are longitude and rows latitude. The
 * costly trigonometry goes into a table with one source index per output pixel. It is rebuilt only
 * when the direction or source size changes, so projecting further video frames is a plain lookup.
 */
#include "platform/media/panorama_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

PanoramaView::PanoramaView(int width, int height, double fovDegrees)
    : w_(std::max(1, width)), h_(std::max(1, height)), fov_(std::clamp(fovDegrees, 10.0, 170.0)) {}

// Yaw wraps into 0 to 360, so -30 becomes 330 and 370 becomes 10; pitch stops at 85 either way. An
// unchanged direction keeps the table.
void PanoramaView::setDirection(double yawDegrees, double pitchDegrees) {
    double y = std::fmod(yawDegrees, 360.0);
    if (y < 0) y += 360.0;
    double p = std::clamp(pitchDegrees, -85.0, 85.0);
    if (y == yaw_ && p == pitch_) return;
    yaw_ = y;
    pitch_ = p;
    stale_ = true;
}

void PanoramaView::rebuild(int srcW, int srcH) {
    constexpr double pi = std::numbers::pi;
    table_.resize(static_cast<std::size_t>(w_) * h_);
    // Half the angle in radians: a 90-degree view gives tan(45°) = 1.
    const double half = std::tan(fov_ * pi / 360.0);  // horizontal half-extent at distance 1
    const double aspect = static_cast<double>(h_) / w_;
    const double cy = std::cos(yaw_ * pi / 180), sy = std::sin(yaw_ * pi / 180);
    const double cp = std::cos(pitch_ * pi / 180), sp = std::sin(pitch_ * pi / 180);
    for (int j = 0; j < h_; ++j) {
        // Screen y grows downwards; up is positive in camera space.
        const double vy = (1.0 - 2.0 * (j + 0.5) / h_) * half * aspect;
        for (int i = 0; i < w_; ++i) {
            const double vx = (2.0 * (i + 0.5) / w_ - 1.0) * half;
            // Camera looks down +z; tilt by pitch about x, then turn by yaw about y.
            double y1 = vy * cp + sp;
            double z1 = -vy * sp + cp;
            double x2 = vx * cy + z1 * sy;
            double z2 = -vx * sy + z1 * cy;
            double lon = std::atan2(x2, z2);                          // -pi..pi, 0 ahead
            double lat = std::atan2(y1, std::sqrt(x2 * x2 + z2 * z2));  // -pi/2..pi/2
            // Straight ahead maps to the picture's centre. With yaw 90 the middle ray has
            // longitude pi/2, which is column 3072 of 4096.
            int u = static_cast<int>((lon / (2 * pi) + 0.5) * srcW);
            int v = static_cast<int>((0.5 - lat / pi) * srcH);
            // A longitude of exactly pi would give column srcW, one past the end; the lowest
            // latitude does the same for rows.
            u = std::clamp(u, 0, srcW - 1);
            v = std::clamp(v, 0, srcH - 1);
            table_[static_cast<std::size_t>(j) * w_ + i] = static_cast<std::uint32_t>(v) * srcW + u;
        }
    }
    srcW_ = srcW;
    srcH_ = srcH;
    stale_ = false;
}

// Returns null for an empty source. The source must hold width * height pixels with no row
// padding, because the table stores row * width + column.
PicturePtr PanoramaView::project(const Picture& source) {
    if (source.width <= 0 || source.height <= 0) return nullptr;
    if (stale_ || source.width != srcW_ || source.height != srcH_) rebuild(source.width, source.height);
    auto out = std::make_shared<Picture>();
    out->width = w_;
    out->height = h_;
    out->pixels.resize(table_.size());
    const std::uint32_t* src = source.pixels.data();
    for (std::size_t k = 0; k < table_.size(); ++k) out->pixels[k] = src[table_[k]];
    return out;
}

}  // namespace platform
