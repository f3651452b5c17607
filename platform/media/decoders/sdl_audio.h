#pragma once
// The sound device on SDL2_mixer. One mixer channel per voice; the global pause holds the
// whole device. Headless runs use SDL's "dummy" or "disk" audio driver (SDL_AUDIODRIVER).
#include <memory>

#include "platform/media/audio_player.h"

namespace platform {

class SdlMixer;

// Opens the device; null (and a log line) when there is none. Keep it while voices live.
std::shared_ptr<SdlMixer> openSdlMixer();
// Fills the app's output with voices of `mixer`.
void useMixer(AudioOutput& out, std::shared_ptr<SdlMixer> mixer);
// The same with the device opened only while some voice exists: an open device runs its
// mixing thread all the time, silence or not, so screens without sound leave it closed.
// A device that failed to open is not tried again.
void useSoundDevice(AudioOutput& out);

}  // namespace platform
