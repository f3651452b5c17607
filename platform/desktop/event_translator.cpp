#include "platform/desktop/event_translator.h"

#include <string>

#include "platform/render/renderer.h"

namespace platform::desktop {

void EventTranslator::setWindowSize(int w, int h) {
    // Sizes of zero or less become 1, so that toCanvas() does not work out its letterbox, and
    // divide by it, for an empty window.
    width_ = w > 0 ? w : 1;
    height_ = h > 0 ? h : 1;
}

Vec2 EventTranslator::toCanvas(float x, float y) const {
    Rect v = render::letterbox(width_, height_);
    // With a letterbox 100 units wide starting at x = 20, a pointer at 70 lands at half the canvas
    // width. Nothing is clamped: a point in the bars comes out below 0 or beyond the canvas.
    return {(x - v.x) * render::kCanvas.w / v.w, (y - v.y) * render::kCanvas.h / v.h};
}

void EventTranslator::mouse(PointerEvent::Kind kind, float x, float y, bool ctrl, std::vector<PointerEvent>& out) {
    if (kind == PointerEvent::Kind::Down) {
        mouseDown_ = true;
        // Ctrl counts only at the press and holds until the release. Letting go of the key halfway
        // therefore cannot leave the second pointer without its Up.
        mirrored_ = ctrl;
    } else if (!mouseDown_) {
        return;  // hovering is not touching
    }
    Vec2 p = toCanvas(x, y);
    out.push_back({kind, 0, p});
    // The second finger mirrors the first around the centre, so pinches and twists can
    // be made with one mouse.
    if (mirrored_) out.push_back({kind, 1, {render::kCanvas.w - p.x, render::kCanvas.h - p.y}});
    if (kind == PointerEvent::Kind::Up) {
        mouseDown_ = false;
        mirrored_ = false;
    }
}

int EventTranslator::fingerSlot(SDL_FingerID id, bool claim) {
    // Known fingers are looked up before a free slot is claimed, so a finger keeps its number and
    // cannot hold both slots.
    for (int i = 0; i < 2; ++i)
        if (fingerUsed_[i] && fingers_[i] == id) return i;
    // A move or release of a finger that was never given a slot ends here, and translate() drops
    // it.
    if (!claim) return -1;
    for (int i = 0; i < 2; ++i)
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = id;
            return i;
        }
    return -1;  // a third finger is not tracked
}

bool EventTranslator::translate(const SDL_Event& e, std::vector<PointerEvent>& pointers, std::vector<KeyEvent>& keys) {
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) setWindowSize(e.window.data1, e.window.data2);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events too; their mouse copies would double them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouse(e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, float(e.button.x),
                  float(e.button.y), (SDL_GetModState() & KMOD_CTRL) != 0, pointers);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mouse(PointerEvent::Kind::Move, float(e.motion.x), float(e.motion.y), false, pointers);
            break;
        case SDL_MOUSEWHEEL: {
            // Touchpads scroll in fractions of a notch. The values are taken as the system
            // gives them, so a user's "natural scrolling" choice stays theirs.
            PointerEvent w{PointerEvent::Kind::Wheel, -1, toCanvas(float(e.wheel.mouseX), float(e.wheel.mouseY))};
            w.wheel = {e.wheel.preciseX, e.wheel.preciseY};
            if (w.wheel.x != 0 || w.wheel.y != 0) pointers.push_back(w);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int slot = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (slot < 0) break;
            auto kind = e.type == SDL_FINGERDOWN   ? PointerEvent::Kind::Down
                        : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                                 : PointerEvent::Kind::Move;
            pointers.push_back({kind, slot, toCanvas(e.tfinger.x * width_, e.tfinger.y * height_)});
            if (kind == PointerEvent::Kind::Up) fingerUsed_[slot] = false;
            break;
        }
        case SDL_TEXTINPUT:
            // Text arrives composed by the keyboard layout, so a Persian layout just works.
            if (e.text.text[0] != '\0') keys.push_back({KeyEvent::Kind::Text, e.text.text});
            break;
        case SDL_KEYDOWN: {
            const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            if (ctrl && e.key.keysym.sym == SDLK_q) return false;
            if (ctrl && e.key.keysym.sym == SDLK_v) {
                // The clipboard's text goes in as typed, so a digits field keeps its rules.
                if (char* clip = SDL_GetClipboardText()) {
                    // Fields hold one line: line ends and tabs become spaces, a last line
                    // end goes.
                    std::string text(clip);
                    SDL_free(clip);
                    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
                    for (char& c : text)
                        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
                    if (!text.empty()) keys.push_back({KeyEvent::Kind::Text, std::move(text)});
                }
                break;
            }
            switch (e.key.keysym.sym) {
                case SDLK_TAB:
                    keys.push_back({(e.key.keysym.mod & KMOD_SHIFT) ? KeyEvent::Kind::Previous : KeyEvent::Kind::Next, {}});
                    break;
                case SDLK_SPACE: keys.push_back({KeyEvent::Kind::Activate, {}}); break;
                case SDLK_BACKSPACE: keys.push_back({KeyEvent::Kind::Backspace, {}}); break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER: keys.push_back({KeyEvent::Kind::Done, {}}); break;
                case SDLK_ESCAPE:
                case SDLK_AC_BACK: keys.push_back({KeyEvent::Kind::Back, {}}); break;
                case SDLK_LEFT: keys.push_back({KeyEvent::Kind::Left, {}}); break;
                case SDLK_RIGHT: keys.push_back({KeyEvent::Kind::Right, {}}); break;
                default: break;
            }
            break;
        }
        default: break;
    }
    return true;
}

}  // namespace platform::desktop
