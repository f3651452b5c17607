#include "platform/widgets/carousel.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/app_context.h"
#include "platform/loop/task.h"
#include "platform/scene/binder.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

namespace platform::widgets {

namespace {
constexpr float kFlingSpeed = 300;   // reference px/s: a release faster than this turns the page
// A settle takes this long whatever the distance, easing out: a page turn is some twenty
// frames, without a long tail of pixel-sized steps that still cost a frame each.
constexpr float kSettleSeconds = 0.35f;
}  // namespace

void Carousel::bind(Binder& b) {
    b.field("content", content_, Binder::Optional);
    b.field("dots", dots_, Binder::Optional);
    b.value("pageWidth", pageWidth_);
    b.value("spacing", spacing_);
    b.value("interval", interval_);
}

void Carousel::startSlides() {
    started_ = true;
    turnFrom_ = app().time().time;
    jumpTo(0);
    if (interval_ > 0) {
        stopTask("slides");
        startTask("slides", turnSlides());
    }
}

Task Carousel::turnSlides() {
    for (;;) {
        // A choice or a finger on the row meanwhile moves the next turn on.
        const double now = app().time().time, due = turnFrom_ + interval_;
        if (now < due) {
            co_await seconds(due - now);
            continue;
        }
        turnFrom_ = now;
        if (count() > 1) next();
    }
}

void Carousel::chooseSlide(Node& slide) {
    ensure();
    for (Node* n = &slide; n && content_; n = n->parent())
        if (n->parent() == content_) {
            for (int i = 0; i < count(); ++i)
                if (content_->child(i) == n) {
                    chosen_ = i;
                    turnFrom_ = app().time().time;
                    goTo(i);
                }
            return;
        }
}

void Carousel::awake() { ensure(); }

// Siblings may fill a carousel that has not been shown yet (and so not woken).
void Carousel::ensure() const {
    if (resolved_) return;
    resolved_ = true;
    scroll_ = node().get<ScrollView>();
    if (!content_) content_ = node().child(0);
    if (spacing_ == 0 && content_)
        if (auto* row = content_->get<LinearLayout>()) spacing_ = row->spacing;
}

float Carousel::pageStride() const {
    ensure();
    float w = pageWidth_ > 0 ? pageWidth_ : node().rect.sizeDelta.x;
    return std::max(1.0f, w + spacing_);
}

int Carousel::count() const {
    ensure();
    return content_ ? static_cast<int>(content_->childCount()) : 0;
}

void Carousel::next() { goTo(count() == 0 ? 0 : (page_ + 1) % count()); }

void Carousel::goTo(int page) {
    ensure();
    page_ = std::clamp(page, 0, std::max(0, count() - 1));
    if (scroll_) scroll_->velocity = {};
    node().markScrolled();
}

void Carousel::jumpTo(int page) {
    goTo(page);
    if (scroll_) scroll_->offset.x = page_ * pageStride();
}

Node* Carousel::addPanel(std::string_view templateName, int at) {
    ensure();
    if (!content_) return nullptr;
    return scene().instantiate(templateName, *content_, at);
}

void Carousel::update() {
    ensure();
    if (scroll_ && scroll_->dragging) turnFrom_ = app().time().time;  // no turn under a finger
    settle(static_cast<float>(app().time().deltaTime));
    paintDots();
}

void Carousel::settle(float dt) {
    if (!scroll_) return;
    if (scroll_->dragging) {
        wasDragging_ = true;
        settling_ = false;  // the finger holds the row; on release a settle starts from there
        return;
    }
    const float stride = pageStride();
    if (wasDragging_) {
        // The finger let go: choose the page the row should rest on.
        wasDragging_ = false;
        float at = scroll_->offset.x / stride;
        float v = scroll_->velocity.x;
        int page = v > kFlingSpeed ? static_cast<int>(std::ceil(at)) : v < -kFlingSpeed ? static_cast<int>(std::floor(at))
                                                                                        : static_cast<int>(std::lround(at));
        page_ = std::clamp(page, 0, std::max(0, count() - 1));
        scroll_->velocity = {};
    }
    const float goal = page_ * stride;
    float& x = scroll_->offset.x;
    if (x == goal) {
        settling_ = false;
        return;
    }
    if (!settling_ || settleGoal_ != goal) {  // a new page, a release, or a new width
        settling_ = true;
        settleFrom_ = x;
        settleGoal_ = goal;
        settleTime_ = 0;
    }
    settleTime_ += dt;
    const float left = 1 - std::min(1.0f, settleTime_ / kSettleSeconds);
    const float eased = 1 - left * left * left;  // cubic ease-out
    x = left == 0 ? goal : settleFrom_ + (goal - settleFrom_) * eased;
    if (x == goal) settling_ = false;
    node().markScrolled();
}

void Carousel::paintDots() {
    if (!dots_) return;
    if (paintedPage_ == page_ && paintedDots_ == dots_->childCount()) return;
    paintedPage_ = page_;
    paintedDots_ = dots_->childCount();
    for (std::size_t i = 0; i < dots_->childCount(); ++i)
        if (auto* img = dots_->child(i)->getInChildren<Image>()) img->setColor(static_cast<int>(i) == page_ ? dotOn : dotOff);
}

}  // namespace platform::widgets
