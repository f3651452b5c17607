#include "platform/media/decoders/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <set>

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
        int ch = channels_++;
        Mix_AllocateChannels(channels_);
        return ch;
    }

    // The global pause holds every channel; releasing it resumes only the channels their
    // own voice has not paused.
    void hold(bool on) {
        held_ = on;
        if (on) {
            Mix_Pause(-1);
            return;
        }
        Mix_Resume(-1);
        for (int ch : ownPaused_) Mix_Pause(ch);
    }
    // `mixed` counts the output bytes the channel contributes, on the mixing thread; the
    // mixer drops a channel's effects when it starts or stops, so each start registers it.
    void play(int ch, Mix_Chunk* chunk, std::atomic<std::uint64_t>* mixed = nullptr) {
        ownPaused_.erase(ch);
        if (mixed) *mixed = 0;
        Mix_PlayChannel(ch, chunk, 0);
        if (mixed) Mix_RegisterEffect(ch, &SdlMixer::count, nullptr, mixed);
        if (held_) Mix_Pause(ch);
    }
    static void count(int, void*, int len, void* udata) {
        static_cast<std::atomic<std::uint64_t>*>(udata)->fetch_add(static_cast<std::uint64_t>(len));
    }
    void pause(int ch) {
        ownPaused_.insert(ch);
        Mix_Pause(ch);
    }
    void resume(int ch) {
        ownPaused_.erase(ch);
        if (!held_) Mix_Resume(ch);
    }
    void halt(int ch) {
        ownPaused_.erase(ch);
        Mix_HaltChannel(ch);
    }

private:
    int channels_ = 0;
    bool held_ = false;
    std::set<int> ownPaused_;
};

namespace {

class SdlVoice : public AudioBackend {
public:
    SdlVoice(std::shared_ptr<SdlMixer> m) : mixer_(std::move(m)), channel_(mixer_->newChannel()) {}
    ~SdlVoice() override {
        mixer_->halt(channel_);
        dropTail();
        if (chunk_) Mix_FreeChunk(chunk_);
    }
    bool load(const std::string& path) override {
        mixer_->halt(channel_);
        dropTail();
        if (chunk_) Mix_FreeChunk(chunk_);
        chunk_ = Mix_LoadWAV(path.c_str());
        if (!chunk_) spdlog::warn("audio: cannot read {}: {}", path, Mix_GetError());
        return chunk_ != nullptr;
    }
    void play() override {
        from_ = 0;
        if (chunk_) mixer_->play(channel_, chunk_, &mixed_);
    }
    double position() const override {
        int freq = 0, channels = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&freq, &format, &channels) == 0 || freq <= 0) return from_;
        const double frameBytes = channels * (SDL_AUDIO_BITSIZE(format) / 8);
        return from_ + static_cast<double>(mixed_.load()) / (frameBytes * freq);
    }
    // The rest of the clip from a whole sample frame at `seconds`, as a chunk borrowing the
    // loaded clip's samples.
    void playFrom(double seconds) override {
        if (!chunk_) return;
        int freq = 0, channels = 0;
        Uint16 format = 0;
        if (seconds <= 0 || Mix_QuerySpec(&freq, &format, &channels) == 0) return play();
        const Uint32 frame = static_cast<Uint32>(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
        const double frames = seconds * freq;
        const Uint32 offset = frames * frame >= chunk_->alen ? chunk_->alen : static_cast<Uint32>(frames) * frame;
        mixer_->halt(channel_);
        dropTail();
        if (offset >= chunk_->alen) return;  // past the end: nothing left to hear
        tail_ = Mix_QuickLoad_RAW(chunk_->abuf + offset, chunk_->alen - offset);
        from_ = static_cast<double>(offset / frame) / freq;
        if (tail_) mixer_->play(channel_, tail_, &mixed_);
    }
    void pause() override { mixer_->pause(channel_); }
    void resume() override { mixer_->resume(channel_); }
    void stop() override { mixer_->halt(channel_); }
    void setMuted(bool on) override { Mix_Volume(channel_, on ? 0 : MIX_MAX_VOLUME); }
    bool finished() const override { return !Mix_Playing(channel_); }

private:
    void dropTail() {
        if (tail_) Mix_FreeChunk(tail_);  // frees the chunk only: its samples are chunk_'s
        tail_ = nullptr;
    }

    std::shared_ptr<SdlMixer> mixer_;
    int channel_;
    Mix_Chunk* chunk_ = nullptr;
    Mix_Chunk* tail_ = nullptr;
    std::atomic<std::uint64_t> mixed_{0};
    double from_ = 0;
};

}  // namespace

std::shared_ptr<SdlMixer> openSdlMixer() {
    // Without a window nobody reads SDL's events: its own SIGTERM/SIGINT handler would turn the
    // signal into a quit event that is never seen, and the app would not stop when told to.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::warn("no sound device: {}", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        spdlog::warn("no sound device: {}", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    spdlog::info("sound through SDL's {} driver", SDL_GetCurrentAudioDriver());
    return std::make_shared<SdlMixer>();
}

void useMixer(AudioOutput& out, std::shared_ptr<SdlMixer> mixer) {
    if (!mixer) return;
    out.makeVoice = [mixer] { return std::make_unique<SdlVoice>(mixer); };
    out.pauseDevice = [mixer](bool on) { mixer->hold(on); };
}

void useSoundDevice(AudioOutput& out) {
    struct Device {
        std::weak_ptr<SdlMixer> mixer;  // the voices own it; the last one closes it
        bool held = false;
        bool failed = false;
    };
    auto device = std::make_shared<Device>();
    out.makeVoice = [device]() -> std::unique_ptr<AudioBackend> {
        auto mixer = device->mixer.lock();
        if (!mixer && !device->failed) {
            mixer = openSdlMixer();
            device->failed = !mixer;
            device->mixer = mixer;
            if (mixer && device->held) mixer->hold(true);
        }
        if (!mixer) return nullptr;
        return std::make_unique<SdlVoice>(std::move(mixer));
    };
    out.pauseDevice = [device](bool on) {
        device->held = on;
        if (auto mixer = device->mixer.lock()) mixer->hold(on);
    };
}

}  // namespace platform
