#pragma once
// Fingers as the frame's behaviours see them: how many are down, and for each its
// position and movement since the last frame in frame pixels (from the top left), and
// its phase. Built from the frame's pointer events, once per frame, on first use.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/geometry.h"

namespace platform {
class AppContext;
}

namespace platform::input {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    Vec2 position{};       // frame pixels
    Vec2 deltaPosition{};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class Touches {
public:
    int count() const { return static_cast<int>(list_.size()); }
    // Touch i in the order the fingers went down; i must be below count().
    const Touch& get(int i) const { return list_[static_cast<std::size_t>(i)]; }
    const std::vector<Touch>& all() const { return list_; }

    // Folds in one frame's pointer events (positions already in frame pixels).
    struct Event {
        enum class Kind { Down, Move, Up } kind;
        int finger;
        Vec2 position;
    };
    void advance(const std::vector<Event>& events);
    // Forgets every finger (frames went by unread and no finger is down any more).
    void clear() {
        list_.clear();
        endNext_.clear();
    }

private:
    std::vector<Touch> list_;
    std::vector<int> endNext_;  // went down and up in one frame: ends in the next
};

// The app's touches for the current frame.
const Touches& touches(AppContext& app);

// Automation: "down|move|up ID X Y", frame pixels from the top left.
nlohmann::json touchCommand(AppContext& app, const std::string& args);

}  // namespace platform::input
