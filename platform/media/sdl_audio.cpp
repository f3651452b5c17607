/*
 * Gives the app's sound output voices that play clips through SDL2_mixer. openSdlMixer() opens the
 * device, and useMixer() installs a factory whose voices each take their own mixer channel. The
 * factory and its voices share ownership of the SdlMixer, so the device closes only when the last
 * of them is gone.
 */
#include "platform/media/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <spdlog/spdlog.h>

namespace platform {

class SdlMixer {
public:
    SdlMixer() = default;
    ~SdlMixer() {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    int newChannel() {
        // Numbers only grow and are not reused: the first voice gets channel 0 with 1 allocated,
        // the second gets 1 with 2.
        int ch = channels_++;
        Mix_AllocateChannels(channels_);
        return ch;
    }

private:
    int channels_ = 0;
};

namespace {

class SdlVoice : public AudioBackend {
public:
    SdlVoice(std::shared_ptr<SdlMixer> m) : mixer_(std::move(m)), channel_(mixer_->newChannel()) {}
    // This body runs before mixer_ is released, so the device is still open while the channel is
    // halted and the clip freed.
    ~SdlVoice() override {
        Mix_HaltChannel(channel_);
        if (chunk_) Mix_FreeChunk(chunk_);
    }
    // The old clip goes first, so after a failed load the voice is empty and play() does nothing.
    bool load(const std::string& path) override {
        Mix_HaltChannel(channel_);
        if (chunk_) Mix_FreeChunk(chunk_);
        chunk_ = Mix_LoadWAV(path.c_str());
        if (!chunk_) spdlog::warn("audio: cannot read {}: {}", path, Mix_GetError());
        return chunk_ != nullptr;
    }
    void play() override {
        if (chunk_) Mix_PlayChannel(channel_, chunk_, 0);
    }
    void pause() override { Mix_Pause(channel_); }
    void resume() override { Mix_Resume(channel_); }
    void stop() override { Mix_HaltChannel(channel_); }
    void setMuted(bool on) override { Mix_Volume(channel_, on ? 0 : MIX_MAX_VOLUME); }
    // A paused channel still counts as playing, so a paused voice is not finished.
    bool finished() const override { return !Mix_Playing(channel_); }

private:
    std::shared_ptr<SdlMixer> mixer_;
    int channel_;
    Mix_Chunk* chunk_ = nullptr;
};

}  // namespace

std::shared_ptr<SdlMixer> openSdlMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::warn("no sound device: {}", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        spdlog::warn("no sound device: {}", Mix_GetError());
        // No SdlMixer exists yet to undo the init in its destructor.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    spdlog::info("sound through SDL's {} driver", SDL_GetCurrentAudioDriver());
    return std::make_shared<SdlMixer>();
}

void useMixer(AudioOutput& out, std::shared_ptr<SdlMixer> mixer) {
    if (!mixer) return;
    out.makeVoice = [mixer] { return std::make_unique<SdlVoice>(mixer); };
    // Holding the device keeps each voice's own pause as it was.
    out.pauseDevice = [](bool on) { SDL_PauseAudio(on ? 1 : 0); };
}

}  // namespace platform
