#pragma once
// SDL events as the app's input: pointers in canvas coordinates and key events. Kept
// apart from the window so the mapping can be tested without a display.
#include <SDL.h>

#include <vector>

#include "platform/loop/input.h"

namespace platform::desktop {

class EventTranslator {
public:
    // The window's size in the units of its mouse events (not its drawable pixels).
    void setWindowSize(int w, int h);

    // Appends what `e` means to the app; returns false for a request to quit.
    bool translate(const SDL_Event& e, std::vector<PointerEvent>& pointers, std::vector<KeyEvent>& keys);

    // Window coordinates to canvas coordinates, through the letterbox.
    Vec2 toCanvas(float x, float y) const;

private:
    void mouse(PointerEvent::Kind kind, float x, float y, bool ctrl, std::vector<PointerEvent>& out);
    int fingerSlot(SDL_FingerID id, bool claim);

    int width_ = 540, height_ = 960;
    bool mouseDown_ = false;
    bool mirrored_ = false;          // a Ctrl-held press also drives a mirrored second finger
    SDL_FingerID fingers_[2] = {0, 0};
    bool fingerUsed_[2] = {false, false};
};

}  // namespace platform::desktop
