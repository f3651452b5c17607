/*
 * Turns a frame's pointer events into a list of fingers with position, movement and phase. The
 * first caller in a frame converts the events to frame pixels and advances the list; later callers
 * in that frame get the same list unchanged. Ended fingers stay listed until the next advance, so
 * that readers can see them go. Text commands enter as pointer events and take the same path.
 */
#include "platform/input/touches.h"

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/gfx/spatial.h"
#include "platform/loop/app_context.h"

namespace platform::input {

namespace {

struct TouchState {
    Touches touches;
    std::uint64_t frame = 0;
};

}  // namespace

void Touches::advance(const std::vector<Event>& events) {
    // Fingers that ended last frame leave; the rest start this frame at rest.
    list_.erase(std::remove_if(list_.begin(), list_.end(), [](const Touch& t) { return t.phase == TouchPhase::Ended; }),
                list_.end());
    for (auto& t : list_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // These fingers went down and up within one frame and showed as Began there; now they show as
    // Ended, and the next advance removes them.
    for (int id : endNext_)
        for (auto& t : list_)
            if (t.fingerId == id) t.phase = TouchPhase::Ended;
    endNext_.clear();

    // Looked up afresh for each event, because push_back may move the elements and leave an older
    // pointer dangling.
    auto find = [&](int id) -> Touch* {
        for (auto& t : list_)
            if (t.fingerId == id) return &t;
        return nullptr;
    };
    for (auto& e : events) {
        Touch* t = find(e.finger);
        switch (e.kind) {
            case Event::Kind::Down:
                if (t) break;  // already down
                list_.push_back({e.finger, e.position, {}, TouchPhase::Began});
                break;
            case Event::Kind::Move:
                if (!t) break;
                // Moves add up: events at 14 and 19 for a finger last at 10 give a delta of 9, not
                // 5.
                t->deltaPosition = t->deltaPosition + (e.position - t->position);
                t->position = e.position;
                // Began stays for the whole frame even when the finger also moves; the Up case
                // relies on it.
                if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
                break;
            case Event::Kind::Up:
                if (!t) break;
                t->deltaPosition = t->deltaPosition + (e.position - t->position);
                t->position = e.position;
                // A finger that went down this frame is seen as begun first, and ends next frame.
                if (t->phase == TouchPhase::Began) endNext_.push_back(t->fingerId);
                else t->phase = TouchPhase::Ended;
                break;
        }
    }
}

const Touches& touches(AppContext& app) {
    auto& st = app.state().get<TouchState>();
    if (st.frame != app.time().frameCount) {
        // Frames nobody read lost their events; fingers lifted meanwhile must not stay down.
        if (st.frame + 1 != app.time().frameCount && app.input().touchCount == 0) st.touches.clear();
        // Marks the frame as folded in: a second advance would already remove the fingers that
        // ended in it.
        st.frame = app.time().frameCount;
        const auto& screen = app.state().get<gfx::ScreenInfo>();
        std::vector<Touches::Event> events;
        for (auto& p : app.input().pointers) {
            if (p.kind == PointerEvent::Kind::Wheel) continue;  // no finger touched
            auto kind = p.kind == PointerEvent::Kind::Down ? Touches::Event::Kind::Down
                        : p.kind == PointerEvent::Kind::Up ? Touches::Event::Kind::Up
                                                           : Touches::Event::Kind::Move;
            events.push_back({kind, p.finger, screen.toPixels(p.position)});
        }
        st.touches.advance(events);
    }
    return st.touches;
}

nlohmann::json touchCommand(AppContext& app, const std::string& args) {
    std::istringstream in(args);
    std::string what, extra;
    int id = -1;
    float x = 0, y = 0;
    if (!(in >> what >> id >> x >> y) || (in >> extra) || id < 0 || id > 9 ||
        (what != "down" && what != "move" && what != "up"))
        return {{"ok", false}, {"error", "touch needs down|move|up ID X Y (ID 0 to 9, frame pixels)"}};
    auto kind = what == "down" ? PointerEvent::Kind::Down : what == "up" ? PointerEvent::Kind::Up : PointerEvent::Kind::Move;
    // Pointer events carry canvas positions, which touches() turns back into pixels.
    Vec2 canvas = app.state().get<gfx::ScreenInfo>().toCanvas({x, y});
    app.pushPointer({kind, id, canvas});
    return {{"ok", true}};
}

}  // namespace platform::input
