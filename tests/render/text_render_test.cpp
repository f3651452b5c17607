// Persian text through Pango: direction, alignment, wrapping and input fields, checked on
// the rendered pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "pixels.h"
#include "platform/render/renderer.h"
#include "platform/scene/ui.h"
#include "platform/util/utf8.h"
#include "tree_builder.h"

namespace platform::render {
namespace {

using test::addBox;
using test::inkIn;

constexpr const char* kHello = "سلام دنیا";

struct TextScene : ::testing::Test {
    Node root{"root"};
    Renderer r{360, 640};  // a quarter of the canvas
    std::uint64_t rev = 1;

    Text& label(Rect box, const std::string& s, HAlign a) {
        auto& t = addBox(root, "label", box).add<Text>();
        t.text = s;
        t.align = a;
        t.fontSize = 64;
        return t;
    }
    // The cases write fields directly: the root is marked as holding changes anywhere.
    void draw() {
        root.markDirty();
        ASSERT_TRUE(r.render(root, ++rev));
    }
};

struct SideCase {
    const char* text;
    HAlign align;
    bool right;  // ink expected in the right half
};

TEST_F(TextScene, StartAndEndFollowTheTextDirection) {
    const SideCase cases[] = {
        {kHello, HAlign::Start, true},  {kHello, HAlign::End, false},   {kHello, HAlign::Left, false},
        {kHello, HAlign::Right, true},  {"Hello", HAlign::Start, false}, {"Hello", HAlign::End, true},
        {"۱۵۰,۰۰۰ تومان", HAlign::Start, true},
    };
    Text& t = label({0, 100, 1440, 200}, "", HAlign::Start);
    for (bool wrap : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (wrap ? " wrapped" : " one line") + " align " +
                         std::to_string(static_cast<int>(c.align)));
            t.text = c.text;
            t.align = c.align;
            t.wrap = wrap;
            draw();
            auto ink = inkIn(r, 0, 0, 360, 640);
            ASSERT_GT(ink.count, 20);
            EXPECT_EQ(ink.minX >= 180, c.right) << ink.minX;
            EXPECT_EQ(ink.maxX >= 180, c.right) << ink.maxX;
            // Vertically centred in its box (output rows 25..75).
            EXPECT_GT(ink.minY, 25);
            EXPECT_LT(ink.maxY, 75);
        }
}

TEST_F(TextScene, PersianIsShapedNotDrawnLetterByLetter) {
    // Joined letters are narrower than the same letters apart; missing shaping or a
    // missing font (boxes) would break this.
    Text& t = label({0, 100, 1440, 200}, "سلام", HAlign::Start);
    t.wrap = false;
    draw();
    auto joined = inkIn(r, 0, 0, 360, 640);
    t.text = "س ل ا م";
    draw();
    auto apart = inkIn(r, 0, 0, 360, 640);
    ASSERT_GT(joined.count, 20);
    EXPECT_LT(joined.maxX - joined.minX, apart.maxX - apart.minX);
}

TEST_F(TextScene, LongParagraphsWrapInTheNodeWidth) {
    std::string para;
    for (int i = 0; i < 12; ++i) para += "فروشگاه اینترنتی کیت ";
    Text& t = label({200, 0, 800, 2000}, para, HAlign::Start);
    t.valign = VAlign::Top;
    t.wrap = false;
    draw();
    auto one = inkIn(r, 0, 0, 360, 640);
    t.wrap = true;
    draw();
    auto many = inkIn(r, 0, 0, 360, 640);
    ASSERT_GT(one.count, 0);
    EXPECT_GT(many.maxY - many.minY, 4 * (one.maxY - one.minY));
    // Kept inside the 800-wide box: output columns 50..250.
    EXPECT_GE(many.minX, 48);
    EXPECT_LE(many.maxX, 252);
}

TEST_F(TextScene, FontSizeScalesWithTheOutput) {
    label({0, 100, 1440, 200}, kHello, HAlign::Start).wrap = false;
    draw();
    auto small = inkIn(r, 0, 0, 360, 640);
    r.setOutputSize(720, 1280);
    draw();
    auto big = inkIn(r, 0, 0, 720, 1280);
    double ratio = double(big.maxX - big.minX) / (small.maxX - small.minX);
    EXPECT_NEAR(ratio, 2.0, 0.15);
}

TEST_F(TextScene, FieldsShowPlaceholderMaskAndCaret) {
    Node& n = addBox(root, "field", {0, 100, 1440, 200});
    n.add<Image>().color = {240, 240, 240, 255};
    auto& f = n.add<InputField>();
    f.placeholder = "رمز عبور";
    f.fontSize = 64;
    draw();
    auto placeholder = inkIn(r, 0, 0, 360, 640);
    EXPECT_EQ(placeholder.count, 0);  // grey, lighter than ink
    int greyPixels = 0, greyRight = 0;
    for (int y = 25; y < 75; ++y)
        for (int x = 0; x < 360; ++x) {
            auto p = test::pixelAt(r, x, y);
            if (p.r < 200) ++greyPixels, greyRight += x >= 180;
        }
    EXPECT_GT(greyPixels, 20);
    EXPECT_EQ(greyRight, greyPixels);  // a Persian placeholder starts at the right

    f.text = "secret12";
    f.textColor = {0, 0, 0, 255};
    draw();
    auto plain = inkIn(r, 0, 0, 360, 640);
    f.masked = true;
    draw();
    auto masked = inkIn(r, 0, 0, 360, 640);
    ASSERT_GT(plain.count, 0);
    ASSERT_GT(masked.count, 0);
    EXPECT_NE(plain.count, masked.count);

    // Focus adds a caret: more ink, at the end of the dots.
    f.focus();
    draw();
    auto caret = inkIn(r, 0, 0, 360, 640);
    EXPECT_GT(caret.count, masked.count);
}

TEST_F(TextScene, InvalidUtf8StillDrawsTheValidPart) {
    label({0, 100, 1440, 200}, std::string("abc\xff\xfe") + kHello, HAlign::Start);
    draw();
    EXPECT_GT(inkIn(r, 0, 0, 360, 640).count, 20);
}

}  // namespace
}  // namespace platform::render

namespace platform::render {
namespace {

// Sum of how dark the pixels of a region are; text is dark on white.
long darkness(const Renderer& r, int x0, int y0, int x1, int y1) {
    long sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto p = test::pixelAt(r, x, y);
            sum += 765 - (p.r + p.g + p.b);
        }
    return sum;
}

// A bold title aligned to the right edge of a viewport that ends where its box ends (a
// section title in a scrolled feed) keeps every bit of its ink: what reaches past the
// logical extents is laid out inside the box, not cut by the viewport edge.
TEST(TextInk, RightAlignedBoldTitlesKeepTheInkOfTheirFirstLetter) {
    const char* titles[] = {"پیشنهادهای ویژه", "پرفروش‌ترین", "کیت‌ها"};
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        long drawn[2] = {0, 0};
        for (int clipped = 0; clipped < 2; ++clipped) {
            Node root("root");
            // 720 x 1280: half the canvas, so the box is output (20, 50)-(700, 200).
            Node& holder = addBox(root, "view", {40, 100, 1360, 300});
            if (clipped) holder.add<ScrollView>();
            auto& t = addBox(holder, "title", {0, 0, 1360, 300}).add<Text>();
            t.text = title;
            t.fontSize = 160;
            t.wrap = false;
            t.bold = true;
            t.align = HAlign::Right;
            Renderer r(720, 1280);
            ASSERT_TRUE(r.render(root, 1));
            drawn[clipped] = darkness(r, 0, 0, 720, 400);
            if (!clipped) {
                // Nothing reaches past the box's right edge.
                EXPECT_EQ(darkness(r, 700, 0, 720, 400), 0);
            }
        }
        ASSERT_GT(drawn[0], 0);
        EXPECT_EQ(drawn[1], drawn[0]);
    }
}

// After the last typed letter of a Persian word the caret stands clear of the letter's
// ink, to its left; it never covers the letter.
TEST(TextInk, TheCaretFollowsTheLastLetterOfRightToLeftText) {
    const char* words[] = {"کیت", "سلام", "جستجوی"};
    for (const char* word : words) {
        SCOPED_TRACE(word);
        Node root("root");
        Node& n = addBox(root, "field", {0, 100, 1440, 200});
        auto& f = n.add<InputField>();
        f.text = word;
        f.caret = static_cast<int>(platform::utf8::length(f.text));
        f.fontSize = 96;
        f.textColor = {0, 0, 0, 255};
        Renderer r(720, 1280);
        ASSERT_TRUE(r.render(root, 1));
        // The word's leftmost ink column, unfocused.
        int inkLeft = 720;
        for (int y = 50; y < 150; ++y)
            for (int x = 0; x < 720; ++x)
                if (test::pixelAt(r, x, y).r < 250) inkLeft = std::min(inkLeft, x);
        ASSERT_LT(inkLeft, 720);
        std::vector<test::Px> before;
        for (int y = 50; y < 150; ++y)
            for (int x = 0; x < 720; ++x) before.push_back(test::pixelAt(r, x, y));
        f.focus();
        ASSERT_TRUE(r.render(root, 2));
        int caretLeft = 720, caretRight = -1;
        for (int y = 50; y < 150; ++y)
            for (int x = 0; x < 720; ++x)
                if (!(test::pixelAt(r, x, y) == before[(y - 50) * 720 + x])) {
                    caretLeft = std::min(caretLeft, x);
                    caretRight = std::max(caretRight, x);
                }
        ASSERT_GE(caretRight, 0) << "no caret drawn";
        EXPECT_LT(caretRight, inkLeft);
        EXPECT_GT(caretLeft, inkLeft - 12);  // right after the word, not far off
    }
}

// A long name in a box of two lines: without a bound it runs out of the box (over the
// price line below it); bounded, every dark pixel stays inside and the name ends in an
// ellipsis rather than being cut off mid-letter.
TEST_F(TextScene, ABoundedTextWrapsToItsLinesAndNeverLeavesItsBox) {
    const std::string name =
        "کیت ساختنی برج میلاد با نورپردازی و موتور چرخان و دفترچه راهنمای رنگی برای نوجوانان و بزرگسالان ساخت ایران";
    ASSERT_GE(std::count_if(name.begin(), name.end(), [](char ch) { return (ch & 0xC0) != 0x80; }), 89);
    // Box: canvas x 200..1000, y 100..300 (output 50..250 x 25..75).
    struct Case {
        bool wrap;
        int lines;
        int top, bottom;  // canvas rows of the box
    } cases[] = {{true, 2, 100, 300}, {false, 1, 100, 200}, {true, 1, 100, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wrap " << c.wrap << " lines " << c.lines);
        root.destroyChildren();
        Text& t = label({200, static_cast<float>(c.top), 800, static_cast<float>(c.bottom - c.top)}, name, HAlign::Start);
        t.wrap = c.wrap;
        t.maxLines = 0;
        draw();
        const auto all = inkIn(r, 0, 0, 360, 640);
        const auto inside = inkIn(r, 50, c.top / 4, 250, c.bottom / 4);
        ASSERT_GT(all.count, 100);
        EXPECT_GT(all.count, inside.count) << "unbounded, the name leaves its box";
        t.maxLines = c.lines;
        draw();
        const auto bounded = inkIn(r, 0, 0, 360, 640);
        const auto boundedInside = inkIn(r, 50, c.top / 4, 250, c.bottom / 4);
        ASSERT_GT(bounded.count, 100);
        EXPECT_EQ(bounded.count, boundedInside.count) << "ink outside the box: x " << bounded.minX << ".." << bounded.maxX
                                                       << " y " << bounded.minY << ".." << bounded.maxY;
        // Each line starts at the right (Persian) and the last ends in the ellipsis, so the
        // ink reaches close to both sides of the box.
        EXPECT_GT(bounded.maxX, 240);
        EXPECT_LT(bounded.minX, 70);
        // As many lines as allowed: two lines of 16-pixel text reach well past one.
        if (c.lines == 2) EXPECT_GT(bounded.maxY - bounded.minY, 28);
        else EXPECT_LT(bounded.maxY - bounded.minY, 24);
    }
}

}  // namespace
}  // namespace platform::render
