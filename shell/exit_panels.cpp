#include "shell/exit_panels.h"

#include "core/nodes.h"
#include "platform/loop/app_context.h"

namespace shop {

void panelfirst::outapp() { app().quit(); }
void backcamera::outapp() { app().scenes().open("fa"); }

void screen::bind(platform::Binder& b) {
    b.field("back", back);
    b.field("menuclose", menuclose);
    b.value("dleybeforloadin", dleybeforloadin);
    b.value("activeOnStart", activeOnStart);
    b.action("setactiv", [this] { setactiv(); });
    b.action("setfalse", [this] { setfalse(); });
}

void screen::start() {
    if (activeOnStart) setactiv();
}

void screen::setactiv() {
    check = true;
    timeelpsd = 0;
}

void screen::setfalse() { check = false; }

void screen::update() {
    if (!check) return;
    // The wait is counted in frames' time, and a loop with nothing due sleeps between
    // frames: keep them coming until the buttons are out.
    if (timeelpsd <= dleybeforloadin) app().requestFrame();
    timeelpsd += static_cast<float>(app().time().deltaTime);
    if (timeelpsd > dleybeforloadin) reveal();
}

void screen::reveal() {
    show(back);
    show(menuclose);
}

void load::bind(platform::Binder& b) {
    screen::bind(b);
    b.field("butten", butten);
}

void load::reveal() {
    screen::reveal();
    show(butten);
}

}  // namespace shop
