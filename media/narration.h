#pragma once
// Narration of a landmark page and the app-wide sound switch.
#include <string>
#include <vector>

#include "platform/media/audio_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"
#include "platform/scene/ui.h"

namespace shop {

// What both narration controllers share: the player, its first clip, the sound switch.
class NarrationBase : public platform::Behaviour {
public:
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

    platform::Node* pausebutton = nullptr;
    platform::Node* reply = nullptr;
};

class audiotaher : public NarrationBase {
public:
    void bind(platform::Binder& b) override;
    void stop();
};

}  // namespace shop
