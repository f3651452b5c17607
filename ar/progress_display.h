#pragma once
// The download progress display of the AR loaders: a slider from 0 to 100, the
// percentage as its whole-number part followed by "%", and once the download reaches
// 100 the finished text in place of the loading text and the percentage.
#include <string>

#include "platform/scene/binder.h"
#include "platform/scene/node.h"

namespace shop {

// The whole-number part (cut, not rounded) followed by "%".
std::string percentText(float progress);

struct ProgressDisplay {
    platform::Slider* khajo = nullptr;
    platform::Node* textLoading = nullptr;
    platform::Node* textIndicator = nullptr;
    platform::Node* textFinish = nullptr;
    // The failure notice with its retry control; a scene without one keeps the last values.
    platform::Node* textFailed = nullptr;

    void bind(platform::Binder& b);  // every part optional: a scene may show only some
    // `progress` runs 0 to 100.
    void update(float progress);
    // A download that ended without a scene to open: the notice takes the texts' place.
    void failed();
    // Back to the first face, for a retry.
    void reset();
};

}  // namespace shop
