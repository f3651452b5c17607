// The tab bar drawn by the real renderer at 540 x 960, the desktop window's size: a list
// under it never shows through its top rows, and a cart badge of four digits stays on one
// line inside its pill.
#include <gtest/gtest.h>

#include <cstring>

#include "core/api/cart.h"
#include "platform/scene/behaviour.h"
#include "platform/render/layout.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "tests/support/app_fixture.h"

namespace {

using platform::Node;

// Renders the main scene into a 540 x 960 pixel buffer and judges the tab bar by the colours found
// there. The fixture opens the scene with a login stored; each test then changes the scene,
// renders it, turns a node's layout bounds into pixels and scans that area. Rendering has to come
// before any pixel is read, and the scene must stay unchanged until its bounds are computed.
struct Rgb {
    int r, g, b;
};

// Stride counts bytes, so a pixel starts y * stride + x * 4 bytes in. The top byte is dropped:
// 0xFFC81E28 gives 200, 30, 40. Nothing checks x and y, so callers must stay within the picture.
Rgb at(const platform::render::Renderer& r, int x, int y) {
    std::uint32_t p;
    std::memcpy(&p, r.pixels() + static_cast<std::ptrdiff_t>(y) * r.stride() + x * 4, 4);
    return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}

struct TabBar : ::testing::Test {
    testing_support::AppFixture f;
    platform::render::Renderer renderer{540, 960};

    void SetUp() override {
        f.prefs.setString("url", "https://shop.test/api/");
        f.prefs.setString("login", "true");
        f.prefs.setString("userid", "7");
        ASSERT_TRUE(f.open("main"));
        f.frames(2);
        // SetUp answers no server request, so it hides the loading node and shows the canvas, the
        // bar's parent, by hand.
        f.node("loading")->setActive(false);
        f.node("canvas")->setActive(true);
    }
    // The layout is 1440 units wide; the factor 0.375 on both axes turns 1400 units into 525
    // pixels. A missing node records a failure and gives an empty rectangle, since ASSERT cannot
    // be used in a function that returns a value.
    platform::Rect outputBounds(Node* n) {
        auto layout = platform::render::computeLayout(f.app->scene()->root());
        const auto* p = layout.find(n);
        EXPECT_NE(p, nullptr);
        const float s = 540.0f / 1440.0f;
        return p ? platform::Rect{p->bounds.x * s, p->bounds.y * s, p->bounds.w * s, p->bounds.h * s} : platform::Rect{};
    }
};

TEST_F(TabBar, NoTextUnderItShowsThroughItsTopRows) {
    // Dark text across the bar's top edge, as a list's last card would be.
    Node* content = f.node("canvas/content");
    auto under = std::make_unique<Node>("under");
    under->rect.anchorMin = under->rect.anchorMax = {0.5f, 1};
    under->rect.sizeDelta = {1400, 200};
    under->rect.anchoredPosition = {0, -10};
    auto& t = under->add<platform::Text>();
    t.text = "ماکت چوبی برج آزادی ماکت چوبی برج آزادی ماکت چوبی برج آزادی";
    t.fontSize = 120;
    t.color = {0, 0, 0, 255};
    content->addChild(std::move(under));
    ASSERT_TRUE(renderer.render(*f.app->scene()));
    const platform::Rect bar = outputBounds(f.node("canvas/tabbar"));
    const int top = static_cast<int>(bar.y);
    int darkAbove = 0, darkInBar = 0;
    for (int x = 0; x < 540; ++x) {
        // Each comparison adds 0 or 1. The four rows next to the edge are left out. Inside the bar
        // the limit is 400 instead of 200, so even a grey of 150 (sum 300) counts there.
        for (int y = top - 12; y < top - 4; ++y) darkAbove += at(renderer, x, y).r + at(renderer, x, y).g < 200;
        for (int y = top; y < top + 8; ++y) darkInBar += at(renderer, x, y).r + at(renderer, x, y).g < 400;
    }
    // Without this, the zero below would also hold for text that never came near the edge.
    ASSERT_GT(darkAbove, 50) << "the text reaches the bar";
    EXPECT_EQ(darkInBar, 0) << "text shows in the bar's top rows (bar top at " << bar.y << ")";
}

TEST_F(TabBar, AFourDigitBadgeStaysOnOneLineInsideItsPill) {
    auto* c = f.app->scene()->find<shop::CartApi>();
    ASSERT_NE(c, nullptr);
    c->countbagvoid();
    // Answers the newest cart request; the badge must show the sum of the lines, 1000 + 1.
    f.transport.reply(f.transport.requestsTo("/get_cart").back().id, 200, R"({"status":"200","data":[{"id":"1","basket_id":"1","count":"1000"},{"id":"2","basket_id":"2","count":"1"}]})");
    f.frames();
    Node* badge = f.node("canvas/tabbar/tabs/cart/badge");
    ASSERT_TRUE(badge->shown());
    ASSERT_EQ(badge->child(0)->get<platform::Text>()->text, "1001");
    ASSERT_TRUE(renderer.render(*f.app->scene()));
    const platform::Rect b = outputBounds(badge);
    // White text pixels inside the red pill: their rows and columns.
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1, redLeft = 1 << 20, redRight = -1;
    for (int y = static_cast<int>(b.y); y < static_cast<int>(b.y + b.h); ++y)
        for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + b.w); ++x) {
            Rgb p = at(renderer, x, y);
            if (p.r > 200 && p.g < 80) {
                redLeft = std::min(redLeft, x);
                redRight = std::max(redRight, x);
            }
        }
    // Only between red pixels of the same row: the white around the pill's round ends is the bar.
    for (int y = static_cast<int>(b.y); y < static_cast<int>(b.y + b.h); ++y) {
        // A row without red keeps these start values, so the scan from rowLeft + 1 to rowRight
        // does not run.
        int rowLeft = 1 << 20, rowRight = -1;
        for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + b.w); ++x) {
            Rgb p = at(renderer, x, y);
            if (p.r > 200 && p.g < 80) rowLeft = std::min(rowLeft, x), rowRight = std::max(rowRight, x);
        }
        for (int x = rowLeft + 1; x < rowRight; ++x) {
            Rgb p = at(renderer, x, y);
            if (p.r > 235 && p.g > 235 && p.b > 235) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    }
    ASSERT_GE(maxX, 0) << "the count is drawn";
    // The difference is one less than the rows covered, so up to 18 rows pass.
    EXPECT_LT(maxY - minY, 18) << "one line of 13-pixel digits";
    EXPECT_GT(maxX - minX, 20) << "four digits side by side";
    EXPECT_GT(minX, redLeft) << "inside the pill";
    EXPECT_LT(maxX, redRight);
}

}  // namespace
