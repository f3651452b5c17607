#pragma once
// Narration of a landmark page and the app-wide sound switch.
#include <string>
#include <vector>

#include "platform/loop/task.h"
#include "platform/media/audio_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/ui.h"

namespace shop {

// What both narration controllers share: the player, its first clip, the sound switch.
class NarrationBase : public platform::Behaviour {
public:
    // The switch's picture follows the app-wide pause, which outlives the scene.
    void start() override;
    void soundcontrol();
    void play();
    void unpause();  // flips the mute flag; playback is not resumed
    void unmute();

    platform::Image* sound = nullptr;
    std::string audiooff, audioon;  // pictures of the sound switch
    std::vector<std::string> aclips;
    platform::AudioPlayer* myaudiosourse = nullptr;

protected:
    void bindCommon(platform::Binder& b);
    // Makes the first clip current; false when there is none.
    bool takeFirstClip();
};

class audio : public NarrationBase {
public:
    void bind(platform::Binder& b) override;
    void pause();
    void newplay();
    void newmain();
    // "From the start": restarts the narration, playing or not.
    void replay();

    platform::Node* pausebutton = nullptr;
    platform::Node* reply = nullptr;

private:
    void showPlaying(bool on);
    // Once the voice ran out, the main button shows its play picture again.
    platform::Task watchEnd();
};

class audiotaher : public NarrationBase {
public:
    void bind(platform::Binder& b) override;
    void stop();
};

}  // namespace shop
