#pragma once
// Input as the frame sees it. The window or the automation channel queue events; the
// frame loop applies them at the start of the next frame.
#include <string>
#include <vector>

#include "platform/scene/geometry.h"

namespace platform {

struct PointerEvent {
    // Wheel: a mouse wheel or touchpad scroll at `position`, finger -1; no finger moves.
    enum class Kind { Down, Move, Up, Wheel };
    Kind kind = Kind::Down;
    int finger = 0;          // 0 first finger, 1 the mirrored second finger
    Vec2 position{};         // reference-canvas coordinates (1440 x 2560 space)
    Vec2 wheel{};            // Wheel: notches, x to the right, y away from the user
};

struct KeyEvent {
    // Next and Previous move the keyboard's focus (Tab, Shift+Tab); Activate presses the
    // control it is on (Space), as Done (Enter) does outside a text field.
    enum class Kind { Text, Backspace, Done, Back, Left, Right, Next, Previous, Activate };
    Kind kind = Kind::Text;
    std::string text;        // Kind::Text: UTF-8 characters typed
};

// What the frame's behaviours may poll.
struct InputState {
    bool backPressed = false;             // the phone's back key went down this frame
    std::vector<PointerEvent> pointers;   // this frame's pointer events, in order
    std::vector<KeyEvent> keys;           // this frame's key events, in order
    int touchCount = 0;                   // fingers currently down
    Vec2 touchPosition[2]{};
};

}  // namespace platform
