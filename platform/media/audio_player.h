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
    // From `seconds` into the clip (a video's sound track kept in step with its picture).
    virtual void playFrom(double seconds) {
        (void)seconds;
        play();
    }
    // Seconds into the clip that have been heard (mixed) so far: it stands still while
    // the voice is paused or held by the app-wide pause.
    virtual double position() const { return 0; }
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
    // From the start, whatever the state.
    void restart();
    bool isPlaying() const;
    bool isPaused() const { return state_ == State::Paused; }
    bool muted() const { return muted_; }
    void setMuted(bool on);
    // Seconds of the current clip heard so far (0 without a sound device).
    double time() const { return voice_ ? voice_->position() : 0; }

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
