#include "platform/widgets/pull_refresh.h"

#include <algorithm>

#include "platform/loop/app_context.h"
#include "platform/scene/binder.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace platform::widgets {

namespace {
constexpr float kSpinDegreesPerSecond = 360;
}

void PullToRefresh::bind(Binder& b) {
    b.field("spinner", spinner_, Binder::Optional);
    b.value("threshold", threshold);
    b.action("endRefreshing", [this] { endRefreshing(); });
}

void PullToRefresh::awake() {
    scroll_ = node().get<ScrollView>();
    if (spinner_) spinner_->setActive(false);
}

void PullToRefresh::endRefreshing() {
    refreshing_ = false;
    if (spinner_) spinner_->setActive(false);
}

// The list cannot scroll above its top, so the pull is measured from the finger: what it
// moves down while the list rests at its top counts, what it moves back up is taken off.
void PullToRefresh::track() {
    for (const PointerEvent& e : app().input().pointers) {
        if (e.finger != 0) continue;
        switch (e.kind) {
            case PointerEvent::Kind::Down:
                holding_ = true;
                pull_ = 0;
                last_ = e.position;
                break;
            case PointerEvent::Kind::Move:
                if (!holding_) break;
                if (scroll_ && scroll_->offset.y <= 0) pull_ = std::max(0.0f, pull_ + (e.position.y - last_.y));
                else pull_ = 0;
                last_ = e.position;
                break;
            case PointerEvent::Kind::Up:
                if (!holding_) break;
                holding_ = false;
                if (scroll_ && scroll_->offset.y <= 0) pull_ = std::max(0.0f, pull_ + (e.position.y - last_.y));
                // With no one listening there is nothing to refresh, and no one to end it.
                if (pull_ >= threshold && !refreshing_ && !onRefresh.empty()) {
                    refreshing_ = true;
                    if (spinner_) spinner_->setActive(true);
                    auto handlers = onRefresh;  // a handler may add or drop handlers
                    for (auto& h : handlers) h();
                }
                pull_ = 0;
                break;
        }
    }
}

void PullToRefresh::update() {
    track();
    if (refreshing_ && spinner_) {
        spinner_->rect.rotation += kSpinDegreesPerSecond * static_cast<float>(app().time().unscaledDeltaTime);
        spinner_->markDirty();
    }
}

}  // namespace platform::widgets
