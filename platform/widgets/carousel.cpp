#include "platform/widgets/carousel.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/app_context.h"
#include "platform/scene/binder.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"

namespace platform::widgets {

namespace {
constexpr float kFlingSpeed = 300;   // reference px/s: a release faster than this turns the page
constexpr float kSettleRate = 12;    // how fast the row eases onto its page, per second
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
    sinceTurn_ = 0;
    jumpTo(0);
}

void Carousel::chooseSlide(Node& slide) {
    ensure();
    for (Node* n = &slide; n && content_; n = n->parent())
        if (n->parent() == content_) {
            for (int i = 0; i < count(); ++i)
                if (content_->child(i) == n) {
                    chosen_ = i;
                    sinceTurn_ = 0;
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
    const float dt = static_cast<float>(app().time().deltaTime);
    if (started_ && interval_ > 0 && count() > 1) {
        sinceTurn_ = scroll_ && scroll_->dragging ? 0 : sinceTurn_ + dt;
        if (sinceTurn_ >= interval_) {
            sinceTurn_ = 0;
            next();
        }
    }
    settle(dt);
    paintDots();
}

void Carousel::settle(float dt) {
    if (!scroll_) return;
    if (scroll_->dragging) {
        wasDragging_ = true;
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
    if (x == goal) return;
    float step = (goal - x) * std::min(1.0f, dt * kSettleRate);
    x = std::abs(goal - x - step) < 0.5f ? goal : x + step;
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
