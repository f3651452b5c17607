#pragma once
// A video player component. With a decoder installed for the app (MediaOutput) it plays
// the clip for real and puts each new frame into the node's image; without one the clip
// "plays" for the length the scene or settings give it, so code waiting for the end of a
// video behaves the same in unit tests.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/audio_player.h"
#include "platform/scene/component.h"
#include "platform/pictures/picture.h"

namespace platform {

class PanoramaView;

// What a decoder offers the component. Times are seconds.
class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    virtual void open(const std::string& path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setLoop(bool on) = 0;
    virtual void seek(double seconds) = 0;
    virtual double time() const = 0;
    virtual double duration() const = 0;
    // True once the clip reached its end and stays on its last frame.
    virtual bool atEnd() const = 0;
    virtual std::string error() const = 0;
    // Handles the decoder's news; a new frame, if any, replaces `frame`. True when it did.
    virtual bool poll(PicturePtr& frame) = 0;
    // A WAV file of the clip's sound, once the decoder has it ("" before, and for a clip
    // without sound). The player plays it through the app's sound output, in step.
    virtual std::string soundtrack() const { return {}; }
};

// App-wide media wiring: how to make a decoder and where "builtin:NAME" clips live.
// Empty (unit tests): players use the timed stand-in.
struct MediaOutput {
    std::function<std::unique_ptr<VideoBackend>()> makeVideo;
    std::string builtinFolder;
};

class VideoPlayer : public Component {
public:
    static constexpr const char* kKindName = "video player";
    VideoPlayer();
    ~VideoPlayer() override;

    // A file path, "builtin:NAME" (a clip of the media folder) or "data:PATH" (a file of the
    // data folder); empty: nothing to play.
    std::string clip;
    double length = 0;         // seconds; the stand-in's length, the decoder's once known
    bool playOnAwake = false;
    bool loop = false;

    // Replaces the clip; a playing clip stops.
    void setSource(const std::string& path);
    void Play();
    void Stop();
    void Pause();
    bool isPlaying() const { return playing_; }
    double time() const;
    void setTime(double seconds);
    // The decoder's last error ("" when none or without a decoder).
    std::string error() const;
    // Moves playback on by real seconds; reaching the end stops it unless it loops.
    void advance(double dt);

    bool processesFrames() const override { return true; }
    void advanceFrame(const FrameStep& t) override { advance(t.real); }
    bool moving() const override { return playing_; }
    std::function<void()> onEnded;

    // The last decoded frame (null before the first, and without a decoder).
    const PicturePtr& frame() const { return frame_; }
    // How many decoded frames have been shown so far.
    long framesShown() const { return framesShown_; }
    // Shows a view into a 360-degree picture in place of the flat frame.
    void setPanorama(std::shared_ptr<PanoramaView> view);
    PanoramaView* panorama() const { return panorama_.get(); }
    // Draws the frame again through the panorama after its direction changed.
    void redraw();

private:
    VideoBackend* backend();
    void show();
    // Plays the clip's sound track, once the decoder has it, through the app's sound
    // output, and keeps it in step with the picture (start, pause, seeks, loops, the
    // release of the app-wide pause).
    void followSound();
    void stopSound();

    bool playing_ = false;
    bool opened_ = false;
    bool soughtToEnd_ = false;
    double position_ = 0;
    std::unique_ptr<VideoBackend> backend_;
    bool noBackend_ = false;
    PicturePtr frame_;
    long framesShown_ = 0;
    std::shared_ptr<PanoramaView> panorama_;
    std::unique_ptr<AudioBackend> sound_;
    std::string soundPath_;
    bool soundRunning_ = false;
    bool soundHeld_ = false;
    double soundFrom_ = 0;                             // clip time the sound last started at
    std::chrono::steady_clock::time_point soundClock_;  // and when
};

}  // namespace platform
