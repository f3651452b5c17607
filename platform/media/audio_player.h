#pragma once
// An audio player component: one current clip, play, pause, stop, mute. The app-wide
// output (AudioOutput, in the app's state) supplies the sound device and the global
// pause; without a device (unit tests) the player keeps the same states silently.
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/component.h"

namespace platform {

// One voice of the sound device.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual bool load(const std::string& path) = 0;  // false: unreadable clip
    virtual void play() = 0;                          // from the start
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual void setMuted(bool on) = 0;
    virtual bool finished() const = 0;                // nothing left to hear
};

// The app's sound output: shared by every scene for the whole run.
struct AudioOutput {
    std::function<std::unique_ptr<AudioBackend>()> makeVoice;
    std::function<void(bool)> pauseDevice;  // holds or releases all sound
    std::string builtinFolder;              // where "builtin:NAME" clips live

    // While set, nothing of the app is heard; players keep their own states.
    void setGlobalPause(bool on) {
        globalPause_ = on;
        if (pauseDevice) pauseDevice(on);
    }
    bool globalPause() const { return globalPause_; }

private:
    bool globalPause_ = false;
};

class AudioPlayer : public Component {
public:
    static constexpr const char* kKindName = "audio player";
    AudioPlayer();
    ~AudioPlayer() override;

    // Makes `path` the current clip; the same clip again changes nothing.
    void setClip(const std::string& path);
    const std::string& clip() const { return clip_; }
    // Resumes a paused clip; starts a stopped or finished one from its start.
    void play();
    void pause();
    void stop();
    bool isPlaying() const;
    bool isPaused() const { return state_ == State::Paused; }
    bool muted() const { return muted_; }
    void setMuted(bool on);

private:
    enum class State { Stopped, Playing, Paused };
    AudioBackend* voice();

    std::string clip_;
    bool loaded_ = false;
    State state_ = State::Stopped;
    bool muted_ = false;
    std::unique_ptr<AudioBackend> voice_;
    bool noVoice_ = false;
};

}  // namespace platform
