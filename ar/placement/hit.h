#pragma once
// Touch spots of the AR scene: a finger that comes down on one of the scene's named
// colliders starts the narration or opens the shop's web page.
#include <string>
#include <vector>

#include "platform/scene/behaviour.h"

namespace platform {
class AudioPlayer;
}

namespace shop {

class hit : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void update() override;

    std::string btn;                 // the spot touched last
    std::vector<std::string> aclips;  // narration clips; the first is the one played
    platform::AudioPlayer* myaudiosourse = nullptr;
    platform::Node* spon = nullptr;   // shown while the narration can be started
    platform::Node* spoff = nullptr;  // shown once it has been started

private:
    void narrate();
    std::string clip_;  // the first clip as the player takes it (a file for a bundle's clip)
};

}  // namespace shop
