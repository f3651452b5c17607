#pragma once
// A flat view into a 360-degree equirectangular picture: a camera at the sphere's centre
// looking along (yaw, pitch). Each output pixel's source pixel is kept in a table that is
// rebuilt only when the direction or the sizes change, so a frame costs one gather.
#include <cstdint>
#include <vector>

#include "platform/pictures/picture.h"

namespace platform {

class PanoramaView {
public:
    PanoramaView(int width, int height, double fovDegrees = 90);

    // Yaw in degrees, wrapped to [0, 360); pitch clamped to [-85, 85].
    void setDirection(double yawDegrees, double pitchDegrees);
    void turn(double dYaw, double dPitch) { setDirection(yaw_ + dYaw, pitch_ + dPitch); }
    double yaw() const { return yaw_; }
    double pitch() const { return pitch_; }
    int width() const { return w_; }
    int height() const { return h_; }

    // The view of `source` (an equirectangular picture) in the current direction.
    PicturePtr project(const Picture& source);

private:
    void rebuild(int srcW, int srcH);

    int w_, h_;
    double fov_;
    double yaw_ = 0, pitch_ = 0;
    bool stale_ = true;
    int srcW_ = 0, srcH_ = 0;
    std::vector<std::uint32_t> table_;  // source pixel index per output pixel
};

}  // namespace platform
