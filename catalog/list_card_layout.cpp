/*
 * Places a card's children from one of two fixed tables, row i for child i, and marks each one
 * dirty. Nothing is kept between calls and the same fields are written each time, so a card can be
 * switched from one layout to the other and back.
 */
#include "catalog/list_card_layout.h"

#include <array>

namespace shop::catalog {

namespace {

struct Place {
    platform::Vec2 anchorMin, anchorMax, pivot, pos, size;
    bool keepSize = false;  // the picture is sized by its record
};

// Right to left: the picture sits at the start (right) of a wide card.
const std::array<Place, 8> kWide{{
    {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {376, 360}},
    {{1, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {-198, 0}, {360, 360}, true},
    {{0, 0}, {1, 0}, {0.5f, 0}, {-200, 40}, {-480, 110}},
    {{0, 0}, {1, 0}, {0.5f, 0}, {-200, 236}, {-480, 80}},
    {{0, 0}, {0, 0}, {0, 0}, {30, 30}, {100, 100}},
    {{0, 0}, {1, 0}, {0.5f, 0}, {-200, 156}, {-480, 70}},
    {{0, 1}, {0, 1}, {0, 1}, {36, -30}, {300, 100}},
    {{0, 0}, {0, 0}, {0, 0}, {30, 30}, {100, 100}},
}};

// The picture's centre has to match its backdrop's: the backdrop starts at y 20 and is 380 high,
// so its middle is 20 + 190 = 210, the picture's y. In the wide table the same sum runs sideways,
// -10 - 188 = -198.
const std::array<Place, 8> kTall{{
    {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 20}, {546, 380}},
    {{0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 210}, {360, 360}, true},
    {{0, 0}, {1, 0}, {0.5f, 0}, {0, 414}, {-60, 100}},
    {{0, 0}, {1, 0}, {0.5f, 0}, {0, 584}, {-60, 70}},
    {{0, 0}, {0, 0}, {0, 0}, {34, 34}, {96, 96}},
    {{0, 0}, {1, 0}, {0.5f, 0}, {0, 516}, {-60, 60}},
    {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -20}, {440, 90}},
    {{0, 0}, {0, 0}, {0, 0}, {34, 34}, {96, 96}},
}};

}  // namespace

void arrangeListCard(platform::Node& card, bool wideCell) {
    const auto& table = wideCell ? kWide : kTall;
    for (std::size_t i = 0; i < table.size() && i < card.childCount(); ++i) {
        const Place& p = table[i];
        auto& r = card.child(i)->rect;
        r.anchorMin = p.anchorMin;
        r.anchorMax = p.anchorMax;
        r.pivot = p.pivot;
        r.anchoredPosition = p.pos;
        // A size already set from the product's record survives a layout change; only the
        // picture's anchors, pivot and position move.
        if (!p.keepSize) r.sizeDelta = p.size;
        card.child(i)->markDirty();
    }
}

}  // namespace shop::catalog
