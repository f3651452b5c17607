#pragma once
// Tab icon colours. The current tab's icon is orange, the others grey; whether the cart
// panel is open is read back from its icon's colour, so these two values are the state.
#include "platform/scene/geometry.h"
#include "platform/scene/node.h"
#include "platform/scene/ui.h"

namespace shop {

inline constexpr platform::Color kTabOrange{251, 102, 0, 255};
inline constexpr platform::Color kTabGrey{153, 153, 153, 255};

// The icon image of a tab icon node (the node itself or its first image below it).
inline platform::Image* tabIcon(platform::Node* icon) { return icon ? icon->getInChildren<platform::Image>() : nullptr; }

inline bool tabIsGrey(platform::Node* icon) {
    auto* img = tabIcon(icon);
    return img && img->color == kTabGrey;
}

// Paints the icon; the tab's caption (a "label" beside the icon) follows so the two match.
inline void paintTab(platform::Node* icon, platform::Color c) {
    auto* img = tabIcon(icon);
    if (!img) return;
    img->setColor(c);
    platform::Node* tab = img->node().parent();
    if (platform::Node* label = tab ? tab->find("label") : nullptr)
        if (auto* t = label->get<platform::Text>()) {
            if (!(t->color == c)) {
                t->color = c;
                label->markDirty();
            }
        }
}

}  // namespace shop
