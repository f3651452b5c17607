/*
 * Turns button actions into calls on one audio player and on the app-wide pause, and keeps the
 * pictures and buttons in step. The player commands first make the first clip current through
 * takeFirstClip and do nothing when the list is empty. Whether `pausebutton` is shown serves as
 * the main button's state: newmain chooses by it, and the watchEnd task polls it to know when to
 * stop.
 */
#include "media/narration.h"

#include "platform/loop/app_context.h"
#include "platform/scene/node.h"

namespace shop {

void NarrationBase::bindCommon(platform::Binder& b) {
    b.field("sound", sound);
    b.value("audiooff", audiooff);
    b.value("audioon", audioon);
    b.value("aclips", aclips);
    b.field("myaudiosourse", myaudiosourse);
    b.action("soundcontrol", [this] { soundcontrol(); });
    b.action("play", [this] { play(); });
    b.action("unpause", [this] { unpause(); });
    b.action("unmute", [this] { unmute(); });
}

bool NarrationBase::takeFirstClip() {
    if (aclips.empty()) return false;
    myaudiosourse->setClip(aclips.front());
    return true;
}

void NarrationBase::start() {
    const bool silenced = app().state().get<platform::AudioOutput>().globalPause();
    sound->setPicture(app().loadPicture(silenced ? audioon : audiooff));
}

// The icon shows what the next press will do.
void NarrationBase::soundcontrol() {
    auto& out = app().state().get<platform::AudioOutput>();
    // With the sound on, `silence` becomes true: the output is paused and the picture turns to
    // `audioon`. The next press reverses both.
    const bool silence = !out.globalPause();
    out.setGlobalPause(silence);
    sound->setPicture(app().loadPicture(silence ? audioon : audiooff));
}

void NarrationBase::play() {
    if (takeFirstClip()) myaudiosourse->play();
}

void NarrationBase::unpause() {
    if (takeFirstClip()) myaudiosourse->setMuted(!myaudiosourse->muted());
}

void NarrationBase::unmute() {
    if (takeFirstClip()) myaudiosourse->setMuted(false);
}

void audio::bind(platform::Binder& b) {
    bindCommon(b);
    b.field("pausebutton", pausebutton);
    b.field("reply", reply);
    b.action("pause", [this] { pause(); });
    b.action("newplay", [this] { newplay(); });
    b.action("newmain", [this] { newmain(); });
    b.action("replay", [this] { replay(); });
}

void audio::pause() {
    if (takeFirstClip()) myaudiosourse->pause();
}

void audio::newplay() {
    // A paused clip is not playing either, so it takes the play() branch.
    if (myaudiosourse->isPlaying()) pause();
    else play();
}

void audio::newmain() {
    // The button decides here, not the player, so each path has to change both.
    if (pausebutton->shown()) {
        showPlaying(false);
        pause();
    } else {
        showPlaying(true);
        play();
    }
}

void audio::replay() {
    if (!takeFirstClip()) return;
    myaudiosourse->restart();
    showPlaying(true);
}

void audio::showPlaying(bool on) {
    pausebutton->setActive(on);
    reply->setActive(on);
    // One watcher is enough. If the button is hidden and shown again within one wait, the old
    // watcher simply carries on, and the check keeps a second from starting beside it.
    if (on && !isRunning("watchEnd")) startTask("watchEnd", watchEnd());
}

// A few looks a second are enough to bring the play picture back after the last word;
// a timer keeps the loop asleep in between.
platform::Task audio::watchEnd() {
    while (pausebutton->shown()) {
        // The wait comes before the look because newmain calls showPlaying before play(); looking
        // at once could find the player still idle and hide the buttons again.
        co_await platform::realSeconds(0.2);
        // A paused voice has not run out, so its buttons stay.
        if (!myaudiosourse->isPlaying() && !myaudiosourse->isPaused()) {
            pausebutton->setActive(false);
            reply->setActive(false);
            co_return;
        }
    }
}

void audiotaher::bind(platform::Binder& b) {
    bindCommon(b);
    b.action("stop", [this] { stop(); });
}

void audiotaher::stop() {
    if (takeFirstClip()) myaudiosourse->stop();
}

}  // namespace shop
