#pragma once
// Small components scenes attach to interface objects: a typewriter reveal, a delayed
// fade, a scroll view that tells whether it is being dragged, and the filling of a
// slideshow with pictures.
#include <string>
#include <string_view>

#include "platform/loop/task.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binder.h"

namespace platform {
struct Image;
struct ScrollView;
struct Text;
}

namespace shop {

// Reveals `txt`'s text on the typewriter's own text element one unit at a time, `delay`
// seconds apart, starting from the empty text.
class TypeWriterEffect : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void panel();

    float delay = 0.1f;
    platform::Text* txt = nullptr;
    std::string currentText;

private:
    platform::Task reveal();
};

// A tap starts it: after 1.5 s `obj` shows and `img` fades from opaque white, losing each
// frame's duration of alpha until the next step would go below zero.
class ImageFade : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void OnButtonClick();

    platform::Image* img = nullptr;
    platform::Node* obj = nullptr;
    float alpha = 1;  // where the fade stands

private:
    platform::Task fade();
};

// A scroll view (on the same node) whose `Dragging` is true while a finger drags it.
class MyScrollView : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void awake() override;
    void update() override;

    bool Dragging = false;

private:
    platform::ScrollView* scroll_ = nullptr;
};

// Fills a slideshow with one slide per picture when its scene starts, then starts it.
// `slideImageCollection` lists the pictures, in order, separated by ";".
class ImageLoader : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void start() override;

    std::string imagePrefab;
    platform::Node* slideSource = nullptr;  // the slideshow's slide container
    std::string slideImageCollection;
    int slidesMade = 0;

private:
    platform::Task fill();
};

// On a slide: a tap tells the slideshow holding it that this slide was chosen.
class SelectImage : public platform::Behaviour {
public:
    void bind(platform::Binder& b) override;
    void awake() override;
    void OnSelectImage();
};

}  // namespace shop
