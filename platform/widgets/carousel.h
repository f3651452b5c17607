#pragma once
// A snapping carousel: a horizontal scroll view whose content row holds one panel per
// page. A drag moves freely; on release the row settles on the nearest page (or the next
// one in the direction of a fling). `next()` turns one page, wrapping to the first.
// An optional row of page dots shows the current page in the accent colour (the first
// image in each dot is tinted).
//
// Scene use: {"scroll": {"horizontal": true}, "behaviours": [{"class": "Carousel",
//   "fields": {"dots": "path/to/dots"}}], "children": [{"name": "panels", "hlayout": {}}]}
#include <string_view>

#include "platform/scene/behaviour.h"
#include "platform/scene/geometry.h"

namespace platform {
struct ScrollView;
}

namespace platform::widgets {

class Carousel : public Behaviour {
public:
    void bind(Binder& b) override;
    void awake() override;
    void update() override;

    int count() const;                 // number of panels
    int current() const { return page_; }
    void next();                       // one page on; after the last, the first
    void goTo(int page);               // clamped to the panels there are
    void jumpTo(int page);             // the same without the slide
    // Slideshow use: shows the panels now in the row from the first one and, with an
    // "interval" (seconds) set, turns a page each interval while no finger holds it.
    void startSlides();
    // A panel (or a node inside one) was chosen: the show turns to it and remembers it.
    void chooseSlide(Node& slide);
    int chosen() const { return chosen_; }   // -1 before any choice
    bool started() const { return started_; }
    // A copy of the template as panel `at` (-1: at the end); null for an unknown template.
    Node* addPanel(std::string_view templateName, int at = -1);

    Node* content() const {
        ensure();
        return content_;
    }
    float pageStride() const;

    Color dotOn{251, 102, 0, 255};
    Color dotOff{205, 205, 205, 255};

private:
    void ensure() const;
    void settle(float dt);
    // The show's own turns: a timer task, so that a loop asleep between frames still wakes
    // for them (time spent asleep is no frame's deltaTime).
    Task turnSlides();
    void paintDots();

    mutable bool resolved_ = false;
    mutable ScrollView* scroll_ = nullptr;
    mutable Node* content_ = nullptr;
    Node* dots_ = nullptr;
    float pageWidth_ = 0;   // 0: the carousel's own width
    mutable float spacing_ = 0;
    int page_ = 0;
    int chosen_ = -1;
    bool started_ = false;
    float interval_ = 0;
    double turnFrom_ = 0;  // scaled time the wait for the next turn counts from
    bool wasDragging_ = false;
    // The settle under way: from where, to where, and for how long so far.
    float settleFrom_ = 0, settleGoal_ = 0, settleTime_ = 0;
    bool settling_ = false;
    int paintedPage_ = -1;
    std::size_t paintedDots_ = 0;
};

}  // namespace platform::widgets
