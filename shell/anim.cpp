/*
 * Connects named actions to short sequences that show or hide nodes and start animator states.
 * bind fills the animator and node fields and registers one action for each operation; the
 * animator calls go through the helpers below, which pass over a null animator. No operation waits
 * for a state to end. One setting outlives its operation: the speed atashkclose leaves on closeim
 * stays until openimage or closebackimage resets it.
 */
#include "shell/anim.h"

#include "core/nodes.h"
#include "platform/scene/ui.h"

namespace shop {

namespace {
// A screen without one of the animators simply skips that part.
void play(platform::Animator* on, const char* state) {
    if (on) on->Play(state);
}
void playFromStart(platform::Animator* on, const char* state) {
    if (on) on->PlayFromStart(state);
}
void setSpeed(platform::Animator* on, float speed) {
    if (on) on->speed = speed;
}
}  // namespace

void anim::bind(platform::Binder& b) {
    using platform::Binder;
    // Each entry pairs a scene name with the address of a member, so *field binds the member
    // itself and not a copy of its null pointer. Nodes need a second loop because a braced list
    // holds one element type.
    for (auto [name, field] : {std::pair{"ani", &ani}, {"menu", &menu}, {"camerasettingg", &camerasettingg},
                               {"kesho", &kesho}, {"open", &open}, {"close", &close}, {"openom", &openom},
                               {"closeim", &closeim}, {"menufullback", &menufullback},
                               {"settingfull", &settingfull}, {"atash", &atash}, {"a", &a}})
        b.field(name, *field, Binder::Optional);
    for (auto [name, field] : {std::pair{"ruru", &ruru}, {"saqabutton", &saqabutton}, {"atashkadeh", &atashkadeh},
                               {"pause", &pause}, {"reply", &reply}, {"forward", &forward}, {"back", &back},
                               {"camerasetting", &camerasetting}, {"settingbutten", &settingbutten},
                               {"settingoffbotten", &settingoffbotten}})
        b.field(name, *field, Binder::Optional);
    b.action("an", [this] { an(); });
    b.action("men", [this] { men(); });
    b.action("gg", [this] { gg(); });
    b.action("keshomenu", [this] { keshomenu(); });
    b.action("settinganim", [this] { settinganim(); });
    b.action("settinganimback", [this] { settinganimback(); });
    b.action("opengo", [this] { opengo(); });
    b.action("closeback", [this] { closeback(); });
    b.action("openimage", [this] { openimage(); });
    b.action("closebackimage", [this] { closebackimage(); });
    b.action("fullback", [this] { fullback(); });
    b.action("backback", [this] { backback(); });
    b.action("atashk", [this] { atashk(); });
    b.action("atashkclose", [this] { atashkclose(); });
    b.action("replyanim", [this] { replyanim(); });
    b.action("forwardb", [this] { forwardb(); });
    b.action("forw", [this] { forw(); });
}

void anim::an() { play(ani, "go"); }

void anim::men() {
    show(settingbutten);
    hide(settingoffbotten);
    play(menu, "menu");
}

void anim::gg() {
    show(settingbutten);
    hide({settingoffbotten, camerasetting});
    play(menu, "menu2");
}

void anim::keshomenu() { play(menu, "roomenuanim"); }

void anim::settinganim() {
    show(camerasetting);
    play(camerasettingg, "camerasetting");
}

void anim::settinganimback() {
    // camerasetting stays shown here; gg and backback are the operations that hide it.
    play(kesho, "keshosettingback");
    play(camerasettingg, "camerasetting back");
}

void anim::opengo() { play(open, "open"); }
void anim::closeback() { play(close, "cloaseback"); }

void anim::openimage() {
    // closeim is not played here, but its speed may still be 2000 from atashkclose.
    setSpeed(closeim, 1);
    play(openom, "imageopen");
}

void anim::closebackimage() {
    setSpeed(closeim, 1);
    play(closeim, "imageclose");
}

void anim::fullback() {
    play(menufullback, "full menu");
    play(settingfull, "camere set");
}

void anim::backback() {
    hide(camerasetting);
    play(menufullback, "back back");
    play(settingfull, "backback set");
}

void anim::atashk() {
    show(atashkadeh);
    setSpeed(atash, 1);
    play(atash, "atashcli");
    hide(ruru);
    show({reply, back, forward, pause});
    hide(saqabutton);
}

void anim::atashkclose() {
    show(ruru);
    hide({reply, back, forward, atashkadeh, pause});
    show(saqabutton);
    // Closing the picture is meant to end at once: a huge speed covers the whole state
    // in the next frame. Opening or closing it again sets the speed back.
    setSpeed(closeim, 2000);
    // At 60 frames a second, one frame at this speed advances the state by 2000 / 60, about 33
    // seconds.
    play(closeim, "imageclose");
}

void anim::replyanim() {
    setSpeed(atash, 1);
    playFromStart(atash, "atashcli");
}

// Unlike replyanim, this leaves atash at whatever speed it has.
void anim::forwardb() { playFromStart(atash, "atashcli"); }
// The state name differs from the one played on atash by its capital A, and it is played on
// another animator.
void anim::forw() { play(a, "Atashcli"); }

}  // namespace shop
