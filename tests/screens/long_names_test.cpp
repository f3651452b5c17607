// A product name far longer than any card was made for, drawn in every card, row and tile
// of the real scene files by the real renderer: no pixel of it lands outside its own box
// (so it never covers the price line under it or runs out of its card).
#include <gtest/gtest.h>

#include <cstring>

#include "catalog/list_card_layout.h"
#include "platform/render/layout.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/ui.h"
#include "tests/support/app_fixture.h"

namespace {

using platform::Node;

// 89 letters and more, as a shop may name a kit.
const std::string kLongName =
    "کیت ساختنی برج میلاد با نورپردازی و موتور چرخان و دفترچه راهنمای رنگی برای نوجوانان و بزرگسالان ساخت ایران";

// Dark pixels (the name is the only dark thing drawn) outside `box`, in output pixels.
int darkOutside(const platform::render::Renderer& r, const platform::Rect& box, int& inside) {
    int outside = 0;
    inside = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            std::uint32_t p;
            std::memcpy(&p, r.pixels() + static_cast<std::ptrdiff_t>(y) * r.stride() + x * 4, 4);
            const int sum = int((p >> 16) & 0xff) + int((p >> 8) & 0xff) + int(p & 0xff);
            if (sum >= 300) continue;
            const bool in = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
            (in ? inside : outside) += 1;
        }
    return outside;
}

TEST(LongNames, StayInsideTheirBoxesOnEveryCardRowAndTile) {
    testing_support::AppFixture f;
    ASSERT_TRUE(f.open("main"));
    struct Case {
        const char* templateName;
        const char* namePath;
        enum { AsWritten, Wide, Tall } arranged;  // the product lists place their cards' parts in code
    } cases[] = {
        {"bagitem", "name", Case::AsWritten},     {"finalconfirmitem", "name", Case::AsWritten},
        {"homecard", "name", Case::AsWritten},    {"listcard", "name", Case::Wide},
        {"listcard", "name", Case::Tall},         {"searchcard", "name", Case::Tall},
        {"favouritetile", "name", Case::AsWritten}, {"relateditem", "name", Case::AsWritten},
        {"suggestion", "name", Case::AsWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateName);
        Node holder("holder");
        Node* card = f.app->scene()->instantiate(c.templateName, holder);
        ASSERT_NE(card, nullptr);
        if (c.arranged != Case::AsWritten) shop::catalog::arrangeListCard(*card, c.arranged == Case::Wide);
        // Only the name is written: every other text stays empty, so dark pixels are the name's.
        std::vector<Node*> all{card};
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (auto* t = all[i]->get<platform::Text>()) t->text.clear();
            for (auto& child : all[i]->children()) all.push_back(child.get());
        }
        Node* name = card->find(c.namePath);
        ASSERT_NE(name, nullptr);
        auto* text = name->get<platform::Text>();
        text->text = kLongName;
        EXPECT_GT(text->maxLines, 0) << "the name has a bound";
        holder.markDirty();
        platform::render::Renderer r(1440, 2560);
        ASSERT_TRUE(r.render(holder, 1));
        auto layout = platform::render::computeLayout(holder);
        const auto* placed = layout.find(name);
        ASSERT_NE(placed, nullptr);
        int inside = 0;
        EXPECT_EQ(darkOutside(r, placed->bounds, inside), 0);
        EXPECT_GT(inside, 500) << "the name is drawn";
    }
}

}  // namespace
