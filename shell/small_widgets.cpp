#include "shell/small_widgets.h"

#include <cmath>
#include <sstream>

#include "platform/loop/app_context.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "platform/util/utf8.h"
#include "platform/widgets/carousel.h"

namespace shop {

void TypeWriterEffect::bind(platform::Binder& b) {
    b.value("delay", delay);
    b.field("txt", txt);
    b.action("panel", [this] { panel(); });
}

void TypeWriterEffect::panel() { startTask("reveal", reveal()); }

platform::Task TypeWriterEffect::reveal() {
    auto* own = node().get<platform::Text>();
    // The source is read at every step, so a text that changes meanwhile is followed.
    for (std::size_t k = 0; k <= platform::utf8::utf16Length(txt->text); ++k) {
        currentText = platform::utf8::utf16Prefix(txt->text, k);
        if (own) own->set(currentText);
        co_await platform::seconds(delay);
    }
}

void ImageFade::bind(platform::Binder& b) {
    b.field("img", img);
    b.field("obj", obj);
    b.action("OnButtonClick", [this] { OnButtonClick(); });
}

void ImageFade::OnButtonClick() { startTask("fade", fade()); }

platform::Task ImageFade::fade() {
    co_await platform::seconds(1.5);
    obj->setActive(true);
    auto paint = [this] {
        img->setColor({255, 255, 255, static_cast<std::uint8_t>(std::lround(alpha * 255))});
    };
    alpha = 1;
    paint();
    for (;;) {
        co_await platform::nextFrame();
        float next = alpha - static_cast<float>(app().time().deltaTime);
        if (next < 0) break;
        alpha = next;
        paint();
    }
}

void MyScrollView::bind(platform::Binder&) {}

void MyScrollView::awake() { scroll_ = node().get<platform::ScrollView>(); }

// The input router marks the scroll view while a finger drags it; the flag follows in the
// same frame, after the drag's own work (moving the content) is done.
void MyScrollView::update() { Dragging = scroll_ && scroll_->dragging; }

void ImageLoader::bind(platform::Binder& b) {
    b.value("imagePrefab", imagePrefab, platform::Binder::Required);
    b.field("slideSource", slideSource);
    b.value("slideImageCollection", slideImageCollection);
}

void ImageLoader::start() { startTask("fill", fill()); }

platform::Task ImageLoader::fill() {
    co_await platform::nextFrame();
    std::stringstream list(slideImageCollection);
    std::string picture;
    while (std::getline(list, picture, ';')) {
        if (picture.empty()) continue;
        platform::Node* slide = scene().instantiate(imagePrefab, *slideSource);
        if (!slide) co_return;
        if (auto* image = slide->get<platform::Image>()) image->setPicture(app().loadPicture(picture));
        slide->rect.anchoredPosition = {0, 0};
        ++slidesMade;
    }
    for (platform::Node* n = slideSource; n; n = n->parent())
        if (auto* show = n->get<platform::widgets::Carousel>()) {
            show->startSlides();
            break;
        }
}

void SelectImage::bind(platform::Binder& b) { b.action("OnSelectImage", [this] { OnSelectImage(); }); }

// A scene-file tap binding names the scene's one behaviour of a class, and every slide has
// its own chooser; so a slide's chooser hooks its own button, whoever made the slide.
void SelectImage::awake() {
    if (auto* button = node().get<platform::Button>()) button->boundTaps.push_back([this] { OnSelectImage(); });
}

void SelectImage::OnSelectImage() {
    for (platform::Node* n = node().parent(); n; n = n->parent())
        if (auto* show = n->get<platform::widgets::Carousel>()) {
            show->chooseSlide(node());
            return;
        }
}

}  // namespace shop
