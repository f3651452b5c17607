// The real "main" scene used for a while, frame after frame: every frame the renderer
// repainted in part equals a full redraw of the same moment, pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>

#include "catalog/list_card_layout.h"
#include "platform/render/app_binding.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "platform/widgets/carousel.h"
#include "tests/support/app_fixture.h"

namespace {

using platform::Node;
using platform::PointerEvent;
using platform::render::Renderer;

int differingPixels(const Renderer& a, const Renderer& b) {
    int rows = 0;
    for (int y = 0; y < a.height(); ++y)
        rows += std::memcmp(a.pixels() + static_cast<std::ptrdiff_t>(y) * a.stride(),
                            b.pixels() + static_cast<std::ptrdiff_t>(y) * b.stride(), a.width() * 4) != 0;
    return rows;
}

TEST(MainScreen, PartlyRepaintedFramesEqualFullRedrawsWhileTheAppIsUsed) {
    testing_support::AppFixture f;
    Renderer renderer(540, 960);
    platform::render::InputRouter router;
    platform::render::attachToApp(*f.app, router, renderer);
    ASSERT_TRUE(f.open("main"));
    f.frames(2);
    // No shop answers here; the screen shows as once loaded, with a list to scroll.
    f.node("loading")->setActive(false);
    f.node("canvas")->setActive(true);
    Node* grid = f.node("canvas/content/products/list/grid");
    for (int i = 0; i < 30; ++i) {
        Node* card = f.app->scene()->instantiate("listcard", *grid);
        ASSERT_NE(card, nullptr);
        if (i % 2) shop::catalog::arrangeListCard(*card, true);  // unarranged ones overflow their boxes: a hard case
        card->find("name")->get<platform::Text>()->set("ماکت چوبی شماره " + std::to_string(i + 1));
        card->find("price")->get<platform::Text>()->set(std::to_string(85000 + 1000 * i) + " تومان");
    }
    int partialFrames = 0, movedFrames = 0;
    auto expectExact = [&](const std::string& step) {
        f.frames(1);
        if (!renderer.lastFrame().full && renderer.lastFrame().drawn) ++partialFrames;
        if (renderer.lastFrame().moved > 0) ++movedFrames;
        Renderer fresh(540, 960);
        fresh.render(*f.app->scene());
        EXPECT_EQ(differingPixels(renderer, fresh), 0) << step;
    };
    auto drag = [&](platform::Vec2 from, platform::Vec2 to, int steps) {
        f.app->pushPointer({PointerEvent::Kind::Down, 0, from});
        expectExact("finger down");
        for (int k = 1; k <= steps; ++k) {
            platform::Vec2 at = from + (to - from) * (static_cast<float>(k) / steps);
            f.app->pushPointer({PointerEvent::Kind::Move, 0, at});
            expectExact("drag step " + std::to_string(k));
        }
        f.app->pushPointer({PointerEvent::Kind::Up, 0, to});
        expectExact("finger up");
    };

    expectExact("home");
    drag({720, 1800}, {720, 1100}, 6);  // the feed scrolls and flings
    for (int k = 0; k < 12; ++k) expectExact("fling " + std::to_string(k));
    drag({1000, 1250}, {300, 1250}, 5);  // a sideways row
    for (int k = 0; k < 8; ++k) expectExact("row fling " + std::to_string(k));
    // The slideshow turns a page: its rounded background's corners are painted afresh.
    auto* slides = f.app->scene()->find<platform::widgets::Carousel>();
    ASSERT_NE(slides, nullptr);
    for (std::uint32_t k = 0; k < 3; ++k) {
        Node* slide = slides->addPanel("slide");
        ASSERT_NE(slide, nullptr);
        auto picture = std::make_shared<platform::Picture>();
        picture->width = picture->height = 16;
        picture->pixels.assign(256, 0xff204080u + 0x300000u * k);
        slide->getInChildren<platform::Image>()->setPicture(picture);
    }
    expectExact("slides added");
    for (int page = 0; page < 2; ++page) {
        slides->next();
        for (int k = 0; k < 20; ++k) expectExact("slide " + std::to_string(k));
    }
    // The feed's timer turns the poster row and the slideshow in the same frames.
    auto* posters = f.node("canvas/content/home/scroll/feed/posters")->get<platform::widgets::Carousel>();
    ASSERT_NE(posters, nullptr);
    for (int page = 0; page < 2; ++page) {
        posters->next();
        slides->next();
        for (int k = 0; k < 20; ++k) expectExact("posters and slide " + std::to_string(k));
    }

    f.node("canvas/content/home")->setActive(false);
    f.node("canvas/content/products")->setActive(true);
    expectExact("product list");
    drag({720, 2000}, {720, 900}, 8);
    for (int k = 0; k < 20; ++k) expectExact("list fling " + std::to_string(k));
    grid->child(3)->find("name")->get<platform::Text>()->set("نام تازه");
    expectExact("a card renamed");
    grid->child(4)->setActive(false);
    expectExact("a card hidden");
    EXPECT_GT(partialFrames, 30);
    EXPECT_GT(movedFrames, 5);
}

}  // namespace
