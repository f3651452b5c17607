#pragma once
// Pull to refresh for a vertical list: a finger that drags the list down while it shows
// its top, past `threshold` reference pixels, and lets go starts a refresh: the spinner
// shows and turns, and every handler of onRefresh runs. The list's owner calls
// endRefreshing() when the new content is in; the spinner hides. A pull short of the
// threshold does nothing, and so does any pull while no handler listens. One refresh at a time.
//
// Scene use, on the node with the "scroll": {"class": "PullToRefresh",
//   "fields": {"spinner": "path/to/spinner", "threshold": 220}}
// Owners: node->get<PullToRefresh>()->onRefresh.push_back(...), then endRefreshing().
#include <functional>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/geometry.h"

namespace platform {
struct ScrollView;
}

namespace platform::widgets {

class PullToRefresh : public Behaviour {
public:
    void bind(Binder& b) override;
    void awake() override;
    void update() override;

    void endRefreshing();
    bool refreshing() const { return refreshing_; }
    float pulled() const { return pull_; }  // how far the current drag pulls past the top

    std::vector<std::function<void()>> onRefresh;
    float threshold = 220;

private:
    void track();

    ScrollView* scroll_ = nullptr;
    Node* spinner_ = nullptr;
    bool refreshing_ = false;
    bool holding_ = false;
    Vec2 last_{};
    float pull_ = 0;
};

}  // namespace platform::widgets
