/*
 * Ties a slider and a clock text to the clip on the same node. start() makes slider changes seek
 * the clip; update() writes the clip's time back, with following_ set so that its own change
 * doesn't seek.
 */
#include "media/clip_timeline.h"

#include "media/persian_digits.h"
#include "platform/scene/node.h"

namespace shop {

void ClipTimeline::bind(platform::Binder& b) {
    b.field("time", time);
    b.field("bar", bar);
}

void ClipTimeline::start() {
    player_ = node().get<platform::VideoPlayer>();
    // A finger on the bar moves the clip there; the clip's own motion moves the bar.
    bar->onValueChanged.push_back([this](float v) {
        if (following_ || !player_ || player_->length <= 0) return;
        const float span = bar->maxValue - bar->minValue;
        // On a bar from 0 to 1, the value 0.4 seeks a 30-second clip to 12 seconds; a bar without
        // span seeks to the start.
        player_->setTime(span > 0 ? (v - bar->minValue) / span * player_->length : 0.0);
    });
}

void ClipTimeline::update() {
    if (!player_) return;
    const double length = player_->length;
    // With no known length the upper bound is 0, so the time shown is 0.
    const double at = std::clamp(player_->time(), 0.0, length > 0 ? length : 0.0);
    const std::string text = length > 0 ? persianClock(at) + " / " + persianClock(length) : persianClock(at);
    if (time->text != text) time->set(text);
    if (length > 0) {
        following_ = true;
        bar->setValue(bar->minValue + static_cast<float>(at / length) * (bar->maxValue - bar->minValue));
        following_ = false;
    }
}

}  // namespace shop
