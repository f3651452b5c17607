#pragma once
// Play, pause and ten-second seek controls for a video of a landmark page.
#include <string>

#include "platform/media/video_player.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace shop {

// The shared steps: the player and the play button come from the subclasses.
class VideoControls : public platform::Behaviour {
public:
    void playy();
    void pause();
    void min5();
    void forward();

protected:
    void bindSeeks(platform::Binder& b);
    platform::VideoPlayer* player_ = nullptr;
    platform::Node* button_ = nullptr;
};

// Drives the player the scene names; its clip comes from the scene.
class video : public VideoControls {
public:
    void bind(platform::Binder& b) override;
    void awake() override;
    platform::VideoPlayer* mvideo = nullptr;
    platform::Node* playbutton = nullptr;
};

// Drives the player on its own node, playing a file of the data folder.
class FileVideo : public VideoControls {
public:
    void start() override;
    platform::VideoPlayer* video = nullptr;
    platform::Node* playbutton = nullptr;
    std::string path;

protected:
    explicit FileVideo(std::string relative) : relative_(std::move(relative)) {}
    void takePlayer();
    // A clip left part way goes on from there on the next visit: its time is kept in the
    // preferences while it moves, and forgotten once it played to its end.
    void resumeWhereLeft();
    void keepTime();

private:
    std::string relative_;
    double kept_ = 0;
    bool ended_ = false;
};

class video1 : public FileVideo {
public:
    video1() : FileVideo("videos/2.mp4") {}
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;
    void onDestroy() override;
};

class video2 : public FileVideo {
public:
    video2() : FileVideo("videos/3.mp4") {}
    void bind(platform::Binder& b) override;
    void start() override;
    void update() override;
    void onDestroy() override;
};

// The 360-degree video: starts by itself and repeats.
class videoon : public FileVideo {
public:
    videoon() : FileVideo("videos/vrvideos.mp4") {}
    void start() override;
    void update() override;
};

}  // namespace shop
