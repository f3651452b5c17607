// The desktop window's input mapping, and a window on SDL's dummy video driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/desktop/desktop_window.h"
#include "platform/desktop/event_translator.h"
#include "platform/render/renderer.h"
#include "platform/scene/node.h"

namespace platform::desktop {
namespace {

// Checks the desktop layer from SDL events to pointer and key events, the window-size arithmetic
// with its saved file, and a real window on the dummy driver. The translator tests build events by
// hand and pass them to one EventTranslator, which appends to the two vectors and returns false
// when the program should quit. Gestures span several calls on the same translator, so their order
// matters. Mouse tests set the modifier state held by SDL, while key events carry their modifiers
// themselves. The last test renders, presents and pumps a window until a quit event ends it.
SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The zeroed event leaves keysym.mod at 0, which equals KMOD_NONE, so this is a key pressed alone;
// keyWith() builds on it to add modifiers.
SDL_Event key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
}

TEST(EventTranslator, MouseBecomesOneFingerInCanvasCoordinates) {
    EventTranslator t;
    t.setWindowSize(540, 960);
    std::vector<PointerEvent> p;
    std::vector<KeyEvent> k;
    // The modifier state belongs to SDL, not to the translator: a Ctrl left set elsewhere would
    // add a second finger and break the count of two below.
    SDL_SetModState(KMOD_NONE);
    SDL_Event hover{};
    hover.type = SDL_MOUSEMOTION;
    hover.motion.x = 10;
    // The result says whether to go on running, not whether the event produced anything, so an
    // ignored hover still returns true.
    EXPECT_TRUE(t.translate(hover, p, k));
    EXPECT_TRUE(p.empty());  // moving without a button is not touching

    t.translate(mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480), p, k);
    t.translate(mouseButton(SDL_MOUSEBUTTONUP, 54, 96), p, k);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].kind, PointerEvent::Kind::Down);
    // The 540 px wide window shows the 1440-unit canvas, 8/3 units per pixel: 270 becomes 720 and
    // 480 becomes 1280.
    EXPECT_EQ(p[0].position, (Vec2{720, 1280}));
    EXPECT_EQ(p[1].kind, PointerEvent::Kind::Up);
    EXPECT_EQ(p[1].position, (Vec2{144, 256}));

    // A wide window letterboxes: its left bar lies outside the canvas.
    t.setWindowSize(1000, 960);
    // Height limits the scale to 960 / 2560 = 0.375, so the canvas is 540 px wide with 230 px
    // bars; x = 100 maps to (100 - 230) / 0.375, about -347.
    EXPECT_LT(t.toCanvas(100, 480).x, 0);
    EXPECT_NEAR(t.toCanvas(500, 480).x, 720, 0.01);
}

TEST(EventTranslator, CtrlAddsAMirroredSecondFinger) {
    EventTranslator t;
    t.setWindowSize(540, 960);
    std::vector<PointerEvent> p;
    std::vector<KeyEvent> k;
    SDL_SetModState(KMOD_LCTRL);
    t.translate(mouseButton(SDL_MOUSEBUTTONDOWN, 135, 240), p, k);
    SDL_SetModState(KMOD_NONE);  // released mid-gesture: the gesture keeps both fingers
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 54;
    m.motion.y = 96;
    t.translate(m, p, k);
    t.translate(mouseButton(SDL_MOUSEBUTTONUP, 54, 96), p, k);
    // Down, move and up each give two events, finger 0 before finger 1, so odd indices hold the
    // mirrored finger.
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].finger, 0);
    EXPECT_EQ(p[1].finger, 1);
    // The press at (135, 240) is (360, 640) on the canvas; the second finger is its reflection
    // through the canvas centre.
    EXPECT_EQ(p[1].position, (Vec2{1440 - 360, 2560 - 640}));
    EXPECT_EQ(p[3].position, (Vec2{1440 - 144, 2560 - 256}));
    EXPECT_EQ(p[5].kind, PointerEvent::Kind::Up);
    EXPECT_EQ(p[5].finger, 1);
}

TEST(EventTranslator, TheWheelScrollsWhereThePointerIs) {
    EventTranslator t;
    t.setWindowSize(540, 960);
    std::vector<PointerEvent> p;
    std::vector<KeyEvent> k;
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.mouseX = 270;
    w.wheel.mouseY = 96;
    w.wheel.y = -1;
    w.wheel.preciseY = -1;
    t.translate(w, p, k);
    // The event is reused, so the earlier vertical notch must be cleared or it would be reported
    // again with the sideways one.
    w.wheel.y = 0;
    w.wheel.preciseY = 0;
    w.wheel.preciseX = 0.25f;  // a touchpad's fraction of a notch
    t.translate(w, p, k);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].kind, PointerEvent::Kind::Wheel);
    EXPECT_EQ(p[0].finger, -1);  // no finger: taps and touches do not see it
    EXPECT_EQ(p[0].position, (Vec2{720, 256}));
    EXPECT_EQ(p[0].wheel, (Vec2{0, -1}));
    EXPECT_EQ(p[1].wheel, (Vec2{0.25f, 0}));
}

TEST(EventTranslator, KeysTextTouchAndQuit) {
    EventTranslator t;
    t.setWindowSize(540, 960);
    std::vector<PointerEvent> p;
    std::vector<KeyEvent> k;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "سل");
    t.translate(text, p, k);
    for (SDL_Keycode c : {SDLK_BACKSPACE, SDLK_RETURN, SDLK_ESCAPE, SDLK_a}) t.translate(key(c), p, k);
    // One text event and three keys: SDLK_a adds nothing, since letters arrive as SDL_TEXTINPUT
    // and would otherwise be entered twice.
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k[0].kind, KeyEvent::Kind::Text);
    EXPECT_EQ(k[0].text, "سل");
    EXPECT_EQ(k[1].kind, KeyEvent::Kind::Backspace);
    EXPECT_EQ(k[2].kind, KeyEvent::Kind::Done);
    EXPECT_EQ(k[3].kind, KeyEvent::Kind::Back);

    SDL_Event touch{};
    touch.type = SDL_FINGERDOWN;
    // SDL's finger ids are arbitrary, so they are mapped to small indices in order of touch: 78,
    // landing while 77 is still down, becomes finger 1.
    touch.tfinger.fingerId = 77;
    touch.tfinger.x = 0.5f;
    touch.tfinger.y = 0.25f;
    t.translate(touch, p, k);
    touch.tfinger.fingerId = 78;
    t.translate(touch, p, k);
    ASSERT_EQ(p.size(), 2u);
    // Touch positions are fractions of the window, not pixels: 0.5 * 1440 = 720 and 0.25 * 2560 =
    // 640.
    EXPECT_EQ(p[0].position, (Vec2{720, 640}));
    EXPECT_EQ(p[1].finger, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(t.translate(quit, p, k));
}

SDL_Event keyWith(SDL_Keycode k, Uint16 mod) {
    SDL_Event e = key(k);
    e.key.keysym.mod = mod;
    return e;
}

TEST(EventTranslator, DesktopKeysMoveFocusPasteAndQuit) {
    EventTranslator t;
    std::vector<PointerEvent> p;
    std::vector<KeyEvent> k;
    t.translate(keyWith(SDLK_TAB, KMOD_NONE), p, k);
    t.translate(keyWith(SDLK_TAB, KMOD_LSHIFT), p, k);
    t.translate(keyWith(SDLK_SPACE, KMOD_NONE), p, k);
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(k[0].kind, KeyEvent::Kind::Next);
    EXPECT_EQ(k[1].kind, KeyEvent::Kind::Previous);
    EXPECT_EQ(k[2].kind, KeyEvent::Kind::Activate);

    // The clipboard of SDL's video subsystem (the dummy driver keeps its own); a copied
    // line's end and inner breaks do not reach a one-line field.
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SDL picks its video driver here, so the variable has to be set first.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_SetClipboardText("0912 123\n4567\n");
    // Drops the three focus keys so that the count below covers the two v presses alone.
    k.clear();
    t.translate(keyWith(SDLK_v, KMOD_LCTRL), p, k);
    t.translate(keyWith(SDLK_v, KMOD_NONE), p, k);  // a plain v is typed as text, not pasted
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].kind, KeyEvent::Kind::Text);
    // The inner break becomes a space, keeping the two numbers apart, and the final one is
    // dropped.
    EXPECT_EQ(k[0].text, "0912 123 4567");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    EXPECT_TRUE(t.translate(keyWith(SDLK_q, KMOD_NONE), p, k));
    EXPECT_FALSE(t.translate(keyWith(SDLK_q, KMOD_RCTRL), p, k));
}

TEST(WindowPlace, FirstWindowsFitAndKeptPlacesStayOnScreen) {
    struct Case {
        WindowPlace usable;
        WindowPlace expected;
    } fits[] = {
        {{0, 0, 1920, 1080}, {690, 60, 540, 960}},     // room enough: the phone's size, centred
        {{0, 0, 1366, 768}, {480, 24, 405, 720}},      // a laptop: as tall as fits with a title bar
        {{0, 27, 1366, 741}, {488, 52, 389, 691}},     // a top panel takes 27 rows
        {{1366, 0, 1280, 1024}, {1736, 32, 540, 960}}, // a second display to the right
    };
    // For the laptop, 720 of 768 rows are used, the width follows as 720 * 540 / 960 = 405, and
    // halving what is left gives x = 480 and y = 24. Offsets start at the usable area's own
    // origin: 1366 + (1280 - 540) / 2 = 1736 on the second display.
    for (auto& c : fits) EXPECT_EQ(fitWindow(c.usable, 540, 960), c.expected) << c.usable.w << "x" << c.usable.h;

    // A place kept on a bigger screen, now on a small one: inside it, shrunk, aspect kept.
    WindowPlace small{0, 0, 1366, 768};
    // Shrunk to 405 x 720, then pushed back until its far corner meets the screen's: 1366 - 405 =
    // 961 and 768 - 720 = 48.
    EXPECT_EQ(keepOnScreen({1500, 900, 540, 960}, small), (WindowPlace{961, 48, 405, 720}));
    // Already inside, ending at 460 and 690, so it is neither moved nor enlarged.
    EXPECT_EQ(keepOnScreen({100, 50, 360, 640}, small), (WindowPlace{100, 50, 360, 640}));

    // The process id keeps test runs going on at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("window-place-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(saveWindowPlace(dir / "window.json", {12, 34, 360, 640}));
    EXPECT_EQ(loadWindowPlace(dir / "window.json"), (WindowPlace{12, 34, 360, 640}));
    // Bad syntax, a zero width, an array in place of an object, and an empty file.
    for (const char* broken : {"{ x", "{\"x\":1,\"y\":2,\"w\":0,\"h\":5}", "[1,2,3,4]", ""}) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is loaded.
        std::ofstream(dir / "window.json") << broken;
        EXPECT_FALSE(loadWindowPlace(dir / "window.json")) << broken;
    }
    EXPECT_FALSE(loadWindowPlace(dir / "missing.json"));
    std::filesystem::remove_all(dir);
}

TEST(DesktopWindow, OpensOnTheDummyDriverShowsFramesAndCloses) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto w = DesktopWindow::open(540, 960);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->outputWidth(), 540);
    EXPECT_EQ(w->outputHeight(), 960);
    render::Renderer r(w->outputWidth(), w->outputHeight());
    Node root("root");
    // The first frame is drawn even though the tree holds nothing visible, which gives present()
    // something to show.
    ASSERT_TRUE(r.render(root, 1));
    w->present(r);
    EXPECT_FALSE(w->needsPresent());

    std::vector<PointerEvent> p;
    std::vector<KeyEvent> k;
    // Events queued by opening the window must not end the loop; only the quit pushed next does.
    EXPECT_TRUE(w->pump(p, k));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(w->pump(p, k));
}

}  // namespace
}  // namespace platform::desktop
